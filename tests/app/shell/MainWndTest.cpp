// The main window in this process, offscreen, over the shipped layouts and an emulated keyboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/dialogs/MsgWnd.h"
#include "app/routing/ControlBuilder.h"
#include "app/shell/AppMessages.h"
#include "app/shell/MainWnd.h"
#include "app/shell/SystemPower.h"
#include "app/skins/SkinFrame.h"
#include "update/setwnd/SetWnd.h"
#include "platform/DebugOutput.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tools/zorv-emulator/EmulatedKeyboard.h"

using namespace DuiLib;

namespace {

// Runs Qt events in 10 ms slices until the condition holds, and returns false once timeoutMs has
// passed. The condition is tested before any pumping, so one that already holds returns at once.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Pumps for a fixed time whatever happens. It is used where nothing can be waited on, such as
// letting a repaint or a posted message finish.
void Pump(int ms = 100) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The resource path, res.xml, the instance message, control classes and app messages are set up
// once per suite. Each test gets its own temporary folder for emulator sockets and profiles, a
// main window it opens itself, and at most one emulated keyboard.
class MainWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CPaintManagerUI::SetInstance();
        // The resource path has to be set before res.xml is loaded, and both before any window is
        // created.
        CPaintManagerUI::SetResourcePath(ZORV_SKIN_DIR);
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadResource("res.xml"));
        RegisterAppInstanceMessage();
        RegisterControlClasses();
        RegisterApplicationMessages();
    }

    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable array; the
        // folder it names is unique to this test.
        char pattern[] = "/tmp/zorv-shell-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The HID layer takes emulated devices from this folder, so the window sees only keyboards
        // this test plugs in.
        setenv("ZORV_HID_EMULATOR_DIR", dir_.c_str(), 1);
        // Profiles of the pages' engines go below the test's own folder.
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }

    void TearDown() override {
        // The window is closed only if it still exists, since some tests close or quit it
        // themselves. The pump lets the close finish before the object is destroyed, and the
        // keyboard goes after it.
        if (window_ && IsWindow(window_->GetHWND())) window_->Close(IDOK);
        Pump(50);
        window_.reset();
        keyboard_.reset();
        systemAwake = 1;  // a failed power test must not put the next tests to sleep
        std::filesystem::remove_all(dir_);
    }

    // Creates the window at 800 x 572. It is not shown yet: the first scan pass shows it, so tests
    // wait with WaitShown or PumpUntil.
    CMainWnd& Open() {
        window_ = std::make_unique<CMainWnd>(nullptr);
        window_->Create(0, kAppInstanceName, kMainWindowStyle, 0, 0, 0, 800, 572);
        return *window_;
    }

    bool Shown() const { return window_->IsWindowVisible(); }
    // Shown by the first scan pass, not by something earlier.
    bool WaitShown() { return PumpUntil([&] { return log_.Contains("main window: shown") && Shown(); }); }
    CControlUI* Find(const char* name) const { return window_->FindControl(name); }

    // Starts an emulated keyboard with product id 0x5062 in the test folder. An ASSERT failure
    // inside this void helper leaves only the helper, and the test body carries on.
    void PlugKeyboard() {
        emu::EmulatorOptions options;
        options.productId = 0x5062;
        options.name = "kbd";
        options.dir = dir_.string();
        keyboard_ = std::make_unique<emu::EmulatedKeyboard>(options);
        std::string error;
        ASSERT_TRUE(keyboard_->Start(error)) << error;
    }

    // Debug output captured for the whole test; tests check which lines appear and in what order.
    DebugCapture log_;
    std::filesystem::path dir_;
    // Owning the window lets TearDown close it and lets tests reset and reopen it to act out a
    // restart.
    std::unique_ptr<CMainWnd> window_;
    std::unique_ptr<emu::EmulatedKeyboard> keyboard_;
};

}  // namespace

TEST_F(MainWndTest, AppearsOnlyAfterTheFirstScanPassWithTheEmptyState) {
    CMainWnd& w = Open();
    EXPECT_FALSE(Shown());
    // The window was not shown right after Open. The first scan pass's log line marks when it must
    // become visible.
    ASSERT_TRUE(PumpUntil([&] { return log_.Contains("main window: shown"); }));
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(log_.Contains("InitWindow"));
    // With no keyboard plugged, the count is 0 and the empty-state view is visible.
    EXPECT_EQ(w.PresentDeviceCount(), 0);
    ASSERT_NE(Find("No_device_Link"), nullptr);
    EXPECT_TRUE(Find("No_device_Link")->IsVisible());
    // Every part of the empty state has room on screen.
    for (const char* name : {"no_device_title", "no_device_hint", "no_device_check_title", "no_device_check_cable",
                             "no_device_check_access", "no_device_check_other"}) {
        CControlUI* c = Find(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->IsVisible()) << name;
        // A width over 100 and a height over 10 pixels rule out a control the layout squeezed to
        // nothing.
        EXPECT_GT(c->GetPos().Width(), 100) << name;
        EXPECT_GT(c->GetPos().Height(), 10) << name;
        // Inside the view, so nothing is cut off by its neighbours in the page area.
        const RECT view = Find("No_device_Link")->GetPos();
        EXPECT_GE(c->GetPos().top, view.top) << name;
        EXPECT_LE(c->GetPos().bottom, view.bottom) << name;
    }
}

