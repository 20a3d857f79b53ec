/*
 * Sets up the main window, dispatches its toolkit notifications and window messages, and tears it
 * down. InitWindow finds the caption buttons, publishes the handle for worker threads, and creates
 * the tray icon and the bus link. The WINDOWINIT notification then loads the language, builds the
 * device pages, starts the scan thread and the SDK server, and defers music lighting. Notify
 * offers each notification to the SDK, then to the caption clicks, then to the router.
 * HandleCustomMessage lets power broadcasts through before it drops what sleep ignores. OnDestroy
 * stops work in a fixed order and then quits the message loop.
 */
#include "app/shell/MainWnd.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <atomic>

#include "app/devicelist/DeviceList.h"
#include "app/shell/AppMessages.h"
#include "app/shell/MainWndChildren.h"
#include "app/shell/MainWndSdk.h"
#include "input/DeviceHook.h"
#include "platform/DebugOutput.h"
#include "platform/bus/MessageBus.h"

using namespace DuiLib;

namespace {
// Atomic because worker threads read it through MainWindowHandle while the UI thread sets it in
// InitWindow and clears it to 0 in OnDestroy.
std::atomic<HWND> g_mainWindow{0};

// The same id serves as the window icon (SetIcon) and as the tray icon's id.
constexpr UINT kTrayIconId = 107;
constexpr const char kTrayTooltip[] = "Zorv Wired Manager 1.0";
constexpr const char kSetButtonBadge[] = "file='main/img/settings_badge.svg' dest='27,9,34,16'";

// index must lie in 0..8, and the order matches the buttons array in InitWindow, so entry 1,
// "maxbtn", fills maxButton_.
const char* ButtonName(int index) {
    static constexpr const char* kNames[] = {"closebtn", "maxbtn", "restorebtn", "minbtn", "skinbtn",
                                             "gamemodebtn", "cloudbtn", "smarteyesbtn", "setbtn"};
    return kNames[index];
}
}  // namespace

HWND MainWindowHandle() { return g_mainWindow.load(); }

CMainWnd::CMainWnd(CMessageBus* bus) : bus_(bus), music_(std::make_unique<CMusicLighting>(bus)) {}

CMainWnd::~CMainWnd() {
    EndSdkServer();
    StopWorkers();
}

void CMainWnd::InitWindow() {
    DebugOutput("InitWindow");
    WatchSkinChanges(*this);
    CControlUI** buttons[] = {&closeButton_, &maxButton_, &restoreButton_, &minButton_, &skinButton_,
                              &gameModeButton_, &cloudButton_, &smartEyesButton_, &setButton_};
    // FindControl may give null for a name the skin lacks, which is why Notify checks maxButton_
    // and restoreButton_ and the badge messages check setButton_ before use.
    for (int i = 0; i < 9; ++i) *buttons[i] = FindControl(ButtonName(i));
    // Published before the tray icon and the bus link exist, so worker threads can post to the
    // window from here on.
    g_mainWindow = GetHWND();
    SetIcon(kTrayIconId);
    trayIcon_.CreateTrayIcon(GetHWND(), kTrayIconId, kTrayTooltip);
    // With no bus, or a bus that is not running, busLink_ stays null, and OnDestroy checks for
    // that before Detach.
    if (bus_ && bus_->Running()) {
        busLink_ = std::make_unique<CWindowBusLink>(*bus_);
        busLink_->Attach(GetHWND(), GetTitle(), GetWindowClassName());
    }
    WatchMonitorDpi();
    WatchActivation();
    InitInput();
}

void CMainWnd::OnWindowInit() {
    // Which outside senders may reach us is the bus's table of known messages (platform/bus).
    if (bus_ && bus_->Running()) bus_->Broadcast(RegisteredName("UWM_LIGHT_CONTROL_NOTIFY"), 1, 1);
    ApplyStartupLanguage(*this);
    // The pages and the model list exist before the scan thread starts below, so its arrival
    // messages find deviceList_ set; ChangeDeviceList drops them while it is null.
    CreateDevicePages();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        screenWidth_ = screen->size().width();
        screenHeight_ = screen->size().height();
    }
    // Hidden until the scan thread's first UWM_APP_INSTANCE, which shows the window unless
    // startHidden_ is set.
    UpdateNoDeviceView();
    ShowWindow(false);
    scanParams_.window = GetHWND();
    scanParams_.models = &models_;
    workers_[kScanThreadSlot].Start(&scanParams_, RunDeviceScanThread, kWorkerStopTimeoutMs);
    // What the first frame does not need waits until it is painted (or a while, should the
    // window stay hidden).
    if (QWidget* host = GetHostWidget())
        QTimer::singleShot(kDeferredStartupFallbackMs, host, [this] { RunDeferredStartup(); });
    InitSdkServer();
    sleepWatch_.Start(GetHWND());
    // A one-shot timer (OnWindowTimer kills it) that applies the scale, repaints and links the
    // capture program about 100 ms later; firstSizePending_ marks the first size notification
    // still to come.
    SetWindowTimer(AppTimer::kInterfaceScale, 100);
    firstSizePending_ = true;
}

