// Life cycle, profile and the base operations the keyboard replaces.
#include "engines/keyboard/TorvanelKeyboardDevice.h"

#include "toolkit/ControlFactory.h"
#include "engines/device/DeviceKeyButton.h"
#include "engines/device/KeyCodeTables.h"
#include "engines/keyboard/KeySelectionGuard.h"
#include "store/LightingFiles.h"

namespace {

// Hands the renderer to the base constructor while leaving a typed pointer to it in keep, so the
// keyboard can reach keyboard-only renderer calls.
std::unique_ptr<CKeyboardLightRenderer> MakeRenderer(CKeyboardLightRenderer*& keep) {
    auto renderer = std::make_unique<CKeyboardLightRenderer>();
    keep = renderer.get();
    return renderer;
}

}  // namespace

// Two listeners are set up, one for the keyboard's own record and one for the record reached
// through the receiver.
CTorvanelKeyboardDevice::CTorvanelKeyboardDevice() : CTorvanelUSBDevice(MakeRenderer(keyboardRenderer_)) {
    connectionKind_ = kKindKeyboard;
    listeners_[0].kind = kKindKeyboard;
    listeners_[1].kind = kKindKeyboardViaReceiver;
    profile_.SetDefaultPath(DefaultProfilePath());
}

// The selection guard goes first so its application filter is removed. Stopping the listeners
// closes their records before the lighting thread is stopped.
CTorvanelKeyboardDevice::~CTorvanelKeyboardDevice() {
    selectionGuard_.reset();
    StopListeners();
    keyboardRenderer_->StopLightingThread();
}

std::string CTorvanelKeyboardDevice::GetClass() const { return kClassName; }

void* CTorvanelKeyboardDevice::GetInterface(const std::string& name) {
    if (name == kClassName) return this;
    return CTorvanelUSBDevice::GetInterface(name);
}

// Tables and key maps are read before the profile loads, so the page refresh labels keys with
// fresh maps. The direct-or-receiver choice is captured once here, so the lighting thread keeps it
// until the next connection.
void CTorvanelKeyboardDevice::OnConnected() {
    ReadAll();
    // The device's record is kept for reference; the profile on disk decides what is shown.
    ReadParamRecord();
    LoadProfile();
    RefreshPage();
    // The lighting thread streams the music effects itself, so a keyboard that stops answering
    // holds up that thread and never the window.
    LightingThreadLink link;
    link.connected = [this] { return commandChannel_.IsConnected(); };
    link.streamPaused = [this] { return commandChannel_.IsStreamPaused(); };
    const bool direct = !ThroughReceiver();
    link.streamTarget = [direct] { return direct; };
    link.stream = [this](const DeviceLightFrame& frame) {
        return commandChannel_.StreamLightFrame(frame.bytes.data(), static_cast<uint32_t>(frame.length));
    };
    WakeFrameTimer();
    keyboardRenderer_->StartLightingThread(std::move(link));
}

void CTorvanelKeyboardDevice::ReloadLighting() {
    ReadLightParams();
    RefreshPage();
}

// 1 only when connected, going through the receiver, and the receiver link query answers 1.
int CTorvanelKeyboardDevice::CheckReceiverLink() {
    return commandChannel_.IsConnected() && ThroughReceiver() && commandChannel_.QueryReceiverLink() == 1 ? 1 : 0;
}

// The save paths are set first because the profile path read below comes from them. Always returns
// 1.
int CTorvanelKeyboardDevice::LoadProfile() {
    // Keys chosen under another profile are not what the user sees in this one.
    ClearKeySelection();
    SetSavePaths();
    profile_.LoadSection(profile_.GetProfilePath());
    keyList_ = profile_.GetKeyList();
    ApplyLighting();
    systemStages_ = KeyboardSystemStages::FromWords(profile_.GetSystemStages());
    return 1;
}

// Loads the default profile file and then saves it over the user's profile path, so the defaults
// persist.
void CTorvanelKeyboardDevice::RestoreDefaults() {
    ClearKeySelection();
    profile_.LoadSection(DefaultProfilePath());
    keyList_ = profile_.GetKeyList();
    ApplyLighting();
    systemStages_ = KeyboardSystemStages::FromWords(profile_.GetSystemStages());
    SaveProfile();
    RefreshPage();
}

// The previous effect is read before SetLightState replaces it, so EnterEffectIfChanged can
// compare. The phase restart runs under the renderer's area lock. Always returns 1.
int CTorvanelKeyboardDevice::ApplyLighting() {
    const uint8_t previous = renderer_->StateByte(kStateEffect);
    const LightInfoRecord light = profile_.GetLightInfo();
    renderer_->SetLightState(light);
    const auto audio = profile_.GetAudioLightInfo().ToWords();
    audioLight_ = {audio.w0, audio.w1, audio.b8};
    renderer_->SetAudioLight(audioLight_);
    EnterEffectIfChanged(previous, light.SelectItem);
    {
        CriticalSectionLock lock(renderer_->AreaLock());
        keyboardRenderer_->RestartEffectPhase();
    }
    profile_.LoadLightConfig(profile_.GetLightConfigPath());
    keyboardRenderer_->SetUserEffectFrames(profile_.GetLedEffects());
    return 1;
}

