#include "app/sdk/SdkDirectLighting.h"

#include "app/sdk/SdkSession.h"
#include "engines/keyboard/TorvanelKeyboardDevice.h"
#include "engines/lighting/KeyboardLightRenderer.h"
#include "engines/lighting/LightFramePush.h"

namespace sdk {
namespace {

constexpr uint8_t kFullFactor = 255;
// Offset of the effect code in the keyboard's lighting parameter record.
constexpr size_t kParamModeByte = 1;

CTorvanelKeyboardDevice* KeyboardOf(CTorvanelUSBDevice& engine) {
    return static_cast<CTorvanelKeyboardDevice*>(engine.GetInterface(CTorvanelKeyboardDevice::kClassName));
}

// The keyboard shows streamed frames only while its effect code says so: the record on the device
// is rewritten with that code, the rest as the device holds it.
void LetKeyboardTakeFrames(CTorvanelKeyboardDevice& keyboard) {
    CCommandChannel& channel = keyboard.CommandChannel();
    std::array<uint8_t, kLightParamsBytes> record{};
    if (!channel.IsConnected() || channel.ReadParams(record.data(), kLightParamsBytes, 0) != 1) return;
    record[kParamModeByte] = kKeepEffectCode;
    channel.BeginConfig();
    channel.WriteParams(record.data(), kLightParamsBytes, 0);
    channel.EndConfig();
}

// The device frame of the held colours: unscaled, so a client's colour reaches the device as sent.
DeviceLightFrame HeldFrame(CTorvanelKeyboardDevice& keyboard) {
    const size_t keys = static_cast<size_t>(keyboard.DeviceKeyCount());
    return BuildKeyFrame(keyboard.Renderer().Frame(), keyboard.KeyToLight(), keys, keys * 3, false);
}

}  // namespace

CDirectLighting::CDirectLighting(std::function<ScreenSize()> screen) : screen_(std::move(screen)) {
    streamTimer_.setSingleShot(true);
    streamTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&streamTimer_, &QTimer::timeout, [this] { Stream(); });
}

CDirectLighting::~CDirectLighting() { ReleaseAll(); }

void CDirectLighting::Take(CTorvanelUSBDevice& engine, const ISession& client) {
    CTorvanelKeyboardDevice* keyboard = KeyboardOf(engine);
    if (!keyboard) return;
    auto found = holds_.find(&engine);
    if (found != holds_.end()) {
        found->second.client = &client;
        if (holdChanged) holdChanged(engine);
        return;
    }
    // Taking the lights is a manual edit: it ends shared lighting on this device.
    engine.CommandChannel().SetStreamPaused(false);
    keyboard->KeyboardRenderer().SetSharedLighting(true);
    // Lights the client does not set stay dark rather than keep a picture of the last effect.
    for (size_t point = 0; point < engine.Renderer().LightCount(); ++point) engine.SetLightValue(static_cast<int>(point), 0);
    LetKeyboardTakeFrames(*keyboard);
    Hold hold;
    hold.client = &client;
    hold.lightState = engine.GetLightState();
    holds_[&engine] = hold;
    StreamSoon();
    if (holdChanged) holdChanged(engine);
}

void CDirectLighting::EndHold(CTorvanelUSBDevice& engine, bool restore) {
    if (!holds_.erase(&engine)) return;
    if (CTorvanelKeyboardDevice* keyboard = KeyboardOf(engine)) keyboard->KeyboardRenderer().SetSharedLighting(false);
    if (restore && engine.CommandChannel().IsConnected()) {
        const ScreenSize screen = screen_ ? screen_() : ScreenSize{};
        engine.ApplyLighting();
        engine.WriteLightParams(0, 0, 1, screen.width, screen.height);
    }
    engine.WakeFrameTimer();
    if (holdChanged) holdChanged(engine);
}

void CDirectLighting::Release(CTorvanelUSBDevice& engine, bool restore) { EndHold(engine, restore); }

void CDirectLighting::ReleaseClient(const ISession& client) {
    std::vector<CTorvanelUSBDevice*> held;
    for (const auto& [engine, hold] : holds_)
        if (hold.client == &client) held.push_back(engine);
    for (CTorvanelUSBDevice* engine : held) EndHold(*engine, true);
}

void CDirectLighting::ReleaseAll() {
    while (!holds_.empty()) EndHold(*holds_.begin()->first, true);
}

std::string CDirectLighting::HolderName(const CTorvanelUSBDevice& engine) const {
    const auto found = holds_.find(const_cast<CTorvanelUSBDevice*>(&engine));
    return found == holds_.end() ? std::string() : found->second.client->ClientName();
}

void CDirectLighting::SetColours(CTorvanelUSBDevice& engine, const ISession& client,
                                 const std::vector<std::pair<uint32_t, Colour>>& points) {
    const auto found = holds_.find(&engine);
    if (found == holds_.end() || found->second.client != &client) return;
    for (const auto& [point, colour] : points)
        engine.SetLightValue(static_cast<int>(point), LightRecord::Of({colour.red, colour.green, colour.blue}, kFullFactor).Pack());
    found->second.dirty = true;
    StreamSoon();
}

void CDirectLighting::Check() {
    std::vector<CTorvanelUSBDevice*> gone, changed;
    for (auto& [engine, hold] : holds_) {
        if (!engine->CommandChannel().IsConnected()) gone.push_back(engine);
        else if (engine->GetLightState() != hold.lightState || engine->CommandChannel().IsStreamPaused())
            changed.push_back(engine);
    }
    for (CTorvanelUSBDevice* engine : gone) EndHold(*engine, false);
    for (CTorvanelUSBDevice* engine : changed) EndHold(*engine, false);
    // Colours held back while the switch was off go out once it is on again.
    for (const auto& [engine, hold] : holds_)
        if (hold.dirty && engine->GetLightControl() != 0) StreamSoon();
}

void CDirectLighting::StreamSoon() {
    if (streamTimer_.isActive()) return;
    const int64_t interval = kStreamIntervalMs;
    const int64_t since = lastStream_.isValid() ? lastStream_.elapsed() : interval;
    streamTimer_.start(static_cast<int>(since >= interval ? 0 : interval - since));
}

void CDirectLighting::Stream() {
    bool waiting = false;
    for (auto& [engine, hold] : holds_) {
        if (!hold.dirty) continue;
        // While another lighting program has the lights (the caption's switch is off), nothing of
        // ours reaches the device.
        if (engine->GetLightControl() == 0) continue;
        if (hold.pausedSince.isValid() && hold.pausedSince.elapsed() < kFailedPushPauseMs) {
            waiting = true;
            continue;
        }
        CTorvanelKeyboardDevice* keyboard = KeyboardOf(*engine);
        if (!keyboard) continue;
        const DeviceLightFrame frame = HeldFrame(*keyboard);
        hold.dirty = false;
        if (engine->CommandChannel().StreamLightFrame(frame.bytes.data(), static_cast<uint32_t>(frame.length)) == 1) {
            hold.pausedSince.invalidate();
            lastStream_.start();
            ++framesSent_;
        } else {
            hold.pausedSince.start();
            hold.dirty = true;
            waiting = true;
        }
        engine->WakeFrameTimer();  // the picture shows the new colours at its own pace
    }
    // The next frame no sooner than one device frame interval after this one.
    bool dirty = waiting;
    for (const auto& [engine, hold] : holds_) dirty = dirty || hold.dirty;
    if (dirty) streamTimer_.start(static_cast<int>(kStreamIntervalMs));
}

}  // namespace sdk