// Music lighting and its workers wait until the first frame is on screen; the scan does not.
TEST_F(MainWndTest, WhatTheFirstFrameDoesNotNeedStartsAfterItIsPainted) {
    CMainWnd& w = Open();
    ASSERT_TRUE(PumpUntil([&] { return log_.Contains("main window: deferred start-up"); }));
    const std::string text = log_.Text();
    // Returns a line's first position in the log and fails the check when the line is missing. The
    // positions are then compared to prove the order.
    const auto at = [&](const char* line) {
        const size_t found = text.find(line);
        EXPECT_NE(found, std::string::npos) << line;
        return found;
    };
    const size_t shown = at("main window: shown"), painted = at("main window: first frame painted"),
                 deferred = at("main window: deferred start-up"), music = at("music: ");
    EXPECT_LT(shown, painted);
    EXPECT_LT(painted, deferred);
    EXPECT_LT(deferred, music) << "nothing of music lighting before the first frame";
    // Both deferred workers must be running by the time deferred start-up is logged.
    EXPECT_TRUE(w.WorkerRunning(kCaptureWatchdogSlot));
    EXPECT_TRUE(w.WorkerRunning(kSharedLightingSlot));
}

TEST_F(MainWndTest, ArrivalHidesTheEmptyStateAndRemovalBringsItBack) {
    PlugKeyboard();
    CMainWnd& w = Open();
    // Waits for both conditions: one device counted and the window shown.
    ASSERT_TRUE(PumpUntil([&] { return w.PresentDeviceCount() == 1 && Shown(); }));
    EXPECT_FALSE(Find("No_device_Link")->IsVisible());
    EXPECT_TRUE(log_.Contains("device arrival: row 0 emu:"));
    ASSERT_TRUE(keyboard_->Unplug());
    ASSERT_TRUE(PumpUntil([&] { return w.PresentDeviceCount() == 0; }));
    // Removal is logged, the count drops to 0 and the empty state returns.
    EXPECT_TRUE(log_.Contains("键盘设备丢失"));
    EXPECT_TRUE(Find("No_device_Link")->IsVisible());
}

TEST_F(MainWndTest, CloseButtonHidesAndTheWindowLivesOn) {
    CMainWnd& w = Open();
    ASSERT_TRUE(WaitShown());
    CControlUI* close = Find("closebtn");
    ASSERT_NE(close, nullptr);
    // Activate fires the button as a click would.
    close->Activate();
    Pump();
    // Close only hides: the window handle and the scan worker both survive.
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(IsWindow(w.GetHWND()));
    EXPECT_TRUE(w.WorkerRunning(kScanThreadSlot));
    // The tray's left click brings it back, a second one hides it again.
    w.TrayIcon().SimulateClick(false);
    ASSERT_TRUE(PumpUntil([&] { return Shown(); }));
    w.TrayIcon().SimulateClick(false);
    ASSERT_TRUE(PumpUntil([&] { return !Shown(); }));
}

TEST_F(MainWndTest, InstanceMessageBringsTheHiddenWindowBack) {
    CMainWnd& w = Open();
    ASSERT_TRUE(WaitShown());
    // The window is hidden directly. The instance message must then show it again and log that it
    // was brought to the front.
    w.ShowWindow(false);
    PostMessage(w.GetHWND(), UWM_APP_INSTANCE, 0, 1);
    ASSERT_TRUE(PumpUntil([&] { return Shown(); }));
    EXPECT_TRUE(log_.Contains("main window: brought to front"));
}

