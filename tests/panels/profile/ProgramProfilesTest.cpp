// Per-program profiles on the strip's side: when the follower switches and when it leaves the
// user's choice alone, and the link dialog (adding from the open windows and by file, removing,
// saving, the note of a Wayland session that cannot tell the active window) with its screenshots.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "panels/profile/ProfileDialogs.h"
#include "panels/profile/ProgramLinksWnd.h"
#include "panels/profile/ProgramProfileFollower.h"
#include "toolkit/PaintManager.h"
#include "toolkit/ResourceManager.h"
#include "tests/panels/profile/PressWhereShown.h"
#include "tests/toolkit/ToolkitTestSupport.h"

using namespace DuiLib;

namespace {

// ---- the follower ------------------------------------------------------------------------------

WindowProgram Program(uint32_t window, const std::string& executable, const std::string& windowClass) {
    // Builds a window's program from its window id, executable path and window class.
    WindowProgram program;
    program.window = window;
    program.executable = executable;
    program.windowClass = windowClass;
    return program;
}

// A strip whose profiles are "desk", "game" and "paint", with "game" linked to the game and
// "paint" to the paint program; it records the switches made for programs.
struct StripStandIn {
    std::string current = "desk";
    std::vector<std::string> switches;
    std::map<std::string, std::string> links{{"/usr/games/game", "game"}, {"/usr/bin/paint", "paint"}};

    CProgramProfileFollower::Strip Strip() {
        return {[this](const WindowProgram& p) {
                    const auto link = links.find(p.executable);
                    return link == links.end() ? std::string() : link->second;
                },
                [this] { return current; },
                [this](const std::string& uuid) {
                    switches.push_back(uuid);
                    current = uuid;
                    return true;
                }};
    }
};

// kGame and kGameSecondWindow share an executable and differ only in window id; kNoWindow has
// every field empty.
const WindowProgram kGame = Program(11, "/usr/games/game", "Game");
const WindowProgram kGameSecondWindow = Program(12, "/usr/games/game", "Game");
const WindowProgram kPaint = Program(21, "/usr/bin/paint", "Paint");
const WindowProgram kTerminal = Program(31, "/usr/bin/xterm", "XTerm");
const WindowProgram kNoWindow = Program(0, "", "");

TEST(ProgramProfileFollower, SwitchesForLinkedProgramsAndReturnsToTheUsersChoice) {
    struct Step {
        const char* what;
        WindowProgram active;          // a window counts (kNoWindow: none)
        const char* userPicks;         // or a user switch to this profile first ("" none)
        std::vector<std::string> switches;  // made for programs by this step
        const char* shown;
    };
    // Each row lists only the switches its own step makes: after paint, the unlinked terminal
    // gives {"desk"} because the follower goes back to the profile shown before the first linked
    // program, and after the user picks paint the crashed game's empty window returns to paint.
    const Step steps[] = {
        {"an unlinked program changes nothing", kTerminal, "", {}, "desk"},
        {"the game comes forward", kGame, "", {"game"}, "game"},
        {"its second window is the same program", kGameSecondWindow, "", {}, "game"},
        {"another linked program", kPaint, "", {"paint"}, "paint"},
        {"back to an unlinked one: the user's profile", kTerminal, "", {"desk"}, "desk"},
        {"the user picks paint outside any linked program", kTerminal, "paint", {}, "paint"},
        {"the game", kGame, "", {"game"}, "game"},
        {"the game crashed: no window is active", kNoWindow, "", {"paint"}, "paint"},
    };
    StripStandIn strip;
    CProgramProfileFollower follower(strip.Strip());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // An empty userPicks string has a zero first character, so no user switch is made.
        if (*step.userPicks) {
            strip.current = step.userPicks;
            follower.OnUserSwitch();
        }
        // Cleared before each step so the comparison sees only this step's switches; the user's
        // pick assigns current directly and is never recorded.
        strip.switches.clear();
        follower.OnActiveProgram(step.active);
        EXPECT_EQ(strip.switches, step.switches);
        EXPECT_EQ(strip.current, step.shown);
    }
}

