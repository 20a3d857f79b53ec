/*
 * Implements the device page's engine. It binds the page's key and light caps by indexed name into
 * arrays sized by SetKeyCount and SetLightCount, so those sizes must be set before BindKeyButtons
 * or InitPage for the caps to fit. Each frame push hands the owned renderer the page state, and
 * the renderer calls back through the light cap and stream methods. The function page number
 * drives the tab switches and whether the picture consumes frames. Receiver capability controls
 * whether the power layout is shown, and link changes reach the main window as messages.
 */
#include "engines/device/TorvanelUSBDevice.h"

#include "toolkit/PaintManager.h"
#include "toolkit/WindowMessages.h"
#include "engines/device/DeviceKeyButton.h"
#include "store/DataFolders.h"
#include "store/JsonFile.h"

using namespace DuiLib;

namespace {

// Light caps are set to this colour at full brightness as they are bound.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr const char* kSelectPanelClass = "SelectPanel";
constexpr const char* kPowerLayoutName = "device_power_Layout";

// One row of the function page table: -1 leaves the switch as it is.
struct FunctionPageRow {
    int page;
    int functionTab;
    int keyFunctionTab;
};
// For example, page 3 selects function tab 1 and leaves the key switch alone. The lookup loop does
// not stop at a match, so the last matching row would win.
constexpr FunctionPageRow kFunctionPages[] = {
    {2, 0, 1}, {6, 0, 1}, {3, 1, -1}, {8, 1, -1}, {5, 2, -1}, {7, 0, 2},
};

}  // namespace

// A null renderer is replaced by a default one, so renderer_ is never null after construction.
CTorvanelUSBDevice::CTorvanelUSBDevice(std::unique_ptr<CLightRenderer> renderer)
    : renderer_(renderer ? std::move(renderer) : std::make_unique<CLightRenderer>()) {
    // The lighting workers sleep while the link is closed or paused; its changes wake them.
    commandChannel_.WatchLinkFlags([this] { renderer_->Wake(); });
}


std::string CTorvanelUSBDevice::GetClass() const { return kClassName; }

