// The settings window's "Start with the desktop" row: an autostart entry that starts the manager
// hidden in the tray when the user logs in.
#include "platform/desktop/AutostartEntry.h"
#include "toolkit/ResourceManager.h"
#include "toolkit/UIlib.h"
#include "update/setwnd/SetWnd.h"

using namespace DuiLib;

namespace {

constexpr const char kAutostartSwitch[] = "autostart_switch";
constexpr const char kAutostartStatus[] = "autostart_status";

// The failure's text with the folder that could not be written in place of its "%s".
std::string FailureText(const std::string& key) {
    std::string text = CResourceManager::GetInstance()->GetText(key);
    if (text.empty()) text = key;
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, AutostartEntry::Folder());
    return text;
}

}  // namespace

CCheckBoxUI* CSetWnd::AutostartSwitch() {
    CControlUI* control = FindControl(kAutostartSwitch);
    return control ? static_cast<CCheckBoxUI*>(control->GetInterface("CheckBox")) : nullptr;
}

void CSetWnd::InitAutostartRow() {
    if (CCheckBoxUI* sw = AutostartSwitch()) sw->SetCheck(AutostartEntry().IsEnabled(), false);
    ShowAutostartStatus({});
}

void CSetWnd::ShowAutostartStatus(const std::string& text) {
    if (CControlUI* status = FindControl(kAutostartStatus)) {
        status->SetText(text);
        status->SetVisible(!text.empty());
    }
}

bool CSetWnd::OnAutostartNotify(TNotifyUI& msg) {
    if (msg.sType != DUI_MSGTYPE_SELECTCHANGED || !msg.pSender || msg.pSender->GetName() != kAutostartSwitch) return false;
    CCheckBoxUI* sw = AutostartSwitch();
    if (!sw) return true;
    AutostartEntry entry;
    const std::string failure = entry.SetEnabled(sw->GetCheck());
    if (failure.empty()) {
        ShowAutostartStatus({});
        return true;
    }
    // The switch shows what the session will do.
    sw->SetCheck(entry.IsEnabled(), false);
    ShowAutostartStatus(FailureText(failure));
    return true;
}