TEST(ProgramProfileFollower, AChoiceMadeWhileTheProgramIsActiveHoldsUntilItLosesTheFocus) {
    StripStandIn strip;
    CProgramProfileFollower follower(strip.Strip());
    follower.OnActiveProgram(kGame);
    ASSERT_EQ(strip.current, "game");
    // The user wants the paint lighting in the game.
    strip.current = "paint";
    // Reports the change to the follower, which then holds it while the game keeps the focus.
    follower.OnUserSwitch();
    strip.switches.clear();
    // Another window of the same program and the same window again both leave the user's choice
    // alone.
    follower.OnActiveProgram(kGameSecondWindow);
    follower.OnActiveProgram(kGame);
    EXPECT_TRUE(strip.switches.empty());
    EXPECT_EQ(strip.current, "paint");
    // Focus elsewhere: back to what the user had before the game; the game switches again later.
    follower.OnActiveProgram(kTerminal);
    EXPECT_EQ(strip.current, "desk");
    follower.OnActiveProgram(kGame);
    EXPECT_EQ(strip.current, "game");
}

TEST(ProgramProfileFollower, AStripWhoseDeviceIsAwayKeepsItsProfile) {
    StripStandIn strip;
    bool there = false;
    CProgramProfileFollower::Strip stand = strip.Strip();
    stand.deviceThere = [&there] { return there; };
    CProgramProfileFollower follower(stand);
    follower.OnActiveProgram(kGame);
    EXPECT_TRUE(strip.switches.empty());
    there = true;
    // With the device back, the next linked program switches at once.
    follower.OnActiveProgram(kPaint);
    EXPECT_EQ(strip.switches, std::vector<std::string>{"paint"});
}

TEST(ProgramProfileFollower, AProfileDeletedMeanwhileLeavesTheStripAsItIs) {
    StripStandIn strip;
    CProgramProfileFollower::Strip stand = strip.Strip();
    // The switch refuses "desk", so the return after the game fails.
    stand.switchTo = [&strip](const std::string& uuid) {
        if (uuid == "desk") return false;  // the user deleted it while the game ran
        strip.current = uuid;
        return true;
    };
    CProgramProfileFollower follower(stand);
    follower.OnActiveProgram(kGame);
    follower.OnActiveProgram(kTerminal);
    // After the failed return the strip keeps "game" and the follower stops following.
    EXPECT_EQ(strip.current, "game");
    EXPECT_FALSE(follower.IsFollowing());
}

// ---- the link dialog ---------------------------------------------------------------------------

class ProgramLinksDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ToolkitTest::Pump();  // the application exists from here on
        CResourceManager::GetInstance()->LoadLanguage(std::string(ZORV_SOURCE_SKIN) + "/lang/lan_en.xml");
        // The hook reads chosenFile_ when it is called, so a test sets that member just before
        // pressing the file button.
        SetProgramFileHook([this](HWND) { return chosenFile_; });
    }
    void TearDown() override {
        delete window_;
        SetProgramFileHook(nullptr);
        // Open may have set another DPI; the reset keeps it from leaking into the next test.
        CPaintManagerUI::SetAllDPI(96);
        ToolkitTest::Pump();
    }

    // Open overwrites window_ without deleting it, so callers delete the previous window first.
    CProgramLinksWnd* Open(const ProgramLinksChoice& choice, int dpi = 96) {
        window_ = new CProgramLinksWnd();
        window_->Open(0, dpi, choice);
        window_->ShowWindow(true);
        ToolkitTest::Pump(20);
        return window_;
    }
    CControlUI* Find(const std::string& name) { return window_->FindControl(name); }

    void ClickWhereShown(CControlUI* control) {
        PressWhereShown(control);
        ToolkitTest::Pump(20);
    }

    CProgramLinksWnd* window_ = nullptr;
    std::string chosenFile_;
};

// One existing link and two running programs, xclock before xeyes.
ProgramLinksChoice TwoOpenWindows() {
    ProgramLinksChoice choice;
    choice.profileName = "Evening games";
    choice.links = {{"/usr/games/shooter", "Shooter", "Shooter"}};
    choice.running = {Program(5, "/usr/bin/xclock", "XClock"), Program(6, "/usr/bin/xeyes", "XEyes")};
    return choice;
}