void* CTorvanelUSBDevice::GetInterface(const std::string& name) {
    if (name == kClassName) return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

// A negative count becomes 0. The same size keeps the bound pointers, while a new size resets
// every slot to null and the caps must be bound again.
void CTorvanelUSBDevice::SetKeyCount(int count) {
    if (count < 0) count = 0;
    if (static_cast<size_t>(count) == keyButtons_.size()) return;
    keyButtons_.assign(static_cast<size_t>(count), nullptr);
}

// Unlike SetKeyCount, this always resets the slots and also resizes the renderer, so the
// renderer's light count and the cap slots stay equal.
void CTorvanelUSBDevice::SetLightCount(int count) {
    if (count < 0) count = 0;
    lightButtons_.assign(static_cast<size_t>(count), nullptr);
    renderer_->SetLightCount(static_cast<size_t>(count));
}

// The flag is stored even without a power control; SetPowerControl applies it again once one is
// set.
void CTorvanelUSBDevice::SetReceiverCapable(bool capable) {
    receiverCapable_ = capable;
    if (!powerControl_) return;
    if (auto* container = static_cast<CContainerUI*>(powerControl_->GetInterface("Container"))) {
        if (CControlUI* part = container->FindSubControl(kPowerLayoutName)) part->SetVisible(capable);
    }
}

void CTorvanelUSBDevice::SetPowerControl(CControlUI* control) {
    powerControl_ = control;
    SetReceiverCapable(receiverCapable_);
}

void CTorvanelUSBDevice::SetInterfaceRow(const DeviceInterfaceEntry& row) {
    interfaceRow_ = row;
    connectionKind_ = row.deviceKind;
    interfaceRole_ = row.interfaceRole;
}

std::string CTorvanelUSBDevice::UserDataFolder() const { return ::UserDataFolder(typeFolderName_); }
std::string CTorvanelUSBDevice::DefaultDataFolder() const { return ::DefaultDataFolder(); }
std::string CTorvanelUSBDevice::DefaultProfilePath() const { return ::DefaultProfilePath(typeFolderName_); }

// Only the two receiver kinds count; a wired keyboard or mouse does not.
bool CTorvanelUSBDevice::ThroughReceiver() const {
    return connectionKind_ == kKindKeyboardViaReceiver || connectionKind_ == kKindMouseViaReceiver;
}

void CTorvanelUSBDevice::ClearButtons() {
    std::fill(keyButtons_.begin(), keyButtons_.end(), nullptr);
    std::fill(lightButtons_.begin(), lightButtons_.end(), nullptr);
}

// Without a layout path, the key and light slots and the renderer's lights are emptied. Otherwise
// caps are bound from the direct child of class SelectPanel, with light_ names ignored.
void CTorvanelUSBDevice::InitPage() {
    if (pageLayoutPath_.empty()) {
        keyButtons_.clear();
        lightButtons_.clear();
        renderer_->SetLightCount(0);
        return;
    }
    BindKeyButtons(kSelectPanelClass, false, false);
}

// picture is a control name when byName is set, and otherwise the class of a direct child, where
// the first match is used.
void CTorvanelUSBDevice::BindKeyButtons(const std::string& picture, bool byName, bool lightPrefixToo) {
    ClearButtons();
    selectPanel_ = nullptr;
    if (byName) {
        selectPanel_ = FindPageControl(picture);
    } else {
        for (int i = 0; i < GetCount(); ++i) {
            if (GetItemAt(i)->GetClass() == picture) {
                selectPanel_ = GetItemAt(i);
                break;
            }
        }
    }
    if (!selectPanel_) return;
    selectPanel_->VisitTree([&](CControlUI* control) {
        // The panel itself and other controls are skipped; returning true keeps the tree walk
        // going.
        if (control == selectPanel_ || control->GetClass() != CDeviceKeyButtonUI::kClassName) return true;
        auto* button = static_cast<CDeviceKeyButtonUI*>(control);
        std::string prefix;
        int number = -1;
        // For example, the name "key_12" with KeyCount 20 binds slot 12, while indexes at or past
        // the count are dropped.
        if (SplitIndexedName(button->GetName(), prefix, number) && number >= 0) {
            if (prefix == "key_" && number < KeyCount()) keyButtons_[number] = button;
            if (lightPrefixToo && prefix == "light_" && number < LightCount()) {
                lightButtons_[number] = button;
                button->SetLightColor(kWhite, 255);
            }
        }
        // User data "light_3" binds light slot 3 even when lightPrefixToo is false, so one cap can
        // be both a key and a light.
        if (SplitIndexedName(button->GetUserData(), prefix, number) && number >= 0 && prefix == "light_" &&
            number < LightCount()) {
            lightButtons_[number] = button;
            button->SetLightColor(kWhite, 255);
        }
        return true;
    });
}

CControlUI* CTorvanelUSBDevice::FindPageControl(const std::string& name) { return FindSubControl(name); }

// An index out of range and a slot never bound both give null.
CDeviceKeyButtonUI* CTorvanelUSBDevice::KeyButton(int index) const {
    return index >= 0 && index < KeyCount() ? keyButtons_[index] : nullptr;
}

CDeviceKeyButtonUI* CTorvanelUSBDevice::LightButton(int index) const {
    return index >= 0 && index < LightCount() ? lightButtons_[index] : nullptr;
}

// OnTimer sets pageFrameDue_ and pageFrameToDevice_ around this call. The result kept in
// lastPushResult_ lengthens the next timer interval when it is not 1.
void CTorvanelUSBDevice::PushFrame() {
    FramePushContext context;
    context.throughReceiver = ThroughReceiver();
    context.functionPage = functionPage_;
    context.showOnPage = pageFrameDue_;
    context.toDevice = pageFrameToDevice_;
    lastPushResult_ = renderer_->PushFrame(*this, context);
}

bool CTorvanelUSBDevice::LightButtonExists(size_t index) const {
    return index < lightButtons_.size() && lightButtons_[index];
}

bool CTorvanelUSBDevice::LightButtonVisible(size_t index) const {
    return LightButtonExists(index) && lightButtons_[index]->IsVisible();
}

// The last argument is ignored, and an unbound index does nothing.
void CTorvanelUSBDevice::ShowLightButton(size_t index, uint32_t colour, uint8_t brightness, bool) {
    if (LightButtonExists(index)) lightButtons_[index]->SetLightColor(colour, brightness);
}

int CTorvanelUSBDevice::StreamLightFrame(const uint8_t* bytes, size_t length) {
    return commandChannel_.StreamLightFrame(bytes, static_cast<uint32_t>(length));
}

ILightingPanel* CTorvanelUSBDevice::LightingPanel() const {
    return dynamic_cast<ILightingPanel*>(lightingPanelControl_);
}

void CTorvanelUSBDevice::SetAudioLight(const std::array<uint32_t, 3>& words) {
    audioLight_ = words;
    renderer_->SetAudioLight(words);
    if (ILightingPanel* panel = LightingPanel()) panel->SetAudioLight(words);
}

// When the lighting panel exists, its values replace the cached ones and are also pushed to the
// renderer; otherwise the cached words are returned.
std::array<uint32_t, 3> CTorvanelUSBDevice::GetAudioLight() {
    if (ILightingPanel* panel = LightingPanel()) {
        audioLight_ = panel->GetAudioLight();
        renderer_->SetAudioLight(audioLight_);
    }
    return audioLight_;
}

// WakeFrameTimer runs first, so the picture consumer follows the new page even when the tab
// switches are not found. Each switch is looked up only until it is found once.
void CTorvanelUSBDevice::ShowFunctionPage(int page) {
    functionPage_ = page;
    WakeFrameTimer();
    auto findTabs = [this](const char* name) {
        CControlUI* control = FindSubControl(name);
        return control ? static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr;
    };
    if (!functionSwitch_) functionSwitch_ = findTabs("device_function_switch");
    if (!keyFunctionSwitch_) keyFunctionSwitch_ = findTabs("device_key_function_switch");
    if (!functionSwitch_ || !keyFunctionSwitch_) return;
    int functionTab = 0, keyFunctionTab = 0;
    // For page 4, a wired keyboard or mouse shows function tab 3 and keeps the key tab. Any other
    // connection kind shows tab 0 with key tab 2.
    if (page == 4) {
        const bool wired = connectionKind_ == kKindKeyboard || connectionKind_ == kKindMouse;
        functionTab = wired ? 3 : 0;
        keyFunctionTab = wired ? -1 : 2;
    } else {
        for (const FunctionPageRow& row : kFunctionPages) {
            if (row.page == page) {
                functionTab = row.functionTab;
                keyFunctionTab = row.keyFunctionTab;
            }
        }
    }
    functionSwitch_->SelectItem(functionTab);
    if (keyFunctionTab >= 0) keyFunctionSwitch_->SelectItem(keyFunctionTab);
}

void CTorvanelUSBDevice::SetLightControl(int on) {
    lightControl_ = on;
    // Only a wired keyboard is told, and only when on is non-zero.
    if (on && connectionKind_ == kKindKeyboard) commandChannel_.AnnounceLightControl();
}

void CTorvanelUSBDevice::SendToMainWindow(unsigned msg, uintptr_t wParam, intptr_t lParam) {
    // Without a main window handle, the message is dropped.
    if (mainWindow_) DuiLib::SendMessage(mainWindow_, msg, wParam, lParam);
}