TEST_F(MainWndTest, TrayMenuExitEndsTheLoopWithEveryWorkerStopped) {
    CMainWnd& w = Open();
    ASSERT_TRUE(WaitShown());
    ASSERT_TRUE(w.WorkerRunning(kScanThreadSlot));
    // The menu command goes out by pointer in wParam. The lambda posted with it deletes the
    // command.
    auto* cmd = new MenuCmd;
    cmd->szName = "exit";
    ASSERT_TRUE(PostMessage(w.GetHWND(), WM_MENUCLICK, reinterpret_cast<WPARAM>(cmd), 0, [cmd] { DeletePtr(cmd); }));
    // The loop would hang the test if the window never asked to quit.
    QTimer guard;
    guard.setSingleShot(true);
    // After 5 s the guard posts quit with 99, so a window that never asks to quit ends as a failed
    // expectation instead of a stuck run.
    QObject::connect(&guard, &QTimer::timeout, [] { CPaintManagerUI::PostQuitMessage(99); });
    guard.start(5000);
    // The loop returns 0 only when the window itself quit. Then no worker slot may be running, and
    // the capture thread's exit line is logged exactly once.
    EXPECT_EQ(CPaintManagerUI::MessageLoop(), 0);
    EXPECT_FALSE(IsWindow(w.GetHWND()));
    for (int slot = 0; slot < kWorkerSlotCount; ++slot) EXPECT_FALSE(w.WorkerRunning(slot)) << slot;
    EXPECT_TRUE(log_.Contains("退出测试"));
    EXPECT_EQ(log_.Count("抓取设备线程设定退出"), 1u);
}

TEST_F(MainWndTest, LightingRequestSetsTheFlagAndTheControlText) {
    CMainWnd& w = Open();
    ASSERT_TRUE(WaitShown());
    const struct {
        WPARAM wParam;
        LPARAM lParam;
        int expected;
        const char* text;
    } steps[] = {{1, 0, 0, "main_light_control_off"}, {2, 1, 0, "main_light_control_off"},
                 {1, 7, 0, "main_light_control_off"}, {1, 1, 1, "main_light_control_on"}};
    for (const auto& s : steps) {
        SendMessage(w.GetHWND(), UWM_LIGHT_CONTROL_REQUEST, s.wParam, s.lParam);
        EXPECT_EQ(w.LightControl(), s.expected) << s.wParam << "/" << s.lParam;
        // The text follows the language; the key tells the state.
        EXPECT_EQ(Find("control_light_status")->GetTextSource(), s.text);
        EXPECT_EQ(Find("control_light_status")->GetText(), CResourceManager::GetInstance()->GetText(s.text));
    }
    // Clicking the status control toggles it. The last step left control on, so the click turns it
    // off.
    Find("control_light_status")->Activate();
    Pump();
    EXPECT_EQ(w.LightControl(), 0);
    EXPECT_EQ(Find("control_light_status")->GetTextSource(), "main_light_control_off");
}

TEST_F(MainWndTest, ScreenshotsWithoutDevicesInEnglishAndChineseAt96And144Dpi) {
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    CMainWnd& w = Open();
    ASSERT_TRUE(WaitShown());
    // The window applied its start-up language; each round then switches the shipped files.
    const struct {
        const char* name;
        const char* file;
        const char* title;
    } languages[] = {{"en", "lang/lan_en.xml", "Connect a Zorv keyboard with its USB cable to get started"},
                     {"zh", "lang/lan_cn.xml", "请用 USB 线连接 Zorv 键盘以开始使用"}};
    for (const auto& language : languages) {
        // Loading a language file and then calling ReloadAllText refreshes the texts of every open
        // window.
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(language.file)) << language.file;
        CPaintManagerUI::ReloadAllText();
        for (const int dpi : {96, 144}) {
            w.ApplyInterfaceScale(dpi);
            Pump(200);
            EXPECT_EQ(w.Dpi(), dpi);
            QWidget* host = w.GetHostWidget();
            // Size scales from 1000 x 640 at 96 dpi. At 144 dpi it is 1000*144/96 = 1500 by
            // 640*144/96 = 960.
            EXPECT_EQ(host->width(), 1000 * dpi / 96);
            EXPECT_EQ(host->height(), 640 * dpi / 96);
            EXPECT_EQ(Find("no_device_title")->GetText(), language.title);
            const QImage shot = host->grab().toImage();
            const QString path =
                QString("%1/main_no_device_%2_%3.png").arg(ZORV_SCREENSHOT_DIR).arg(language.name).arg(dpi);
            EXPECT_TRUE(shot.save(path)) << path.toStdString();
            // The pixel two in from the bottom-right corner must read #101217 in every shot.
            EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2).name().toStdString(), "#101217");
        }
    }
    // Clears the text map so later tests do not inherit the last language loaded here.
    CResourceManager::GetInstance()->ResetTextMap();
}

namespace {
constexpr WPARAM kTrayIconIdForTests = 107;
// A left click on the tray icon, and time for the window to act on it.
void ClickTray(CMainWnd& w) {
    // Posted rather than sent, so it goes through the message queue. The pump gives the window
    // time to handle it.
    PostMessage(w.GetHWND(), WM_TRAYICON, kTrayIconIdForTests, WM_LBUTTONUP);
    Pump(100);
}
}  // namespace

