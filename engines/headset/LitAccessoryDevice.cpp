/*
 * Holds the lighting and event-interface behaviour shared by the accessory engines on top of the
 * USB device base. The constructor gives the base ownership of an accessory renderer and keeps a
 * raw pointer to it for accessory-only calls such as effects, user frames and the preview thread.
 * Lighting flows from the light profile into the renderer and the cached settings page, and an
 * effect is entered again only when its number changes. A listener thread reads event codes from
 * the event record and posts each one to the UI queue; a sync request then schedules a delayed
 * lighting reload, which reads the page from the device and tells the main window.
 */
#include "engines/headset/LitAccessoryDevice.h"

#include "engines/device/EventReportListener.h"
#include "platform/DebugOutput.h"
#include "store/LightingFiles.h"

namespace {

constexpr uint16_t kSyncRequest = 0x0401;

// Stores a non-owning pointer while the base's constructor argument is built; the base owns the
// object afterwards.
std::unique_ptr<CAccessoryLightRenderer> MakeRenderer(WaveStyle style, CAccessoryLightRenderer*& keep) {
    auto renderer = std::make_unique<CAccessoryLightRenderer>(style);
    keep = renderer.get();
    return renderer;
}

}  // namespace

CTorvanelLitAccessoryDevice::CTorvanelLitAccessoryDevice(WaveStyle style, int connectionKind)
    : CTorvanelUSBDevice(MakeRenderer(style, accessoryRenderer_)) {
    connectionKind_ = connectionKind;
}

CTorvanelLitAccessoryDevice::~CTorvanelLitAccessoryDevice() {
    // The preview thread's callbacks capture this, so it is stopped before the members they read
    // are destroyed.
    accessoryRenderer_->StopPreview();
    CloseEventInterface();
}

void CTorvanelLitAccessoryDevice::BindAccessoryPage(const std::string& pictureName) {
    // With no page layout, the base's page binding is used and no light buttons are bound.
    if (pageLayoutPath_.empty()) {
        CTorvanelUSBDevice::InitPage();
        return;
    }
    BindKeyButtons(pictureName, true, true);
    BindSharedPanels();
}

int CTorvanelLitAccessoryDevice::ApplyLighting() {
    CBasicProfiledata& profile = LightProfile();
    // The effect byte is read before the new state is set. Example: previous 2 and SelectItem 3
    // make EnterEffect(3) run; 2 and 2 leave the running effect alone.
    const uint8_t previous = renderer_->StateByte(kStateEffect);
    const LightInfoRecord light = profile.GetLightInfo();
    renderer_->SetLightState(light);
    page_.TakeLightInfo(light);
    renderer_->SetAreaLights(profile.GetLightList());
    profile.LoadLightConfig(profile.GetLightConfigPath());
    accessoryRenderer_->SetUserFrames(profile.GetLedEffects());
    if (previous != light.SelectItem) accessoryRenderer_->EnterEffect(light.SelectItem);
    return 1;
}

void CTorvanelLitAccessoryDevice::SetLightState(const std::array<uint32_t, 4>& words) {
    const uint8_t previous = renderer_->StateByte(kStateEffect);
    renderer_->SetLightState(words);
    const LightInfoRecord light =
        LightInfoRecord::FromWords({words[0], words[1], words[2], static_cast<uint16_t>(words[3])});
    LightProfile().SetLightInfo(light);
    page_.TakeLightInfo(light);
    if (previous != light.SelectItem) accessoryRenderer_->EnterEffect(light.SelectItem);
}

// The preview thread streams only while the program has the lights; it hears of the switch at once,
// also while no frame timer runs (window hidden).
void CTorvanelLitAccessoryDevice::SetLightControl(int on) {
    CTorvanelUSBDevice::SetLightControl(on);
    // exchange returns the old flag, so the thread is woken only on a real change. Example: on=1
    // while the flag is false wakes it; a second on=1 does not.
    if (streamingAllowed_.exchange(on != 0) != (on != 0)) accessoryRenderer_->Wake();
}

