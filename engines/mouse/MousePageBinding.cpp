// Binding the page, the lists, the DPI, report-rate and pointer controls, page refresh and the
// page edits the main window hands over.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/List.h"
#include "toolkit/ResourceManager.h"
#include "toolkit/Slider.h"
#include "engines/device/AssignmentNames.h"
#include "engines/device/DeviceKeyButton.h"
#include "engines/mouse/ShootPanelLink.h"
#include "engines/mouse/TorvanelMouseDevice.h"
#include "store/JsonFile.h"
#include "store/ShootData.h"

using namespace DuiLib;

namespace {

constexpr const char* kSettingsLayout = "mouse_device_seting_layout";
constexpr const char* kOptionLayout = "mouse_option_layout";
constexpr const char* kSettingsOptionPrefix = "mouse_device_seting_option_";
constexpr const char* kSelectPanelClass = "SelectPanel";
constexpr int kReportRateOptions = 5;
// The function page of each settings tab: lighting, buttons, macros, DPI and report rate, recoil,
// pointer.
constexpr int kTabFunctionPages[] = {1, 2, 3, 5, 7, 4};
// The profile strip's own tabs: the page's row leads to every mouse page, the recoil page too, which
// the strip has no tab for. One row of tabs keeps one page marked.
constexpr const char* kStripTabs = "profile_settings_tabs";


// Builds control names from a prefix and a number: Indexed("DPI_slider_", 2) gives "DPI_slider_2".
std::string Indexed(const char* prefix, int index) { return prefix + std::to_string(index); }

}  // namespace

// Null when the page has no control of that name or the control does not answer to the "Slider"
// interface; every caller checks for it.
CSliderUI* CTorvanelMouseDevice::Slider(const std::string& name) {
    CControlUI* control = FindPageControl(name);
    return control ? static_cast<CSliderUI*>(control->GetInterface("Slider")) : nullptr;
}

COptionUI* CTorvanelMouseDevice::Option(const std::string& name) {
    CControlUI* control = FindPageControl(name);
    return control ? static_cast<COptionUI*>(control->GetInterface("Option")) : nullptr;
}

// Without a page layout path the base class binds its own page instead.
void CTorvanelMouseDevice::BindPage() {
    if (pageLayoutPath_.empty()) {
        CTorvanelUSBDevice::InitPage();
        return;
    }
    // Key and light zone buttons of the mouse picture, in every select panel of the settings tabs.
    ClearButtons();
    // Only buttons inside select panels are bound, and an index is stored only when it lies below
    // KeyCount or LightCount, so the button arrays are never written past their counts.
    VisitTree([&](CControlUI* control) {
        if (control->GetClass() != kSelectPanelClass) return true;
        control->VisitTree([&](CControlUI* child) {
            if (child->GetClass() != CDeviceKeyButtonUI::kClassName) return true;
            auto* button = static_cast<CDeviceKeyButtonUI*>(child);
            std::string prefix;
            int number = -1;
            const std::string name = button->GetName();
            // Names starting with "light_0_" go to the light array whatever prefix
            // SplitIndexedName gives; other names are sorted by the prefix "key_" or "light_".
            if (name.starts_with("light_0_") && SplitIndexedName(name, prefix, number) && number >= 0 &&
                number < LightCount()) {
                lightButtons_[number] = button;
            } else if (SplitIndexedName(name, prefix, number) && number >= 0) {
                if (prefix == "key_" && number < KeyCount()) keyButtons_[number] = button;
                if (prefix == "light_" && number < LightCount()) lightButtons_[number] = button;
            }
            return true;
        });
        return true;
    });
    BindSharedPanels();
    // The strip's own tabs are hidden; the page's tab row takes their place.
    if (CControlUI* stripTabs = FindPageControl(kStripTabs)) stripTabs->SetVisible(false);
    shootPanel_ = FindPageControl("ShootControlItem");
    // The shoot panel is set up only when the control found implements IShootPanel; shootPanel_
    // keeps the control, or null, either way.
    if (auto* shoot = dynamic_cast<IShootPanel*>(shootPanel_)) shoot->SetUpShootPanel(UserDataFolder(), DefaultDataFolder());
    // The page always opens on the first settings tab.
    SelectSettingsTab(0);
}

