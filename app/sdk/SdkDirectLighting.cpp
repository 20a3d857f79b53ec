#include "app/sdk/SdkDirectLighting.h"

#include "app/sdk/SdkSession.h"

#include <chrono>

#include "engines/headset/LitAccessoryDevice.h"
#include "engines/keyboard/TorvanelKeyboardDevice.h"
#include "engines/lighting/KeyboardLightRenderer.h"
#include "engines/lighting/LightFramePush.h"
#include "platform/WorkerThread.h"

namespace sdk {
namespace {

constexpr uint8_t kFullFactor = 255;
// Offset of the effect code in the keyboard's lighting parameter record.
constexpr size_t kParamModeByte = 1;
constexpr uint32_t kStreamStopTimeoutMs = 1000;
constexpr int kPictureIntervalMs = 16;

CTorvanelKeyboardDevice* KeyboardOf(CTorvanelUSBDevice& engine) {
    return static_cast<CTorvanelKeyboardDevice*>(engine.GetInterface(CTorvanelKeyboardDevice::kClassName));
}

// The headset and the mouse pad show frames their preview worker streams: it streams the
// client's colours instead of its own while the hold lasts.
CAccessoryLightRenderer* AccessoryRendererOf(CTorvanelUSBDevice& engine) {
    auto* accessory = dynamic_cast<CTorvanelLitAccessoryDevice*>(&engine);
    return accessory ? &accessory->AccessoryRenderer() : nullptr;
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

}  // namespace

// The worker that streams one held device's frames: woken by new colours, it sends the latest
// (unscaled, so a client's colour reaches the device as sent) and then lets the device's frame
// interval pass before the next.
class CDirectLighting::FrameStream {
public:
    explicit FrameStream(CTorvanelKeyboardDevice& keyboard)
        : channel_(keyboard.CommandChannel()),
          frame_(keyboard.Renderer().Frame()),
          keyToLight_(keyboard.KeyToLight()),
          keys_(static_cast<size_t>(keyboard.DeviceKeyCount())) {
        worker_.Start(this, [this](const WorkerArgs& args) { Run(args); }, kStreamStopTimeoutMs);
    }
    ~FrameStream() { worker_.Stop(kStreamStopTimeoutMs); }
    // New colours: one wake-up however many come before the worker takes them.
    void Wake() {
        if (!pending_.exchange(true)) wake_.Set();
    }
    // While another lighting program has the lights (the caption's switch is off), nothing of ours
    // reaches the device; the latest colours go out when it is on again.
    void SetHeldBack(bool heldBack) {
        if (heldBack_.exchange(heldBack) && !heldBack) {
            pending_.store(false);
            Wake();
        }
    }

private:
    void Run(const WorkerArgs& args) {
        while (WorkerSleep(args, wake_, INFINITE)) {
            if (heldBack_.load()) continue;
            pending_.store(false);
            const auto started = std::chrono::steady_clock::now();
            const DeviceLightFrame frame = BuildKeyFrame(frame_, keyToLight_, keys_, keys_ * 3, false);
            if (channel_.StreamLightFrame(frame.bytes.data(), static_cast<uint32_t>(frame.length)) != 1) {
                // A device that did not take the frame gets the latest colours after a pause.
                if (!WorkerPause(args, kFailedPushPauseMs)) return;
                Wake();
                continue;
            }
            // The next frame one interval after this one began (whole milliseconds, rounded down, so
            // the device gets its full rate rather than a little less).
            const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
            const int64_t restMs = (int64_t{kStreamIntervalMs} * 1000 - spent.count()) / 1000;
            if (restMs > 0 && !WorkerPause(args, static_cast<uint32_t>(restMs))) return;
        }
    }

    CCommandChannel& channel_;
    const CLightFrameBuffer& frame_;
    const std::map<int, int> keyToLight_;
    const size_t keys_;
    Event wake_{false, false};
    std::atomic<bool> heldBack_{false};
    std::atomic<bool> pending_{false};
    WorkerThread worker_;
};

CDirectLighting::CDirectLighting(std::function<ScreenSize()> screen) : screen_(std::move(screen)) {
    pictureTimer_.setSingleShot(true);
    pictureTimer_.setInterval(kPictureIntervalMs);
    QObject::connect(&pictureTimer_, &QTimer::timeout, [this] { ShowOnPictures(); });
}

CDirectLighting::~CDirectLighting() { ReleaseAll(); }

void CDirectLighting::Take(CTorvanelUSBDevice& engine, const ISession& client) {
    CTorvanelKeyboardDevice* keyboard = KeyboardOf(engine);
    CAccessoryLightRenderer* accessory = AccessoryRendererOf(engine);
    if (!keyboard && !accessory) return;
    auto found = holds_.find(&engine);
    if (found != holds_.end()) {
        found->second.client = &client;
        if (holdChanged) holdChanged(engine);
        return;
    }
    // Taking the lights is a manual edit: it ends shared lighting on this device.
    engine.CommandChannel().SetStreamPaused(false);
    if (keyboard) keyboard->KeyboardRenderer().SetSharedLighting(true);
    // Lights the client does not set stay dark rather than keep a picture of the last effect.
    for (size_t point = 0; point < engine.Renderer().LightCount(); ++point) engine.SetLightValue(static_cast<int>(point), 0);
    Hold& hold = holds_[&engine];
    hold.client = &client;
    hold.lightState = engine.GetLightState();
    if (keyboard) {
        LetKeyboardTakeFrames(*keyboard);
        hold.stream = std::make_unique<FrameStream>(*keyboard);
        hold.stream->SetHeldBack(engine.GetLightControl() == 0);
        hold.stream->Wake();
    } else {
        // Its worker already streams only while the program has the lights.
        accessory->SetExternalFrames(true);
    }
    if (holdChanged) holdChanged(engine);
}

void CDirectLighting::EndHold(CTorvanelUSBDevice& engine, bool restore) {
    // The worker ends before the lighting is written back, so no held frame follows it.
    if (!holds_.erase(&engine)) return;
    if (CTorvanelKeyboardDevice* keyboard = KeyboardOf(engine)) keyboard->KeyboardRenderer().SetSharedLighting(false);
    if (CAccessoryLightRenderer* accessory = AccessoryRendererOf(engine)) accessory->SetExternalFrames(false);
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
    if (found->second.stream) found->second.stream->Wake();
    else if (CAccessoryLightRenderer* accessory = AccessoryRendererOf(engine)) accessory->Wake();
    if (!pictureTimer_.isActive()) pictureTimer_.start();
}

void CDirectLighting::ShowOnPictures() {
    for (const auto& [engine, hold] : holds_) engine->WakeFrameTimer();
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
    for (const auto& [engine, hold] : holds_)
        if (hold.stream) hold.stream->SetHeldBack(engine->GetLightControl() == 0);
}

}  // namespace sdk