void CTorvanelLitAccessoryDevice::PushFrame() {
    // With the program not in control, neither the device nor the zone pictures change.
    if (GetLightControl() == 0) return;
    // The preview thread streams to the device; this shows the zones on the page.
    pageFrameToDevice_ = false;
    CTorvanelUSBDevice::PushFrame();
}

void CTorvanelLitAccessoryDevice::StartPreview() {
    PreviewLink link;
    // The preview thread polls these callbacks, and calls stream only when the device is
    // connected, not paused and streaming is allowed.
    link.connected = [this] { return commandChannel_.IsConnected(); };
    link.paused = [this] { return commandChannel_.IsStreamPaused(); };
    link.streaming = [this] { return streamingAllowed_.load(); };
    link.stream = [this] { StreamCurrentFrame(); };
    WakeFrameTimer();
    accessoryRenderer_->StartPreview(std::move(link));
}

void CTorvanelLitAccessoryDevice::ReloadLighting() {
    // The device's stored settings replace the cached page, and the main window gets the page's
    // profile index.
    page_.Read(commandChannel_);
    SendToMainWindow(kMsgLightingReloaded, page_.ProfileIndex(), 0);
}

int CTorvanelLitAccessoryDevice::WriteLightParams(int page, int, int, int, int) {
    // Only the page number reaches the device; the other arguments are ignored.
    return page_.Write(commandChannel_, page);
}

void CTorvanelLitAccessoryDevice::RestoreDefaults() {
    LightProfile().LoadSection(DefaultProfilePath());
    ApplyLighting();
    // Saving after applying makes the stored profile the defaults, and the page then shows them.
    SaveProfile();
    RefreshPage();
}

void CTorvanelLitAccessoryDevice::SetSavePaths() {
    CBasicProfiledata& profile = LightProfile();
    const std::string folder = UserDataFolder();
    profile.SetDefaultPath(DefaultProfilePath());
    profile.SetProfilePath(folder + profileId_ + ".Json");
    profile.SetLightConfigPath(
        LightConfigPath(folder, defaultLightingName_.empty() ? "nuvex_light" : defaultLightingName_));
}

void CTorvanelLitAccessoryDevice::LoadLists() {
    ReadEffectAndMacroLists(UserDataFolder() + "nuvex_macro.config", LightProfile().GetLightConfigPath());
}

int CTorvanelLitAccessoryDevice::OpenEventInterface(const std::string& path) {
    // A second open while one is open returns 1 without starting another listener.
    if (eventOpen_.load()) return 1;
    {
        CriticalSectionLock lock(eventLock_);
        // On failure the flag stays false, so a later call tries again.
        if (eventRecord_.Open(path, 1, 1, 1, 0) != 1) return 0;
    }
    eventOpen_.store(true);
    listener_.Start(
        this,
        [this](const WorkerArgs& args) {
            // Event codes arrive on the listener thread, and posting them makes OnEvent run on the
            // UI thread.
            ListenForEvents(args, eventRecord_, [this](uint16_t code) { uiQueue_.Post([this, code] { OnEvent(code); }); });
            DebugOutput(kAccessoryListenerExitLine);
        },
        kAccessoryListenerStopMs, [this] { eventRecord_.Close(); });
    return 1;
}

void CTorvanelLitAccessoryDevice::CloseEventInterface() {
    // The listener stops first; then the flag is cleared and the record is closed under the lock,
    // so a later open starts fresh.
    if (listener_.Running()) listener_.Stop(kAccessoryListenerStopMs);
    CriticalSectionLock lock(eventLock_);
    eventOpen_.store(false);
    eventRecord_.Close();
}

void CTorvanelLitAccessoryDevice::OnEvent(uint16_t code) {
    if (code != kSyncRequest) {
        OnOtherEvent(code);
        return;
    }
    DebugOutput(kAccessorySyncTestLine);
    DebugOutput(kAccessorySyncLine);
    // The device's lighting is not read at once: the reload waits for the entry timer's delay.
    StartEntryTimer(kTimerReloadLighting, kAccessoryReloadDelayMs);
}
