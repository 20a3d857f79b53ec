// The emulated mouse through the main window, as a user meets it: the shipped device file adds the
// product, the device list builds and shows its page, and the page's edits and the mouse's own
// events travel the real HID layer, on the cable and through the receiver.
#include <algorithm>
#include <filesystem>

#include "app/devicelist/DeviceList.h"
#include "app/devicelist/DeviceOption.h"
#include "device/registry/ModelRegistry.h"
#include "engines/device/AssignmentNames.h"
#include "engines/device/DeviceKeyButton.h"
#include "engines/mouse/TorvanelMouseDevice.h"
#include "panels/keyset/KeySetActions.h"
#include "panels/keyset/KeySetControlUI.h"
#include "tests/e2e/journey/JourneyFixture.h"
#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/List.h"
#include "toolkit/PaintManager.h"
#include "toolkit/ResourceManager.h"
#include "tools/zorv-emulator/EmulatedMouse.h"

using namespace DuiLib;
using namespace journey;

namespace {

// The page's own tab row, left to right.
struct SettingsTab {
    const char* option;
    int functionPage;
    const char* panel;  // what the page shows beside the picture
};
constexpr SettingsTab kSettingsTabs[] = {
    {"mouse_device_seting_option_0", 1, "LightControlItem"},
    {"mouse_device_seting_option_1", 2, "KeySetControlItem"},
    {"mouse_device_seting_option_2", 3, "MacroControlItem"},
    {"mouse_device_seting_option_3", 5, "mouse_dpi_page"},
    {"mouse_device_seting_option_4", 7, "ShootControlItem"},
    {"mouse_device_seting_option_5", 4, "mouse_pointer_page"},
};
constexpr int kButtonsTab = 1;
constexpr int kDpiTab = 3;
constexpr int kRecoilTab = 4;

// On screen: the control and every container above it are shown (a tab layout hides the pages
// it does not show).
bool Shown(const CControlUI* control) {
    for (; control; control = control->GetParent())
        if (!control->IsVisible()) return false;
    return true;
}

bool Chosen(CControlUI* control) {
    auto* option = control ? static_cast<COptionUI*>(control->GetInterface("Option")) : nullptr;
    return option && option->IsSelected();
}

// Shown controls under root that are squeezed below their height or reach past the bottom or the
// right of a shown container above them (the container cuts them off).
std::vector<std::string> CutOff(CControlUI* root) {
    std::vector<std::string> cut;
    root->VisitTree([&](CControlUI* control) {
        if (!Shown(control)) return true;  // false would end the whole walk
        const RECT own = control->GetPos();
        // An unnamed control goes by its class in its nearest named container.
        std::string name = control->GetName();
        if (name.empty()) {
            name = control->GetClass();
            CControlUI* named = control->GetParent();
            while (named && named->GetName().empty()) named = named->GetParent();
            if (named) name += " in " + named->GetName();
        }
        if (own.right <= own.left || own.bottom <= own.top) return true;
        // A layout out of room squeezes its last children below their height. A pixel lost or
        // gained by the rounding of scaled sizes shows nothing.
        constexpr int kRoundingPixels = 1;
        if (own.bottom - own.top + kRoundingPixels < control->GetFixedHeight()) {
            cut.push_back(name);
            return true;
        }
        for (CControlUI* up = control->GetParent(); up; up = up->GetParent()) {
            // What a container paints its children into: its place less its inset.
            RECT box = up->GetPos();
            if (auto* container = static_cast<CContainerUI*>(up->GetInterface("Container"))) {
                box.right -= container->GetInset().right;
                box.bottom -= container->GetInset().bottom;
            }
            if (own.bottom > box.bottom + kRoundingPixels || own.right > box.right + kRoundingPixels) {
                cut.push_back(name);
                break;
            }
            if (up == root) break;
        }
        return true;
    });
    return cut;
}

class MouseJourney : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        const std::filesystem::path files = ZORV_DEVICE_FILES_DIR;
        if (!std::filesystem::exists(files / "zorv-mouse.json"))
            GTEST_SKIP() << "the mouse's device file is not in " << files << "; nothing would lead to its page";
        const DeviceFileReport report = LoadDeviceFiles({files});
        ASSERT_NE(std::find(report.added.begin(), report.added.end(), "Zorv M1"), report.added.end());
        ASSERT_TRUE(report.problems.empty()) << report.problems.front();
    }
    void TearDown() override {
        JourneyTest::TearDown();
        mouse_.reset();
        ResetModelRegistry();
    }

    emu::EmulatedMouse& PlugMouse(uint16_t productId) {
        emu::MouseOptions options;
        options.productId = productId;
        options.name = productId == emu::kMouseReceiverProductId ? "receiver" : "mouse";
        options.dir = dir_.string();
        mouse_ = std::make_unique<emu::EmulatedMouse>(options);
        std::string error;
        EXPECT_TRUE(mouse_->Start(error)) << error;
        return *mouse_;
    }
    // The page built for the mouse's device file (cable or receiver rows lead to the same page).
    const DevicePageRecord* MousePage() const {
        if (!window_ || !window_->DeviceList()) return nullptr;
        for (const DevicePageRecord& page : window_->DeviceList()->Pages())
            if (page.pageRow >= 0 && PageTable()[static_cast<size_t>(page.pageRow)].productId == emu::kMouseWiredProductId)
                return &page;
        return nullptr;
    }
    CTorvanelMouseDevice* Mouse() const {
        const DevicePageRecord* page = MousePage();
        return page && page->engine
                   ? static_cast<CTorvanelMouseDevice*>(page->engine->GetInterface(CTorvanelMouseDevice::kClassName))
                   : nullptr;
    }
    bool WaitMouseConnected() {
        return PumpUntil([&] {
            const DevicePageRecord* page = MousePage();
            CTorvanelMouseDevice* mouse = Mouse();
            return mouse && page->entry->IsEntryShown() && mouse->CommandChannel().IsConnected() && mouse->DpiStep() > 0 &&
                   mouse->PreviewRunning();
        }, 8000);
    }
    CControlUI* Control(const std::string& name) const { return Mouse()->FindSubControl(name); }
    // The mouse on its cable, its page in the main window read from it; null when it never came.
    CTorvanelMouseDevice* OpenOnTheCable() {
        PlugMouse(emu::kMouseWiredProductId);
        Open();
        return WaitMouseConnected() ? Mouse() : nullptr;
    }
    // The codes the mouse received; the power status reads of the entry's timer (0x1A) come at
    // their own pace and are left out.
    std::vector<uint8_t> MouseCodes() const {
        std::vector<uint8_t> codes;
        for (const emu::PacketLogEntry& entry : mouse_->PacketLogEntries())
            if (entry.bytes.at(3) != 0x1A) codes.push_back(entry.bytes.at(3));
        return codes;
    }
    std::vector<uint8_t> Page() const {
        const auto memory = mouse_->Memory();
        return {memory.settings.begin(), memory.settings.begin() + 66};
    }

    std::unique_ptr<emu::EmulatedMouse> mouse_;
};

}  // namespace