CControlUI* CMainWnd::CreateControl(const std::string& className) { return builder_.CreateControl(className); }

void CMainWnd::Notify(TNotifyUI& msg) {
    // Notifications without a sender compare as an empty name.
    const std::string sender = msg.pSender ? msg.pSender->GetName() : std::string();
    // Timer notifications are left out of the log.
    if (msg.sType != DUI_MSGTYPE_TIMER) DebugOutput(msg.sType + " " + sender);
    if (msg.sType == DUI_MSGTYPE_WINDOWINIT) return OnWindowInit();
    // The SDK sees every notification except WINDOWINIT before anything else, and it ends handling
    // when it claims one.
    if (OnSdkNotify(msg)) return;
    if (msg.sType == DUI_MSGTYPE_WINDOWSIZE) {
        // The scale was applied by timer 1011 already; applying it again here would undo a
        // DPI chosen since.
        if (firstSizePending_ && sender == "root") firstSizePending_ = false;
        return;
    }
    if (msg.sType == DUI_MSGTYPE_CLICK) {
        // Closing hides to the tray; the window is not destroyed.
        if (sender == "closebtn" || sender == "nodevice_ok_btn") return HideToTray();
        // A click toggles between 1 and 0 and broadcasts the change, while an outside request
        // (UWM_LIGHT_CONTROL_REQUEST) sets it without broadcasting.
        if (sender == "control_light_status") return SetLightControl(lightControl_ ? 0 : 1, true);
        if (sender == "skinbtn") return OpenSkinChooser(*this);
        if (sender == "setbtn") return OpenSettingsWindow(*this, false);
        if (sender == "maxbtn" || sender == "restorebtn") {
            // The base class maximises or restores first, so IsMaximized below already reports the
            // new state.
            WindowImplBase::Notify(msg);
            // One of the two stands in the caption, as the window is.
            if (maxButton_) maxButton_->SetVisible(!IsMaximized());
            if (restoreButton_) restoreButton_->SetVisible(IsMaximized());
            return;
        }
    }
    // These types go to input handling and then still continue to the router.
    if (msg.sType == DUI_MSGTYPE_ITEMACTIVATE || msg.sType == DUI_MSGTYPE_SETFOCUS || msg.sType == DUI_MSGTYPE_MENU)
        OnInputNotify(msg);
    // When Route returns false the notification is finished here; when it returns true it goes on
    // to the base class.
    const bool routed = !router_.Route(msg);
    if (routed) return;
    WindowImplBase::Notify(msg);
}

void CMainWnd::RunDeferredStartup() {
    // Runs at most once; OnDestroy also sets the flag, so a fallback timer that fires during
    // teardown starts nothing.
    if (deferredStartupDone_) return;
    deferredStartupDone_ = true;
    DebugOutput("main window: deferred start-up");
    StartMusicLighting();
}

void CMainWnd::OnWindowTimer(UINT id) {
    // Every timer here is one-shot: it is killed before its handler runs, and a handler that needs
    // it again must set it again.
    KillWindowTimer(id);
    switch (id) {
    case AppTimer::kInterfaceScale:
        ApplyInterfaceScale();
        m_pm.Invalidate();
        LinkCaptureProgram();
        break;
    case AppTimer::kTrayMenu: OpenTrayMenu(); break;
    case AppTimer::kGameLightingRestore: OnGameLightingRestore(); break;
    default: break;
    }
}

