// Page creation and the entries of the device strip: show, hide, select, and what follows from
// how many are visible.
#include "app/devicelist/DeviceList.h"

#include <QWidget>
#include <utility>

#include "app/devicelist/DeviceOption.h"
#include "app/devicelist/MpDevicePower.h"
#include "toolkit/Button.h"
#include "toolkit/DialogBuilder.h"
#include "toolkit/Label.h"
#include "toolkit/PaintManager.h"
#include "device/registry/ModelLookup.h"
#include "device/registry/ModelRegistry.h"
#include "engines/device/TorvanelUSBDevice.h"

using namespace DuiLib;

namespace {

// Control names looked up in the window layout. Lookups give null when a name is absent, and
// BuildPage then builds nothing.
constexpr const char* kStripName = "device_select_layout";
constexpr const char* kPageTabsName = "device_switch";
constexpr const char* kNoDeviceName = "No_device_Link";
constexpr const char* kEmptyStripHintName = "device_strip_empty";
constexpr const char* kPrevName = "device_select_prev";
constexpr const char* kNextName = "device_select_next";

// Every family follows the window's light-control and active flags (the headset streams its
// lighting only while the switch is on).
constexpr DeviceFamily kAllFamilies[] = {DeviceFamily::Keyboard, DeviceFamily::Mouse, DeviceFamily::MousePad,
                                         DeviceFamily::Headset};

// Builds a layout file into a control tree and returns its root's interface of the given name.
// built receives the root even when that interface is absent, so the caller can delete it.
template <typename T>
T* BuildAs(const std::string& layout, const char* interfaceName, IDialogBuilderCallback* callback,
           CPaintManagerUI& manager, CControlUI*& built) {
    CDialogBuilder builder;
    built = builder.Create(layout, {}, callback, &manager);
    // Null when the layout did not build or its root lacks the interface.
    return built ? static_cast<T*>(built->GetInterface(interfaceName)) : nullptr;
}

// The card glyph of a family whose card layout is the keyboards' one; null for the keyboards.
const char* FamilyGlyph(DeviceFamily family) {
    switch (family) {
    case DeviceFamily::Mouse: return "XML/CustomControlXML/devicelist/glyph_mouse.svg";
    case DeviceFamily::MousePad: return "XML/CustomControlXML/devicelist/glyph_mousepad.svg";
    case DeviceFamily::Headset: return "XML/CustomControlXML/devicelist/glyph_headset.svg";
    // Keyboards and any unknown family keep the layout's own picture.
    default: return nullptr;
    }
}

}  // namespace

// Maps the cable and receiver kinds of a product to one family, so both sides share the family's
// list and lookups. Unknown kinds give None, which has no slot in families_.
DeviceFamily FamilyOfKind(int deviceKind) {
    switch (deviceKind) {
    case kKindKeyboard:
    case kKindKeyboardViaReceiver: return DeviceFamily::Keyboard;
    case kKindMouse:
    case kKindMouseViaReceiver: return DeviceFamily::Mouse;
    case kKindMousePad: return DeviceFamily::MousePad;
    case kKindHeadset: return DeviceFamily::Headset;
    default: return DeviceFamily::None;
    }
}

CDeviceList::CDeviceList(CPaintManagerUI& manager, InterfaceList& rows, CriticalSection& rowsLock)
    : manager_(manager), rows_(rows), rowsLock_(rowsLock) {}

CDeviceList::~CDeviceList() {
    // The controls outlive the list inside the window's tree; they must not call back into it.
    for (DevicePageRecord& page : pages_) page.entry->SetPresenceHandler(nullptr);
}

// None returns a shared empty list instead of indexing past the four slots of families_.
const std::vector<CTorvanelUSBDevice*>& CDeviceList::Family(DeviceFamily family) const {
    static const std::vector<CTorvanelUSBDevice*> none;
    return family == DeviceFamily::None ? none : families_[static_cast<size_t>(family)];
}

// Null when the control is missing or is not a tab layout.
CTabLayoutUI* CDeviceList::Tabs(const char* name) const {
    CControlUI* control = manager_.FindControl(name);
    return control ? static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr;
}

CContainerUI* CDeviceList::EntryStrip() const {
    CControlUI* control = manager_.FindControl(kStripName);
    return control ? static_cast<CContainerUI*>(control->GetInterface("Container")) : nullptr;
}