TEST_F(MouseJourney, OnTheCableThePageReadsWritesAndFollowsTheMouse) {
    PlugMouse(emu::kMouseWiredProductId);
    Open();
    ASSERT_TRUE(WaitMouseConnected());
    CTorvanelMouseDevice* mouse = Mouse();
    EXPECT_EQ(window_->ActiveDevice(), mouse);
    EXPECT_EQ(mouse->ConnectionKind(), kKindMouse);
    // Start-up: begin, information block, button table, end; the slot map follows the table.
    const std::vector<uint8_t> codes = MouseCodes();
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(codes.begin(), codes.begin() + 4), (std::vector<uint8_t>{0x01, 0x03, 0x07, 0x02}));
    const ButtonSlotMap map = {0, 1, 2, 4, 3, 6, 7, 5, 8, kNoButtonSlot};
    EXPECT_EQ(mouse->SlotMap(), map);

    // A typed DPI value: 1234 DPI at 50 DPI a step is stage 1 at 24 steps, shown as 1200.
    mouse->ShowSettingsTab(kDpiTab);
    Control("DPI_edit_1")->SetText("1234");
    mouse_->ClearPacketLog();
    Raise(Control("DPI_edit_1"), "killfocus");
    EXPECT_TRUE(PumpUntil([&] { return Page()[14 + 9 + 2] == 24; }));
    EXPECT_EQ(Control("DPI_edit_1")->GetText(), "1200");
    EXPECT_EQ(MouseCodes(), (std::vector<uint8_t>{0x01, 0x06, 0x06, 0x02}));
    // The report rate.
    auto* rate = static_cast<COptionUI*>(Control("polling_rate_option_2")->GetInterface("Option"));
    rate->Selected(true, false);
    Raise(rate, "selectchanged");
    EXPECT_TRUE(PumpUntil([&] { return Page()[11] == 2; }));

    // The mouse's own buttons: profile 3 with stage 2, then profile 7 keeping the stage.
    ASSERT_TRUE(mouse_->SendEvent(0x1123));
    EXPECT_TRUE(PumpUntil([&] { return mouse->DeviceProfile() == 3 && mouse->CachedActiveStage() == 2; }));
    ASSERT_TRUE(mouse_->SendEvent(0x1007));
    EXPECT_TRUE(PumpUntil([&] { return mouse->DeviceProfile() == 7; }));
    EXPECT_EQ(mouse->CachedActiveStage(), 2);
    // 0x0200 is ignored; 0x401 reads the mouse again 50 ms later.
    mouse_->ClearPacketLog();
    ASSERT_TRUE(mouse_->SendEvent(0x0200));
    ASSERT_TRUE(mouse_->SendEvent(0x0401));
    EXPECT_TRUE(PumpUntil([&] {
        const auto now = MouseCodes();
        return std::count(now.begin(), now.end(), uint8_t{0x05}) >= 3;
    }));
    EXPECT_EQ(mouse->DeviceProfile(), 3);  // the event above moved the emulated mouse to profile 3

    // A button reassigned through the key assignment panel: back (logical 4) becomes a left click.
    mouse->ShowSettingsTab(kButtonsTab);
    Raise(Control("key_4"), "click");
    ASSERT_EQ(mouse->SelectedKey(), 4);
    CKeySetControlUI* panel = FindKeySetPanel(*mouse);
    ASSERT_NE(panel, nullptr);
    panel->SetAssignment({4, {0x10, 0x01, 0x00}});
    mouse_->ClearPacketLog();
    ASSERT_EQ(ApplyKeyAssignment(*mouse, *panel), 1);
    auto table = mouse_->Memory().buttonTable;
    EXPECT_EQ(std::vector<uint8_t>(table.begin() + 9, table.begin() + 12), (std::vector<uint8_t>{0x10, 0x01, 0x00}));
    EXPECT_EQ(MouseCodes(), (std::vector<uint8_t>{0x03, 0x01, 0x09, 0x02}));

    // The recoil patterns go up as one image.
    mouse->ShowSettingsTab(kRecoilTab);
    Raise(Control("shootdate_save_btn"), "click");
    EXPECT_TRUE(PumpUntil([&] { return mouse_->Memory().shootArea[0] == 0xAA && mouse_->Memory().shootArea[1] == 0x55; }));
    Screenshot("mouse_journey_recoil");
}

