// The mouse page built from its layout: binding, the DPI, report-rate and pointer controls against
// the emulated mouse, and screenshots of every settings tab in English and Chinese.
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include "toolkit/Button.h"
#include "toolkit/List.h"
#include "toolkit/ResourceManager.h"
#include "toolkit/Slider.h"
#include "engines/device/DeviceKeyButton.h"
#include "panels/controls/PanelControls.h"
#include "panels/keyset/KeySetControlUI.h"
#include "panels/lighting/LightingControls.h"
#include "panels/macro/MacroControlUI.h"
#include "panels/profile/DeviceProfileUI.h"
#include "panels/profile/ProfileActions.h"
#include "panels/recoil/ShootControlUI.h"
#include "tests/engines/mouse/MouseEngineFixture.h"
#include "tests/toolkit/ToolkitTestSupport.h"

using namespace DuiLib;
using namespace mousetest;

namespace {

// Layout the page is told to build itself from in Open. kPreview, by contrast, is the window
// layout that hosts the page.
constexpr const char* kLayout = "XML/DeviceXml/mousedevice.xml";
constexpr const char* kPreview = "XML/DeviceXml/mouse/mouse-page-preview.xml";

// Fixture that opens the mouse page against the emulated mouse of MouseEngineTest. SetUp runs
// every Register call before any test's Open, so all panel controls used by the layouts are known
// when the window is built.
class MousePage : public MouseEngineTest {
protected:
    void SetUp() override {
        MouseEngineTest::SetUp();
        RegisterMouseControls();
        RegisterPanelControls();
        RegisterLightingControls();
        RegisterProfileControls();
        RegisterKeySetControls();
        RegisterMacroControls();
        RegisterShootControls();
    }
    // The command channel is disconnected while the page still exists. Then the window is deleted
    // and both pointers are cleared, and only after that does the base class tear down its own
    // state.
    void TearDown() override {
        if (page_) page_->CommandChannel().SetConnected(false);
        delete window_;
        window_ = nullptr;
        page_ = nullptr;
        MouseEngineTest::TearDown();
    }

    // The page in a window, configured as the page builder does, bound to the emulated mouse.
    CTorvanelMouseDevice* Open(bool throughReceiver = false, int width = 1000, int height = 760) {
        window_ = ToolkitTest::OpenWindow(kPreview, width, height);
        page_ = static_cast<CTorvanelMouseDevice*>(
            window_->GetPaintManager()->GetRoot()->GetInterface(CTorvanelMouseDevice::kClassName));
        // Returns null when the preview's root is not the mouse page; every test asserts on this
        // before touching page members.
        if (!page_) return nullptr;
        // These settings come before InitPage, and Bind and OnConnected only after it.
        page_->SetPageLayoutPath(kLayout);
        page_->SetKeyCount(7);
        page_->SetLightCount(6);
        page_->SetTypeFolderName("mouse");
        page_->SetProfileId("page_test");
        page_->SetModelIndex(1);
        page_->SetDefaultLightingName("nuvex_light");
        page_->SetListEntry(&entry_);
        page_->InitPage();
        Bind(*page_, throughReceiver);
        page_->OnConnected();
        // Clears the packets sent while connecting, so tests count only those their own actions
        // cause.
        mouse_->ClearPacketLog();
        return page_;
    }
    CControlUI* Find(const std::string& name) const { return window_->GetPaintManager()->FindControl(name); }
    COptionUI* Option(const std::string& name) const {
        CControlUI* c = Find(name);
        return c ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
    }
    CSliderUI* Slider(const std::string& name) const {
        CControlUI* c = Find(name);
        return c ? static_cast<CSliderUI*>(c->GetInterface("Slider")) : nullptr;
    }
    // Stage i occupies nine bytes of the settings memory starting at byte 14 + 9 * i, so stage 1
    // is bytes 23 to 31. The tests read byte 0 as the stage's on flag and bytes 2 and 3 as the
    // little-endian step count.
    std::vector<uint8_t> WrittenStage(int i) const {
        const auto memory = mouse_->Memory();
        return {memory.settings.begin() + 14 + 9 * i, memory.settings.begin() + 23 + 9 * i};
    }

