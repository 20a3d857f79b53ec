// Showing the window: monitor DPI, interface scale, bringing it to front, the empty-state view
// and the start-up screenshot.
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

#include "app/devicelist/DeviceList.h"
#include "app/shell/AppMessages.h"
#include "app/shell/InterfaceScale.h"
#include "app/shell/MainWnd.h"
#include "platform/DebugOutput.h"

using namespace DuiLib;

namespace {
// Long enough for a keyboard found by the first scan to be read and lit.
constexpr int kScreenshotDelayMs = 1500;

// Says once when the window's first frame has been painted (what start-up is measured to), then
// lets the window do what could wait.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* host, std::function<void()> painted) : QObject(host), painted_(std::move(painted)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            // Queued: it runs once this paint (and the flush that follows it) is over.
            QMetaObject::invokeMethod(this, [this] {
                DebugOutput("main window: first frame painted");
                painted_();
                deleteLater();
            }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> painted_;
    bool reported_ = false;
};
}  // namespace

void CMainWnd::WatchMonitorDpi() {
    QWidget* host = GetHostWidget();
    if (!host) return;
    // The hidden window has no platform window yet; the screen it will be on is known only then.
    if (!host->windowHandle()) host->winId();
    QWindow* window = host->windowHandle();
    if (!window) return;
    auto dpiOf = [](QScreen* screen) { return screen ? static_cast<int>(screen->logicalDotsPerInch() + 0.5) : 0; };
    monitorDpi_ = dpiOf(window->screen());
    const HWND self = GetHWND();
    // Any screen's change is checked against the one holding the window; moving between
    // monitors of one DPI changes nothing.
    auto postIfChanged = [this, self, window, dpiOf] {
        const int dpi = dpiOf(window->screen());
        if (dpi == 0 || dpi == monitorDpi_) return;
        monitorDpi_ = dpi;
        DuiLib::PostMessage(self, AppMsg::kDpiChanged, static_cast<WPARAM>(dpi), 0);
    };
    // A new resolution of the window's monitor may cross the size that chooses the scale. Only a
    // new size counts: the screen also reports moves and repeats of the size it already had.
    auto lastSize = std::make_shared<QSize>(window->screen() ? window->screen()->size() : QSize());
    auto postIfOurs = [self, window, lastSize](QScreen* screen) {
        if (screen != window->screen() || screen->size() == *lastSize) return;
        *lastSize = screen->size();
        DuiLib::PostMessage(self, AppMsg::kDisplayChanged, 0, 0);
    };
    auto watchScreen = [host, postIfChanged, postIfOurs](QScreen* screen) {
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, host, postIfChanged);
        QObject::connect(screen, &QScreen::geometryChanged, host, [screen, postIfOurs] { postIfOurs(screen); });
    };
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, host, watchScreen);
    QObject::connect(window, &QWindow::screenChanged, host, postIfChanged);
}

void CMainWnd::UpdateNoDeviceView() {
    // The empty state and the pages share the page area: one of them has it all.
    presentDevices_ = deviceList_ ? deviceList_->VisibleCount() : 0;
    if (CControlUI* view = FindControl("No_device_Link")) view->SetVisible(presentDevices_ == 0);
    if (CControlUI* pages = FindControl("device_switch")) pages->SetVisible(presentDevices_ != 0);
    if (CControlUI* hint = FindControl("device_strip_empty")) hint->SetVisible(presentDevices_ == 0);
}

void CMainWnd::BringToFront() {
    UpdateNoDeviceView();
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    // Raising and activating is what topmost-then-normal achieves: in front, without staying there.
    ShowWindow(true, true);
    if (!shownOnce_) {
        shownOnce_ = true;
        DebugOutput("main window: shown");
        if (QWidget* host = GetHostWidget()) host->installEventFilter(new FirstPaintWatch(host, [this] { RunDeferredStartup(); }));
        if (!screenshotPath_.empty()) QTimer::singleShot(kScreenshotDelayMs, GetHostWidget(), [this] { TakeScreenshot(); });
    } else {
        DebugOutput("main window: brought to front");
    }
}

void CMainWnd::TakeScreenshot() {
    const bool saved = GetHostWidget()->grab().toImage().save(QString::fromStdString(screenshotPath_));
    DebugOutput(std::string("main window: screenshot ") + (saved ? "saved to " : "failed: ") + screenshotPath_);
    Close(IDOK);
}

void CMainWnd::ApplyInterfaceScale(int forcedDpi) {
    const bool wasShown = IsWindowVisible() && !IsMinimized();
    // A minimised window is restored first so that the new size is its normal one (it is hidden
    // again below). A hidden window is sized as it is: restoring would flash it on the screen.
    if (IsMinimized()) SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    QWidget* host = GetHostWidget();
    int dpi = forcedDpi;
    if (dpi <= 0) {
        QScreen* screen = host->screen() ? host->screen() : QGuiApplication::primaryScreen();
        const QSize size = screen ? screen->size() : QSize();
        dpi = ChooseInterfaceDpi(size.width(), size.height());
    }
    dpi_ = dpi;
    CPaintManagerUI::SetAllDPI(96);
    ResizeClient(kMainWindowWidth, kMainWindowHeight);
    CPaintManagerUI::SetAllDPI(dpi);
    CenterWindow();
    ShowWindow(wasShown, false);
    DebugOutput("main window: interface scale " + std::to_string(dpi));
}

void CMainWnd::OnDpiChanged(int dpi) {
    // The toolkit keeps the logical size, so the new pixel size is the one the monitor suggests.
    if (dpi < 48 || dpi > 480) return;
    dpi_ = dpi;
    CPaintManagerUI::SetAllDPI(dpi);
    CenterWindow();
    m_pm.NeedUpdate();
    m_pm.Invalidate();
    DebugOutput("main window: monitor DPI " + std::to_string(dpi));
}