TEST_F(MouseJourney, ThroughTheReceiverTheSpeedIsInvertedAndALostLinkStopsTheWrite) {
    PlugMouse(emu::kMouseReceiverProductId);
    Open();
    ASSERT_TRUE(WaitMouseConnected());
    CTorvanelMouseDevice* mouse = Mouse();
    EXPECT_EQ(mouse->ConnectionKind(), kKindMouseViaReceiver);
    mouse->ShowSettingsTab(kDpiTab);
    Control("DPI_edit_0")->SetText("3200");
    mouse_->ClearPacketLog();
    Raise(Control("DPI_edit_0"), "killfocus");
    EXPECT_TRUE(PumpUntil([&] { return Page()[14 + 2] == 64; }));
    EXPECT_EQ(MouseCodes(), (std::vector<uint8_t>{0xAA, 0x01, 0xAA, 0x06, 0x06, 0x06, 0xAA, 0x02}));
    const LightInfoRecord light = mouse->Profile().GetLightInfo();
    EXPECT_EQ(Page()[3], 4 - std::min<int>(light.Speed, 4));

    // The link drops after the begin command: nothing of the page reaches the mouse.
    const auto before = Page();
    mouse_->DropLinkAfter(2);
    Control("DPI_edit_0")->SetText("6400");
    Raise(Control("DPI_edit_0"), "killfocus");
    Pump(200);
    EXPECT_EQ(Page(), before);
    mouse_->SetLinkUp(true);

    // A mouse out of the receiver's reach is not claimed to have the recoil patterns.
    Click(Control(kSettingsTabs[kRecoilTab].option));
    CControlUI* send = Control("shootdate_save_btn");
    ASSERT_NE(send, nullptr);
    mouse_->SetLinkUp(false);
    Click(send);
    EXPECT_EQ(send->GetTextSource(), "mouse_recoil_not_sent");
    mouse_->SetLinkUp(true);
}

