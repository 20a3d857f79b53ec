/*
 * A device-list entry built on a horizontal layout, whose state is read from child controls that
 * are looked up by name on first use and then cached. Whether the entry counts as selected comes
 * from its select option, and whether it is marked for sharing comes from its sync option. Timers
 * started through StartTimer fire once; each firing is passed to engine_ by id. Activation also
 * sends a selection-change notification through the paint manager.
 */
#include "app/devicelist/DeviceOption.h"

#include "toolkit/Button.h"
#include "toolkit/Label.h"
#include "toolkit/PaintManager.h"
#include "engines/device/TorvanelUSBDevice.h"

using namespace DuiLib;

CDeviceOptionUI::~CDeviceOptionUI() = default;

std::string CDeviceOptionUI::GetClass() const { return kClassName; }

void* CDeviceOptionUI::GetInterface(const std::string& name) {
    if (name == kClassName) return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

// visible_ is kept alongside the base visibility so that IsPageSelected can read it without going
// back to the toolkit.
void CDeviceOptionUI::SetVisible(bool visible) {
    visible_ = visible;
    CHorizontalLayoutUI::SetVisible(visible);
}

bool CDeviceOptionUI::Activate() {
    if (!CHorizontalLayoutUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
    return true;
}

void CDeviceOptionUI::DoEvent(TEventUI& event) {
    // Any event other than a timer tick goes to the base layout unchanged.
    if (event.Type != UIEVENT_TIMER) return CHorizontalLayoutUI::DoEvent(event);
    // Every entry timer is one-shot: the engine re-arms what should run again.
    const auto id = static_cast<unsigned>(event.wParam);
    // The timer is killed before engine_ runs, so an engine that sets the same id again inside
    // OnTimer keeps its new timer.
    if (m_pManager) m_pManager->KillTimer(this, id);
    if (engine_) engine_->OnTimer(id);
}

void CDeviceOptionUI::StartTimer(unsigned id, unsigned elapseMs) {
    // The frame timer draws the picture and streams frames; it changes no state anyone watches.
    if (m_pManager) m_pManager->SetTimer(this, id, elapseMs, id == kTimerPushFrame);
}

void CDeviceOptionUI::ShowEntry(bool shown) {
    // When a presence handler is set, it alone decides how the entry appears or disappears;
    // otherwise plain visibility is used.
    if (presenceHandler_) presenceHandler_(*this, shown);
    else SetVisible(shown);
}

bool CDeviceOptionUI::IsPageSelected() const {
    // True only while the entry is visible and its select option is checked. The const_cast is
    // needed because IsSelected may fill the cache.
    return visible_ && const_cast<CDeviceOptionUI*>(this)->IsSelected();
}

CControlUI* CDeviceOptionUI::Sub(CControlUI*& cache, const char* name) {
    // A failed lookup leaves cache null, so the next call searches again.
    if (!cache) cache = FindSubControl(name);
    return cache;
}

COptionUI* CDeviceOptionUI::SelectOption() {
    CControlUI* c = Sub(selectOption_, kSelectName);
    // GetInterface gives null when the child is not an option, so a child of the wrong kind yields
    // nullptr here.
    return c ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
}

COptionUI* CDeviceOptionUI::SyncOption() {
    CControlUI* c = Sub(syncOption_, kSyncName);
    return c ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
}

CLabelUI* CDeviceOptionUI::NameLabel() {
    CControlUI* c = Sub(nameLabel_, kNameLabel);
    return c ? static_cast<CLabelUI*>(c->GetInterface("Label")) : nullptr;
}

bool CDeviceOptionUI::IsSelected() {
    COptionUI* option = SelectOption();
    return option && option->IsSelected();
}

bool CDeviceOptionUI::IsMarkedForSharing() {
    COptionUI* option = SyncOption();
    return option && option->IsSelected();
}