    ToolkitTest::RecordingWindow* window_ = nullptr;
    CTorvanelMouseDevice* page_ = nullptr;
};

// Single-line texts that do not fit their control.
std::vector<std::string> ClippedTexts(CControlUI* root) {
    std::vector<std::string> clipped;
    root->VisitTree([&](CControlUI* c) {
        // Only labels with text and no word wrapping are measured; controls without a widget are
        // skipped as well.
        if (!c->HasWidget() || !c->GetInterface("Label") || c->GetText().empty() || (c->GetTextStyle() & DT_WORDBREAK))
            return true;
        // A control hidden through any ancestor is skipped, since it is not on screen.
        for (CControlUI* p = c; p; p = p->GetParent())
            if (!p->IsVisible()) return true;
        const RECT pad = c->GetTextPadding();
        // Room is the width less the text padding. A left-aligned option gives up a further 24
        // units, passed through the control's Scale for the current DPI.
        int room = c->GetWidth() - pad.left - pad.right;
        if (c->GetInterface("Option") && !(c->GetTextStyle() & DT_CENTER)) room -= c->Scale(24);
        // Width of the text in the control's own font; any text wider than its room is reported as
        // name and text.
        const int need = QFontMetrics(c->GetQFont()).horizontalAdvance(QString::fromStdString(c->GetText()));
        if (need > room) clipped.push_back(c->GetName() + ": " + c->GetText());
        return true;
    });
    return clipped;
}

}  // namespace

TEST_F(MousePage, ButtonsZonesAndPanelsAreBound) {
    CTorvanelMouseDevice* page = Open();
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < 7; ++i) {
        ASSERT_NE(page->KeyButton(i), nullptr) << i;
        EXPECT_EQ(page->KeyButton(i)->GetName(), "key_" + std::to_string(i));
    }
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(page->LightButton(i), nullptr) << i;
        EXPECT_EQ(page->LightButton(i)->GetName(), "light_" + std::to_string(i));
    }
    // The recoil panel found its gun files and shows gun 0, bullet 0.
    for (int gun = 0; gun < 4; ++gun) EXPECT_TRUE(std::filesystem::exists(UserFolder() + ShootFileName(gun)));
    // The bullet index is shown counting from 1, so bullet 0 reads "1".
    EXPECT_EQ(Find("bullet_select_index")->GetText(), "1");
    EXPECT_TRUE(Option("shoot_gun_op_0")->IsSelected());
    EXPECT_TRUE(Option("mouse_device_seting_option_0")->IsSelected());
    // Every stored stage shows switched on with its value; the sliders reach the mouse's highest DPI.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(page->DpiStageChecked(i));
        // 320 slider steps of 50 DPI each reach 16000, the value a typed 99999 is capped to in the
        // next test.
        EXPECT_EQ(Slider("DPI_slider_" + std::to_string(i))->GetMaxValue(), 320);
    }
    EXPECT_EQ(Find("DPI_edit_0")->GetText(), "800");  // 16 steps of 50
}