TEST_F(ProgramLinksDialog, AddsFromTheOpenWindowsAndByFileAndRemoves) {
    Open(TwoOpenWindows());
    EXPECT_FALSE(Find("programs_wayland_note")->IsVisible());
    EXPECT_FALSE(Find("programs_empty_label")->IsVisible());
    ASSERT_NE(Find("programs_remove_btn_0"), nullptr);

    // The first open window is offered first.
    ClickWhereShown(Find("programs_add_running_btn"));
    chosenFile_ = "/opt/game/bin/racer";
    ClickWhereShown(Find("programs_add_file_btn"));
    ClickWhereShown(Find("programs_add_running_btn"));  // twice the same program is one link
    // A link added by file has an empty window class and takes its name from the file's base name;
    // adding xclock a second time adds nothing.
    const std::vector<ProgramLink> expected{{"/usr/games/shooter", "Shooter", "Shooter"},
                                            {"/usr/bin/xclock", "XClock", "XClock"},
                                            {"/opt/game/bin/racer", "", "racer"}};
    EXPECT_EQ(window_->Links(), expected);
    ASSERT_NE(Find("programs_remove_btn_2"), nullptr);

    // Rows renumber after a removal: dropping row 0 of three leaves buttons 0 and 1, so button 2
    // disappears.
    ClickWhereShown(Find("programs_remove_btn_0"));
    ASSERT_TRUE(ToolkitTest::PumpUntil([&] { return Find("programs_remove_btn_2") == nullptr; }));
    EXPECT_EQ(window_->Links(), (std::vector<ProgramLink>{expected[1], expected[2]}));
    ClickWhereShown(Find("programs_remove_btn_0"));
    ASSERT_TRUE(ToolkitTest::PumpUntil([&] { return Find("programs_remove_btn_1") == nullptr; }));
    ClickWhereShown(Find("programs_remove_btn_0"));
    ASSERT_TRUE(ToolkitTest::PumpUntil([&] { return Find("programs_empty_label")->IsVisible(); }));
    EXPECT_TRUE(window_->Links().empty());
}

