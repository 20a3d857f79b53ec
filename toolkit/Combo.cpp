/*
 * Implements a combo box control whose items are kept as child controls in m_items but appear only
 * as rows of a hosted QComboBox model. Item changes, list-info attributes, DPI changes and
 * widget-state updates all end in RebuildModel, which refills the combo's rows from the items with
 * signals blocked. m_iCurSel is the one selection index. AddAt, RemoveAt and SelectItem keep it,
 * and the items' owner and index, in step. A user pick in the drop-down reaches SelectItem through
 * OnUserPicked, which sends the item-select notification.
 */
#include "toolkit/Combo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QListView>
#include <QStandardItemModel>

#include "toolkit/ControlHost.h"
#include "toolkit/ImageString.h"
#include "toolkit/NativeStyle.h"
#include "toolkit/PaintManager.h"
#include "toolkit/XmlNode.h"

namespace DuiLib {

using detail::SameNoCase;
using detail::ToQ;

namespace {

using ComboHost = detail::ControlHost<QComboBox>;
constexpr int kDefaultItemHeight = 30;

// GetItemAt returns null for an index out of range, so an index of -1 can be passed through this
// straight to a null result.
IListItemUI* AsItem(CControlUI* control) {
    return control ? static_cast<IListItemUI*>(control->GetInterface("ListItemInterface")) : nullptr;
}

}  // namespace

CComboUI::CComboUI() { m_uTextStyle = DT_LEFT | DT_VCENTER | DT_SINGLELINE; }

std::string CComboUI::GetClass() const { return "ComboUI"; }

void* CComboUI::GetInterface(const std::string& name) {
    if (SameNoCase(name, "Combo")) return this;
    if (SameNoCase(name, "IListOwner")) return static_cast<IListOwnerUI*>(this);
    return CContainerUI::GetInterface(name);
}

QWidget* CComboUI::CreateWidget() {
    auto* combo = new ComboHost(this, true);
    combo->setFocusPolicy(Qt::StrongFocus);
    combo->setView(new QListView(combo));  // the style sheet styles list views, not the default delegate
    // QComboBox::activated is emitted only for user interaction, so programmatic index changes
    // from RebuildModel and SelectItem never re-enter OnUserPicked.
    QObject::connect(combo, qOverload<int>(&QComboBox::activated), [this](int index) { OnUserPicked(index); });
    return combo;
}

void CComboUI::ApplyWidgetState() {
    CContainerUI::ApplyWidgetState();
    if (auto* combo = static_cast<QComboBox*>(m_pWidget.data())) {
        detail::ApplyNativeColors(combo, "QComboBox", m_dwBackColor, m_dwTextColor);
        RebuildModel();
    }
}

void CComboUI::OnDPIChanged() {
    CContainerUI::OnDPIChanged();
    RebuildModel();
}

void CComboUI::RebuildModel() {
    auto* combo = static_cast<QComboBox*>(m_pWidget.data());
    if (!combo) return;
    // Blocks the combo's signals while it is cleared and refilled, so the passing index changes
    // from clear(), addItem and setCurrentIndex are not emitted.
    const QSignalBlocker block(combo);
    combo->clear();
    auto* view = qobject_cast<QListView*>(combo->view());
    // Without a paint manager the font comes from the static font table at a default DPI.
    const QFont itemFont = m_pManager ? m_pManager->GetFont(m_listInfo.font) : CPaintManagerUI::FontAt(m_listInfo.font, CDPI{});
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* item = GetItemAt(i);
        combo->addItem(ToQ(item->GetText()), ToQ(item->GetUserData()));
        // An item's own fixed height wins; otherwise kDefaultItemHeight passes through Scale. A
        // size-hint width of 0 leaves the row width to the view.
        const int height = item->GetFixedHeight() > 0 ? item->GetFixedHeight() : Scale(kDefaultItemHeight);
        combo->setItemData(i, QSize(0, height), Qt::SizeHintRole);
        combo->setItemData(i, itemFont, Qt::FontRole);
        // Hidden items keep their row and are only hidden in the view, so combo row i always
        // matches m_items[i] and m_iCurSel.
        if (view) view->setRowHidden(i, !item->IsVisible());
    }
    // With m_iCurSel at -1 the combo shows no current row.
    combo->setCurrentIndex(m_iCurSel);
}

