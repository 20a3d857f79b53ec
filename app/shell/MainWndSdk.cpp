// The lighting SDK server in the window: started from the user's settings or the command line,
// switched from the settings window, and the "Controlled by" bar on a held device's lighting panel.
#include "app/shell/MainWndSdk.h"

#include <cstdio>

#include "app/devicelist/DeviceList.h"
#include "app/sdk/SdkSettings.h"
#include "app/skins/SkinChoiceFile.h"
#include "engines/device/TorvanelUSBDevice.h"
#include "panels/lighting/LightControlUI.h"
#include "panels/lighting/LightingActions.h"
#include "platform/DebugOutput.h"
#include "toolkit/UIlib.h"
#include "update/setwnd/SdkServerLink.h"

using namespace DuiLib;

namespace {

constexpr const char kBarLayout[] = "sdk/sdk_control_bar.xml";
constexpr const char kBarName[] = "sdk_control_bar";
constexpr const char kBarLabel[] = "sdk_controlled_by_label";
constexpr const char kTakeBackButton[] = "sdk_take_back_btn";
constexpr const char kControlledByKey[] = "sdk_controlled_by";
constexpr const char kUnnamedClientKey[] = "sdk_unnamed_client";
constexpr const char kPortTakenKey[] = "sdk_port_taken";
constexpr const char kPortFailedKey[] = "sdk_port_failed";

// The settings live beside the skin choice in the user's "main.ini".
std::string SettingsPath() { return SkinChoiceFilePath(); }

std::string Text(const std::string& key) { return CResourceManager::GetInstance()->GetText(key); }

// "Controlled by %s" in the interface language, with the client's name.
std::string ControlledByText(const std::string& clientName) {
    std::string text = Text(kControlledByKey);
    const std::string name = clientName.empty() ? Text(kUnnamedClientKey) : clientName;
    const size_t at = text.find("%s");
    return at == std::string::npos ? text + " " + name : text.replace(at, 2, name);
}

// The container the bar goes into: the page's picture area (whose spacers make room for it), or
// the lighting panel's column on a page without one.
constexpr const char kPictureArea[] = "device_picture_area";

CContainerUI* BarParent(CTorvanelUSBDevice& engine) {
    if (CControlUI* area = engine.FindSubControl(kPictureArea))
        return static_cast<CContainerUI*>(area->GetInterface("Container"));
    CLightControlUI* panel = FindLightingPanel(engine);
    if (!panel || panel->GetCount() == 0) return nullptr;
    return static_cast<CContainerUI*>(panel->GetItemAt(0)->GetInterface("Container"));
}

CControlUI* FindBar(CContainerUI& parent) {
    CControlUI* first = parent.GetCount() > 0 ? parent.GetItemAt(0) : nullptr;
    return first && first->GetName() == kBarName ? first : nullptr;
}

}  // namespace

void CMainWnd::SetSdkServerPortForThisRun(uint16_t port) {
    if (!sdk_) sdk_ = std::make_unique<SdkState>();
    sdk_->portForThisRun = port;
}

bool CMainWnd::StartSdkServer(uint16_t port, std::string& error) {
    if (!sdk_) sdk_ = std::make_unique<SdkState>();
    StopSdkServer();
    auto service = std::make_unique<sdk::CService>([this] { return deviceList_.get(); },
                                                  [this] { return ScreenSize{screenWidth_, screenHeight_}; });
    if (!service->Start(port, error)) {
        DebugOutput("SDK server: " + error);
        sdk_->lastErrorKey = error.find("in use") != std::string::npos ? kPortTakenKey : kPortFailedKey;
        return false;
    }
    sdk_->lastErrorKey.clear();
    sdk_->port = port;
    service->Host().Direct().holdChanged = [this](CTorvanelUSBDevice& engine) { ShowSdkHold(engine); };
    sdk_->service = std::move(service);
    DebugOutput("SDK server: listening on port " + std::to_string(port));
    return true;
}