// Steps are the typed DPI divided by 50, rounded down and kept within 2 to 320. For example, 1234
// gives 24 steps (1200), 99999 gives 320 (16000), and an empty entry, 40 and "12a" all land on 2
// (100).
TEST_F(MousePage, TypedDpiIsRoundedDownToStepsAndRaisedToTheLowest) {
    for (bool receiver : {false, true}) {
        SCOPED_TRACE(receiver ? "receiver" : "cable");
        CTorvanelMouseDevice* page = Open(receiver);
        ASSERT_NE(page, nullptr);
        const struct {
            const char* typed;
            int steps;
            const char* shown;
        } cases[] = {{"1234", 24, "1200"}, {"", 2, "100"}, {"40", 2, "100"}, {"99999", 320, "16000"}, {"12a", 2, "100"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            Find("DPI_edit_1")->SetText(c.typed);
            mouse_->ClearPacketLog();
            page->OnDpiEditDone(1);
            EXPECT_EQ(Slider("DPI_slider_1")->GetValue(), c.steps);
            EXPECT_EQ(Find("DPI_edit_1")->GetText(), c.shown);
            // The stored step count is read back from bytes 2 and 3 of stage 1 in the emulated
            // mouse's memory.
            EXPECT_EQ(WrittenStage(1)[2] | WrittenStage(1)[3] << 8, c.steps);
            EXPECT_EQ(page->GetDpiStages().at(1).DpiX(), c.steps);
            // Each edit sends four packets over the cable and eight through the receiver.
            EXPECT_EQ(mouse_->PacketLogEntries().size(), receiver ? 8u : 4u);
        }
        // Drops this pass's window, page and emulated mouse before the next Open.
        delete window_;
        window_ = nullptr;
        page_ = nullptr;
        mouse_.reset();
    }
}

// Stages 4 to 1 are switched off in turn, and each one's layout is disabled and its flag byte
// written as 0. With only stage 0 left, its check is disabled while stage 1's stays enabled so it
// can be switched back on. Re-enabling stage 2 enables stage 0's check again.
TEST_F(MousePage, TheLastStageLeftOnCannotBeSwitchedOff) {
    CTorvanelMouseDevice* page = Open();
    ASSERT_NE(page, nullptr);
    for (int i = 4; i >= 1; --i) {
        Option("DPI_enable_check_" + std::to_string(i))->Selected(false, false);
        page->OnDpiCheckChanged(i);
        EXPECT_FALSE(Find("DPI_layout_" + std::to_string(i))->IsEnabled());
        EXPECT_EQ(WrittenStage(i)[0], 0) << i;
        EXPECT_EQ(page->GetDpiStages().at(i).StageActive, 0);
    }
    EXPECT_FALSE(Option("DPI_enable_check_0")->IsEnabled());
    EXPECT_TRUE(Option("DPI_enable_check_1")->IsEnabled());
    Option("DPI_enable_check_2")->Selected(true, false);
    page->OnDpiCheckChanged(2);
    EXPECT_TRUE(Option("DPI_enable_check_0")->IsEnabled());
    EXPECT_EQ(WrittenStage(2)[0], 1);
    // A refresh shows every stored stage on, whatever its flag.
    page->RefreshPage();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(page->DpiStageChecked(i)) << i;
}

// Index 3 selects option 3, while 5 and -1, outside the five options, both select option 0. The
// pointer settings are then changed and checked in the page's words and in the profile file.
TEST_F(MousePage, ReportRateOptionAndPointerSettings) {
    CTorvanelMouseDevice* page = Open();
    ASSERT_NE(page, nullptr);
    for (const auto& [index, option] : std::vector<std::pair<int, int>>{{3, 3}, {5, 0}, {-1, 0}}) {
        page->ShowReportRate(index);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Option("polling_rate_option_" + std::to_string(i))->IsSelected(), i == option) << index;
    }
    Slider("scroll_speed_slider")->SetValue(7);
    Option("scrolls_page_check")->Selected(true, false);
    page->OnPointerSettingChanged("scrolls_page_check");
    page->OnPointerSettingChanged("scroll_speed_slider");
    Slider("double_click_slider")->SetValue(640);
    page->OnPointerSettingChanged("double_click_slider");
    const MouseSystemStages stages = MouseSystemStages::FromWords(page->GetSystemSettings());
    EXPECT_EQ(stages.WheelScorlllinse, 7);
    EXPECT_EQ(stages.ScorllPage, 0);  // moving the lines slider leaves page scrolling
    EXPECT_FALSE(Option("scrolls_page_check")->IsSelected());
    EXPECT_EQ(stages.DoubleClickTime, 640);
    // Kept in the profile only: nothing went to the mouse.
    EXPECT_TRUE(mouse_->PacketLogEntries().empty());
    // A fresh profile object loaded from the page's profile path shows the double-click time
    // reached the file, not only the page.
    CMouseProfiledata reread;
    reread.LoadSection(page->GetProfilePath());
    EXPECT_EQ(MouseSystemStages::FromWords(reread.GetSystemStages()).DoubleClickTime, 640);
}