TEST_F(MouseJourney, OneRowOfTabsMarksThePageItShows) {
    CTorvanelMouseDevice* mouse = OpenOnTheCable();
    ASSERT_NE(mouse, nullptr);
    // The strip's tabs have no recoil page; on the mouse page the page's own row is the only one.
    ASSERT_NE(Control("profile_settings_tabs"), nullptr);
    EXPECT_FALSE(Shown(Control("profile_settings_tabs")));
    // Every tab, left to right and back, among them macros after recoil.
    std::vector<SettingsTab> order(std::begin(kSettingsTabs), std::end(kSettingsTabs));
    order.insert(order.end(), std::rbegin(kSettingsTabs), std::rend(kSettingsTabs));
    for (const SettingsTab& tab : order) {
        SCOPED_TRACE(tab.option);
        ASSERT_NE(Control(tab.option), nullptr);
        Click(Control(tab.option));
        EXPECT_EQ(mouse->GetFunctionPage(), tab.functionPage);
        for (const SettingsTab& other : kSettingsTabs) {
            EXPECT_EQ(Chosen(Control(other.option)), &other == &tab || other.option == std::string(tab.option)) << other.option;
            EXPECT_EQ(Shown(Control(other.panel)), other.functionPage == tab.functionPage) << other.panel;
        }
    }
    // The macro page's event controls are grey until a macro is chosen, and the page says so.
    Click(Control(kSettingsTabs[2].option));
    ASSERT_NE(Control("macro_action_layout"), nullptr);
    EXPECT_FALSE(Control("macro_action_layout")->IsEnabled());
    ASSERT_NE(Control("mouse_macro_hint"), nullptr);
    EXPECT_TRUE(Shown(Control("mouse_macro_hint")));
}

TEST_F(MouseJourney, TheButtonsPanelSpeaksOfButtonsMarksTheChosenOneAndTheListFollows) {
    CTorvanelMouseDevice* mouse = OpenOnTheCable();
    ASSERT_NE(mouse, nullptr);
    emu::EmulatedMouse& device = *mouse_;
    Click(Control(kSettingsTabs[kButtonsTab].option));
    constexpr int kForward = 3;
    Click(Control("key_" + std::to_string(kForward)));
    ASSERT_EQ(mouse->SelectedKey(), kForward);
    // The picture marks the chosen button, and only that one.
    for (int key = 0; key < mouse->KeyCount(); ++key) {
        CDeviceKeyButtonUI* button = mouse->KeyButton(key);
        if (!button) continue;
        EXPECT_EQ(button->GetLightBrightness() != 0, key == kForward) << key;
    }
    // The panel offers what a mouse button can do: DPI steps and gun keys too.
    CControlUI* panel = Control("KeySetControlItem");
    auto* functions = static_cast<CComboUI*>(Control("keyset_function_combo")->GetInterface("Combo"));
    for (int i = 0; i < functions->GetCount(); ++i)
        EXPECT_TRUE(functions->GetItemAt(i)->IsVisible()) << functions->GetItemAt(i)->GetUserData();
    // Its texts speak of buttons.
    std::vector<std::string> texts;
    panel->VisitTree([&](CControlUI* control) {
        texts.push_back(control->GetTextSource());
        return true;
    });
    for (const char* keyboardText : {"keyset_title", "keyset_hint", "keyset_none_text", "keyset_write_btn"})
        EXPECT_EQ(std::count(texts.begin(), texts.end(), keyboardText), 0) << keyboardText;
    for (const char* mouseText : {"mouse_keyset_hint", "mouse_keyset_write_btn"})
        EXPECT_EQ(std::count(texts.begin(), texts.end(), mouseText), 1) << mouseText;

    // Forward becomes the middle button: the mouse gets it and the list says so at once.
    auto* list = static_cast<CListUI*>(Control("device_setkeyinfo_list")->GetInterface("List"));
    auto rowText = [&](int row) {
        auto* element = static_cast<CContainerUI*>(list->GetItemAt(row)->GetInterface("Container"));
        return element->GetItemAt(1)->GetTextSource();
    };
    const KeyAssignment middle = {0x10, 0x04, 0x00};
    ASSERT_NE(rowText(kForward), AssignmentNameKey(middle, {}));
    auto* buttons = static_cast<CComboUI*>(Control("keyset_mousekey_combo")->GetInterface("Combo"));
    buttons->SelectItem(1);  // the middle button, as chosen from the open list
    Pump(50);
    const int slot = static_cast<int>(mouse->SlotMap()[kForward]);
    EXPECT_TRUE(PumpUntil([&] {
        const auto table = device.Memory().buttonTable;
        return std::vector<uint8_t>(table.begin() + slot * 3, table.begin() + slot * 3 + 3) ==
               std::vector<uint8_t>(middle.begin(), middle.end());
    }));
    EXPECT_EQ(rowText(kForward), AssignmentNameKey(middle, {}));
    // The button carries the mark of a button that no longer does what its label says.
    EXPECT_TRUE(mouse->KeyButton(kForward)->IsKeyLayerVisible());
    Screenshot("mouse_journey_buttons_assigned");
}

