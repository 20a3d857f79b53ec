/*
 * Runs the profile strip of a device page. profileList_ is built over this strip as
 * IProfileListView, so it fills the combo, selects items and shows names through the item methods
 * here. LoadProfiles takes the device category from the owning engine, sets the folders, loads the
 * list and selects tab 1. A choice in the list takes effect only when kTimerProfileSelect fires in
 * DoEvent: SwitchToSelectedProfile is applied to the owning engine, and the user hook runs on a
 * result of 1. The strip registers itself as a notifier of its window, so it can answer its own
 * link button.
 */
#include "panels/profile/DeviceProfileUI.h"

#include <algorithm>

#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/ControlFactory.h"
#include "toolkit/Edit.h"
#include "toolkit/List.h"
#include "toolkit/PaintManager.h"
#include "engines/device/TorvanelUSBDevice.h"
#include "panels/profile/ProfileActions.h"
#include "panels/profile/SettingsTabs.h"

using namespace DuiLib;

namespace {

constexpr const char* kComboName = "device_profile_combo";
constexpr const char* kNameEditName = "device_profile_name_edit";
constexpr const char* kMenuLayoutName = "profile_menu_layout";
constexpr const char* kLinkButtonName = "device_link_btn";
constexpr int kItemHeight = 30;
// SelectSettingsTab with any other number clears these (all but the surround tab).
constexpr int kTabsClearedByOtherNumbers = 7;

}  // namespace

// profileList_ drives this strip's combo and name edit through the IProfileListView methods.
CDeviceProfileUI::CDeviceProfileUI() : profileList_(*this) {}

CDeviceProfileUI::~CDeviceProfileUI() {
    // Unregisters from the manager it registered with, which may differ from the current
    // m_pManager.
    if (listening_) listening_->RemoveNotifier(this);
}

void CDeviceProfileUI::ListenToWindow() {
    // Registers at most once per manager, and moves the registration when the strip has moved to
    // another window.
    if (!m_pManager || listening_ == m_pManager) return;
    if (listening_) listening_->RemoveNotifier(this);
    listening_ = m_pManager;
    listening_->AddNotifier(this);
}

void CDeviceProfileUI::Notify(TNotifyUI& msg) {
    if (msg.sType != DUI_MSGTYPE_CLICK || !msg.pSender || msg.pSender->GetName() != kLinkButtonName) return;
    // Every page has a link button with the same name, so only clicks from a button inside this
    // strip are taken.
    for (CControlUI* c = msg.pSender->GetParent(); c; c = c->GetParent())
        if (c == this) return EditProgramsOfSelected(*this);
}

std::string CDeviceProfileUI::GetClass() const { return kClassName; }