TEST_F(MainWndTest, SuspendIgnoresTrayTimersAndDataUntilTheResume) {
    CMainWnd& w = Open();
    ASSERT_TRUE(WaitShown());
    ASSERT_EQ(systemAwake.load(), 1);
    const struct {
        WPARAM powerEvent;  // 0: none
        int awake;
        bool shownAfterTrayClick;
    } steps[] = {
        {PBT_APMSUSPEND, 0, true},          // the click is dropped: still shown
        {PBT_APMSUSPEND, 0, true},          // a second notice changes nothing
        {7, 0, true},                       // an unknown event neither
        {PBT_APMRESUMEAUTOMATIC, 1, false}, // awake: the click hides it
        {0, 1, true},                       // and the next one brings it back
    };
    // Each step sends its power event (0 sends none), checks the awake flag, then clicks the tray.
    // While asleep the click is dropped and the window stays shown; after resume each click
    // toggles it.
    for (const auto& s : steps) {
        if (s.powerEvent) {
            // The window answers WM_POWERBROADCAST with 1 for every event, the unknown 7 included.
            EXPECT_EQ(SendMessage(w.GetHWND(), WM_POWERBROADCAST, s.powerEvent, 0), 1);
        }
        EXPECT_EQ(systemAwake.load(), s.awake) << s.powerEvent;
        ClickTray(w);
        EXPECT_EQ(Shown(), s.shownAfterTrayClick) << s.powerEvent;
    }
    // Asleep, timers and the monitor's DPI wait; the lighting request and closing still work.
    SendMessage(w.GetHWND(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    // While asleep the DPI message is ignored, so the scale stays at 96.
    SendMessage(w.GetHWND(), AppMsg::kDpiChanged, 144, 0);
    EXPECT_EQ(w.Dpi(), 96);
    SendMessage(w.GetHWND(), UWM_LIGHT_CONTROL_REQUEST, 1, 0);
    EXPECT_EQ(w.LightControl(), 0);
    SendMessage(w.GetHWND(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    // The log records control 0 both at suspend and at resume.
    EXPECT_TRUE(log_.Contains("main window: system suspends, lighting control 0"));
    EXPECT_TRUE(log_.Contains("main window: system resumed, lighting control 0"));
    // After resume the same message applies: 144 dpi and a width of 1000*144/96 = 1500.
    SendMessage(w.GetHWND(), AppMsg::kDpiChanged, 144, 0);
    EXPECT_EQ(w.Dpi(), 144);
    EXPECT_EQ(w.GetHostWidget()->width(), 1500);
}

TEST_F(MainWndTest, LogindSleepSignalOnAStandInSystemBusReachesTheWindow) {
    // A private bus daemon plays the system bus; dbus-send plays logind.
    FILE* daemon = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    ASSERT_NE(daemon, nullptr);
    char address[512] = {}, pidText[32] = {};
    const bool started = fgets(address, sizeof address, daemon) && fgets(pidText, sizeof pidText, daemon);
    pclose(daemon);
    if (!started) GTEST_SKIP() << "no dbus-daemon";
    // strcspn finds the newline so the address ends before it. The pid from the second line is
    // kept for the kill at the end.
    address[strcspn(address, "\n")] = 0;
    const pid_t daemonPid = static_cast<pid_t>(atoi(pidText));
    // Set before Open so that the window uses this bus.
    setenv("ZORV_SYSTEM_BUS_ADDRESS", address, 1);
    Open();
    ASSERT_TRUE(WaitShown());
    // The sleep signal with true must clear systemAwake, and with false must set it back to 1. It
    // is sent from the login manager's object path and interface.
    for (const auto& [sleeping, awake] : {std::pair{"true", 0}, std::pair{"false", 1}}) {
        const std::string command = std::string("dbus-send --bus=") + address +
                                    " --type=signal /org/freedesktop/login1 "
                                    "org.freedesktop.login1.Manager.PrepareForSleep boolean:" + sleeping;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(PumpUntil([&] { return systemAwake.load() == awake; })) << sleeping;
    }
    // The window is closed first. Then the variable is removed and the bus daemon is ended.
    window_->Close(IDOK);
    Pump(100);
    unsetenv("ZORV_SYSTEM_BUS_ADDRESS");
    kill(daemonPid, SIGTERM);
}

TEST_F(MainWndTest, TrayMenuScreenshotsInEnglishAndChineseAt96And144Dpi) {
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    CMainWnd& w = Open();
    ASSERT_TRUE(WaitShown());
    const struct {
        const char* name;
        const char* file;
    } languages[] = {{"en", "lang/lan_en.xml"}, {"zh", "lang/lan_cn.xml"}};
    for (const auto& language : languages) {
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(language.file)) << language.file;
        CPaintManagerUI::ReloadAllText();
        for (const int dpi : {96, 144}) {
            w.ApplyInterfaceScale(dpi);
            // SimulateClick(true) must open the tray menu. Its handle counts only once FromHandle
            // finds the menu window.
            w.TrayIcon().SimulateClick(true);
            ASSERT_TRUE(PumpUntil([&] { return w.TrayMenu() != 0 && FromHandle(w.TrayMenu()) != nullptr; }));
            Pump(200);
            auto* menu = static_cast<CMenuWnd*>(FromHandle(w.TrayMenu()));
            ASSERT_NE(menu, nullptr);
            QWidget* host = menu->GetHostWidget();
            // The menu is 168 wide at 96 dpi and 252 at 144, and its paint manager reports the
            // same dpi.
            EXPECT_EQ(host->width(), 168 * dpi / 96);
            EXPECT_EQ(menu->GetPaintManager()->GetDPI(), dpi);
            // Wholly on the screen it opened on.
            const QRect screen = host->screen()->geometry();
            // The whole menu geometry must lie inside the geometry of the screen it opened on.
            EXPECT_TRUE(screen.contains(host->geometry())) << language.name << dpi;
            const QString path =
                QString("%1/tray_menu_%2_%3.png").arg(ZORV_SCREENSHOT_DIR).arg(language.name).arg(dpi);
            EXPECT_TRUE(host->grab().toImage().save(path)) << path.toStdString();
            // Each menu is closed so the next round opens a new one at the new scale.
            menu->Close(IDOK);
            Pump(100);
        }
    }
    CResourceManager::GetInstance()->ResetTextMap();
}

namespace {

// A real press and release where the user would click: the middle of the control, delivered to
// whatever widget is under that point of the window.
void ClickWhereTheUserDoes(CWindowWnd& window, CControlUI* control) {
    // For a control at (10,20)-(110,60) the click lands at (60,40). childAt finds the widget under
    // that point, falling back to the host, and mapFrom turns the point into that widget's
    // coordinates.
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->IsVisible()) << control->GetName();
    const RECT r = control->GetPos();
    QWidget* host = window.GetHostWidget();
    const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QWidget* target = host->childAt(at);
    if (!target) target = host;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(host, at));
    Pump(50);
}

// Clicks the skin button the way a user would. PumpUntil's result is ignored here, so callers
// check the returned pointer.
CSkinFrame* OpenChooser(CMainWnd& w) {
    ClickWhereTheUserDoes(w, w.FindControl("skinbtn"));
    PumpUntil([] { return CSkinFrame::OpenWindow() != 0; });
    return static_cast<CSkinFrame*>(FromHandle(CSkinFrame::OpenWindow()));
}

// Walks the chooser's control tree and returns the n-th control with that name, counting from 0; n
// = 3 skips three matches. The visitor returns false once a match is found, which stops the walk.
// Null when fewer than n+1 match.
CControlUI* NthInChooser(CSkinFrame& chooser, const std::string& name, int n) {
    int i = 0;
    CControlUI* found = nullptr;
    chooser.GetPaintManager()->GetRoot()->VisitTree([&](CControlUI* c) {
        if (c->GetName() == name && i++ == n) found = c;
        return !found;
    });
    return found;
}

}  // namespace

TEST_F(MainWndTest, CloseButtonAlsoClosesTheSkinChooser) {
    CMainWnd& w = Open();
    ASSERT_TRUE(WaitShown());
    ASSERT_NE(OpenChooser(w), nullptr);
    const HWND chooser = CSkinFrame::OpenWindow();
    // The main window's close button must also close the open chooser, and the main window ends up
    // hidden.
    ClickWhereTheUserDoes(w, Find("closebtn"));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(chooser); }));
    EXPECT_FALSE(Shown());
}