// Builds a hidden page for each page-table row that has an interface row at start. Rows whose
// build fails are skipped and not counted. The empty state and arrows are then set from what is
// shown. Returns the number of pages built.
int CDeviceList::CreatePages(IDialogBuilderCallback* callback, const std::string& profileId) {
    // More cards than the strip is wide scroll sideways; the selected one is scrolled into view.
    if (CContainerUI* strip = EntryStrip()) strip->EnableScrollBar(false, true);
    int built = 0;
    for (const DevicePageEntry& page : PageTable()) {
        const int row = FindInterfaceRow(static_cast<uint16_t>(page.vendorId), static_cast<uint16_t>(page.productId),
                                         static_cast<uint16_t>(page.deviceKind), static_cast<uint16_t>(page.interfaceRole));
        if (row >= 0 && BuildPage(row, callback, profileId) >= 0) ++built;
    }
    UpdateEmptyState(VisibleCount());
    UpdateArrows();
    return built;
}

// Creates one page's three controls: power panel, engine and strip entry. It wires them to each
// other and to the tab layouts, then records them in pages_. Returns the new page index. Returns
// -1 if the interface has no page-table row, a host control is missing, the row is out of range,
// or a layout fails to build.
int CDeviceList::BuildPage(int interfaceRow, IDialogBuilderCallback* callback, const std::string& profileId) {
    const int p = FindPageRowForInterface(interfaceRow);
    CTabLayoutUI* powerTabs = Tabs(kPowerSwitchControl);
    CTabLayoutUI* pageTabs = Tabs(kPageTabsName);
    CContainerUI* strip = EntryStrip();
    if (p < 0 || !powerTabs || !pageTabs || !strip) return -1;
    const DevicePageEntry& pageRow = PageTable()[static_cast<size_t>(p)];
    // The page and layout tables are indexed by the same row p.
    const DeviceLayoutEntry& layout = LayoutTable()[static_cast<size_t>(p)];
    DeviceInterfaceEntry row;
    {
        // The row is copied under the lock, so the scanning thread cannot change it while the page
        // is configured.
        CriticalSectionLock hold(rowsLock_);
        if (interfaceRow >= static_cast<int>(rows_.size())) return -1;
        row = rows_[interfaceRow];
    }

    CControlUI *powerRoot = nullptr, *pageRoot = nullptr, *entryRoot = nullptr;
    auto* power = BuildAs<CMpDevicePowerUI>(kPowerLayoutFile, CMpDevicePowerUI::kClassName, callback, manager_, powerRoot);
    auto* engine = BuildAs<CTorvanelUSBDevice>(layout.pageLayout, CTorvanelUSBDevice::kClassName, callback, manager_, pageRoot);
    auto* entry = BuildAs<CDeviceOptionUI>(pageRow.listEntryLayout, CDeviceOptionUI::kClassName, callback, manager_, entryRoot);
    // None of the trees has been added to a host yet, so each is deleted here and nothing is left
    // behind.
    if (!power || !engine || !entry) {
        delete powerRoot;
        delete pageRoot;
        delete entryRoot;
        return -1;
    }

    powerTabs->Add(power);
    power->SetDeviceKind(row.deviceKind);
    power->SetInterfaceRole(row.interfaceRole);
    // Stored in the entry so that selecting it can switch the power area to this tab.
    const int powerIndex = powerTabs->GetItemIndex(power);

    engine->SetPageLayoutPath(layout.pageLayout);
    engine->SetMainWindow(manager_.GetPaintWindow());
    engine->SetKeyCount(layout.keyCount);
    engine->SetLightCount(layout.lightCount);
    engine->SetPageRow(p);
    engine->SetReceiverCapable(layout.receiverCapable != 0);
    engine->SetProfileId(profileId);
    engine->SetTypeFolderName(pageRow.typeFolderName);
    engine->SetPowerControl(power);
    engine->SetInterfaceRow(row);
    engine->SetModelIndex(pageRow.modelIndex);
    engine->SetDefaultLightingName(layout.defaultLightingName);
    // Runs once every setting above is in place.
    engine->InitPage();

    pageTabs->Add(engine);
    const int tabIndex = pageTabs->GetItemIndex(engine);
    const DeviceFamily family = FamilyOfKind(row.deviceKind);
    // A page with an unknown kind still gets a page and entry but joins no family. The
    // light-control and active flags then never reach its engine.
    if (family != DeviceFamily::None) families_[static_cast<size_t>(family)].push_back(engine);

    strip->Add(entry);
    if (CControlUI* sync = entry->SyncOption()) sync->SetVisible(false);
    // Entries sharing a group act as one choice. Selecting this option switches the page tabs to
    // this engine's tab.
    if (COptionUI* select = entry->SelectOption()) {
        select->SetGroup(pageRow.tabHeaderControl);
        select->BindTabLayoutName(kPageTabsName);
        select->BindTabIndex(tabIndex);
    }
    entry->BindPowerTab(pageRow.powerSwitchControl, powerIndex);
    entry->SetIds(pageRow.vendorId, pageRow.productId);
    // Each entry starts hidden; an arrival or a presence report shows it.
    entry->SetVisible(false);
    if (CLabelUI* name = entry->NameLabel()) {
        name->SetResourceText(true);
        name->SetText(pageRow.typeFolderName);
    }
    // The shared card layout draws a keyboard; the other families show their own glyph.
    if (const char* glyph = FamilyGlyph(family))
        if (CControlUI* picture = entry->FindSubControl("device_select_glyph")) picture->SetBkImage(glyph);
    // Two keyboards would read alike; the model (product row of the model index) tells them apart.
    if (CControlUI* model = entry->FindSubControl("device_select_model")) model->SetText(PageModelName(p));
    entry->SetEngine(engine, engine);
    engine->SetListEntry(entry);
    // Looks the page up by its entry when called, rather than capturing an index.
    entry->SetPresenceHandler([this](CDeviceOptionUI& e, bool present) {
        for (size_t i = 0; i < pages_.size(); ++i)
            if (pages_[i].entry == &e) SetPresent(static_cast<int>(i), present);
    });

    // identityRow starts as the row the page was built for.
    pages_.push_back({power, entry, p, engine, family, interfaceRow});
    return static_cast<int>(pages_.size()) - 1;
}

