// Binding the page, the effect and macro lists, and refreshing the page from the engine state.
#include "toolkit/Button.h"
#include "toolkit/Slider.h"
#include "engines/keyboard/TorvanelKeyboardDevice.h"

using namespace DuiLib;

namespace {

// Name of the picture control whose key buttons are bound.
constexpr const char* kKeyPicture = "keyboard_device_key_light";
constexpr int kOptionCount = 4;
constexpr int kRepeatDelayStepMs = 250;

// Clamps to the four options, with anything outside 0..3 becoming 0, so 7 gives 0.
int OptionNumber(int value) { return value < 0 || value >= kOptionCount ? 0 : value; }

}  // namespace

// Without a page layout path, only the base page setup runs and no keys, picture watch or panels
// are bound.
void CTorvanelKeyboardDevice::BindPage() {
    if (pageLayoutPath_.empty()) {
        CTorvanelUSBDevice::InitPage();
        return;
    }
    BindKeyButtons(kKeyPicture, true, true);
    WatchKeySelection();
    BindSharedPanels();
    // The key panel stays hidden until a key is chosen.
    if (keyPanelControl_) keyPanelControl_->SetVisible(false);
}

void CTorvanelKeyboardDevice::LoadLists() { ReadEffectAndMacroLists(MacroLibraryPath(), profile_.GetLightConfigPath()); }

// Translates through a page control named "text_test": the key is set as resource text and the
// resolved text is read back. Without that control, the key itself is returned.
std::string CTorvanelKeyboardDevice::Localised(const std::string& key) {
    CControlUI* probe = FindPageControl("text_test");
    if (!probe) return key;
    probe->SetResourceText(true);
    probe->SetText(key);
    return probe->GetText();
}

void CTorvanelKeyboardDevice::SetOptionSelected(const std::string& name, bool selected) {
    if (CControlUI* control = FindPageControl(name)) {
        if (auto* option = static_cast<COptionUI*>(control->GetInterface("Option"))) option->Selected(selected, false);
    }
}

// The label shows (option + 1) × 250 ms, so option 2 reads 750ms.
void CTorvanelKeyboardDevice::RefreshRepeatControls() {
    const int delay = OptionNumber(systemStages_.RepeatDelay);
    if (CControlUI* label = FindPageControl("repeat_delay_time_label1"))
        label->SetText(Localised("Repeat_Delay_Time") + std::to_string(delay * kRepeatDelayStepMs + kRepeatDelayStepMs) +
                       "ms");
    if (CControlUI* edit = FindPageControl("repeat_input_richedit")) edit->SetToolTip(Localised("Repeat_input_text"));
}

// The lists are read before the key labels so macro names are available to them. The custom group
// is re-applied from the renderer's state byte, which also saves the profile.
void CTorvanelKeyboardDevice::RefreshPage() {
    LoadLists();
    RefreshKeyLabels();
    if (ILightingPanel* panel = LightingPanel()) {
        panel->ShowLightState(GetLightState());
        panel->SetAudioLight(audioLight_);
    }
    SetCustomGroup(renderer_->StateByte(kStateCustomGroup));
    SetOptionSelected("winlockflag_option", systemStages_.WinFlag != 0);
    SetOptionSelected("wflag_option", systemStages_.WFlag != 0);
    SetOptionSelected("6flag_option", systemStages_.Key6Flag != 0);
    SetOptionSelected("mode_change", systemStages_.ModeFlag != 0);
    if (CControlUI* control = FindPageControl("repeat_rate_slider")) {
        if (auto* slider = static_cast<CSliderUI*>(control->GetInterface("Slider"))) slider->SetValue(systemStages_.Repeat);
    }
    const int delay = OptionNumber(systemStages_.RepeatDelay);
    const int polling = OptionNumber(systemStages_.PollingRate);
    for (int i = 0; i < kOptionCount; ++i) {
        SetOptionSelected("repeat_delay_check_" + std::to_string(i), i == delay);
        SetOptionSelected("polling_rate_option_" + std::to_string(i), i == polling);
    }
    // Clears the repeat-rate test box on every refresh.
    if (CControlUI* edit = FindPageControl("repeat_input_richedit")) edit->SetText("");
    RefreshRepeatControls();
}
