// The main window's part in the desktop session: per-program profiles for every device page, and
// the profile sent again to devices that come back from the system's sleep or a re-plug.
#include "app/devicelist/DeviceList.h"
#include "app/shell/ActiveProgramWatch.h"
#include "app/shell/DeviceStateRestore.h"
#include "app/shell/MainWnd.h"
#include "engines/device/TorvanelUSBDevice.h"
#include "panels/profile/DeviceProfileUI.h"
#include "panels/profile/ProfileActions.h"
#include "panels/profile/ProgramProfileFollower.h"

CMainWnd::DesktopSession::DesktopSession() = default;
CMainWnd::DesktopSession::~DesktopSession() = default;

void CMainWnd::StartDesktopSession() {
    if (!deviceList_) return;
    // The resend reads screenWidth_ and screenHeight_ when it runs, not when the session starts.
    desktop_.stateRestore = std::make_unique<CDeviceStateRestore>(
        [this](CTorvanelUSBDevice& engine) { ResendProfile(engine, ScreenSize{screenWidth_, screenHeight_}); });
    for (const DevicePageRecord& page : deviceList_->Pages()) {
        CTorvanelUSBDevice* engine = page.engine;
        // Pages without an engine or without a profile panel get no follower.
        CDeviceProfileUI* panel = engine ? FindProfilePanel(*engine) : nullptr;
        if (!panel) continue;
        CProgramProfileFollower::Strip strip;
        // Gives the UUID of the profile bound to the program's executable and window class, or an
        // empty string when none is bound.
        strip.linkedProfile = [panel](const WindowProgram& program) {
            const int index = panel->ProfileList().FindProfileForProgram(program.executable, program.windowClass);
            return index >= 0 ? panel->ProfileList().UuidOf(index) : std::string();
        };
        strip.currentProfile = [panel] { return panel->GetCurrentUuid(); };
        strip.switchTo = [this, engine, panel](const std::string& uuid) {
            // A switch counts as done only when SwitchToProfile returns 1.
            return SwitchToProfile(*engine, *panel, uuid, ScreenSize{screenWidth_, screenHeight_}) == 1;
        };
        strip.deviceThere = [engine] { return engine->CommandChannel().IsConnected(); };
        auto follower = std::make_unique<CProgramProfileFollower>(std::move(strip));
        CProgramProfileFollower* raw = follower.get();
        // Manual switches on the panel reach the follower; the follower itself is owned by
        // desktop_.followers.
        panel->SetUserSwitchHook([raw] { raw->OnUserSwitch(); });
        desktop_.followers.push_back(std::move(follower));
    }
    desktop_.watch = std::make_unique<CActiveProgramWatch>();
    // Started last, after every follower exists, so the first report reaches all of them.
    desktop_.watch->Start([this](const WindowProgram& program) { OnActiveProgram(program); });
}

void CMainWnd::OnActiveProgram(const WindowProgram& program) {
    // Asleep, the devices are left alone; the next change after the wake-up counts.
    if (!systemAwake) return;
    for (const auto& strip : desktop_.followers) strip->OnActiveProgram(program);
}

void CMainWnd::OnDeviceBack(int pageRow) {
    // Does nothing when StartDesktopSession returned early and left stateRestore null.
    if (!deviceList_ || !desktop_.stateRestore) return;
    // Every page whose row matches and that has an engine is handed to the restore.
    for (const DevicePageRecord& page : deviceList_->Pages())
        if (page.engine && page.pageRow == pageRow) desktop_.stateRestore->OnDeviceConnected(*page.engine);
}

void CMainWnd::ResendProfilesAfterResume() {
    if (!deviceList_ || !desktop_.stateRestore) return;
    std::vector<CTorvanelUSBDevice*> engines;
    // Every page's engine goes in, in page order.
    for (const DevicePageRecord& page : deviceList_->Pages()) engines.push_back(page.engine);
    desktop_.stateRestore->OnSystemResumed(engines);
}