TEST_F(ProgramLinksDialog, SaveHandsTheLinksOverAndCancelDoesNot) {
    // A sentinel value, so a cancel that wrote the result would show.
    std::vector<ProgramLink> saved{{"untouched", "", ""}};
    Open(TwoOpenWindows())->SetResultTarget(&saved);
    ClickWhereShown(Find("programs_add_running_btn"));
    ClickWhereShown(Find("cancel_btn"));
    EXPECT_EQ(saved, (std::vector<ProgramLink>{{"untouched", "", ""}}));
    delete window_;
    Open(TwoOpenWindows())->SetResultTarget(&saved);
    ClickWhereShown(Find("programs_add_running_btn"));
    ClickWhereShown(Find("confirm_btn"));
    // Two links: the existing shooter plus xclock, the first running program.
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(ProgramLinksDialog, AWaylandSessionWithoutAnXDisplayIsExplained) {
    // Such a session as its environment shows it.
    const char* display = std::getenv("DISPLAY");
    const std::string keptDisplay = display ? display : "";
    // The environment is faked only around DetectActiveWindowSource and put back before the
    // ASSERT, so a failed check does not leave it changed.
    unsetenv("DISPLAY");
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    setenv("XDG_SESSION_TYPE", "wayland", 1);
    ProgramLinksChoice choice = TwoOpenWindows();
    choice.source = DetectActiveWindowSource();
    choice.running.clear();
    if (!keptDisplay.empty()) setenv("DISPLAY", keptDisplay.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
    ASSERT_EQ(choice.source, ActiveWindowSource::WaylandWithoutX);

    Open(choice);
    EXPECT_TRUE(Find("programs_wayland_note")->IsVisible());
    EXPECT_NE(Find("programs_wayland_note")->GetText().find("Wayland"), std::string::npos);
    EXPECT_FALSE(Find("programs_running_row")->IsVisible());
    // The links stay editable for the sessions that can follow them.
    chosenFile_ = "/opt/game/bin/racer";
    ClickWhereShown(Find("programs_add_file_btn"));
    // Two links: the existing shooter plus the racer added by file.
    EXPECT_EQ(window_->Links().size(), 2u);
}

// Every text of the dialog in every shipped language at 96 and 144 DPI: a line fits its control's
// width (a name cut with its full text in the tool tip counts), a wrapped text its height.
TEST_F(ProgramLinksDialog, EveryTextFitsInEveryLanguage) {
    std::vector<std::string> misfits;
    for (const auto& file : std::filesystem::directory_iterator(std::string(ZORV_SOURCE_SKIN) + "/lang")) {
        if (file.path().extension() != ".xml") continue;
        CResourceManager::GetInstance()->LoadLanguage(file.path().string());
        for (bool wayland : {false, true}) {
            for (int dpi : {96, 144}) {
                ProgramLinksChoice choice = TwoOpenWindows();
                if (wayland) choice.source = ActiveWindowSource::WaylandWithoutX;
                Open(choice, dpi);
                window_->GetPaintManager()->GetRoot()->VisitTree([&](CControlUI* c) {
                    if (!c->IsVisible() || c->GetText().empty()) return true;
                    // The drop-down's rows show only in its list, which the platform lays out.
                    for (CControlUI* up = c; up; up = up->GetParent())
                        if (up->GetInterface("Combo")) return true;
                    const RECT pad = c->GetTextPadding();
                    const RECT r = c->GetPos();
                    // The usable area is the position minus the text padding, for example 200
                    // pixels wide with 10 of padding on each side leaves 180.
                    const int width = r.right - r.left - pad.left - pad.right;
                    const int height = r.bottom - r.top - pad.top - pad.bottom;
                    const QFontMetrics metrics(c->GetQFont());
                    const QString text = QString::fromStdString(c->GetText());
                    bool fits;
                    // Wrapped text is laid out at that width in a very tall box and must fit the
                    // height; a single line must fit the width, or it counts as fitting when its
                    // tool tip equals its text.
                    if (c->GetTextStyle() & DT_WORDBREAK)
                        fits = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height() <= height;
                    else
                        fits = metrics.horizontalAdvance(text) <= width || c->GetToolTip() == c->GetText();
                    if (!fits)
                        misfits.push_back(file.path().filename().string() + " " + std::to_string(dpi) + " " + c->GetName() +
                                          ": " + c->GetText());
                    return true;
                });
                // The window and DPI are reset for every language, source and DPI combination, so
                // each Open starts at 96.
                delete window_;
                window_ = nullptr;
                CPaintManagerUI::SetAllDPI(96);
            }
        }
    }
    // Collects every misfit first so one run prints all of them.
    EXPECT_TRUE(misfits.empty()) << ::testing::PrintToString(misfits);
}

TEST_F(ProgramLinksDialog, Screenshots) {
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    const struct {
        const char* name;
        const char* file;
    } languages[] = {{"en", "lan_en.xml"}, {"zh", "lan_cn.xml"}};
    for (const auto& language : languages) {
        CResourceManager::GetInstance()->LoadLanguage(std::string(ZORV_SOURCE_SKIN) + "/lang/" + language.file);
        for (bool wayland : {false, true}) {
            for (int dpi : {96, 144}) {
                ProgramLinksChoice choice = TwoOpenWindows();
                // An added link from a file with an empty window class, so that kind of row shows
                // in the pictures too.
                choice.links.push_back({"/opt/game/bin/racer", "", "racer"});
                if (wayland) {
                    choice.source = ActiveWindowSource::WaylandWithoutX;
                    // For the Wayland pictures the running list is emptied, as in the Wayland test
                    // above.
                    choice.running.clear();
                }
                Open(choice, dpi);
                const QImage shot = window_->GetHostWidget()->grab().toImage();
                // The width scales with DPI in integer arithmetic: 560 at 96 and 560 * 144 / 96 =
                // 840 at 144.
                EXPECT_EQ(shot.width(), 560 * dpi / 96);
                // Names like program_links_en_x11_96.png under the screenshot folder.
                const QString file = QString("%1/program_links_%2_%3_%4.png")
                                         .arg(ZORV_SCREENSHOT_DIR)
                                         .arg(language.name)
                                         .arg(wayland ? "wayland" : "x11")
                                         .arg(dpi);
                EXPECT_TRUE(shot.save(file)) << file.toStdString();
                delete window_;
                window_ = nullptr;
                CPaintManagerUI::SetAllDPI(96);
            }
        }
    }
}

}  // namespace
