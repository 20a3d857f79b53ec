/*
 * Runs the lighting panel of a device page by finding its child controls by name and driving them.
 * Lookups go through a cache that keeps only hits, and typed finders on top of it ask each control
 * for its interface family. Effect rules chosen by panel kind enable, show or hide bit-numbered
 * control groups: the kind's first rule runs, then the rule of the selected effect. The
 * ILightingPanel entry points unpack the device's packed words into a 16-byte state or a music
 * lighting record, which the setters show. The getters read the controls back; the music record
 * starts from the last record shown.
 */
#include "panels/lighting/LightControlUI.h"

#include <algorithm>

#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/Edit.h"
#include "toolkit/Slider.h"
#include "toolkit/XmlNode.h"
#include "engines/device/TorvanelUSBDevice.h"
#include "engines/lighting/LightRenderer.h"
#include "panels/lighting/ColorPaletteUI.h"
#include "panels/lighting/LightingRules.h"
#include "platform/DebugOutput.h"

using namespace DuiLib;

namespace {

// Names of controls in the panel's markup; every lookup below goes through Control(), so a renamed
// control makes its setter do nothing and its getter return a default.
constexpr const char* kEffectCombo = "light_combo_modeSelect";
constexpr const char* kCustomSetCombo = "light_combo_custommodeSelect";
constexpr const char* kNoCustomSetNote = "light_custom_none_label";
constexpr const char* kSubModeCombo = "light_combo_ZZCCmodeSelect";
constexpr const char* kAudioModeCombo = "light_combo_audiomodeSelect";
constexpr const char* kBrightnessSlider = "deng_light_slider";
constexpr const char* kSpeedSlider = "deng_speed_slider";
constexpr const char* kPalette = "deng_Color_Pallet";
constexpr const char* kColourButton = "deng_colordp_btn";
constexpr const char* kSevenColour = "deng_7color_check";
constexpr const char* kLeftOption = "deng_FXL_check";
constexpr const char* kRightOption = "deng_FXR_check";
constexpr const char* kColourTabs = "light_color_tablayout";
constexpr const char* kAudioPalette = "deng_audioColor_Pallet";
constexpr const char* kAudioColourButton = "deng_audiocolordp_btn";
constexpr const char* kAudioSevenColour = "deng_7audiocolor_check";
constexpr const char* kBackgroundOption = "audio_BkColor_check";
constexpr const char* kForegroundOption = "audio_FgColor_check";
constexpr const char* kAudioColourGroups[] = {"light_audiocolor_layout", "audiocolorpallet_layout"};
constexpr std::array<const char*, 3> kColourEdits = {"deng_edit_R", "deng_edit_G", "deng_edit_B"};
constexpr std::array<const char*, 3> kAudioColourEdits = {"deng_audioedit_R", "deng_audioedit_G", "deng_audioedit_B"};
// Music effect 3 paints with the spectrum whatever colour is set.
constexpr uint8_t kSpectrumMusicMode = 3;
// Fixed height given to every item FillCombo adds, whatever combo it fills.
constexpr int kEffectItemHeight = 30;

// Only components from kRed to kBlue may index the three-entry edit arrays; with any other value
// the colour-text setters do nothing and the getters return an empty string.
bool ValidComponent(int component) { return component >= kRed && component <= kBlue; }

}  // namespace

std::string CLightControlUI::GetClass() const { return kClassName; }

