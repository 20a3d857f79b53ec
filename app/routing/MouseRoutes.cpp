#include "app/routing/MouseRoutes.h"

#include <QTimer>
#include <QWidget>

#include "app/routing/RouteHost.h"
#include "toolkit/Button.h"
#include "toolkit/PaintManager.h"
#include "engines/mouse/TorvanelMouseDevice.h"
#include "engines/device/DeviceKeyButton.h"
#include "panels/controls/SelectPanel.h"
#include "panels/keyset/KeySetActions.h"
#include "panels/keyset/KeySetControlUI.h"
#include "panels/profile/DeviceProfileUI.h"
#include "panels/profile/ProfileActions.h"
#include "panels/recoil/ShootControlUI.h"
#include "store/JsonFile.h"

using namespace DuiLib;

namespace route {
namespace {

CTorvanelMouseDevice* ActiveMouse(RouteCall& call) {
    CTorvanelUSBDevice* engine = call.host.ActiveDevice();
    auto* mouse =
        engine ? static_cast<CTorvanelMouseDevice*>(engine->GetInterface(CTorvanelMouseDevice::kClassName)) : nullptr;
    if (mouse) mouse->SetScreenSize(call.host.ScreenWidth(), call.host.ScreenHeight());
    return mouse;
}

bool Selected(CControlUI* control) {
    auto* option = control ? static_cast<COptionUI*>(control->GetInterface("Option")) : nullptr;
    return option && option->IsSelected();
}

constexpr int kMousePanelKind = 2;
// The key assignment panel's texts that speak of keys, and what they say on a mouse page.
constexpr std::pair<const char*, const char*> kButtonWording[] = {
    {"keyset_title", "mouse_keyset_title"},
    {"keyset_hint", "mouse_keyset_hint"},
    {"keyset_none_text", "mouse_keyset_none_text"},
    {"keyset_write_btn", "mouse_keyset_write_btn"},
};

// The key assignment panel on a mouse page offers the mouse's functions (DPI steps, gun keys) and
// speaks of buttons.
void FitKeyPanelToMouse(CTorvanelMouseDevice& mouse) {
    CKeySetControlUI* panel = FindKeySetPanel(mouse);
    if (!panel) return;
    if (panel->GetPanelKind() != kMousePanelKind) panel->SetPanelKind(kMousePanelKind);
    panel->VisitTree([](CControlUI* control) {
        for (const auto& [keyText, buttonText] : kButtonWording)
            if (control->GetTextSource() == keyText) control->SetText(buttonText);
        return true;
    });
}

constexpr int kRecoilResultMs = 3000;

// The upload gives no other sign: the button says for a few seconds whether the mouse took the
// patterns, then reads as before (its own text is kept in its user data meanwhile).
void ShowRecoilResult(CControlUI& button, bool sent) {
    CPaintManagerUI* manager = button.GetManager();
    if (!manager || !manager->GetHostWidget()) return;
    if (button.GetUserData().empty()) button.SetUserData(button.GetTextSource());
    button.SetText(sent ? "mouse_recoil_sent" : "mouse_recoil_not_sent");
    // A later result restarts the time; only the last one gives the button its text back.
    const uint64_t shown = button.GetTag() + 1;
    button.SetTag(shown);
    CControlUI* target = &button;
    QTimer::singleShot(kRecoilResultMs, manager->GetHostWidget(), [target, shown] {
        if (target->GetTag() == shown) target->SetText(target->GetUserData());
    });
}

}  // namespace

void MouseDpiCheck(RouteCall& call) {
    if (CTorvanelMouseDevice* mouse = ActiveMouse(call)) mouse->OnDpiCheckChanged(call.number);
}

void MouseDpiSlider(RouteCall& call) {
    if (CTorvanelMouseDevice* mouse = ActiveMouse(call)) mouse->OnDpiSliderReleased(call.number);
}

void MouseDpiSliderMoving(RouteCall& call) {
    if (CTorvanelMouseDevice* mouse = ActiveMouse(call)) mouse->OnDpiSliderMoving(call.number);
}

void MouseDpiEdit(RouteCall& call) {
    if (CTorvanelMouseDevice* mouse = ActiveMouse(call)) mouse->OnDpiEditDone(call.number);
}

void MousePointer(RouteCall& call) {
    if (CTorvanelMouseDevice* mouse = ActiveMouse(call)) mouse->OnPointerSettingChanged(call.name);
}

void MouseSettingsTab(RouteCall& call) {
    CTorvanelMouseDevice* mouse = ActiveMouse(call);
    if (!mouse || !Selected(call.msg.pSender)) return;  // the cleared neighbour reports too
    FitKeyPanelToMouse(*mouse);
    mouse->ShowSettingsTab(call.number);
    // The profile strip marks the same page, or none when it has no tab for it.
    if (CDeviceProfileUI* strip = FindProfilePanel(*mouse))
        strip->SelectSettingsTab(mouse->GetFunctionPage());
}

bool MousePollingRate(RouteCall& call) {
    CTorvanelMouseDevice* mouse = ActiveMouse(call);
    if (!mouse) return false;
    if (Selected(call.msg.pSender)) mouse->OnReportRateSelected(call.number);
    return true;
}

void MouseLightPointsChosen(RouteCall& call) {
    CTorvanelMouseDevice* mouse = ActiveMouse(call);
    auto* panel = call.msg.pSender ? static_cast<CSelectPanelUI*>(call.msg.pSender->GetInterface("SelectPanel")) : nullptr;
    if (!mouse || !panel) return;
    // Only a choice that covers every lighting point on show applies the profile's lighting.
    bool anySelected = false;
    for (int point = 0; point < mouse->LightCount(); ++point) {
        CDeviceKeyButtonUI* button = mouse->LightButton(point);
        if (!button) continue;
        const bool selected = panel->IsKeySelected(button);
        if (!selected && button->IsVisible()) return;
        anySelected = anySelected || selected;
    }
    if (!anySelected || !ReadJsonValue(mouse->GetProfilePath()).isObject()) return;
    mouse->LoadProfile();
    mouse->RefreshPage();
    mouse->WriteLightParams(0, 0, 1, call.host.ScreenWidth(), call.host.ScreenHeight());
    mouse->ApplyLighting();
}

void Recoil(RouteCall& call) {
    CTorvanelMouseDevice* mouse = ActiveMouse(call);
    if (!mouse) return;
    CControlUI* control = mouse->FindSubControl("ShootControlItem");
    auto* panel = control ? static_cast<CShootControlUI*>(control->GetInterface(CShootControlUI::kClassName)) : nullptr;
    if (!panel) return;
    if (call.msg.sType == "click" && call.name == "shootdate_save_btn") {
        ShowRecoilResult(*call.msg.pSender, mouse->UploadRecoilPatterns() == 1);
        return;
    }
    CPaintManagerUI* manager = panel->GetManager();
    panel->HandleNotify(*mouse, call.msg.sType, call.name, call.number, manager ? manager->GetPaintWindow() : 0);
}

}  // namespace route