// Effect 20 is re-entered even when unchanged, so the custom colours are reloaded from the newly
// loaded profile.
void CTorvanelKeyboardDevice::EnterEffectIfChanged(uint8_t previous, uint8_t effect) {
    if (effect != previous || effect == 20) {
        keyboardRenderer_->EnterEffect(effect);
        if (effect == 20) LoadCustomColours();
    }
}

void CTorvanelKeyboardDevice::PushFrame() { CTorvanelUSBDevice::PushFrame(); }

// The profile file is the user data folder plus the profile id plus ".Json". The light
// configuration falls back to "nuvex_light" when no default lighting name is set.
void CTorvanelKeyboardDevice::SetSavePaths() {
    const std::string folder = UserDataFolder();
    // The type folder name is only known after construction.
    profile_.SetDefaultPath(DefaultProfilePath());
    profile_.SetProfilePath(folder + profileId_ + ".Json");
    profile_.SetLightConfigPath(LightConfigPath(folder, defaultLightingName_.empty() ? "nuvex_light" : defaultLightingName_));
}

// Every page-table row for this model with the keyboard kind sets the product id, so the last such
// row wins.
void CTorvanelKeyboardDevice::SetModelIndex(int index) {
    CTorvanelUSBDevice::SetModelIndex(index);
    profile_.SetDeviceIndex(KeyboardDeviceIndex(index));
    // The model decides the geometry of the software effects.
    for (size_t row = 0; row < kPageTable.size(); ++row) {
        if (kPageTable[row].modelIndex == index && kPageTable[row].deviceKind == kKindKeyboard)
            keyboardRenderer_->SetProductId(static_cast<uint16_t>(kPageTable[row].productId));
    }
}

// The fourth word is cut to 16 bits for the profile record, while the renderer gets all four words
// as they are.
void CTorvanelKeyboardDevice::SetLightState(const std::array<uint32_t, 4>& words) {
    renderer_->SetLightState(words);
    profile_.SetLightInfo(LightInfoRecord::FromWords({words[0], words[1], words[2], static_cast<uint16_t>(words[3])}));
}

// The third word is cut to 8 bits for the profile record.
void CTorvanelKeyboardDevice::SetAudioLight(const std::array<uint32_t, 3>& words) {
    CTorvanelUSBDevice::SetAudioLight(words);
    profile_.SetAudioLightInfo(AudioLightInfoRecord::FromWords({words[0], words[1], static_cast<uint8_t>(words[2])}));
}

// The key panel is shown even for an out-of-range index, but a key is passed to it only when the
// index lies inside the key list.
void CTorvanelKeyboardDevice::SelectKey(int keyIndex) {
    selectedKey_ = keyIndex;
    if (keyPanelControl_) keyPanelControl_->SetVisible(true);
    if (keyPanel_ && keyIndex >= 0 && static_cast<size_t>(keyIndex) < keyList_.size())
        keyPanel_->ShowKey(keyList_[keyIndex]);
}

// A null buffer or a count of zero or less is ignored.
void CTorvanelKeyboardDevice::FeedAudioSpectrum(const uint8_t* bands, int count) {
    if (bands && count > 0) keyboardRenderer_->FeedAudioSpectrum({bands, static_cast<size_t>(count)}, count);
}

void CTorvanelKeyboardDevice::FeedAudioPeaks(const uint32_t* values, int count) {
    if (values && count > 0) keyboardRenderer_->FeedAudioPeaks({values, static_cast<size_t>(count)}, count);
}

// Updates the engine and the profile in memory only; nothing is saved here.
void CTorvanelKeyboardDevice::SetSystemStages(const std::array<uint32_t, 4>& words) {
    systemStages_ = KeyboardSystemStages::FromWords(words);
    profile_.SetSystemStages(words);
}

// Fixed keys are enabled on page 1 and disabled on page 2, while other pages leave them as they
// were.
void CTorvanelKeyboardDevice::ShowFunctionPage(int page) {
    // A selection belongs to the tab it was made on.
    ClearKeySelection();
    CTorvanelUSBDevice::ShowFunctionPage(page);
    if (page != 1 && page != 2) return;
    for (int key : kFixedKeys) {
        if (CDeviceKeyButtonUI* button = KeyButton(key)) button->SetEnabled(page == 1);
    }
}

void RegisterKeyboardControls() {
    auto* factory = DuiLib::CControlFactory::GetInstance();
    factory->RegistControl(CTorvanelKeyboardDevice::kClassName, [] { return new CTorvanelKeyboardDevice(); });
    factory->RegistControl(CDeviceKeyButtonUI::kClassName, [] { return new CDeviceKeyButtonUI(); });
}