void CTorvanelMouseDevice::LoadLists() {
    // Effect and macro names come from the macro library and the profile's light config;
    // RebuildButtonList and the lighting panel read them afterwards.
    ReadEffectAndMacroLists(MacroLibraryPath(), profile_.GetLightConfigPath());
}

namespace {

constexpr const char* kButtonList = "device_setkeyinfo_list";
constexpr int kButtonRowHeight = 28;
constexpr int kFirstUserEffect = 9;
// The skin's accent (#00C2FF) as the picture's buttons take a colour: red + blue × 256 + green × 65536.
constexpr uint32_t kChosenButtonColour = 0x00 + 0xFF * 0x100 + 0xC2 * 0x10000;

// A row of the button list: what the button is, and what it does now.
void AddButtonRow(CListUI& list, const std::string& name, bool nameIsKey, const std::string& value, bool valueIsKey,
                  const std::string& tip) {
    // The row takes the two labels and the list takes the row.
    auto* row = new CListContainerElementUI;
    row->SetAttribute("height", std::to_string(kButtonRowHeight));
    row->SetAttribute("childpadding", "6");
    row->SetToolTip(tip);
    auto* what = new CLabelUI;
    what->SetAttribute("width", "64");
    what->SetAttribute("textcolor", "#FF9AA3B2");
    what->SetAttribute("endellipsis", "true");
    what->SetResourceText(nameIsKey);
    what->SetText(name);
    auto* does = new CLabelUI;
    does->SetAttribute("endellipsis", "true");
    does->SetResourceText(valueIsKey);
    does->SetText(value);
    row->Add(what);
    row->Add(does);
    list.Add(row);
}

// For an assignment with bytes 1, 0 and 4 this gives "01 00 04".
std::string CodeText(const KeyAssignment& a) {
    char code[16];
    std::snprintf(code, sizeof code, "%02X %02X %02X", a[0], a[1], a[2]);
    return code;
}

}  // namespace

// The button list names each button's assignment, then the logo's lighting; the picture's buttons
// carry the assignment's code as tool tip.
void CTorvanelMouseDevice::RebuildButtonList() {
    // A page without the list still gets its picture buttons' tool tips and marks; only the rows
    // are skipped.
    auto* list = dynamic_cast<CListUI*>(FindPageControl(kButtonList));
    if (list) list->RemoveAll();
    const CResourceManager& texts = *CResourceManager::GetInstance();
    // Keys past the end of keyList_ get neither a tool tip nor a row.
    for (int i = 0; i < KeyCount() && static_cast<size_t>(i) < keyList_.size(); ++i) {
        CDeviceKeyButtonUI* button = KeyButton(i);
        const KeyAssignment& code = keyList_[i].assignment;
        if (button) {
            button->SetToolTip(CodeText(code));
            // A button that no longer does what its label says carries the assignment mark.
            const KeyAssignment& own = keyList_[i].defaultAssignment;
            // A key whose default assignment is empty never shows the mark.
            button->SetKeyLayerVisible(own != KeyAssignment{} && code != own);
        }
        if (!list) continue;
        const std::string name = AssignmentNameKey(code, macroNames_);
        // A found name is a resource key to look up unless AssignmentNameIsText says it is plain
        // text; with no name the hex code stands in, shown as text.
        const bool isKey = !name.empty() && !AssignmentNameIsText(code, name);
        const std::string value = name.empty() ? CodeText(code) : name;
        // A key without a picture button is labelled by its 1-based number, "3" for index 2.
        const std::string own = button ? button->GetTextSource() : std::to_string(i + 1);
        AddButtonRow(*list, own, button && button->IsResourceText(), value, isKey,
                     texts.GetText("Key_Set") + (isKey ? texts.GetText(value) : value));
    }
    if (!list) return;
    // Effects from kFirstUserEffect up are the user's own, so effect 10 names
    // customLightNames_[1]; lower ones are resource keys in effectNames_, and an index past either
    // list leaves the name empty.
    const int effect = profile_.GetLightInfo().SelectItem;
    std::string effectName;
    if (effect >= kFirstUserEffect && static_cast<size_t>(effect - kFirstUserEffect) < customLightNames_.size())
        effectName = customLightNames_[effect - kFirstUserEffect];
    else if (effect < kFirstUserEffect && static_cast<size_t>(effect) < effectNames_.size())
        effectName = texts.GetText(effectNames_[effect]);
    // The effect's name fits the row; the whole sentence is its tool tip.
    AddButtonRow(*list, "mouse_logo", true, effectName, false,
                 texts.GetText("Light_Set") + effectName + " · " + texts.GetText("Overall_Light_Set"));
}

