// Arrival and removal of interfaces, and moving a product between its cable and its receiver.
#include "app/devicelist/DeviceList.h"

#include "app/devicelist/DeviceOption.h"
#include "toolkit/PaintManager.h"
#include "device/channel/ReceiverLinkPoll.h"
#include "device/registry/ModelRegistry.h"
#include "engines/device/EventInterfaceOwner.h"
#include "engines/device/TorvanelUSBDevice.h"
#include "engines/keyboard/TorvanelKeyboardDevice.h"
#include "platform/DebugOutput.h"

namespace {

// Delay before the connect timer fires. Both ArriveCommand and a switch back to the cable use it.
constexpr unsigned kConnectDelayMs = 500;
// Delay before the link-monitor timer fires once a product has moved onto its receiver.
constexpr unsigned kLinkMonitorDelayMs = 2000;

// A receiver row opens the channel's secondary record. Where it has a partner, it borrows the
// partner's ids to find its event owner.
bool ThroughReceiverKind(int kind) { return kind == kKindKeyboardViaReceiver || kind == kKindMouseViaReceiver; }
// Only the cable side of a product switches it over; the receiver side just follows.
bool SwitchingKind(int kind) { return kind == kKindKeyboard || kind == kKindMouse; }

// Pairs a device family with the debug line written when that family's command interface goes
// away.
struct LostLine {
    DeviceFamily family;
    const char* line;
};
// Only keyboards and mice have a line, so removing a mouse pad or headset writes nothing.
constexpr LostLine kLostLines[] = {
    {DeviceFamily::Keyboard, "键盘设备丢失"},
    {DeviceFamily::Mouse, "鼠标设备丢失"},
};

// Every command open and switch here uses this fixed argument set. Callers treat only a return of
// 1 as success.
int OpenForTransfers(CHidInterface& record, const std::string& path) { return record.Open(path, 1, 1, 1, 0); }

}  // namespace

// Copies the row, and its partner if it names one, out of the shared list under rowsLock_. The
// rest of the handling then works on a snapshot. An out-of-range row returns false. For
// partnerLinked, the partner must be present, have a path and name this row back. Example: row 4
// has partnerRow 7, and row 7 is present with a path and partnerRow 4; that gives true. If row 7's
// partnerRow were 5, it would give false.
bool CDeviceList::ReadRow(int row, RowView& view) {
    CriticalSectionLock hold(rowsLock_);
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    view.row = rows_[row];
    // Stays false when there is no partner or the partner index lies past the end of the list.
    view.partnerLinked = false;
    if (view.row.hasPartner && view.row.partnerRow < rows_.size()) {
        view.partner = rows_[view.row.partnerRow];
        view.partnerLinked = view.partner.present && !view.partner.devicePath.empty() && view.partner.hasPartner &&
                             view.partner.partnerRow == row;
    }
    return true;
}

void CDeviceList::ForgetRow(int row) {
    // The scanner matches a free row again on its next pass, so a failed open is retried.
    CriticalSectionLock hold(rowsLock_);
    // Out-of-range rows are ignored. Otherwise the row is marked absent and loses its path, under
    // the shared lock.
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    rows_[row].present = 0;
    rows_[row].devicePath.clear();
}

// Returns the first page of the row's family whose identityRow is this row. When partnerToo is
// set, that page's identityRow may also be the row's partner. Returns -1 when no page matches.
// Example: page 2 has identityRow 7, and row 4 has partner 7; row 4 finds page 2 only with
// partnerToo.
int CDeviceList::FindByIdentity(int row, const RowView& view, bool partnerToo) const {
    const DeviceFamily family = FamilyOfKind(view.row.deviceKind);
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].family != family) continue;
        const int identity = pages_[i].identityRow;
        if (identity == row || (partnerToo && view.row.hasPartner && identity == view.row.partnerRow))
            return static_cast<int>(i);
    }
    return -1;
}

// Matches by family and by the ids of each page's page-table row, not by run-time row, so the
// result does not depend on the device's current path. The first match wins, and -1 means none.
int CDeviceList::FindByProduct(DeviceFamily family, int vendorId, int productId) const {
    for (size_t i = 0; i < pages_.size(); ++i) {
        const DevicePageEntry& pageRow = PageTable()[static_cast<size_t>(pages_[i].pageRow)];
        if (pages_[i].family == family && pageRow.vendorId == vendorId && pageRow.productId == productId)
            return static_cast<int>(i);
    }
    return -1;
}