LRESULT CMainWnd::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // Assumed handled; only a message that matches nothing below resets this to false.
    bHandled = true;
    // Checked before the sleep filter, so the resume event gets through while systemAwake is
    // false.
    if (msg == WM_POWERBROADCAST) {
        OnPowerBroadcast(wParam);
        return 1;
    }
    if (!systemAwake && IgnoredWhileAsleep(msg)) return 0;
    if (msg == AppMsg::kBusDelivery) {
        // The posted message owns the heap delivery; the unique_ptr frees it after OnBusDelivery
        // returns.
        std::unique_ptr<BusDelivery> delivery(reinterpret_cast<BusDelivery*>(lParam));
        if (delivery) OnBusDelivery(*delivery);
        return 0;
    }
    if (HandleMusicMessage(msg, wParam)) return 0;
    // The msg != 0 test keeps a message id of 0 from matching.
    if (msg == UWM_APP_INSTANCE && msg != 0) {
        // The scan thread's first pass (lParam 0) shows the window unless it starts in the tray;
        // a second start (lParam 1) always does.
        if (lParam == 0) firstScanDone_ = true;
        // With startHidden_ set, the first pass (lParam 0) clears the flag and leaves the window
        // hidden; a later lParam 0 or 1 then shows it.
        if (startHidden_ && lParam == 0) {
            startHidden_ = false;
            return 0;
        }
        BringToFront();
        return 0;
    }
    if (msg == UWM_LIGHT_CONTROL_REQUEST && msg != 0) {
        // Only wParam 1 with lParam 0 or 1 is accepted; (1, 0), for example, turns light control
        // off, and any other pair is ignored.
        if (wParam == 1 && (lParam == 0 || lParam == 1)) SetLightControl(static_cast<int>(lParam), false);
        return 0;
    }
    if (msg == UWM_DEVICE_LIST_REQUEST && msg != 0) {
        ReportDeviceList();
        return 0;
    }
    if (msg == UWM_UPDATE_STATUS && msg != 0) {
        // Forwarded unchanged while the settings window is open; otherwise dropped.
        if (HWND settings = SettingsWindowHandle()) DuiLib::PostMessage(settings, msg, wParam, lParam);
        return 0;
    }
    if (OnInputMessage(msg, wParam, lParam)) return 0;
    switch (msg) {
    case WM_TIMER: OnWindowTimer(static_cast<UINT>(wParam)); return 0;
    case WM_TRAYICON: OnTrayIcon(lParam); return 0;
    case WM_MENUCLICK: {
        // wParam carries a heap MenuCmd; its name is copied before DeletePtr frees it, and the
        // command then runs with the copy.
        auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
        const std::string item = cmd ? cmd->szName : std::string();
        DeletePtr(cmd);
        OnMenuCommand(item);
        return 0;
    }
    case AppMsg::kDpiChanged: OnDpiChanged(static_cast<int>(wParam)); return 0;
    case AppMsg::kDisplayChanged: ApplyInterfaceScale(); return 0;
    case AppMsg::kApplyLanguage:
        ApplyLanguageMessage(*this, wParam);
        RelabelSdkHolds();
        return 0;
    case AppMsg::kDeviceArrival: OnDeviceArrival(static_cast<int>(wParam)); return 0;
    case AppMsg::kDeviceRemoval: OnDeviceRemoval(static_cast<int>(wParam)); return 0;
    case AppMsg::kShowSettingProgress:
        if (CControlUI* progress = FindControl("setting_progress")) progress->SetVisible(true);
        return 0;
    case AppMsg::kOpenSettingsAtSide: OpenSettingsWindow(*this, false); return 0;
    case AppMsg::kClearSetButtonImage:
        if (setButton_) setButton_->SetAttribute("foreimage", "");
        return 0;
    case AppMsg::kShowSetButtonBadge:
        if (setButton_) setButton_->SetAttribute("foreimage", kSetButtonBadge);
        return 0;
    case AppMsg::kWindowActive: SetWindowActive(static_cast<int>(wParam)); return 0;
    case AppMsg::kPagePresence: OnPagePresence(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case AppMsg::kDeviceSettingsReset: OnDeviceSettingsReset(); return 0;
    case AppMsg::kInputHook: OnInputHookSwitch(wParam); return 0;
    // Both power status messages are consumed without any action, so they never reach default
    // handling.
    case AppMsg::kPowerStatusA:
    case AppMsg::kPowerStatusB: return 0;
    default: break;
    }
    bHandled = false;
    return 0;
}

void CMainWnd::StopWorkers() {
    // Input stops first, then the sleep watch, then each running worker slot in turn, each with up
    // to kWorkerStopTimeoutMs.
    StopInput();
    sleepWatch_.Stop();
    for (WorkerThread& worker : workers_)
        if (worker.Running()) worker.Stop(kWorkerStopTimeoutMs);
}

LRESULT CMainWnd::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
    DebugOutput("退出测试");
    deferredStartupDone_ = true;  // too late for it now
    // Hidden first, so the teardown below is not seen.
    ShowWindow(false);
    StopWorkers();
    StopMusicLighting();
    // Clients go before the devices do; the lights they held go back to the profiles'.
    EndSdkServer();
    // The engines' own threads end with their pages; the list goes before the controls do.
    deviceList_.reset();
    if (busLink_) busLink_->Detach();
    DestroyChildWindows(*this);
    CloseTrayNotice();
    trayIcon_.DeleteTrayIcon();
    // Worker threads read 0 from MainWindowHandle from here on.
    g_mainWindow = 0;
    // Ends the program's message loop once teardown is done.
    CPaintManagerUI::PostQuitMessage(0);
    bHandled = true;
    return 0;
}

void CMainWnd::OnFinalMessage(HWND) {}