// A selectedKey_ outside 0 to KeyCount() - 1 leaves every button dark.
void CTorvanelMouseDevice::MarkSelectedButton() {
    for (int i = 0; i < KeyCount(); ++i) {
        if (CDeviceKeyButtonUI* button = KeyButton(i)) {
            const bool chosen = i == selectedKey_;
            button->SetLightColor(chosen ? kChosenButtonColour : 0, chosen ? 255 : 0);
        }
    }
}

void CTorvanelMouseDevice::RefreshPage() {
    // The lists are read first, so the button list and the lighting panel show the current names.
    LoadLists();
    RebuildButtonList();
    if (ILightingPanel* panel = LightingPanel()) {
        panel->SetEffectLists(effectNames_, effectVisible_, areaEffectNames_, customLightNames_);
        panel->ShowLightState(renderer_->GetLightState());
    }
    // Shown stages are bounded by both kMouseDpiStages and dpiStages_; ShowDpiValue receives the
    // stored step count, not a DPI.
    for (int i = 0; i < kMouseDpiStages && static_cast<size_t>(i) < dpiStages_.size(); ++i) {
        EnableDpiStage(i, true);
        ShowDpiValue(i, dpiStages_[i].DpiX());
    }
    // The options are set with false as the second argument to Selected, which in DuiLib keeps
    // them from raising their change events.
    if (CSliderUI* slider = Slider("pointer_speed_slider")) slider->SetValue(systemStages_.MouseSpeed);
    if (COptionUI* check = Option("pointer_precision_check")) check->Selected(systemStages_.PointerPrecision != 0, false);
    if (CSliderUI* slider = Slider("double_click_slider")) slider->SetValue(systemStages_.DoubleClickTime);
    if (COptionUI* check = Option("scrolls_page_check")) check->Selected(systemStages_.ScorllPage != 0, false);
    if (CSliderUI* slider = Slider("scroll_speed_slider")) slider->SetValue(systemStages_.WheelScorlllinse);
    // A stored rate outside the options shows as option 0.
    ShowReportRate(systemStages_.ReportRate);
}

void CTorvanelMouseDevice::EnableDpiStage(int stage, bool on) {
    if (stage < 0 || stage >= kMouseDpiStages) return;
    if (CControlUI* layout = FindPageControl(Indexed("DPI_layout_", stage))) layout->SetEnabled(on);
    if (COptionUI* check = Option(Indexed("DPI_enable_check_", stage))) check->Selected(on, false);
    // After the stage's own check is set, every check is visited: switching a stage on enables
    // every check again, and the selected ones are counted.
    std::vector<COptionUI*> checked;
    for (int i = 0; i < kMouseDpiStages; ++i) {
        COptionUI* check = Option(Indexed("DPI_enable_check_", i));
        if (!check) continue;
        if (on) check->SetEnabled(true);
        if (check->IsSelected()) checked.push_back(check);
    }
    // The last stage left on cannot be switched off.
    if (!on && checked.size() == 1) checked.front()->SetEnabled(false);
}

// A stage without a check counts as unchecked.
bool CTorvanelMouseDevice::DpiStageChecked(int stage) {
    COptionUI* check = Option(Indexed("DPI_enable_check_", stage));
    return check && check->IsSelected();
}