// Rows that are no longer present when the message is handled are ignored. So are roles other than
// event and command.
void CDeviceList::OnDeviceArrival(int row) {
    RowView view;
    if (!ReadRow(row, view) || !view.row.present) return;
    if (view.row.interfaceRole == kRoleEvent) ArriveEvent(row, view);
    else if (view.row.interfaceRole == kRoleCommand) ArriveCommand(row, view);
}

// Presence is not required here, so a removal is handled even when the row is already marked
// absent.
void CDeviceList::OnDeviceRemoval(int row) {
    RowView view;
    if (!ReadRow(row, view)) return;
    if (view.row.interfaceRole == kRoleEvent) RemoveEvent(view);
    else if (view.row.interfaceRole == kRoleCommand) RemoveCommand(row, view);
}

// If the partner is linked, the product changed connection rather than appeared. Only the
// cable-side kinds then switch it. Otherwise the page bound to this row opens the matching record
// if its channel is not connected, shows its entry on a cable arrival, and starts the connect
// timer.
void CDeviceList::ArriveCommand(int row, const RowView& view) {
    const bool viaReceiver = ThroughReceiverKind(view.row.deviceKind);
    if (view.partnerLinked) {
        if (SwitchingKind(view.row.deviceKind)) SwitchConnection(row, view);
        return;
    }
    // Receiver rows also match through their partner, because the page may still carry the cable
    // row as its identity.
    const int index = FindByIdentity(row, view, viaReceiver);
    if (index < 0) return;
    DevicePageRecord& page = pages_[index];
    CCommandChannel& channel = page.engine->CommandChannel();
    // An already connected channel keeps its record; the entry is still shown and the connect
    // timer restarted.
    if (!channel.IsConnected()) {
        bool opened = false;
        {
            // The open happens under the transfer lock. The connected flag, mode, interface row
            // and identity are set inside the same hold.
            CriticalSectionLock hold(channel.TransferLock());
            // Receiver rows open the secondary record and cable rows the primary. The connection
            // mode follows the same choice.
            CHidInterface& record = viaReceiver ? channel.SecondaryRecord() : channel.PrimaryRecord();
            opened = OpenForTransfers(record, view.row.devicePath) == 1;
            if (opened) {
                channel.SetConnected(true);
                channel.SetConnectionMode(viaReceiver ? kModeReceiver : kModeDirect);
                page.engine->SetInterfaceRow(view.row);
                page.identityRow = row;
            }
        }
        // On failure nothing on the page has changed; only the row is freed.
        if (!opened) return ForgetRow(row);
    }
    // A receiver arrival without a linked partner does not show the entry; it only restarts the
    // connect timer.
    if (!viaReceiver) {
        // Counts shown entries other than this page; with none, the new entry takes the selection.
        int othersVisible = 0;
        for (const DevicePageRecord& other : pages_)
            othersVisible += (&other != &page && other.entry->IsEntryShown()) ? 1 : 0;
        // The devices found at start arrive in the order of their paths; the window opens on the
        // first card of the strip rather than on whichever came first.
        const bool firstAtStart = StartingUp() && selectedIndex_ > index;
        ShowSelectBind(index, true, othersVisible == 0 || firstAtStart);
    }
    page.entry->StartTimer(kTimerConnect, kConnectDelayMs);
}

int CDeviceList::FindEventOwner(const RowView& view) const {
    // A receiver's event interface belongs to the product it stands in for.
    const bool useIdsOfPartner = ThroughReceiverKind(view.row.deviceKind) && view.row.hasPartner;
    // A receiver row without a partner falls back to its own ids. If those match no page,
    // FindByProduct gives -1 and the event is dropped.
    const int vendorId = useIdsOfPartner ? view.partner.vendorId : view.row.vendorId;
    const int productId = useIdsOfPartner ? view.partner.productId : view.row.productId;
    return FindByProduct(FamilyOfKind(view.row.deviceKind), vendorId, productId);
}

// Hands the event interface's path and kind to the owning engine. A keyboard engine reattaches its
// event record, and another engine implementing IEventInterfaceOwner opens one. Any other engine
// is left alone.
void CDeviceList::ArriveEvent(int row, const RowView& view) {
    (void)row;
    const int index = FindEventOwner(view);
    if (index < 0) return;
    CTorvanelUSBDevice* engine = pages_[index].engine;
    if (auto* keyboard = dynamic_cast<CTorvanelKeyboardDevice*>(engine))
        keyboard->ReattachEventRecord(view.row.devicePath, view.row.deviceKind);
    else if (auto* owner = dynamic_cast<IEventInterfaceOwner*>(engine))
        owner->OpenEventInterface(view.row.devicePath, view.row.deviceKind);
}

