// Custom per-key colours (effect 20): kept per group in the profile, written as one frame; the
// keys to colour are clicked or selected on the page's picture.
#include <algorithm>

#include "engines/device/DeviceKeyButton.h"
#include "engines/device/KeyPicture.h"
#include "engines/keyboard/KeySelectionGuard.h"
#include "engines/keyboard/TorvanelKeyboardDevice.h"

namespace {

// Effect number under which custom colours apply. The write, the paints and the forced re-entry on
// profile load all test for it.
constexpr uint8_t kCustomEffect = 20;
// Passed with the group number to the custom-light write.
constexpr uint32_t kCustomSlotStride = 512;
// Number of lights FillCustomColours sets, whatever LightCount reports.
constexpr size_t kPoints = 170;

}  // namespace

// Writes the renderer's custom-colour frame to the slot of the group held in the renderer's state
// byte. Returns 1 only when the channel reports 1.
int CTorvanelKeyboardDevice::WriteCustomColours() {
    // Like every device operation, nothing is tried without a connection; a failed write is
    // reported, never waited out on the UI thread.
    if (!commandChannel_.IsConnected() || renderer_->StateByte(kStateEffect) != kCustomEffect) return 0;
    const DeviceLightFrame frame = keyboardRenderer_->CustomColourFrame();
    const int result = commandChannel_.WriteCustomLight(frame.bytes.data(), static_cast<uint32_t>(frame.length),
                                                        renderer_->StateByte(kStateCustomGroup), kCustomSlotStride);
    return result == 1 ? 1 : 0;
}

// Keeps the panel, the profile and the renderer's state byte on the same group, then saves.
// RefreshPage also calls this with the current state byte, so each page refresh saves the profile.
void CTorvanelKeyboardDevice::SetCustomGroup(int group) {
    if (ILightingPanel* panel = LightingPanel()) panel->ShowCustomGroup(group);
    profile_.SetCustomLightGroup(group);
    renderer_->SetStateByte(kStateCustomGroup, static_cast<uint8_t>(group));
    SaveProfile();
}

// Loads the current group's colours from the profile into the renderer, one packed record per
// light at the same index, then sends them if the custom effect is active.
void CTorvanelKeyboardDevice::ReloadCustomColours() {
    const int group = profile_.GetCustomLightGroup();
    const auto colours = profile_.GetCustomLightColors(group, LightCount());
    for (size_t i = 0; i < colours.size(); ++i) {
        const CustomLightColor& c = colours[i];
        renderer_->SetLightValue(static_cast<int>(i), LightRecord{c.Red, c.Green, c.Blue, c.Alpha}.Pack());
    }
    WriteCustomColours();
}

// Runs when effect 20 is entered. It also tells the panel which group is shown, which
// ReloadCustomColours leaves alone.
void CTorvanelKeyboardDevice::LoadCustomColours() {
    ReloadCustomColours();
    if (ILightingPanel* panel = LightingPanel()) panel->ShowCustomGroup(profile_.GetCustomLightGroup());
}

namespace {

// Reads back the renderer's current frame, one record per light. The record's factor goes into the
// Alpha field, the reverse of ReloadCustomColours.
std::vector<CustomLightColor> FrameColours(const CLightRenderer& renderer) {
    std::vector<CustomLightColor> colours(renderer.LightCount());
    for (size_t i = 0; i < colours.size(); ++i) {
        const LightRecord r = renderer.Frame().Record(i);
        colours[i] = {r.red, r.green, r.blue, r.factor};
    }
    return colours;
}

}  // namespace

// With on, every point takes the current state colour at factor 255; with off, it takes a default
// record. The result is then sent and stored under the current group.
void CTorvanelKeyboardDevice::FillCustomColours(bool on) {
    const LightRecord record = on ? LightRecord{renderer_->StateByte(kStateRed), renderer_->StateByte(kStateGreen),
                                                renderer_->StateByte(kStateBlue), 255}
                                  : LightRecord{};
    for (size_t i = 0; i < kPoints; ++i) renderer_->SetLightValue(static_cast<int>(i), record.Pack());
    WriteCustomColours();
    StoreCustomColours();
}

