/*
 * Drives the message box through the WhenOpen hook: each test registers a callback that runs once
 * a "MsgWnd" paint manager exists, reads its controls, then presses a button, and only then does
 * the blocking ShowMessageBox call return its result. The cases cover which buttons each kind of
 * box shows, the result of each button, whether the text argument is looked up or shown as given,
 * the DPI fallback, a monitor DPI change, screenshots, and window titles per language. The fixture
 * starts every test in English, and afterwards resets the global DPI to 96 and pumps events, so a
 * DPI or a box left over from one test does not reach the next.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "app/dialogs/AboutWnd.h"
#include "app/dialogs/MsgWnd.h"
#include "platform/DebugOutput.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

using namespace DuiLib;
using namespace DialogTest;

namespace {

class MsgWndTest : public ::testing::Test {
protected:
    void SetUp() override { UseLanguage("en"); }
    // The boxes set the DPI for all managers, so it goes back to 96 here; the pump lets boxes that
    // delete themselves finish doing so.
    void TearDown() override {
        CPaintManagerUI::SetAllDPI(96);
        ToolkitTest::Pump();
    }
};

// Presses a button of the open box once it shows up; records what the box looked like.
struct BoxSeen {
    bool cancelVisible = false;
    bool confirmVisible = false;
    int dpi = 0;
    std::string text;
};

// The button name is captured by value because the callback runs later, inside ShowMessageBox. The
// caller's BoxSeen is captured by reference, so it must outlive that call. Everything is read
// before the press, because activating a button closes the box.
void PressWhenOpen(const std::string& button, BoxSeen& seen) {
    WhenOpen("MsgWnd", [button, &seen](CPaintManagerUI* m) {
        seen.cancelVisible = m->FindControl("cancel_btn")->IsVisible();
        seen.confirmVisible = m->FindControl("confirm_btn")->IsVisible();
        seen.dpi = m->GetDPI();
        seen.text = m->FindControl("MessageText")->GetText();
        m->FindControl(button)->Activate();
    });
}

// Question boxes show the cancel button and notice boxes hide it. The close button gives 0, as
// cancel does. The value 7, which is neither named constant, still shows cancel in this table.
TEST_F(MsgWndTest, ButtonsAndTheirResults) {
    const struct {
        int buttons;
        const char* press;
        int result;
        bool cancelShown;
    } cases[] = {
        {kMessageBoxQuestion, "confirm_btn", 1, true}, {kMessageBoxQuestion, "cancel_btn", 0, true},
        {kMessageBoxQuestion, "closebtn", 0, true},    {kMessageBoxNotice, "confirm_btn", 1, false},
        {kMessageBoxNotice, "closebtn", 0, false},     {7, "confirm_btn", 1, true},
    };
    for (const auto& c : cases) {
        BoxSeen seen;
        PressWhenOpen(c.press, seen);
        // With the fifth argument at 1, the text "skin_reset_btn" is looked up, so the box shows
        // "Default" rather than the argument itself.
        EXPECT_EQ(ShowMessageBox(0, "", "skin_reset_btn", 96, 1, c.buttons), c.result) << c.press << " " << c.buttons;
        EXPECT_EQ(seen.cancelVisible, c.cancelShown) << c.buttons;
        EXPECT_TRUE(seen.confirmVisible);
        EXPECT_EQ(seen.text, "Default");
        // The pump lets the closed box delete itself before the managers are counted.
        ToolkitTest::Pump();
        EXPECT_EQ(CountManagers("MsgWnd"), 0) << "the box deletes itself";
    }
}

// With the fifth argument at 0, the same string is shown unchanged instead of being looked up.
TEST_F(MsgWndTest, TextIsShownAsGivenWhenItIsNoKey) {
    BoxSeen seen;
    PressWhenOpen("confirm_btn", seen);
    ShowMessageBox(0, "", "skin_reset_btn", 96, 0, kMessageBoxNotice);
    EXPECT_EQ(seen.text, "skin_reset_btn");
}

// Only 48, 72, 120, 144, 168 and 192 are taken as given. Every other value, including 0 and
// negatives, opens the box at 96 and writes exactly one debug line.
TEST_F(MsgWndTest, UnknownDpiFallsBackTo96WithADebugLine) {
    const struct {
        int dpi;
        int used;
        bool error;
    } cases[] = {{100, 96, true}, {0, 96, true}, {-96, 96, true}, {1000, 96, true}, {48, 48, false},
                 {72, 72, false}, {120, 120, false}, {144, 144, false}, {168, 168, false}, {192, 192, false}};
    for (const auto& c : cases) {
        DebugCapture debug;
        BoxSeen seen;
        PressWhenOpen("confirm_btn", seen);
        ShowMessageBox(0, "", "skin_reset_btn", c.dpi, 1, kMessageBoxNotice);
        EXPECT_EQ(seen.dpi, c.used) << c.dpi;
        EXPECT_EQ(debug.Count("MSG_WND DPI SET ERROR"), c.error ? 1u : 0u) << c.dpi;
        // Each box leaves its DPI on all managers; resetting it keeps the next case from starting
        // at, for example, 48.
        CPaintManagerUI::SetAllDPI(96);
    }
}

// Sends a DPI-changed message whose wParam holds 144 in both its low and its high 16 bits, with
// lParam pointing to a suggested rectangle 3/2 the current size. The box should take 144 as its
// DPI and that width; for example 420 pixels at 96 becomes 630.
TEST_F(MsgWndTest, DpiChangeOfTheMonitorRescalesTheBox) {
    int width96 = 0, width144 = 0;
    WhenOpen("MsgWnd", [&](CPaintManagerUI* m) {
        width96 = m->GetHostWidget()->width();
        const RECT suggested{10, 10, 10 + width96 * 3 / 2, 10 + m->GetHostWidget()->height() * 3 / 2};
        DuiLib::SendMessage(m->GetPaintWindow(), kDpiChangedMessage, 144 | (144 << 16),
                            reinterpret_cast<LPARAM>(&suggested));
        width144 = m->GetHostWidget()->width();
        EXPECT_EQ(m->GetDPI(), 144);
        m->FindControl("cancel_btn")->Activate();
    });
    // Pressing cancel inside the callback makes the question box return 0.
    EXPECT_EQ(ShowMessageBox(0, "", "skin_reset_btn", 96, 1, kMessageBoxQuestion), 0);
    EXPECT_EQ(width144, width96 * 3 / 2);
}

TEST_F(MsgWndTest, Screenshots) {
    for (const char* language : {"en", "zh"}) {
        UseLanguage(language);
        for (const int dpi : {96, 144}) {
            const std::string name = std::string("msgwnd_") + language + "_" + std::to_string(dpi);
            WhenOpen("MsgWnd", [&](CPaintManagerUI* m) {
                // The box is 420 logical pixels wide, so it is 420 at 96 and 420 * 144 / 96 = 630
                // at 144.
                EXPECT_EQ(m->GetHostWidget()->width(), 420 * dpi / 96);
                EXPECT_TRUE(SaveScreenshot(m, name));
                m->FindControl("confirm_btn")->Activate();
            });
            ShowMessageBox(0, "", "skin_color_hint", dpi, 1, kMessageBoxQuestion);
            // The box leaves its DPI behind; without this reset the second language would start at
            // 144.
            CPaintManagerUI::SetAllDPI(96);
        }
    }
}

}  // namespace

namespace {

// The window manager shows the box's and the About window's titles in the current language; the
// names the windows were created with stay.
TEST_F(MsgWndTest, WindowManagerTitlesFollowTheLanguage) {
    // For each language, the host widget's title is the translated product name, while the name
    // the window was created with ("msgwnd" for the box) does not change.
    const struct {
        const char* language;
        const char* box;
        const char* about;
    } cases[] = {{"en", "Zorv Wired Manager", "About Zorv Wired Manager"}, {"zh", "Zorv 有线管理器", "关于 Zorv 有线管理器"}};
    for (const auto& c : cases) {
        UseLanguage(c.language);
        std::string title, name;
        WhenOpen("MsgWnd", [&](CPaintManagerUI* m) {
            title = m->GetHostWidget()->windowTitle().toStdString();
            name = FromHandle(m->GetPaintWindow())->GetTitle();
            m->FindControl("confirm_btn")->Activate();
        });
        ShowMessageBox(0, "", "skin_reset_btn", 96, 1, kMessageBoxNotice);
        EXPECT_EQ(title, c.box);
        EXPECT_EQ(name, "msgwnd");

        // The About window is opened over a real owner window; that owner is deleted and pumped
        // away at the end of each case.
        ToolkitTest::RecordingWindow* main = ToolkitTest::OpenWindow("toolkit-test/demo.xml");
        WhenOpen("AboutWnd", [&](CPaintManagerUI* m) {
            title = m->GetHostWidget()->windowTitle().toStdString();
            name = FromHandle(m->GetPaintWindow())->GetTitle();
            m->FindControl("closebtn")->Activate();
        });
        ShowAbout(main->GetHWND());
        EXPECT_EQ(title, c.about);
        // The About window's creation name is two spaces, and it stays that in both languages,
        // whatever the displayed title is.
        EXPECT_EQ(name, "  ");
        delete main;
        ToolkitTest::Pump();
    }
    // The last case leaves Chinese active, so English is put back for the tests that follow.
    UseLanguage("en");
}

}  // namespace