// With a keyboard's page in view, each kind of skin shows on the page at once and again after a
// restart; the chooser marks the chosen one.
TEST_F(MainWndTest, SkinShowsOnTheDevicePageAndSurvivesARestart) {
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    PlugKeyboard();
    CMainWnd* w = &Open();
    ASSERT_TRUE(PumpUntil([&] { return w->PresentDeviceCount() == 1 && Shown(); }));
    Pump(300);
    // Inside the page's own margin, below the panels: nothing but the page's background.
    auto probe = [&] {
        const RECT page = Find("page_area")->GetPos();
        const QPoint at(page.left + 6, page.bottom - 4);
        return w->GetHostWidget()->grab().toImage().pixelColor(at);
    };
    // Colour before any skin is chosen; the image choice must change it.
    const QColor shipped = probe();

    CSkinFrame* chooser = OpenChooser(*w);
    ASSERT_NE(chooser, nullptr);
    // The fourth image button, index 3.
    ClickWhereTheUserDoes(*chooser, NthInChooser(*chooser, "skin_image_btn", 3));
    EXPECT_NE(probe(), shipped) << "an offered image shows on the page";

    // Switches the chooser to its colour choices.
    ClickWhereTheUserDoes(*chooser, chooser->FindControl("skin_color"));
    CControlUI* swatch = NthInChooser(*chooser, "skin_color_btn", 7);
    ASSERT_NE(swatch, nullptr);
    // The swatch's own background colour is what the page must show afterwards.
    const QColor colour = QColor::fromRgba(swatch->GetBkColor());
    ClickWhereTheUserDoes(*chooser, swatch);
    EXPECT_EQ(probe(), colour);
    EXPECT_EQ(swatch->GetBorderColor(), 0xFFE8EAF0u) << "the chosen swatch is marked";
    chooser->Close();
    Pump(100);

    // Screenshots of the skinned page in both languages at both scales.
    for (const auto& [language, file] : {std::pair{"en", "lang/lan_en.xml"}, std::pair{"zh", "lang/lan_cn.xml"}}) {
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(file));
        CPaintManagerUI::ReloadAllText();
        for (const int dpi : {96, 144}) {
            w->ApplyInterfaceScale(dpi);
            Pump(200);
            const QString path = QString("%1/main_skin_colour_%2_%3.png").arg(ZORV_SCREENSHOT_DIR).arg(language).arg(dpi);
            EXPECT_TRUE(w->GetHostWidget()->grab().toImage().save(path));
        }
    }
    CResourceManager::GetInstance()->ResetTextMap();
    // Scale goes back to 96 before the restart.
    w->ApplyInterfaceScale(96);

    // The next start shows the same colour.
    w->Close(IDOK);
    Pump(100);
    window_.reset();
    w = &Open();
    ASSERT_TRUE(PumpUntil([&] { return w->PresentDeviceCount() == 1 && Shown(); }, 5000));
    Pump(300);
    EXPECT_EQ(probe(), colour);
}

