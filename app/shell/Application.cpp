/*
 * Runs the process. It parses the command line, answering help, version or a bad argument before
 * any window exists, then loads fonts and starts the bus. It holds a named mutex so that a second
 * start only signals the first one and exits. Resources, control classes, messages, the main
 * window and the bus API follow, then the message loop. After the loop everything is torn down in
 * the reverse of the order in which its users depend on it.
 */
#include "app/shell/Application.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/dbus/WiredManagerApi.h"
#include "app/dialogs/MsgWnd.h"
#include "app/sdk/SdkProtocol.h"
#include "app/routing/ControlBuilder.h"
#include "app/shell/AppMessages.h"
#include "app/shell/MainWnd.h"
#include "app/shell/PrivateFonts.h"
#include "app/shell/TerminationSignals.h"
#include "device/registry/ModelRegistry.h"
#include "toolkit/UIlib.h"
#include "update/setwnd/SdkServerLink.h"
#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "platform/NamedMutex.h"
#include "platform/bus/MessageBus.h"

using namespace DuiLib;

namespace {
constexpr int kCreateWidth = 800;
constexpr int kCreateHeight = 572;
constexpr UINT kAppIconId = 107;

// A variable that is set but empty counts as unset and gives the fallback.
std::string EnvOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}
constexpr const char kUsage[] =
    "Usage: zorv-wired-manager [--hidden] [--sdk-server [PORT]]\n"
    "Configures Zorv wired keyboards, mice, mouse pads and headsets.\n"
    "\n"
    "  --hidden   start in the tray without showing the window\n"
    "  --sdk-server [PORT]\n"
    "             let other lighting programs (OpenRGB SDK clients) drive the devices for this\n"
    "             run, on 127.0.0.1 and ::1, port PORT (1024 to 65535, default 6742)\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Scripts drive the running manager through its bus API (org.zorv.WiredManager) or zorvctl.\n";
constexpr const char kVersion[] = "zorv-wired-manager 1.0\n";
constexpr int kExitUsage = 2;

struct StartOptions {
    bool hidden = false;
    uint16_t sdkServerPort = 0;  // 0: as the user's settings say
    // -1 means carry on and start the window.
    int exitNow = -1;  // 0 or above: answered without a window, exit with this code
};

// The first argument that answers or fails stops parsing, so anything after it is never looked at.
StartOptions ParseArguments(int argc, char** argv) {
    StartOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--hidden") {
            options.hidden = true;
        } else if (argument == "--sdk-server") {
            options.sdkServerPort = sdk::kDefaultPort;
            // A following word that starts with "-" is taken as the next option, so "--sdk-server
            // --hidden" means the default port and a hidden start.
            if (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("-")) {
                const std::optional<uint16_t> port = ParseServerPort(argv[++i]);
                // A word that ParseServerPort rejects ends the run with the usage exit code before
                // anything is started.
                if (!port) {
                    std::fprintf(stderr, "zorv-wired-manager: \"%s\" is not a port from 1024 to 65535\n", argv[i]);
                    options.exitNow = kExitUsage;
                    return options;
                }
                options.sdkServerPort = *port;
            }
        } else if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            options.exitNow = 0;
            return options;
        } else if (argument == "--version") {
            std::fputs(kVersion, stdout);
            options.exitNow = 0;
            return options;
        } else {
            std::fprintf(stderr, "zorv-wired-manager: unknown argument \"%s\" (see --help)\n", argv[i]);
            options.exitNow = kExitUsage;
            return options;
        }
    }
    return options;
}

// Before the device list exists: its pages are built from the tables these rows join.
void LoadProductsOfDeviceFiles() {
    const DeviceFileReport report = LoadDeviceFiles(DeviceFileFolders());
    for (const std::string& name : report.added) DebugOutput("device files: added \"" + name + "\"");
    // A skipped file does not stop start-up; the problem goes to stderr and the debug output, and
    // the remaining files still load.
    for (const std::string& problem : report.problems) {
        std::fprintf(stderr, "zorv-wired-manager: device file skipped: %s\n", problem.c_str());
        DebugOutput("device files: skipped " + problem);
    }
}
}  // namespace