// Counts shown entries, not pages.
int CDeviceList::VisibleCount() const {
    int visible = 0;
    for (const DevicePageRecord& page : pages_) visible += page.entry->IsEntryShown() ? 1 : 0;
    return visible;
}

int CDeviceList::IndexOfPageRow(int pageRow) const {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].pageRow == pageRow) return static_cast<int>(i);
    return -1;
}

// The first match in creation order wins; returns null too when the selected entry is hidden.
CTorvanelUSBDevice* CDeviceList::ActiveDevice() const {
    for (const DevicePageRecord& page : pages_)
        if (page.entry->IsEntryShown() && page.entry->IsSelected()) return page.engine;
    return nullptr;
}

void CDeviceList::SetLightControl(int on) {
    for (DeviceFamily family : kAllFamilies)
        for (CTorvanelUSBDevice* engine : Family(family)) engine->SetLightControl(on);
}

void CDeviceList::SetWindowActive(int active) {
    for (DeviceFamily family : kAllFamilies)
        for (CTorvanelUSBDevice* engine : Family(family)) engine->SetPreview(active != 0);
}

// Shows or hides one entry. With select set, it switches the page tabs and power area to that
// entry, marks it selected, records selectedIndex_ and scrolls it into view. It then recomputes
// the empty state, arrows and shared lighting over all shown entries. Example: two shown, one
// marked for sharing. Shared lighting is offered because 2 > 1, but every sync option is cleared
// because 1 <= 1.
void CDeviceList::ShowSelectBind(int index, bool show, bool select) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return;
    CDeviceOptionUI& entry = *pages_[index].entry;
    entry.SetVisible(show);
    if (select) {
        COptionUI* option = entry.SelectOption();
        if (CTabLayoutUI* pages = Tabs(kPageTabsName); pages && option) pages->SelectItem(option->GetBindTabLayoutIndex());
        if (CTabLayoutUI* power = Tabs(entry.PowerTabName().c_str())) {
            // A negative power index hides the power area instead of selecting a tab.
            power->SetVisible(entry.PowerTabIndex() >= 0);
            if (entry.PowerTabIndex() >= 0) power->SelectItem(entry.PowerTabIndex());
        }
        if (option) option->Selected(true, false);
        selectedIndex_ = index;
        if (CContainerUI* strip = EntryStrip()) strip->ScrollIntoView(&entry);
    }
    int visible = 0, marked = 0;
    for (const DevicePageRecord& page : pages_) {
        if (!page.entry->IsEntryShown()) continue;
        ++visible;
        marked += page.entry->IsMarkedForSharing() ? 1 : 0;
    }
    UpdateEmptyState(visible);
    UpdateArrows();
    // Shared lighting needs at least two shown entries.
    SetSharedLightingAvailable(visible > 1);
    if (marked <= 1)
        for (const DevicePageRecord& page : pages_)
            if (COptionUI* sync = page.entry->SyncOption()) sync->Selected(false, false);
}

// With no entry shown, the no-device view and strip hint appear and the page tabs hide on tab 0.
// The selection is cleared and the power area reset and hidden. With any entry shown, only the
// visibility of these views changes.
void CDeviceList::UpdateEmptyState(int visible) {
    if (CControlUI* empty = manager_.FindControl(kNoDeviceName)) empty->SetVisible(visible == 0);
    // The main layout lets the empty view and the pages share one area, and hints in the strip.
    if (CControlUI* hint = manager_.FindControl(kEmptyStripHintName)) hint->SetVisible(visible == 0);
    if (CTabLayoutUI* pages = Tabs(kPageTabsName)) {
        pages->SetVisible(visible != 0);
        if (visible == 0) pages->SelectItem(0);
    }
    if (visible != 0) return;
    selectedIndex_ = -1;
    // A power area of a device that is gone would only show stale values.
    if (CTabLayoutUI* power = Tabs(kPowerSwitchControl)) {
        power->SelectItem(0);
        power->SetVisible(false);
    }
}