void* CLightControlUI::GetInterface(const std::string& name) {
    if (detail::SameNoCase(name, kClassName)) return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

// "panelkind" is read with atoi, so text that is not a number gives 0; every other attribute goes
// to the layout base.
void CLightControlUI::SetAttribute(const std::string& name, const std::string& value) {
    if (detail::SameNoCase(name, "panelkind")) panelKind_ = std::atoi(value.c_str());
    else CHorizontalLayoutUI::SetAttribute(name, value);
}

// A kind of 0 or more from the attribute wins. Otherwise the first CTorvanelUSBDevice among the
// ancestors gives its connection kind, and -1 means the panel sits under no engine.
int CLightControlUI::GetPanelKind() const {
    if (panelKind_ >= 0) return panelKind_;
    for (CControlUI* p = GetParent(); p; p = p->GetParent())
        if (auto* engine = dynamic_cast<CTorvanelUSBDevice*>(p)) return engine->ConnectionKind();
    return -1;
}

// ---- lookups -------------------------------------------------------------------------------

CControlUI* CLightControlUI::Control(const std::string& name) const {
    // A const method fills the cache, so repeated lookups of a name skip the tree search.
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    // FindSubControl is not const, hence the cast. The search itself does not change the panel.
    CControlUI* found = const_cast<CLightControlUI*>(this)->FindSubControl(name);
    // Only hits are kept, so a control added later is still found.
    if (found) cache_.emplace(name, found);
    return found;
}

// Returns nullptr when no control has the name. Otherwise it casts whatever the control's
// GetInterface gives for the family name, without a further check.
template <class T>
T* CLightControlUI::Find(const std::string& name, const char* family) const {
    CControlUI* control = Control(name);
    return control ? static_cast<T*>(control->GetInterface(family)) : nullptr;
}

CComboUI* CLightControlUI::Combo(const std::string& name) const { return Find<CComboUI>(name, "Combo"); }
COptionUI* CLightControlUI::Option(const std::string& name) const { return Find<COptionUI>(name, "Option"); }
CSliderUI* CLightControlUI::Slider(const std::string& name) const { return Find<CSliderUI>(name, "Slider"); }

// Rebuilds the combo from scratch, and each item's text and user data are the same name. When
// textsAreKeys is true the text is a language key. With a visibility list, item i shows only if
// the list has an entry i and it is nonzero. Example: three names with visible {1, 0} show item 0
// and hide items 1 and 2. A null list leaves every item as created.
void CLightControlUI::FillCombo(const std::string& name, const std::vector<std::string>& names,
                                const std::vector<int>* visible, bool textsAreKeys) {
    CComboUI* combo = Combo(name);
    if (!combo) return;
    combo->RemoveAll();
    for (size_t i = 0; i < names.size(); ++i) {
        auto* item = new CListLabelElementUI;
        item->SetFixedHeight(kEffectItemHeight);
        item->SetResourceText(textsAreKeys);
        item->SetText(names[i]);
        item->SetUserData(names[i]);
        if (visible) item->SetVisible(i < visible->size() && (*visible)[i] != 0);
        combo->Add(item);
    }
}

void CLightControlUI::SelectInCombo(const std::string& name, int index) {
    if (CComboUI* combo = Combo(name)) combo->SelectItem(index, false, false);
}

// -1 both when the combo is missing and when it has no selection.
int CLightControlUI::SelectedInCombo(const std::string& name) const {
    CComboUI* combo = Combo(name);
    return combo ? combo->GetCurSel() : -1;
}

void CLightControlUI::SetOption(const std::string& name, bool selected) {
    if (COptionUI* option = Option(name)) option->Selected(selected, false);
}

bool CLightControlUI::IsOptionSelected(const std::string& name) const {
    COptionUI* option = Option(name);
    return option && option->IsSelected();
}

// groups is a bit mask in which bit n names group control LightGroupControlName(n). Example: 0b101
// touches groups 0 and 2. Bits at kLightGroupCount and above are ignored, as are groups with no
// control.
void CLightControlUI::SetGroupEnabled(uint32_t groups, bool enabled) {
    for (int bit = 0; bit < kLightGroupCount; ++bit)
        if (groups & (1u << bit))
            if (CControlUI* c = Control(LightGroupControlName(bit))) c->SetEnabled(enabled);
}

void CLightControlUI::SetGroupVisible(uint32_t groups, bool visible) {
    for (int bit = 0; bit < kLightGroupCount; ++bit)
        if (groups & (1u << bit))
            if (CControlUI* c = Control(LightGroupControlName(bit))) c->SetVisible(visible);
}

// Keeps the text for the caller to read and writes it to debug output; callers still return their
// own failure value.
void CLightControlUI::Fail(const char* text) {
    lastError_ = text;
    DebugOutput(text);
}

// ---- effect list and rules ------------------------------------------------------------------

void CLightControlUI::SetEffectList(const std::vector<std::string>& names, const std::vector<int>& visible,
                                    int maxBrightness, int maxSpeed) {
    // Every device page includes the same panel; its option pairs stay within this page.
    ScopeOptionGroups(this, std::to_string(reinterpret_cast<uintptr_t>(this)));
    // Effect names are language keys. The visibility list hides effects this device lacks while
    // keeping the item indexes equal to the effect numbers.
    FillCombo(kEffectCombo, names, &visible, true);
    // The slider maximums bound the levels that SetBrightness and SetSpeed can show.
    if (CSliderUI* slider = Slider(kBrightnessSlider)) slider->SetMaxValue(maxBrightness);
    if (CSliderUI* slider = Slider(kSpeedSlider)) slider->SetMaxValue(maxSpeed);
}

// With no rule set for the panel kind nothing changes. The kind's first rule runs before the
// effect's rule, so the effect's rule has the last word on any group both touch. Within one rule,
// disable follows enable and hide follows show, so a group listed in both ends disabled or hidden.
// The shared button shows only when the rule asks for it and SetSharedAvailable said it exists.
void CLightControlUI::ApplyEffectRules(int effect) {
    const PanelRuleSet* set = RuleSetOfKind(GetPanelKind());
    if (!set) return;
    for (const EffectRule* rule : {&set->first, &RuleOfEffect(*set, effect)}) {
        SetGroupEnabled(rule->enable, true);
        SetGroupEnabled(rule->disable, false);
        SetGroupVisible(rule->show, true);
        SetGroupVisible(rule->hide, false);
        if (rule->shared != SharedButton::Unchanged)
            SetGroupVisible(kGroupSharedButton, rule->shared == SharedButton::WhenShared && sharedAvailable_);
        if (rule->texts != DirectionTexts::Unchanged) {
            if (CControlUI* c = Control(kLeftOption)) c->SetText(LeftDirectionText(rule->texts));
            if (CControlUI* c = Control(kRightOption)) c->SetText(RightDirectionText(rule->texts));
        }
        if (rule->colourTab >= 0)
            if (auto* tabs = Find<CTabLayoutUI>(kColourTabs, "TabLayout")) tabs->SelectItem(rule->colourTab, false);
    }
}

// Selecting without rules would leave the groups of the previous effect enabled and shown.
void CLightControlUI::SetEffect(int index) {
    SelectInCombo(kEffectCombo, index);
    ApplyEffectRules(index);
}

int CLightControlUI::GetEffect() { return SelectedInCombo(kEffectCombo); }

// Fills every lighting control from the 16-byte state, indexed by the kState constants. The rules
// run in SetEffect and again after all values are written, so the panel ends in the state the
// effect's rules give.
void CLightControlUI::ShowLightState(const std::array<uint8_t, 16>& b) {
    SetEffect(b[kStateEffect]);
    SetBrightness(b[kStateBrightness]);
    SetSpeed(b[kStateSpeed]);
    // The three colour bytes become one ARGB for the palette and button, while each byte is also
    // shown in its own edit. Any nonzero multicolour byte turns seven-colour on, and any nonzero
    // direction byte selects left.
    const DWORD argb = ArgbOf(b[kStateRed], b[kStateGreen], b[kStateBlue]);
    SetColourText(kRed, std::to_string(b[kStateRed]));
    SetColourText(kGreen, std::to_string(b[kStateGreen]));
    SetColourText(kBlue, std::to_string(b[kStateBlue]));
    SetPaletteColour(argb);
    SetSevenColour(b[kStateMultiColour] != 0);
    SetDirection(b[kStateDirection] != 0);
    SetSubMode(b[kStateAuxMode]);
    ApplyEffectRules(b[kStateEffect]);
}

// Re-applies the rules of the current effect, since the shared button's visibility depends on this
// flag.
void CLightControlUI::SetSharedAvailable(bool available) {
    sharedAvailable_ = available;
    ApplyEffectRules(GetEffect());
}

// ---- single controls ------------------------------------------------------------------------

void CLightControlUI::SetCustomSet(int index) { SelectInCombo(kCustomSetCombo, index); }
int CLightControlUI::GetCustomSet() { return SelectedInCombo(kCustomSetCombo); }
void CLightControlUI::SetSubMode(int index) { SelectInCombo(kSubModeCombo, index); }
int CLightControlUI::GetSubMode() { return SelectedInCombo(kSubModeCombo); }

void CLightControlUI::SetBrightness(int level) {
    if (CSliderUI* slider = Slider(kBrightnessSlider)) slider->SetValue(level);
}
// 0 when the slider is missing, which is also a valid level.
int CLightControlUI::GetBrightness() {
    CSliderUI* slider = Slider(kBrightnessSlider);
    return slider ? slider->GetValue() : 0;
}
void CLightControlUI::SetSpeed(int level) {
    if (CSliderUI* slider = Slider(kSpeedSlider)) slider->SetValue(level);
}
int CLightControlUI::GetSpeed() {
    CSliderUI* slider = Slider(kSpeedSlider);
    return slider ? slider->GetValue() : 0;
}

void CLightControlUI::SetColourText(int component, const std::string& text) {
    if (!ValidComponent(component)) return;
    if (CControlUI* edit = Control(kColourEdits[component])) edit->SetText(text);
}
std::string CLightControlUI::GetColourText(int component) {
    if (!ValidComponent(component)) return {};
    CControlUI* edit = Control(kColourEdits[component]);
    return edit ? edit->GetText() : std::string{};
}

// The palette and the colour button always take the same colour, so GetPaletteColour and the
// button agree.
void CLightControlUI::SetPaletteColour(DWORD argb) {
    if (auto* palette = Find<CColorPaletteUI>(kPalette, CColorPaletteUI::kClassName)) palette->SetColor(argb);
    if (CControlUI* button = Control(kColourButton)) button->SetBkColor(argb);
}
DWORD CLightControlUI::GetPaletteColour() {
    auto* palette = Find<CColorPaletteUI>(kPalette, CColorPaletteUI::kClassName);
    return palette ? palette->GetColor() : kOpaqueBlack;
}

// Swatch n is the control "color_option_" + n; for example, 3 looks up "color_option_3". A missing
// swatch gives 0, not kOpaqueBlack.
DWORD CLightControlUI::SwatchColour(int n) {
    CControlUI* swatch = Control("color_option_" + std::to_string(n));
    return swatch ? swatch->GetBkColor() : 0;
}

void CLightControlUI::SetSevenColour(bool on) { SetOption(kSevenColour, on); }
bool CLightControlUI::GetSevenColour() { return IsOptionSelected(kSevenColour); }

// The two direction options are always set opposite; true selects left.
void CLightControlUI::SetDirection(bool left) {
    SetOption(kLeftOption, left);
    SetOption(kRightOption, !left);
}

// Choosing one colour turns seven-colour off, so the device gets the single colour shown.
void CLightControlUI::ShowChosenColour(DWORD argb) {
    SetColourText(kRed, std::to_string(RedOf(argb)));
    SetColourText(kGreen, std::to_string(GreenOf(argb)));
    SetColourText(kBlue, std::to_string(BlueOf(argb)));
    SetPaletteColour(argb);
    SetSevenColour(false);
}

// ---- music lighting -------------------------------------------------------------------------

void CLightControlUI::ShowAudioColour(DWORD argb) {
    SetAudioColourText(kRed, std::to_string(RedOf(argb)));
    SetAudioColourText(kGreen, std::to_string(GreenOf(argb)));
    SetAudioColourText(kBlue, std::to_string(BlueOf(argb)));
    if (auto* palette = Find<CColorPaletteUI>(kAudioPalette, CColorPaletteUI::kClassName)) palette->SetColor(argb);
    if (CControlUI* button = Control(kAudioColourButton)) button->SetBkColor(argb);
}

// The record is stored before the checks, so even on failure GetAudioLightInfo later starts from
// it. A nonzero ColorTypeFlags selects foreground and shows the foreground colour; zero shows the
// background colour. Both colour groups are disabled for the spectrum mode, since its colours are
// not used.
bool CLightControlUI::SetAudioLightInfo(const AudioLightInfoRecord& record) {
    audio_ = record;
    if (!Combo(kAudioModeCombo) || !Control(kAudioColourButton) || !Option(kAudioSevenColour) ||
        !Option(kBackgroundOption) || !Option(kForegroundOption)) {
        Fail(kErrorSetAudio);
        return false;
    }
    SelectInCombo(kAudioModeCombo, record.AudioMode);
    const bool foreground = record.ColorTypeFlags != 0;
    SetOption(kForegroundOption, foreground);
    SetOption(kBackgroundOption, !foreground);
    SetOption(kAudioSevenColour, record.SevenColorFlags != 0);
    ShowAudioColour(foreground ? ArgbOf(record.FgColorR, record.FgColorG, record.FgColorB)
                               : ArgbOf(record.BkColorR, record.BkColorG, record.BkColorB));
    for (const char* group : kAudioColourGroups)
        if (CControlUI* c = Control(group)) c->SetEnabled(record.AudioMode != kSpectrumMusicMode);
    return true;
}

// Starts from the stored record and overwrites only what the controls hold. The mode is kept when
// nothing is selected. If any control is missing, the stored record comes back unchanged and *ok
// is false.
AudioLightInfoRecord CLightControlUI::GetAudioLightInfo(bool takeColour, bool* ok) {
    CControlUI* button = Control(kAudioColourButton);
    if (!Combo(kAudioModeCombo) || !button || !Option(kAudioSevenColour) || !Option(kBackgroundOption) ||
        !Option(kForegroundOption)) {
        Fail(kErrorGetAudio);
        if (ok) *ok = false;
        return audio_;
    }
    AudioLightInfoRecord record = audio_;
    const int mode = SelectedInCombo(kAudioModeCombo);
    if (mode >= 0) record.AudioMode = static_cast<uint8_t>(mode);
    record.SevenColorFlags = IsOptionSelected(kAudioSevenColour) ? 1 : 0;
    // With background selected, the flag is 1 only if the stored flag was 0 and foreground is also
    // selected. Example: stored 0, background on and foreground off gives 0. With background not
    // selected, the flag is 1.
    if (IsOptionSelected(kBackgroundOption))
        record.ColorTypeFlags = audio_.ColorTypeFlags == 0 && IsOptionSelected(kForegroundOption) ? 1 : 0;
    else record.ColorTypeFlags = 1;
    // The colour comes from the button's background, the control ShowAudioColour keeps in step
    // with the palette.
    if (takeColour) {
        const DWORD argb = button->GetBkColor();
        record.SetEditedColour(RedOf(argb), GreenOf(argb), BlueOf(argb));
    }
    if (ok) *ok = true;
    return record;
}

// Unlike SwatchColour, a missing music swatch is reported through Fail before 0 is returned.
DWORD CLightControlUI::GetLightAudioColor(int n) {
    CControlUI* swatch = Control("audiocolor_option_" + std::to_string(n));
    if (!swatch) {
        Fail(kErrorAudioSwatch);
        return 0;
    }
    return swatch->GetBkColor();
}

DWORD CLightControlUI::GetAudioPaletteColour() {
    auto* palette = Find<CColorPaletteUI>(kAudioPalette, CColorPaletteUI::kClassName);
    return palette ? palette->GetColor() : kOpaqueBlack;
}

std::string CLightControlUI::GetAudioColourText(int component) {
    if (!ValidComponent(component)) return {};
    CControlUI* edit = Control(kAudioColourEdits[component]);
    return edit ? edit->GetText() : std::string{};
}

void CLightControlUI::SetAudioColourText(int component, const std::string& text) {
    if (!ValidComponent(component)) return;
    if (CControlUI* edit = Control(kAudioColourEdits[component])) edit->SetText(text);
}

// ---- ILightingPanel -------------------------------------------------------------------------

void CLightControlUI::SetEffectLists(const std::vector<std::string>& effectNames, const std::vector<int>& visible,
                                     const std::vector<std::string>& areaEffectNames,
                                     const std::vector<std::string>& customLightNames) {
    // Keyboard pages use the keyboard's level range for both brightness and speed.
    SetEffectList(effectNames, visible, kKeyboardMaxLevel, kKeyboardMaxLevel);
    FillCombo(kSubModeCombo, areaEffectNames, nullptr, true);
    // Custom set names are the user's own, not language keys.
    FillCombo(kCustomSetCombo, customLightNames, nullptr, false);
    ShowCustomSetsAvailable(!customLightNames.empty());
}

void CLightControlUI::ShowCustomSetsAvailable(bool any) {
    // An empty list would open nothing: a note says why there is nothing to choose.
    if (CControlUI* combo = Control(kCustomSetCombo)) {
        combo->SetEnabled(any);
        combo->SetVisible(any);
    }
    if (CControlUI* note = Control(kNoCustomSetNote)) note->SetVisible(!any);
}

// Each word holds four state bytes, lowest first: byte i is bits 8*(i%4) upward of word i/4.
// Example: words[0] = 0x04030201 gives bytes 0 to 3 as 1, 2, 3, 4.
void CLightControlUI::ShowLightState(const std::array<uint32_t, 4>& words) {
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
    ShowLightState(bytes);
}

// Only the low byte of the third word is used; for example, 0x1FF becomes 0xFF. A failure is only
// recorded through Fail.
void CLightControlUI::SetAudioLight(const std::array<uint32_t, 3>& words) {
    SetAudioLightInfo(AudioLightInfoRecord::FromWords({words[0], words[1], static_cast<uint8_t>(words[2])}));
}

// The colour is not read back, so the record keeps the colour last stored. Missing controls
// silently give the stored record, apart from the error text.
std::array<uint32_t, 3> CLightControlUI::GetAudioLight() {
    const auto w = GetAudioLightInfo(false).ToWords();
    return {w.w0, w.w1, w.b8};
}

void CLightControlUI::ShowCustomGroup(int group) { SetCustomSet(group); }

// -1 when the combo is missing or nothing is selected.
int CLightControlUI::SelectedCustomGroup() const { return SelectedInCombo(kCustomSetCombo); }