TEST_F(MainWndTest, DisplayChangeAppliesTheScaleAgain) {
    CMainWnd& w = Open();
    ASSERT_TRUE(WaitShown());
    // The offscreen screen is smaller than 1500 x 960: a display change brings 96 back.
    const struct {
        bool shown;
    } cases[] = {{true}, {false}};
    // Shown or hidden, a display change at 144 dpi brings the scale back to 96 with width 1000,
    // and visibility is left as it was.
    for (const auto& c : cases) {
        w.ShowWindow(c.shown);
        w.ApplyInterfaceScale(144);
        ASSERT_EQ(w.Dpi(), 144);
        SendMessage(w.GetHWND(), AppMsg::kDisplayChanged, 0, 0);
        EXPECT_EQ(w.Dpi(), 96);
        EXPECT_EQ(w.GetHostWidget()->width(), 1000);
        EXPECT_EQ(Shown(), c.shown) << "the window stays as it was";
    }
    // A minimised window is restored for the new size, then put away as it was (not shown).
    w.ShowWindow(true);
    // Rescaling a minimised window restores it for the new size: no longer minimised, not shown,
    // width 1500.
    SendMessage(w.GetHWND(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(w.IsMinimized());
    w.ApplyInterfaceScale(144);
    EXPECT_FALSE(w.IsMinimized());
    EXPECT_FALSE(Shown());
    EXPECT_EQ(w.GetHostWidget()->width(), 1500);
    // Asleep, the change waits.
    w.ApplyInterfaceScale(144);
    // At 144 dpi and asleep, the display change is ignored and the scale stays 144. The resume at
    // the end leaves the window awake.
    SendMessage(w.GetHWND(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    SendMessage(w.GetHWND(), AppMsg::kDisplayChanged, 0, 0);
    EXPECT_EQ(w.Dpi(), 144);
    SendMessage(w.GetHWND(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
}

TEST_F(MainWndTest, GameMessagesAreDroppedWhileAsleep) {
    CMainWnd& w = Open();
    ASSERT_TRUE(WaitShown());
    // RegisterWindowMessage gives the same id for the same name, so this is the message the window
    // handles.
    const UINT gameStart = RegisterWindowMessage("Game_Start");
    SendMessage(w.GetHWND(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    // Sent while asleep, the message leaves no log line. After resume, the same message logs its
    // wParam and lParam, 0 1.
    SendMessage(w.GetHWND(), gameStart, 0, 1);
    EXPECT_FALSE(log_.Contains("main window: game message"));
    SendMessage(w.GetHWND(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    SendMessage(w.GetHWND(), gameStart, 0, 1);
    EXPECT_TRUE(log_.Contains("main window: game message 0 1"));
}

TEST_F(MainWndTest, SettingsBadgeOnlyForAnOfferedUpdate) {
    CMainWnd& w = Open();
    ASSERT_TRUE(WaitShown());
    // An empty fore image means no badge. kShowSetButtonBadge sets one, and kClearSetButtonImage
    // removes it.
    auto* button = static_cast<CButtonUI*>(Find("setbtn")->GetInterface("Button"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->GetForeImage().empty());
    SendMessage(w.GetHWND(), AppMsg::kShowSetButtonBadge, 0, 0);
    EXPECT_FALSE(button->GetForeImage().empty());
    SendMessage(w.GetHWND(), AppMsg::kClearSetButtonImage, 0, 0);
    EXPECT_TRUE(button->GetForeImage().empty());
}

TEST_F(MainWndTest, SettingsWindowHasAHumanTitleInTheCurrentLanguage) {
    setenv("ZORV_UPDATE_URL", "http://127.0.0.1:1", 1);
    // The old value is kept for the end: a null means the variable was unset, and it is unset
    // again then.
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);  // the language choice is saved there
    CMainWnd& w = Open();
    ASSERT_TRUE(WaitShown());
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage("lang/lan_en.xml"));
    ClickWhereTheUserDoes(w, Find("setbtn"));
    ASSERT_TRUE(PumpUntil([] { return SettingsWindow() != 0; }));
    auto* settings = static_cast<CSetWnd*>(FromHandle(SettingsWindow()));
    // The host window gets a readable title in English, while GetTitle keeps the window's own
    // name.
    EXPECT_EQ(settings->GetHostWidget()->windowTitle().toStdString(), "Settings – Zorv Wired Manager");
    EXPECT_EQ(settings->GetTitle(), "SetWnd") << "the window's own name stays";
    // The language is changed only after the update check has finished.
    ASSERT_TRUE(PumpUntil([&] { return settings->IsCheckFinished(); }, 5000));
    // Choosing Chinese in the window retitles it at once.
    auto* languages = static_cast<CComboUI*>(settings->FindControl("Language_combox_info")->GetInterface("Combo"));
    ASSERT_NE(languages, nullptr);
    ASSERT_EQ(languages->GetItemAt(0)->GetText(), "简体中文");
    // Item 0 is the Chinese entry. Selecting it must retitle the window right away.
    languages->SelectItem(0, false, true);
    EXPECT_TRUE(PumpUntil([&] { return settings->GetHostWidget()->windowTitle().toStdString() == "设置 – Zorv 有线管理器"; }));
    ClickWhereTheUserDoes(*settings, settings->FindControl("closebtn"));
    // The settings window is closed with its own button; SettingsWindow gives 0 once it is gone.
    ASSERT_TRUE(PumpUntil([] { return SettingsWindow() == 0; }, 5000));
    CResourceManager::GetInstance()->ResetTextMap();
    unsetenv("ZORV_UPDATE_URL");
    // PATH-like variables go back to their saved state, unset if they were unset before.
    if (oldConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(MainWndTest, ClosingToTheTrayTellsOnceThatTheProgramGoesOnAndHowToQuit) {
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    CMainWnd* w = &Open();
    ASSERT_TRUE(WaitShown());
    ClickWhereTheUserDoes(*w, Find("closebtn"));
    // The first close to the tray opens the notice. TrayNotice holds its handle until the notice
    // is confirmed.
    ASSERT_TRUE(PumpUntil([&] { return w->TrayNotice() != 0; }));
    EXPECT_FALSE(Shown());
    auto* notice = static_cast<CMsgWnd*>(FromHandle(w->TrayNotice()));
    EXPECT_TRUE(notice->GetHostWidget()->isVisible());
    EXPECT_EQ(notice->FindControl("MessageText")->GetText(), CResourceManager::GetInstance()->GetText("main_tray_notice"));
    // The notice only informs, so its cancel button is hidden.
    EXPECT_FALSE(notice->FindControl("cancel_btn")->IsVisible());
    ClickWhereTheUserDoes(*notice, notice->FindControl("confirm_btn"));
    EXPECT_TRUE(PumpUntil([&] { return w->TrayNotice() == 0; }));

    // Once: neither the next close nor the next start says it again.
    w->TrayIcon().SimulateClick(false);
    ASSERT_TRUE(PumpUntil([&] { return Shown(); }));
    ClickWhereTheUserDoes(*w, Find("closebtn"));
    Pump(200);
    EXPECT_EQ(w->TrayNotice(), 0);
    // Closing, resetting and opening again repeats a start. The notice must not return after it
    // either.
    w->Close(IDOK);
    Pump(100);
    window_.reset();
    w = &Open();
    ASSERT_TRUE(WaitShown());
    ClickWhereTheUserDoes(*w, Find("closebtn"));
    Pump(200);
    EXPECT_EQ(w->TrayNotice(), 0);

    // How the notice looks in both languages at both scales.
    for (const auto& [language, file] : {std::pair{"en", "lang/lan_en.xml"}, std::pair{"zh", "lang/lan_cn.xml"}}) {
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(file));
        for (const int dpi : {96, 144}) {
            // ShowNotice opens the same notice at a chosen dpi, outside the close flow, just for
            // the screenshots.
            const HWND shown = ShowNotice("main_tray_notice", dpi);
            ASSERT_NE(shown, 0u);
            Pump(100);
            auto* box = static_cast<CMsgWnd*>(FromHandle(shown));
            const QString path = QString("%1/tray_notice_%2_%3.png").arg(ZORV_SCREENSHOT_DIR).arg(language).arg(dpi);
            EXPECT_TRUE(box->GetHostWidget()->grab().toImage().save(path));
            box->Close(0);
            Pump(50);
        }
    }
    // Every paint manager goes back to 96 dpi, the last shots having used 144, and the text map is
    // cleared.
    CPaintManagerUI::SetAllDPI(96);
    CResourceManager::GetInstance()->ResetTextMap();
}

namespace {
// The control of that name that is on screen now (every page has its own copy of a name).
CControlUI* FindShown(CMainWnd& w, const std::string& name) {
    CControlUI* found = nullptr;
    w.GetPaintManager()->GetRoot()->VisitTree([&](CControlUI* c) {
        if (c->GetName() == name && c->GetWidget() && c->GetWidget()->isVisible()) found = c;
        return !found;
    });
    return found;
}
}  // namespace

// "Keyboard settings" on the system tab opens the running desktop's own keyboard settings, and
// says so when the desktop has none.
TEST_F(MainWndTest, KeyboardSettingsButtonOpensTheDesktopsToolOrSaysThereIsNone) {
    const std::filesystem::path tools = dir_ / "tools";
    std::filesystem::create_directories(tools);
    const std::filesystem::path asked = dir_ / "asked.txt";
    // Stand-ins for two desktops' tools: each writes its name and arguments.
    for (const char* tool : {"gnome-control-center", "systemsettings"}) {
        // Each tool is a shell script that writes its own name and arguments into asked.txt.
        // owner_all makes it executable.
        std::ofstream(tools / tool) << "#!/bin/sh\necho " << tool << " \"$@\" > " << asked << "\n";
        std::filesystem::permissions(tools / tool, std::filesystem::perms::owner_all);
    }
    // PATH and the desktop name are saved for the end. PATH is then cut down to the tools folder,
    // so only these scripts can be found.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char* oldDesktop = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string savedDesktop = oldDesktop ? oldDesktop : "";
    setenv("PATH", tools.c_str(), 1);
    PlugKeyboard();
    CMainWnd& w = Open();
    ASSERT_TRUE(PumpUntil([&] { return w.PresentDeviceCount() == 1 && Shown(); }, 10000));
    // Waits for the system tab, switches to it, then waits for its keyboard settings button.
    ASSERT_TRUE(PumpUntil([&] { return FindShown(w, "system_Op_tab") != nullptr; }, 10000));
    ClickWhereTheUserDoes(w, FindShown(w, "system_Op_tab"));
    ASSERT_TRUE(PumpUntil([&] { return FindShown(w, "windowdeviceset_0") != nullptr; }, 10000));

    const struct {
        const char* desktop;
        const char* started;  // empty: none may be found
    } cases[] = {{"KDE", "systemsettings kcm_keyboard"}, {"ubuntu:GNOME", "gnome-control-center keyboard"}};
    for (const auto& c : cases) {
        // The old file is removed so output left by the previous case cannot pass.
        std::filesystem::remove(asked);
        setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
        ClickWhereTheUserDoes(w, FindShown(w, "windowdeviceset_0"));
        // Waits for non-empty content, not just the file, since the script may create the file
        // before writing to it.
        ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(asked) && std::filesystem::file_size(asked) > 0; }))
            << c.desktop;
        std::string line;
        // std::ws skips leading whitespace before the line is read.
        std::getline(std::ifstream(asked) >> std::ws, line);
        EXPECT_EQ(line, c.started) << c.desktop;
    }

    // Without any of the tools the user is told, instead of nothing happening.
    std::filesystem::remove_all(tools);
    std::string told;
    // Registered before the click: when the message box opens, the handler reads its text and
    // confirms it, which closes the box.
    DialogTest::WhenOpen("MsgWnd", [&](CPaintManagerUI* box) {
        told = box->FindControl("MessageText")->GetText();
        box->FindControl("confirm_btn")->Activate();
    });
    ClickWhereTheUserDoes(w, FindShown(w, "windowdeviceset_0"));
    EXPECT_TRUE(PumpUntil([&] { return !told.empty(); }));
    EXPECT_EQ(told, CResourceManager::GetInstance()->GetText("system_input_settings_missing"));
    // PATH and the desktop name go back to their saved values.
    setenv("PATH", oldPath.c_str(), 1);
    if (oldDesktop) setenv("XDG_CURRENT_DESKTOP", savedDesktop.c_str(), 1);
    else unsetenv("XDG_CURRENT_DESKTOP");
}