TEST_F(MousePage, TheButtonListNamesEveryAssignmentAndTheLogosEffect) {
    // English is loaded before Open, so the names compared below are the English ones.
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(CPaintManagerUI::GetResourcePath() + "lang/lan_en.xml"));
    CTorvanelMouseDevice* page = Open();
    ASSERT_NE(page, nullptr);
    const struct {
        KeyAssignment code;
        const char* shown;
    } cases[] = {
        {{0x10, 0x04, 0x00}, "Middle button"},
        {{0x30, 0xCD, 0x00}, "Play/Pause"},
        {{0x70, 0x05, 0x00}, "70 05 00"},  // a macro the library does not hold: its code
        {{0xEE, 0x00, 0x00}, "关闭"},      // a type nobody knows: the fixed text
    };
    std::vector<KeyListEntry> keys = page->KeyList();
    ASSERT_GE(keys.size(), std::size(cases));
    // Only the first four buttons are changed; the rest keep the assignments the emulated mouse
    // started with.
    for (size_t i = 0; i < std::size(cases); ++i) keys[i].assignment = cases[i].code;
    page->SetKeyList(keys);
    page->RefreshPage();
    auto* list = dynamic_cast<CListUI*>(Find("device_setkeyinfo_list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 8);  // seven buttons, then the logo
    // Text of one cell: column 0 holds the button's name and column 1 its assignment.
    const auto cell = [&](int row, int column) {
        return static_cast<CContainerUI*>(list->GetItemAt(row))->GetItemAt(column)->GetText();
    };
    EXPECT_EQ(cell(0, 0), "L");
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cell(int(i), 1), cases[i].shown) << i;
    EXPECT_EQ(cell(4, 1), "Back");  // untouched: the factory assignment
    EXPECT_EQ(cell(7, 0), "Logo");
    EXPECT_FALSE(cell(7, 1).empty());
}

// Each of the 24 combinations of language, DPI and tab opens a fresh page, so no tab's state
// carries into the next shot.
TEST_F(MousePage, ScreenshotsOfEveryTabInEnglishAndChinese) {
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    const std::string skin = CPaintManagerUI::GetResourcePath();
    const char* tabs[] = {"lighting", "buttons", "macros", "dpi", "recoil", "system"};
    for (const char* language : {"en", "zh"}) {
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(skin + (std::string(language) == "zh" ? "lang/lan_cn.xml" : "lang/lan_en.xml")));
        for (const int dpi : {96, 144}) {
            for (int tab = 0; tab < static_cast<int>(std::size(tabs)); ++tab) {
                SCOPED_TRACE(std::string(language) + " " + std::to_string(dpi) + " " + tabs[tab]);
                CTorvanelMouseDevice* page = Open();
                ASSERT_NE(page, nullptr);
                page->ShowSettingsTab(tab);
                // As the main window does: the profile strip marks the same page.
                if (CDeviceProfileUI* strip = FindProfilePanel(*page))
                    strip->SelectSettingsTab(page->GetFunctionPage());
                // Every light gets a different colour, from {255, 0, 200, 255} for light 0 to {55,
                // 200, 200, 255} for light 5, so the lights can be told apart in the shot.
                for (int i = 0; i < 6; ++i)
                    page->SetLightValue(i, LightRecord{uint8_t(255 - 40 * i), uint8_t(40 * i), 200, 255}.Pack());
                page->PushFrame();
                // The scale is changed after the page is filled, and Pump runs before any text is
                // measured or the window grabbed.
                CPaintManagerUI::SetAllDPI(dpi);
                ToolkitTest::Pump();
                // Any clipped text fails the shot, listed as name and text.
                EXPECT_EQ(ClippedTexts(window_->GetPaintManager()->GetRoot()), std::vector<std::string>{});
                const QImage shot = window_->GetHostWidget()->grab().toImage();
                const QString path = QString("%1/mouse_page_%2_%3_%4.png")
                                         .arg(ZORV_SCREENSHOT_DIR, language, tabs[tab])
                                         .arg(dpi);
                EXPECT_TRUE(shot.save(path)) << path.toStdString();
                // DPI goes back to 96 before teardown, so the next Open starts at the default
                // scale.
                CPaintManagerUI::SetAllDPI(96);
                // The same steps as TearDown, plus dropping the mouse, so the next Open starts
                // from nothing.
                page_->CommandChannel().SetConnected(false);
                delete window_;
                window_ = nullptr;
                page_ = nullptr;
                mouse_.reset();
            }
        }
    }
    // Clears the loaded text map, so later tests do not inherit the last language loaded here,
    // Chinese.
    CResourceManager::GetInstance()->ResetTextMap();
}