void CDeviceList::RemoveEvent(const RowView& view) {
    // Uses the same owner lookup as arrival and passes the removed row's kind on in the same way.
    const int index = FindEventOwner(view);
    if (index < 0) return;
    // The listener would only spin on a handle whose device has gone.
    CTorvanelUSBDevice* engine = pages_[index].engine;
    if (auto* keyboard = dynamic_cast<CTorvanelKeyboardDevice*>(engine))
        keyboard->DetachEventRecord(view.row.deviceKind);
    else if (auto* owner = dynamic_cast<IEventInterfaceOwner*>(engine))
        owner->CloseEventInterface(view.row.deviceKind);
}

// Removal of a command interface with no linked partner disconnects the bound page. Both records
// are closed, its timers killed and its entry hidden.
void CDeviceList::RemoveCommand(int row, const RowView& view) {
    const DeviceFamily family = FamilyOfKind(view.row.deviceKind);
    for (const LostLine& lost : kLostLines)
        if (lost.family == family) DebugOutput(lost.line);
    // With a linked partner only the cable-side kinds switch. A receiver-side removal then changes
    // nothing here.
    if (view.partnerLinked) {
        if (SwitchingKind(view.row.deviceKind)) SwitchConnection(row, view);
        return;
    }
    const int index = FindByIdentity(row, view, ThroughReceiverKind(view.row.deviceKind));
    if (index < 0) return;
    DevicePageRecord& page = pages_[index];
    CCommandChannel& channel = page.engine->CommandChannel();
    // Cleared first, outside the transfer lock. Both records are then closed under it, whichever
    // one was in use.
    channel.SetConnected(false);
    {
        CriticalSectionLock hold(channel.TransferLock());
        channel.PrimaryRecord().Close();
        channel.SecondaryRecord().Close();
    }
    // A pending connect or frame timer would only talk to the closed records.
    manager_.KillTimer(page.entry);
    // When this entry was the selected one, HideEntry also hands the selection to another shown
    // entry.
    HideEntry(index);
}

// Moves a page between its cable and receiver records. The direction comes from the engine's
// ThroughReceiver flag, not from which row fired. On success the via-receiver flag flips, and the
// mode, interface row and identity follow the new side. That side's timer is then started.
void CDeviceList::SwitchConnection(int row, const RowView& view) {
    const int index = FindByIdentity(row, view, true);
    if (index < 0) return;
    DevicePageRecord& page = pages_[index];
    CTorvanelUSBDevice& engine = *page.engine;
    CCommandChannel& channel = engine.CommandChannel();
    // Example: an engine on its cable reports false, so toReceiver is true and the partner's path
    // is opened on the secondary record.
    const bool toReceiver = !engine.ThroughReceiver();
    bool opened = false;
    {
        CriticalSectionLock hold(channel.TransferLock());
        channel.SetConnected(false);
        // Going to the receiver means the cable has gone; going to the cable re-opens the direct
        // record on the new path. Either way the old direct handle is of no use.
        channel.PrimaryRecord().Close();
        opened = toReceiver ? OpenForTransfers(channel.SecondaryRecord(), view.partner.devicePath) == 1
                            : OpenForTransfers(channel.PrimaryRecord(), view.row.devicePath) == 1;
        // The receiver record stays open when the cable could not be opened: stay on it.
        if (opened || (!toReceiver && channel.SecondaryRecord().IsOpen())) channel.SetConnected(true);
    }
    // A failed move to the receiver leaves no usable record, so the entry is hidden. A failed move
    // to the cable frees this row and leaves the page on the receiver record if that stays open.
    if (!opened) {
        if (toReceiver) return HideEntry(index);
        return ForgetRow(row);
    }
    // Flipped only on success, so a failed switch leaves the channel's flag unchanged.
    channel.SetViaReceiver(!channel.ViaReceiver());
    if (toReceiver) {
        channel.SetConnectionMode(kModeReceiver);
        engine.SetInterfaceRow(view.partner);
        // The page now answers to the receiver row, so a later cable event finds it through the
        // partner.
        page.identityRow = view.row.partnerRow;
        // Only receiver-capable engines poll the receiver link and read power status right away.
        if (engine.ReceiverCapable()) {
            PollReceiverLink(channel);
            engine.ReadPowerStatus();
        }
        page.entry->StartTimer(kTimerLinkMonitor, kLinkMonitorDelayMs);
    } else {
        channel.SetConnectionMode(kModeDirect);
        engine.SetInterfaceRow(view.row);
        page.identityRow = row;
        page.entry->StartTimer(kTimerConnect, kConnectDelayMs);
        // On the cable no link poll is done. Power status is read only for receiver-capable
        // engines.
        if (engine.ReceiverCapable()) engine.ReadPowerStatus();
    }
}