void* CDeviceProfileUI::GetInterface(const std::string& name) {
    if (name == kClassName || name == "DeviceProfileUI") return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

CControlUI* CDeviceProfileUI::Named(const std::string& name) const {
    // FindSubControl is not const, hence the cast.
    return const_cast<CDeviceProfileUI*>(this)->FindSubControl(name);
}

CComboUI* CDeviceProfileUI::Combo() const {
    CControlUI* control = Named(kComboName);
    return control ? static_cast<CComboUI*>(control->GetInterface("Combo")) : nullptr;
}

CEditUI* CDeviceProfileUI::NameEdit() const {
    CControlUI* control = Named(kNameEditName);
    return control ? static_cast<CEditUI*>(control->GetInterface("Edit")) : nullptr;
}

COptionUI* CDeviceProfileUI::Tab(int n) const {
    // Tabs are numbered from 1: n = 1 reads kSettingsTabNames[0]. Out-of-range n gives nullptr.
    if (n < 1 || n > kSettingsTabCount) return nullptr;
    CControlUI* control = Named(kSettingsTabNames[n - 1]);
    return control ? static_cast<COptionUI*>(control->GetInterface("Option")) : nullptr;
}

CTorvanelUSBDevice* CDeviceProfileUI::OwningEngine() const {
    // Walks up the parents to the first control that answers the engine's interface.
    for (CControlUI* c = GetParent(); c; c = c->GetParent())
        if (void* engine = c->GetInterface(CTorvanelUSBDevice::kClassName)) return static_cast<CTorvanelUSBDevice*>(engine);
    return nullptr;
}

void CDeviceProfileUI::ClearList() {
    if (CComboUI* combo = Combo()) combo->RemoveAll();
}

int CDeviceProfileUI::InitProfileList() {
    ListenToWindow();
    // A second load (the page bound again) starts from an empty list, not a doubled one.
    ClearList();
    const int result = profileList_.InitProfileList();
    ApplyTabVisibility();
    return result;
}

void CDeviceProfileUI::ApplyTabVisibility() {
    // A tab in both sets is hidden, and tabs in neither set keep their visibility. A category
    // without a rule changes nothing.
    const TabVisibilityRule* rule = TabRuleOf(GetDeviceCategory());
    if (!rule) return;
    for (int n = 1; n <= kSettingsTabCount; ++n) {
        COptionUI* tab = Tab(n);
        if (!tab) continue;
        if (rule->hiddenTabs & TabBit(n)) tab->SetVisible(false);
        else if (rule->shownTabs & TabBit(n)) tab->SetVisible(true);
    }
}

void CDeviceProfileUI::SelectSettingsTab(int n) {
    const bool valid = n >= 1 && n <= kSettingsTabCount;
    const int last = valid ? kSettingsTabCount : kTabsClearedByOtherNumbers;
    // For example, n = 3 selects tab 3 and clears every other tab up to kSettingsTabCount. n = 0
    // clears tabs 1 to 7 and leaves the rest as they are.
    for (int i = 1; i <= last; ++i)
        if (COptionUI* tab = Tab(i)) tab->Selected(i == n, false);
}

void CDeviceProfileUI::StartSwitchTimer(ScreenSize screen) {
    if (!m_pManager) return;
    switchScreen_ = screen;
    // The pending flag is SetTimer's result. Without a paint manager, nothing is stored and
    // nothing is pending.
    switchPending_ = m_pManager->SetTimer(this, kTimerProfileSelect, kProfileSelectDelayMs);
}

void CDeviceProfileUI::CancelSwitch() {
    if (m_pManager) m_pManager->KillTimer(this, kTimerProfileSelect);
    switchPending_ = false;
}

void CDeviceProfileUI::DoEvent(TEventUI& event) {
    if (event.Type != UIEVENT_TIMER || event.wParam != kTimerProfileSelect) return CHorizontalLayoutUI::DoEvent(event);
    // The switch timer is one-shot: it is killed and the pending flag cleared before the switch
    // runs.
    CancelSwitch();
    CTorvanelUSBDevice* engine = OwningEngine();
    // The hook runs only when the switch returns 1; with no owning engine nothing happens.
    if (!engine || SwitchToSelectedProfile(*engine, *this, switchScreen_) != 1) return;
    if (userSwitchHook_) userSwitchHook_();
}

void CDeviceProfileUI::ToggleMenu() {
    if (CControlUI* menu = Named(kMenuLayoutName)) menu->SetVisible(!menu->IsVisible());
}

bool CDeviceProfileUI::IsMenuShown() const {
    CControlUI* menu = Named(kMenuLayoutName);
    return menu && menu->IsVisible();
}

std::string CDeviceProfileUI::LoadProfiles(const std::string& userDataFolder, const std::string& defaultProfilePath) {
    // Every page includes the same strip; its tabs must not deselect the other pages' tabs.
    ScopeOptionGroups(this, std::to_string(reinterpret_cast<uintptr_t>(this)));
    if (CTorvanelUSBDevice* engine = OwningEngine()) {
        int category = CategoryOfDeviceKind(engine->InterfaceRow().deviceKind);
        // A page bound before its interface row is known still names its family by class.
        if (category == 0) category = CategoryOfEngineClass(engine->GetClass());
        // A category of 0 is not applied, so the strip keeps the category it had before.
        if (category != 0) SetDeviceCategory(category);
    }
    SetFolders(userDataFolder, defaultProfilePath);
    InitProfileList();
    SelectSettingsTab(1);
    // Returns the current UUID after the list has been loaded and a tab chosen.
    return GetCurrentUuid();
}

std::string CDeviceProfileUI::NameEditText() const {
    CEditUI* edit = NameEdit();
    return edit ? edit->GetText() : std::string();
}

int CDeviceProfileUI::Count() const {
    CComboUI* combo = Combo();
    return combo ? combo->GetCount() : 0;
}

void CDeviceProfileUI::AddItem(const std::string& text, const std::string& userData) {
    CComboUI* combo = Combo();
    if (!combo) return;
    auto* item = new CListLabelElementUI;
    // Profile names are the user's own words, never language keys.
    item->SetResourceText(false);
    item->SetText(text);
    item->SetUserData(userData);
    item->SetFixedHeight(kItemHeight);
    combo->Add(item);
}

void CDeviceProfileUI::RemoveItem(int index) {
    CComboUI* combo = Combo();
    if (!combo || index < 0 || index >= combo->GetCount()) return;
    const bool wasSelected = combo->GetCurSel() == index;
    combo->RemoveAt(index);
    // The list selects the neighbour before the removed item (the stored selection already names
    // it); the delete command switches the device to it at once.
    if (wasSelected && combo->GetCount() > 0) Select(std::max(index - 1, 0), false);
}

std::string CDeviceProfileUI::ItemText(int index) const {
    CComboUI* combo = Combo();
    CControlUI* item = combo ? combo->GetItemAt(index) : nullptr;
    return item ? item->GetText() : std::string();
}

void CDeviceProfileUI::SetItemText(int index, const std::string& text) {
    CComboUI* combo = Combo();
    CControlUI* item = combo ? combo->GetItemAt(index) : nullptr;
    if (!item) return;
    item->SetText(text);
    combo->OnItemChanged(item);
}

std::string CDeviceProfileUI::ItemData(int index) const {
    CComboUI* combo = Combo();
    CControlUI* item = combo ? combo->GetItemAt(index) : nullptr;
    return item ? item->GetUserData() : std::string();
}

void CDeviceProfileUI::SetItemData(int index, const std::string& userData) {
    CComboUI* combo = Combo();
    CControlUI* item = combo ? combo->GetItemAt(index) : nullptr;
    if (!item) return;
    item->SetUserData(userData);
    combo->OnItemChanged(item);
}

int CDeviceProfileUI::SelectedIndex() const {
    CComboUI* combo = Combo();
    return combo ? combo->GetCurSel() : -1;
}

void CDeviceProfileUI::Select(int index, bool notify) {
    if (CComboUI* combo = Combo()) combo->SelectItem(index, false, notify);
}

void CDeviceProfileUI::ShowName(const std::string& name) {
    if (CEditUI* edit = NameEdit()) {
        // The profile name is set as plain text, so it is never looked up as a language key.
        edit->SetResourceText(false);
        edit->SetText(name);
    }
}

void RegisterProfileControls() {
    // Lets layout files create the strip by the name "CDeviceProfileUI".
    CControlFactory::GetInstance()->RegistControl("CDeviceProfileUI", [] { return new CDeviceProfileUI; });
}