// steps is in device units: with DpiStep 50, 33 steps puts 1650 in the edit.
void CTorvanelMouseDevice::ShowDpiValue(int stage, int steps) {
    if (CSliderUI* slider = Slider(Indexed("DPI_slider_", stage))) {
        slider->SetValue(steps);
        // The active stage's slider gets the first thumb image, every other stage the second.
        const bool active = stage == profile_.GetActiveDpiStage();
        slider->SetForeImage("Control/SliderBar_BK1.png");
        const char* thumb = active ? "Control/SliderBar1_Thumb.png" : "Control/SliderBar2_Thumb.png";
        for (const char* attribute : {"thumbimage", "thumbhotimage", "thumbpushedimage"})
            slider->SetAttribute(attribute, thumb);
    }
    if (CControlUI* edit = FindPageControl(Indexed("DPI_edit_", stage)))
        edit->SetText(std::to_string(steps * DpiStep()));
    // The stage the mouse uses now is named beside its row.
    if (CControlUI* mark = FindPageControl(Indexed("DPI_active_mark_", stage)))
        mark->SetVisible(stage == profile_.GetActiveDpiStage());
}

// Gives 0 when the slider is missing.
int CTorvanelMouseDevice::DpiSliderValue(int stage) {
    CSliderUI* slider = Slider(Indexed("DPI_slider_", stage));
    return slider ? slider->GetValue() : 0;
}

// Returns a DPI, not steps, raised to at least LowestDpi and, when the device gives a highest
// value, lowered to at most that.
int CTorvanelMouseDevice::DpiTypedValue(int stage) {
    CControlUI* edit = FindPageControl(Indexed("DPI_edit_", stage));
    const std::string text = edit ? edit->GetText() : std::string();
    // Digits only; anything else counts as nothing typed.
    long dpi = 0;
    // Seven digits at most, so strtol's result fits in a long; with DpiStep 50 and HighestDpiSteps
    // 520, "30000" becomes 26000 and "12a" becomes 0 before LowestDpi raises it.
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() < 8)
        dpi = std::strtol(text.c_str(), nullptr, 10);
    const long highest = static_cast<long>(HighestDpiSteps()) * DpiStep();
    // When the information block gives no highest value, only the lower bound applies.
    if (highest > 0) dpi = std::min(dpi, highest);
    return static_cast<int>(std::max<long>(dpi, LowestDpi()));
}

void CTorvanelMouseDevice::ShowReportRate(int index) {
    // Any index outside the five options selects the first.
    if (index < 0 || index >= kReportRateOptions) index = 0;
    for (int i = 0; i < kReportRateOptions; ++i) {
        if (COptionUI* option = Option(Indexed("polling_rate_option_", i))) option->Selected(i == index, false);
    }
}

// The tab layout and the option row are set independently and either may be missing; when the tabs
// exist, an index past their count becomes 0 and that index also picks the option.
void CTorvanelMouseDevice::SelectSettingsTab(int index) {
    CControlUI* control = FindPageControl(kSettingsLayout);
    auto* tabs = control ? static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr;
    if (tabs) {
        if (index < 0 || index >= tabs->GetCount()) index = 0;
        tabs->SelectItem(index);
    }
    CControlUI* optionLayout = FindPageControl(kOptionLayout);
    auto* options = optionLayout ? static_cast<CContainerUI*>(optionLayout->GetInterface("Container")) : nullptr;
    if (!options) return;
    const std::string chosen = Indexed(kSettingsOptionPrefix, index);
    // Options are matched by name, kSettingsOptionPrefix plus the index, so only the chosen one
    // stays selected; children that are not options are skipped.
    for (int i = 0; i < options->GetCount(); ++i) {
        CControlUI* child = options->GetItemAt(i);
        if (auto* option = static_cast<COptionUI*>(child->GetInterface("Option")))
            option->Selected(option->GetName() == chosen, false);
    }
}

void CTorvanelMouseDevice::ShowSettingsTab(int index) {
    // Tab 3, for example, shows function page 5.
    if (index < 0 || index >= static_cast<int>(std::size(kTabFunctionPages))) return;
    // The page's own row follows the function page (FollowFunctionPage).
    ShowFunctionPage(kTabFunctionPages[index]);
}