// Latches. Once the host widget has been seen visible this stays false, even if the window later
// hides. With no host widget it stays true.
bool CDeviceList::StartingUp() {
    const QWidget* host = manager_.GetHostWidget();
    if (host && host->isVisible()) windowShown_ = true;
    return !windowShown_;
}

// Walks from the selected index by step until it reaches an end. Example: selected 2, shown
// entries 0 and 4; step -1 gives 0 and step 1 gives 4. With nothing selected both give -1, so both
// arrows are disabled.
int CDeviceList::NearestShown(int step) const {
    if (selectedIndex_ < 0) return -1;
    for (int i = selectedIndex_ + step; i >= 0 && i < static_cast<int>(pages_.size()); i += step)
        if (pages_[i].entry->IsEntryShown()) return i;
    return -1;
}

void CDeviceList::UpdateArrows() {
    // At either end of the strip the arrow has nothing to go to, and says so.
    const std::pair<const char*, int> arrows[] = {{kPrevName, -1}, {kNextName, 1}};
    for (const auto& [name, step] : arrows)
        if (CControlUI* arrow = manager_.FindControl(name)) arrow->SetEnabled(NearestShown(step) >= 0);
}

// Tells each engine, through the hook if set, whether sharing can be offered. When it cannot, each
// engine's stream pause is lifted.
void CDeviceList::SetSharedLightingAvailable(bool available) {
    for (DeviceFamily family : kAllFamilies)
        for (CTorvanelUSBDevice* engine : Family(family)) {
            if (sharedHook_) sharedHook_(*engine, available);
            if (!available) engine->CommandChannel().SetStreamPaused(false);
        }
}

// Hides one entry. If it was shown and selected, child windows close first and the first other
// shown entry in creation order takes the selection. Hiding an unselected entry leaves the
// selection alone.
void CDeviceList::HideEntry(int index) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return;
    CDeviceOptionUI& entry = *pages_[index].entry;
    int other = -1;
    if (entry.IsEntryShown() && entry.IsSelected()) {
        if (closeChildWindows_) closeChildWindows_();
        for (size_t i = 0; i < pages_.size() && other < 0; ++i)
            if (static_cast<int>(i) != index && pages_[i].entry->IsEntryShown()) other = static_cast<int>(i);
    }
    // Hidden before the other is selected, so the counts in ShowSelectBind already leave it out.
    ShowSelectBind(index, false, false);
    if (other >= 0) ShowSelectBind(other, true, true);
}

// A present entry that is already shown is left alone. A newly shown one is selected only when
// nothing else is shown.
void CDeviceList::SetPresent(int index, bool present) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return;
    if (!present) return HideEntry(index);
    if (pages_[index].entry->IsEntryShown()) return;
    ShowSelectBind(index, true, VisibleCount() == 0);
}

// An unknown page row gives -1, which SetPresent ignores.
void CDeviceList::OnPresenceReport(int pageRow, int present) { SetPresent(IndexOfPageRow(pageRow), present != 0); }

void CDeviceList::SelectNearest(int step) {
    const int index = NearestShown(step);
    if (index >= 0) ShowSelectBind(index, true, true);
}

void CDeviceList::SelectPrevious() { SelectNearest(-1); }
void CDeviceList::SelectNext() { SelectNearest(1); }

// Handles clicks on the arrows and selection changes of an entry's select option. Anything else
// returns false for the window to handle.
bool CDeviceList::Notify(const TNotifyUI& msg) {
    if (!msg.pSender) return false;
    const std::string& name = msg.pSender->GetName();
    if (msg.sType == DUI_MSGTYPE_CLICK && name == kPrevName) {
        SelectPrevious();
        return true;
    }
    if (msg.sType == DUI_MSGTYPE_CLICK && name == kNextName) {
        SelectNext();
        return true;
    }
    if (msg.sType != DUI_MSGTYPE_SELECTCHANGED || name != CDeviceOptionUI::kSelectName) return false;
    for (size_t i = 0; i < pages_.size(); ++i) {
        CDeviceOptionUI& entry = *pages_[i].entry;
        // Matches the sender to its entry and skips the deselected side of a group change.
        if (entry.SelectOption() != msg.pSender || !entry.IsSelected()) continue;
        selectedIndex_ = static_cast<int>(i);
        // Recorded only here, on a user's choice, not when ShowSelectBind selects by itself.
        selectedVendorId_ = entry.VendorId();
        selectedProductId_ = entry.ProductId();
        // Reapplies the selection with the entry's current visibility, so the tabs, power area and
        // counts follow.
        ShowSelectBind(selectedIndex_, entry.IsEntryShown(), true);
        return true;
    }
    return false;
}