// For example, a panel answering -1 with state byte 3 gives group 3, while a panel answering 0
// gives group 0.
int CTorvanelKeyboardDevice::CustomColourGroup() const {
    // Without any named set to choose from, the colours still belong to the set the keyboard
    // shows; dropping them would let the next apply load black over what the user painted.
    ILightingPanel* panel = LightingPanel();
    const int chosen = panel ? panel->SelectedCustomGroup() : -1;
    return chosen >= 0 ? chosen : renderer_->StateByte(kStateCustomGroup);
}

void CTorvanelKeyboardDevice::StoreCustomColours() {
    profile_.SetCustomLightColors(FrameColours(*renderer_), CustomColourGroup());
    SaveProfile();
}

// Reverse lookup in the key-to-light map, returning the first key whose light matches. Returns -1
// for negative input, for kNoKeyPosition, or when no key has that light.
int CTorvanelKeyboardDevice::KeyOfLight(int light) const {
    if (light < 0 || light == kNoKeyPosition) return -1;
    for (const auto& [key, keyLight] : KeyToLight())
        if (keyLight == light) return key;
    return -1;
}

void CTorvanelKeyboardDevice::PaintCustomKey(int lightIndex) {
    // A key without a light comes as its own number.
    const int key = KeyOfLight(lightIndex);
    PaintCustomKeys({key >= 0 ? key : lightIndex});
}

// Does nothing unless effect 20 is active and there are keys. Each key gets the current state
// colour and the profile is always updated, but the device is written only on a direct connection.
void CTorvanelKeyboardDevice::PaintCustomKeys(const std::vector<int>& keys) {
    if (renderer_->StateByte(kStateEffect) != kCustomEffect || keys.empty()) return;
    const uint32_t colour = LightRecord{renderer_->StateByte(kStateRed), renderer_->StateByte(kStateGreen),
                                        renderer_->StateByte(kStateBlue), 255}
                                .Pack();
    for (int key : keys) renderer_->SetLightValue(key, colour);
    StoreCustomColours();
    if (!ThroughReceiver()) WriteCustomColours();
}

// Null when there is no select panel or it does not offer the picture interface.
IKeyPicture* CTorvanelKeyboardDevice::Picture() const {
    return selectPanel_ ? static_cast<IKeyPicture*>(selectPanel_->GetInterface(IKeyPicture::kInterfaceName)) : nullptr;
}

// Maps the picture's selected controls back to key numbers by scanning every key, so the result is
// in ascending order and keys without a button are never included.
std::vector<int> CTorvanelKeyboardDevice::SelectedKeys() const {
    std::vector<int> keys;
    IKeyPicture* picture = Picture();
    if (!picture) return keys;
    const std::vector<DuiLib::CControlUI*> selected = picture->GetSelectedKeys();
    for (int key = 0; key < KeyCount(); ++key) {
        const DuiLib::CControlUI* button = KeyButton(key);
        if (button && std::find(selected.begin(), selected.end(), button) != selected.end()) keys.push_back(key);
    }
    return keys;
}

void CTorvanelKeyboardDevice::ClearKeySelection() {
    if (IKeyPicture* picture = Picture()) picture->ClearSelection();
}

// The hit test counts only visible key buttons whose rectangle contains the point. Assigning a new
// guard destroys any earlier one, which removes that one's application filter.
void CTorvanelKeyboardDevice::WatchKeySelection() {
    if (!selectPanel_ || !Picture()) return;
    auto keyAt = [this](DuiLib::POINT pt) {
        for (int key = 0; key < KeyCount(); ++key) {
            const CDeviceKeyButtonUI* button = KeyButton(key);
            if (button && button->IsVisible() && button->GetPos().Contains(pt)) return true;
        }
        return false;
    };
    selectionGuard_ = std::make_unique<CKeySelectionGuard>(selectPanel_, keyAt, [this] { ClearKeySelection(); });
}