bool CComboUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CComboUI::AddAt(CControlUI* control, int index) {
    if (!control || index < 0 || index > GetCount()) return false;
    // Items live in the combo's model, not as widgets of their own.
    m_items.insert(m_items.begin() + index, control);
    // The child is initialised only when there is a manager to initialise it with.
    control->SetManager(m_pManager, this, m_pManager != nullptr);
    // Shifts the selection past the insert point, e.g. selection 2 becomes 3 after an insert at 1,
    // and stays 2 after an insert at 3.
    if (m_iCurSel >= index) ++m_iCurSel;
    // With nothing selected, an inserted item that already reports itself selected becomes the
    // selection.
    if (m_iCurSel < 0 && AsItem(control) && AsItem(control)->IsSelected()) m_iCurSel = index;
    // Every item is re-indexed, since an insert shifts all later positions.
    for (int i = 0; i < GetCount(); ++i)
        if (IListItemUI* item = AsItem(GetItemAt(i))) {
            item->SetOwner(this);
            item->SetIndex(i);
        }
    RebuildModel();
    return true;
}

bool CComboUI::Remove(CControlUI* control, bool doNotDestroy) {
    const int index = GetItemIndex(control);
    return index >= 0 && RemoveAt(index, doNotDestroy);
}

bool CComboUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* control = GetItemAt(index);
    if (!control) return false;
    m_items.erase(m_items.begin() + index);
    // The owner is cleared before ReleaseChild, which may hand the control to deletion.
    if (IListItemUI* item = AsItem(control)) item->SetOwner(nullptr);
    ReleaseChild(control, doNotDestroy);
    // Removing the selected item leaves no selection; a later selection moves down one to keep
    // pointing at the same item.
    if (m_iCurSel == index) m_iCurSel = -1;
    else if (m_iCurSel > index) --m_iCurSel;
    for (int i = 0; i < GetCount(); ++i)
        if (IListItemUI* item = AsItem(GetItemAt(i))) item->SetIndex(i);
    RebuildModel();
    return true;
}

void CComboUI::RemoveAll() {
    // Owners are detached before the base class releases, and possibly deletes, every item.
    for (CControlUI* c : m_items)
        if (IListItemUI* item = AsItem(c)) item->SetOwner(nullptr);
    CContainerUI::RemoveAll();
    m_iCurSel = -1;
    RebuildModel();
}

// takeFocus is ignored. An out-of-range index deselects the previous item, sets -1 and returns
// false without notifying; e.g. index 5 with three items clears the selection.
bool CComboUI::SelectItem(int index, bool, bool triggerEvent) {
    if (index == m_iCurSel) return true;
    const int old = m_iCurSel;
    if (IListItemUI* previous = AsItem(GetItemAt(m_iCurSel))) previous->Select(false);
    if (index < 0 || index >= GetCount()) {
        m_iCurSel = -1;
        if (auto* combo = static_cast<QComboBox*>(m_pWidget.data())) {
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(-1);
        }
        return false;
    }
    m_iCurSel = index;
    if (IListItemUI* item = AsItem(GetItemAt(index))) item->Select(true);
    if (auto* combo = static_cast<QComboBox*>(m_pWidget.data())) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
    }
    // wParam carries the new index and lParam the old, which is -1 when nothing was selected.
    if (triggerEvent && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(index), old);
    return true;
}

void CComboUI::OnUserPicked(int index) { SelectItem(index, false, true); }

void CComboUI::OnItemChanged(CControlUI*) { RebuildModel(); }

std::string CComboUI::GetText() const {
    const CControlUI* item = GetItemAt(m_iCurSel);
    return item ? item->GetText() : std::string{};
}

// Calls past CContainerUI::SetPos, since the items have no positions of their own to lay out.
void CComboUI::SetPos(RECT rc, bool needInvalidate) { CControlUI::SetPos(rc, needInvalidate); }

SIZE CComboUI::EstimateSize(SIZE available) { return CControlUI::EstimateSize(available); }

// Only the border is painted; the QComboBox widget draws the box itself.
void CComboUI::DoPaint(QPainter& painter, const RECT&) { PaintBorder(painter); }

void CComboUI::SetAttribute(const std::string& name, const std::string& value) {
    bool handled = false;
    SetListInfoAttribute(m_listInfo, name, value, handled);
    // List-info attributes such as the item font change the rows, so the model is rebuilt.
    if (handled) return RebuildModel();
    if (SameNoCase(name, "dropboxsize") || SameNoCase(name, "dropbox") || SameNoCase(name, "textpadding") ||
        SameNoCase(name, "normalimage") || SameNoCase(name, "hotimage") || SameNoCase(name, "pushedimage")) {
        return;  // the skin draws the box and its drop-down
    }
    CContainerUI::SetAttribute(name, value);
}

}  // namespace DuiLib