// Page 5 selects tab 3; a page with no tab, such as 6, changes nothing.
void CTorvanelMouseDevice::FollowFunctionPage(int page) {
    for (size_t index = 0; index < std::size(kTabFunctionPages); ++index) {
        if (kTabFunctionPages[index] == page) SelectSettingsTab(static_cast<int>(index));
    }
}

// The stages reach the profile and its file before the settings write sends them to the mouse.
void CTorvanelMouseDevice::StoreStagesAndWrite() {
    profile_.SetDpiStages(dpiStages_);
    SaveProfile();
    WriteLightParams(0, 0);
}

// The check has already changed when this runs; its new state decides both the page and
// StageActive.
void CTorvanelMouseDevice::OnDpiCheckChanged(int stage) {
    if (stage < 0 || stage >= kMouseDpiStages) return;
    const bool on = DpiStageChecked(stage);
    EnableDpiStage(stage, on);
    // The stage list grows to reach the stage, with default-constructed stages filling any gap.
    if (static_cast<size_t>(stage) >= dpiStages_.size()) dpiStages_.resize(stage + 1);
    dpiStages_[stage].StageActive = on ? 1 : 0;
    StoreStagesAndWrite();
}

void CTorvanelMouseDevice::OnDpiSliderMoving(int stage) { ShowDpiValue(stage, DpiSliderValue(stage)); }

// Steps are clamped to 16 bits before the slider, the edit and the stored stage see them.
void CTorvanelMouseDevice::OnDpiValueChosen(int stage, int steps) {
    if (stage < 0 || stage >= kMouseDpiStages) return;
    steps = std::clamp(steps, 0, 0xFFFF);
    ShowDpiValue(stage, steps);
    if (static_cast<size_t>(stage) >= dpiStages_.size()) dpiStages_.resize(stage + 1);
    dpiStages_[stage].SetDpiX(static_cast<uint16_t>(steps));
    StoreStagesAndWrite();
}

// A typed 1675 with step 50 gives 33 steps by integer division and shows back as 1650.
void CTorvanelMouseDevice::OnDpiEditDone(int stage) {
    const int step = DpiStep();
    // Without an information block there is no step to divide by: nothing is changed.
    if (step <= 0) return;
    OnDpiValueChosen(stage, DpiTypedValue(stage) / step);
}

void CTorvanelMouseDevice::OnReportRateSelected(int index) {
    ShowReportRate(index);
    // The stored index matches the shown option, so out of range becomes 0.
    systemStages_.ReportRate = static_cast<uint16_t>(index < 0 || index >= kReportRateOptions ? 0 : index);
    profile_.SetSystemStages(systemStages_.ToWords());
    SaveProfile();
    WriteLightParams(0, 0);
}

// Only the matching field changes and an unknown name returns before saving; no settings write
// follows, unlike the DPI and report rate edits.
void CTorvanelMouseDevice::OnPointerSettingChanged(const std::string& name) {
    auto sliderValue = [this, &name] {
        CSliderUI* slider = Slider(name);
        // A negative slider value is stored as 0.
        return static_cast<uint16_t>(slider ? std::max(slider->GetValue(), 0) : 0);
    };
    auto checked = [this, &name] {
        COptionUI* check = Option(name);
        return static_cast<uint16_t>(check && check->IsSelected() ? 1 : 0);
    };
    if (name == "pointer_speed_slider") {
        systemStages_.MouseSpeed = sliderValue();
    } else if (name == "pointer_precision_check") {
        systemStages_.PointerPrecision = checked();
    } else if (name == "double_click_slider") {
        systemStages_.DoubleClickTime = sliderValue();
    } else if (name == "scrolls_page_check") {
        systemStages_.ScorllPage = checked();
    } else if (name == "scroll_speed_slider") {
        systemStages_.WheelScorlllinse = sliderValue();
        // Moving the scroll speed slider turns scroll-by-page off, both in the stored field and on
        // its check, without raising the check's event.
        systemStages_.ScorllPage = 0;
        if (COptionUI* page = Option("scrolls_page_check")) page->Selected(false, false);
    } else {
        return;
    }
    profile_.SetSystemStages(systemStages_.ToWords());
    SaveProfile();
}