void CMainWnd::StopSdkServer() {
    if (sdk_) sdk_->service.reset();
}

void CMainWnd::EndSdkServer() {
    if (!sdk_) return;
    SetSdkServerLink({});
    StopSdkServer();
}

void CMainWnd::InitSdkServer() {
    if (!sdk_) sdk_ = std::make_unique<SdkState>();
    SetSdkServerLink({
        [this] { return sdk_->service != nullptr; },
        [this] { return sdk_->service ? sdk_->port : sdk::ReadServerSettings(SettingsPath()).port; },
        [this] { return sdk_->lastErrorKey; },
        [this](bool on, uint16_t port, std::string& errorKey) {
            std::string error;
            const bool started = on && StartSdkServer(port, error);
            if (!on) {
                StopSdkServer();
                sdk_->lastErrorKey.clear();
            }
            if (on && !started) errorKey = sdk_->lastErrorKey;
            sdk::WriteServerSettings(SettingsPath(), {started, port});
            return !on || started;
        },
    });
    const sdk::ServerSettings settings = sdk::ReadServerSettings(SettingsPath());
    if (!sdk_->portForThisRun && !settings.enabled) return;
    std::string error;
    // A port taken by another program leaves the rest of the window as it is; the settings window
    // says why the switch is off when it is opened, and a start from the command line says it at once.
    const uint16_t port = sdk_->portForThisRun ? sdk_->portForThisRun : settings.port;
    if (!StartSdkServer(port, error) && sdk_->portForThisRun)
        std::fprintf(stderr, "zorv-wired-manager: the lighting SDK server did not start: %s\n", error.c_str());
    else if (sdk_->service && sdk_->portForThisRun)
        std::fprintf(stderr, "zorv-wired-manager: lighting SDK server on 127.0.0.1 and ::1, port %u\n", static_cast<unsigned>(port));
}

void CMainWnd::ShowSdkHold(CTorvanelUSBDevice& engine) {
    CContainerUI* parent = BarParent(engine);
    if (!parent || !sdk_) return;
    CControlUI* bar = FindBar(*parent);
    // While the server goes, its holds end with no service left to ask.
    sdk::CDirectLighting* direct = sdk_->service ? &sdk_->service->Host().Direct() : nullptr;
    if (!direct || !direct->Holds(engine)) {
        if (bar) bar->SetVisible(false);
        return;
    }
    if (!bar) {
        CDialogBuilder builder;
        bar = builder.Create(kBarLayout, {}, nullptr, &m_pm);
        if (!bar) return;
        parent->AddAt(bar, 0);
    }
    auto* barContainer = static_cast<CContainerUI*>(bar->GetInterface("Container"));
    if (!barContainer) return;
    if (CControlUI* label = barContainer->FindSubControl(kBarLabel)) {
        label->SetResourceText(false);
        label->SetText(ControlledByText(direct->HolderName(engine)));
    }
    // The button knows its device by the page row.
    if (CControlUI* button = barContainer->FindSubControl(kTakeBackButton)) button->SetTag(static_cast<uintptr_t>(engine.PageRow()));
    bar->SetVisible(true);
}

void CMainWnd::RelabelSdkHolds() {
    if (!deviceList_ || !sdk_ || !sdk_->service) return;
    for (const DevicePageRecord& page : deviceList_->Pages())
        if (page.engine && sdk_->service->Host().Direct().Holds(*page.engine)) ShowSdkHold(*page.engine);
}

bool CMainWnd::OnSdkNotify(TNotifyUI& msg) {
    if (msg.sType != DUI_MSGTYPE_CLICK || !msg.pSender || msg.pSender->GetName() != kTakeBackButton) return false;
    if (!sdk_ || !sdk_->service || !deviceList_) return true;
    for (const DevicePageRecord& page : deviceList_->Pages())
        if (page.engine && static_cast<uintptr_t>(page.pageRow) == msg.pSender->GetTag())
            sdk_->service->Host().TakeBack(*page.engine);
    return true;
}