TEST_F(MouseJourney, AStageChosenWithTheMousesOwnButtonIsShownAndKept) {
    CTorvanelMouseDevice* mouse = OpenOnTheCable();
    ASSERT_NE(mouse, nullptr);
    emu::EmulatedMouse& device = *mouse_;
    Click(Control(kSettingsTabs[kDpiTab].option));
    // The mouse moves on to stage 2 (profile 3) with its own DPI button.
    ASSERT_TRUE(device.SendEvent(0x1123));
    ASSERT_TRUE(PumpUntil([&] { return mouse->CachedActiveStage() == 2; }));
    Pump(50);
    for (int stage = 0; stage < kMouseDpiStages; ++stage)
        EXPECT_EQ(Shown(Control("DPI_active_mark_" + std::to_string(stage))), stage == 2) << stage;
    // A later edit on the page leaves the mouse at the stage it chose.
    Control("DPI_edit_0")->SetText("800");
    Raise(Control("DPI_edit_0"), "killfocus");
    EXPECT_TRUE(PumpUntil([&] { return Page()[14 + 2] == 16; }));
    EXPECT_EQ(Page()[12], 2);
    EXPECT_EQ(mouse->Profile().GetActiveDpiStage(), 2);
    Screenshot("mouse_journey_dpi_stage_from_mouse");
}

TEST_F(MouseJourney, SendingTheRecoilPatternsSaysSoForAWhile) {
    ASSERT_NE(OpenOnTheCable(), nullptr);
    emu::EmulatedMouse& device = *mouse_;
    Click(Control(kSettingsTabs[kRecoilTab].option));
    CControlUI* send = Control("shootdate_save_btn");
    ASSERT_NE(send, nullptr);
    const std::string own = send->GetTextSource();
    Click(send);
    EXPECT_TRUE(PumpUntil([&] { return device.Memory().shootArea[0] == 0xAA; }));
    EXPECT_EQ(send->GetTextSource(), "mouse_recoil_sent");
    Screenshot("mouse_journey_recoil_sent");
    // The button reads as before by itself.
    EXPECT_TRUE(PumpUntil([&] { return send->GetTextSource() == own; }, 6000));
}

// Every tab of the mouse page in the main window, in both languages at both scales (1366 x 768
// takes the window at 96 DPI, 1920 x 1080 at 144): nothing is cut off, and the screenshots.
TEST_F(MouseJourney, EveryTabFitsInBothLanguagesAtBothScales) {
    CTorvanelMouseDevice* mouse = OpenOnTheCable();
    ASSERT_NE(mouse, nullptr);
    const struct {
        const char* name;
        const char* file;
    } languages[] = {{"en", "lang/lan_en.xml"}, {"zh", "lang/lan_cn.xml"}};
    const char* names[] = {"lighting", "buttons", "macros", "dpi", "recoil", "system"};
    static_assert(std::size(names) == std::size(kSettingsTabs));
    for (const auto& language : languages) {
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(language.file));
        CPaintManagerUI::ReloadAllText();
        mouse->RefreshPage();
        for (const int dpi : {96, 144}) {
            window_->ApplyInterfaceScale(dpi);
            Pump(100);
            for (size_t tab = 0; tab < std::size(kSettingsTabs); ++tab) {
                SCOPED_TRACE(std::string(language.name) + " " + std::to_string(dpi) + " " + names[tab]);
                Click(Control(kSettingsTabs[tab].option));
                Pump(100);
                for (const char* area : {"device_picture_area", "device_function_switch"})
                    EXPECT_EQ(CutOff(Control(area)), std::vector<std::string>{}) << area;
                if (tab == 0) {
                    // Every effect, with the rows it adds to the panel.
                    auto* effects = static_cast<CComboUI*>(Control("light_combo_modeSelect")->GetInterface("Combo"));
                    const int shown = effects->GetCurSel();
                    for (int effect = 0; effect < effects->GetCount(); ++effect) {
                        if (!effects->GetItemAt(effect)->IsVisible()) continue;
                        effects->SelectItem(effect);
                        Pump(50);
                        EXPECT_EQ(CutOff(Control("device_function_switch")), std::vector<std::string>{})
                            << "effect " << effect;
                    }
                    effects->SelectItem(shown);
                    Pump(50);
                }
                Screenshot(std::string("mouse_page_") + language.name + "_" + std::to_string(dpi) + "_" + names[tab]);
            }
            Click(Control(kSettingsTabs[0].option));
        }
    }
    CResourceManager::GetInstance()->ResetTextMap();
}