// Every entry captures the window by reference, so the returned value must not outlive it;
// RunApplication destroys the API before the window.
ApiWindow ApiWindowOf(CMainWnd& window) {
    return {
        [&window] { return window.DeviceList(); },
        [&window] { return window.LightControl() != 0; },
        // Through the caption's switch, so other lighting programs are told as they are for a click.
        [&window](bool) {
            // Does nothing when the caption has no control by that name.
            if (CControlUI* lightSwitch = window.FindControl("control_light_status"))
                window.GetPaintManager()->SendNotify(lightSwitch, DUI_MSGTYPE_CLICK);
        },
        [&window] { return ScreenSize{window.ScreenWidth(), window.ScreenHeight()}; },
        [&window] { return window.FirstScanDone(); },
    };
}

int RunApplication(int argc, char** argv) {
    const StartOptions options = ParseArguments(argc, argv);
    // Help, version and argument errors return here before any toolkit or bus state exists, so
    // there is nothing to release.
    if (options.exitNow >= 0) return options.exitNow;
    // Qt's font database lives in the application object, so that comes before the fonts.
    CPaintManagerUI::SetInstance();
    PrivateFonts fonts(ProgramFolder());
    fonts.LoadAll();

    SetMessageBoxFunction(&ShowMessageBox);
    RegisterAppInstanceMessage();
    DebugOutput("软件标示：" + std::to_string(UWM_APP_INSTANCE));

    CMessageBus bus;
    // A failed bus start is not fatal; the run continues without it.
    if (bus.Start() != BusStatus::Ok) DebugOutput("start-up: no session bus, running without other programs");

    NamedMutex mutex;
    // The bus is started before this test so that a second start can tell the running instance to
    // come forward before it releases what it took and exits with 0.
    if (mutex.Create(kAppInstanceName) == NamedMutex::CreateResult::AlreadyExists) {
        bus.Broadcast(kAppInstanceName, 0, 1);
        bus.Stop();
        fonts.UnloadAll();
        return 0;
    }

    // Device files load before resources and the window, so the device list built by the window
    // sees their products.
    LoadProductsOfDeviceFiles();
    CPaintManagerUI::SetResourcePath(ProgramFolder() + "skin/");
    CResourceManager::GetInstance()->LoadResource("res.xml");
    RegisterControlClasses();
    RegisterApplicationMessages();

    auto window = std::make_unique<CMainWnd>(&bus);
    window->SetScreenshotPath(EnvOr("ZORV_SCREENSHOT", ""));
    window->SetStartHidden(options.hidden);
    // Port 0 means no command-line choice, so the saved settings decide.
    if (options.sdkServerPort) window->SetSdkServerPortForThisRun(options.sdkServerPort);
    // A failed create still returns 0, after undoing only what had been started so far.
    if (!window->Create(0, kAppInstanceName, kMainWindowStyle, 0, 0, 0, kCreateWidth, kCreateHeight)) {
        bus.Stop();
        fonts.UnloadAll();
        return 0;
    }
    window->SetIcon(kAppIconId);
    window->CenterWindow();
    auto api = std::make_unique<CWiredManagerApi>(ApiWindowOf(*window));
    api->Start();
    {
        // A signal that came before the loop waits in the pipe and is taken once the loop runs;
        // the handlers go back before the window does.
        CTerminationSignals terminationSignals;
        CMainWnd* mainWindow = window.get();
        terminationSignals.Install([mainWindow](int) { mainWindow->RequestExit(); });
        CPaintManagerUI::MessageLoop();
    }
    // The API goes first because its entries reach into the window; the window goes before the
    // resources, the bus it was given, the mutex, the fonts and finally the toolkit.
    api.reset();
    window.reset();
    CResourceManager::GetInstance()->Release();
    bus.Stop();
    mutex.Close();
    fonts.UnloadAll();
    CPaintManagerUI::Term();
    return 0;
}
