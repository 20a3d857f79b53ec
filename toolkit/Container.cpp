/*
 * Implements the base container, which holds an ordered list of child controls, plus vertical,
 * horizontal and tab layouts built on it. AdoptChild attaches a child by parenting its widget,
 * handing it to the paint manager and requesting a relayout. ReleaseChild detaches one: it reaps
 * the manager's objects for its subtree, then either unparents the child or deletes it, deferring
 * the delete while an event dispatch is running. Layout runs from SetPos. The base stacks each
 * child over the content rect, while LayoutLinear sizes children along one axis, splits spare
 * space among children without a size, updates scroll bars and repeats when a bar appears or a
 * scroll target moves. The tab layout keeps m_iCurSel and shows only that page.
 */
#include "toolkit/Container.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "toolkit/ControlHost.h"
#include "toolkit/ImageString.h"
#include "toolkit/PaintManager.h"
#include "toolkit/XmlNode.h"

namespace DuiLib {
namespace {

constexpr int kScrollBarWidth = 8;
constexpr int kScrollLine = 30;

using detail::SameNoCase;

// When hi is below lo, hi is raised to lo, so the result is lo; e.g. Clamp(5, 10, 3) gives 10
// instead of an inverted range.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, std::max(lo, hi))); }

// Deletes a control removed during one of its own events once that event is over.
void DeleteSoon(CControlUI* control) {
    // Outside any dispatch, or with no application object, the control is deleted at once.
    // Otherwise its widget is hidden and the delete is queued to the event loop, so the event
    // still running on the control does not touch freed memory.
    if (detail::DispatchDepth() == 0 || !QCoreApplication::instance()) {
        delete control;
        return;
    }
    if (control->HasWidget()) control->GetWidget()->hide();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [control] { delete control; }, Qt::QueuedConnection);
}

}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
    // Children first: their widgets live inside ours.
    std::vector<CControlUI*> items;
    // Swapping empties m_items before the deletes, so a child's destructor that reaches back into
    // this container finds no children. Without auto-destroy the children are left alive and
    // simply forgotten.
    items.swap(m_items);
    if (m_bAutoDestroy)
        for (CControlUI* c : items) delete c;
}

std::string CContainerUI::GetClass() const { return "ContainerUI"; }

void* CContainerUI::GetInterface(const std::string& name) {
    if (SameNoCase(name, "Container") || SameNoCase(name, "IContainer")) return this;
    return CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    // Any index out of range, -1 included, gives null rather than touching the vector.
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)] : nullptr;
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    auto it = std::find(m_items.begin(), m_items.end(), control);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
    const int old = GetItemIndex(control);
    // The target index must name an existing slot (0 to count-1), checked before the erase, so the
    // reinsert cannot run past the end.
    if (old < 0 || index < 0 || index >= GetCount()) return false;
    m_items.erase(m_items.begin() + old);
    m_items.insert(m_items.begin() + index, control);
    NeedUpdate();
    return true;
}

void CContainerUI::AdoptChild(CControlUI* control) {
    // The child's widget comes when it can be seen (here, or once it and this are shown).
    const bool realize = HasWidget() && IsVisible() && control->IsVisible();
    // A child's widget is reparented when it is being realized now, or when it already has a
    // widget of its own.
    if (realize || (HasWidget() && control->HasWidget())) control->GetWidget()->setParent(m_pWidget);
    // Only the manager initialises the child; without one, only the parent link is set.
    if (m_pManager) m_pManager->InitControls(control, this);
    else control->SetManager(nullptr, this, false);
    if (control->HasWidget() && control->GetWidget()->parentWidget()) {
        control->GetWidget()->setVisible(control->IsVisible());
        if (realize) control->RealizeWidget();
    }
    // Newly parented child widgets would otherwise stack above the container's scroll bars.
    RaiseScrollBars();
    NeedUpdate();
}

void CContainerUI::RealizeChildren() {
    for (CControlUI* c : m_items)
        if (c->IsVisible()) c->RealizeWidget();
}

void CContainerUI::RaiseScrollBars() {
    if (m_pVScroll) m_pVScroll->raise();
    if (m_pHScroll) m_pHScroll->raise();
}

bool CContainerUI::Add(CControlUI* control) {
    if (!control) return false;
    m_items.push_back(control);
    AdoptChild(control);
    return true;
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
    if (!control || index < 0 || index > GetCount()) return false;
    m_items.insert(m_items.begin() + index, control);
    AdoptChild(control);
    return true;
}

void CContainerUI::ReleaseChild(CControlUI* control, bool doNotDestroy) {
    // Drops a pending scroll target so the next layout does not read a control that is gone.
    if (control == m_pScrollTarget) m_pScrollTarget = nullptr;
    if (m_pManager) {
        // Lets the manager drop whatever it holds for every control in the removed subtree, not
        // only the top one.
        control->VisitTree([this](CControlUI* c) {
            m_pManager->ReapObjects(c);
            return true;
        });
    }
    // A child kept alive has its widget hidden and unparented, so it is not destroyed along with
    // this container's widget.
    if (doNotDestroy || !m_bAutoDestroy) {
        if (control->HasWidget()) {
            control->GetWidget()->hide();
            control->GetWidget()->setParent(nullptr);
        }
        control->SetManager(nullptr, nullptr, false);
        return;
    }
    control->SetManager(nullptr, nullptr, false);
    DeleteSoon(control);
}

bool CContainerUI::Remove(CControlUI* control, bool doNotDestroy) {
    const int index = GetItemIndex(control);
    if (index < 0) return false;
    return RemoveAt(index, doNotDestroy);
}

bool CContainerUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* control = GetItemAt(index);
    if (!control) return false;
    m_items.erase(m_items.begin() + index);
    ReleaseChild(control, doNotDestroy);
    NeedUpdate();
    return true;
}

void CContainerUI::RemoveAll() {
    std::vector<CControlUI*> items;
    items.swap(m_items);
    for (CControlUI* c : items) ReleaseChild(c, false);
    // The scroll offset resets, since nothing is left to scroll.
    m_szScrollPos = SIZE{};
    NeedUpdate();
}

CControlUI* CContainerUI::FindSubControl(const std::string& name) {
    CControlUI* found = nullptr;
    for (CControlUI* c : m_items) {
        // Searches depth-first, child by child. The visitor returns false once a match is found to
        // stop the walk, so the first match in pre-order wins; the container itself is never
        // matched.
        c->VisitTree([&](CControlUI* d) {
            if (d->GetName() == name) found = d;
            return found == nullptr;
        });
        if (found) break;
    }
    return found;
}

// Inset and child padding are stored in logical units and scaled on each read, so a DPI change
// needs no rewrite.
RECT CContainerUI::GetInset() const { return Scale(m_rcInset); }
void CContainerUI::SetInset(RECT logical) { m_rcInset = logical; NeedUpdate(); }
int CContainerUI::GetChildPadding() const { return Scale(m_iChildPadding); }
void CContainerUI::SetChildPadding(int logical) { m_iChildPadding = logical; NeedUpdate(); }

void CContainerUI::EnableScrollBar(bool vertical, bool horizontal) {
    m_bVScrollEnabled = vertical;
    m_bHScrollEnabled = horizontal;
    NeedUpdate();
}

void CContainerUI::SetScrollPos(SIZE pos) {
    // Clamps into 0..range; e.g. a range cy of 200 turns a request of 250 into 200 and one of -30
    // into 0.
    pos.cx = Clamp(pos.cx, 0, m_szScrollRange.cx);
    pos.cy = Clamp(pos.cy, 0, m_szScrollRange.cy);
    if (pos.cx == m_szScrollPos.cx && pos.cy == m_szScrollPos.cy) return;
    m_szScrollPos = pos;
    // During LayoutLinear the pass itself uses the new offset, so it does not start a nested
    // layout.
    if (!m_bInLayout) SetPos(m_rcItem, true);
}

void CContainerUI::LineUp() { SetScrollPos(SIZE{m_szScrollPos.cx, m_szScrollPos.cy - Scale(kScrollLine)}); }
void CContainerUI::LineDown() { SetScrollPos(SIZE{m_szScrollPos.cx, m_szScrollPos.cy + Scale(kScrollLine)}); }

void CContainerUI::ScrollIntoView(CControlUI* child) {
    // Only direct children are accepted. The scroll happens at the next linear layout, through
    // ScrollTargetIntoView.
    if (GetItemIndex(child) < 0) return;
    m_pScrollTarget = child;
    NeedUpdate();
}

bool CContainerUI::ScrollTargetIntoView(bool horizontal, RECT content) {
    CControlUI* target = m_pScrollTarget;
    // The target is consumed whether or not scrolling results.
    m_pScrollTarget = nullptr;
    if (!target || !target->IsVisible() || target->IsFloat()) return false;
    const RECT& r = target->GetPos();
    const int start = horizontal ? r.left : r.top;
    const int end = horizontal ? r.right : r.bottom;
    const int areaStart = horizontal ? content.left : content.top;
    const int areaEnd = horizontal ? content.right : content.bottom;
    int& pos = horizontal ? m_szScrollPos.cx : m_szScrollPos.cy;
    int wanted = pos;
    // Area 100..300: a child at 50..80 scrolls back by 50; a child at 280..400 scrolls forward by
    // min(100, 180) = 100; a child at 150..500 scrolls forward only by min(200, 50) = 50, so its
    // top lands at the area's top.
    if (start < areaStart) wanted -= areaStart - start;
    else if (end > areaEnd) wanted += std::min(end - areaEnd, start - areaStart);  // its start stays in view
    wanted = Clamp(wanted, 0, horizontal ? m_szScrollRange.cx : m_szScrollRange.cy);
    if (wanted == pos) return false;
    pos = wanted;
    return true;
}

RECT CContainerUI::ContentRect() const {
    RECT inset = GetInset();
    RECT rc{m_rcItem.left + inset.left, m_rcItem.top + inset.top, m_rcItem.right - inset.right,
            m_rcItem.bottom - inset.bottom};
    if (m_bVScrollShown) rc.right -= Scale(kScrollBarWidth);
    if (m_bHScrollShown) rc.bottom -= Scale(kScrollBarWidth);
    // A rect narrower than its inset and bars collapses to zero size instead of going negative.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

RECT CContainerUI::FloatRect(CControlUI* child) const {
    // Float positions are logical offsets from this container's top-left corner. A fixed width or
    // height overrides the right or bottom edge.
    const RECT f = Scale(child->GetFloatPos());
    RECT rc{m_rcItem.left + f.left, m_rcItem.top + f.top, m_rcItem.left + f.right, m_rcItem.top + f.bottom};
    if (child->GetFixedWidth() > 0) rc.right = rc.left + child->GetFixedWidth();
    if (child->GetFixedHeight() > 0) rc.bottom = rc.top + child->GetFixedHeight();
    return rc;
}

void CContainerUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    LayoutStacked();
}

void CContainerUI::LayoutStacked() {
    // Each visible child fills the content rect minus its padding, anchored top-left. A non-zero
    // estimate narrows it, clamped to the child's min and max.
    const RECT area = ContentRect();
    for (CControlUI* child : m_items) {
        if (!child->IsVisible()) continue;
        if (child->IsFloat()) {
            child->SetPos(FloatRect(child));
            continue;
        }
        const RECT pad = child->GetPadding();
        RECT r{area.left + pad.left, area.top + pad.top, area.right - pad.right, area.bottom - pad.bottom};
        const SIZE sz = child->EstimateSize(SIZE{r.Width(), r.Height()});
        if (sz.cx > 0) r.right = r.left + Clamp(sz.cx, child->GetMinWidth(), child->GetMaxWidth());
        if (sz.cy > 0) r.bottom = r.top + Clamp(sz.cy, child->GetMinHeight(), child->GetMaxHeight());
        child->SetPos(r);
    }
}

void CContainerUI::LayoutLinear(bool horizontal) {
    // Set for the whole layout so scroll-position changes made here do not call SetPos again.
    m_bInLayout = true;
    // A first pass may show a scroll bar that narrows the content, and one more may scroll a
    // child into view.
    for (int pass = 0; pass < 3; ++pass) {
        const RECT area = ContentRect();
        const int mainSpace = horizontal ? area.Width() : area.Height();
        const int crossSpace = horizontal ? area.Height() : area.Width();
        const auto mainOf = [horizontal](SIZE s) { return horizontal ? s.cx : s.cy; };
        const auto crossOf = [horizontal](SIZE s) { return horizontal ? s.cy : s.cx; };
        const auto mainPad = [horizontal](RECT p) { return horizontal ? p.left + p.right : p.top + p.bottom; };
        const auto minMain = [horizontal](CControlUI* c) { return horizontal ? c->GetMinWidth() : c->GetMinHeight(); };
        const auto maxMain = [horizontal](CControlUI* c) { return horizontal ? c->GetMaxWidth() : c->GetMaxHeight(); };
        const auto minCross = [horizontal](CControlUI* c) { return horizontal ? c->GetMinHeight() : c->GetMinWidth(); };
        const auto maxCross = [horizontal](CControlUI* c) { return horizontal ? c->GetMaxHeight() : c->GetMaxWidth(); };

        int adjustables = 0, fixedTotal = 0, placed = 0;
        for (CControlUI* child : m_items) {
            if (!child->IsVisible() || child->IsFloat()) continue;
            const int want = mainOf(child->EstimateSize(SIZE{area.Width(), area.Height()}));
            // A zero estimate along the axis marks a child that shares the spare space; until then
            // only its minimum counts.
            if (want == 0) {
                ++adjustables;
                fixedTotal += minMain(child);
            } else {
                fixedTotal += Clamp(want, minMain(child), maxMain(child));
            }
            fixedTotal += mainPad(child->GetPadding());
            ++placed;
        }
        // Child padding goes between children only, e.g. three placed children add two paddings.
        if (placed > 1) fixedTotal += (placed - 1) * GetChildPadding();
        int minTotal = 0;
        for (CControlUI* child : m_items)
            if (child->IsVisible() && !child->IsFloat() && mainOf(child->EstimateSize({})) == 0) minTotal += minMain(child);
        // The adjustables' minimums are taken back out because spare space is shared in their
        // place. E.g. space 300, one child of 100, two adjustables with minimum 0 and padding 10:
        // fixedTotal 120, spare 180, expand 90 each.
        const int spare = std::max(0, mainSpace - (fixedTotal - minTotal));
        const int expand = adjustables > 0 ? spare / adjustables : 0;
        // With adjustable children the content needs at least the full space; it overflows, and
        // gets a scroll bar, only when the fixed parts exceed it.
        const int needed = adjustables > 0 ? std::max(fixedTotal, mainSpace) : fixedTotal;

        SIZE neededSize = horizontal ? SIZE{needed, 0} : SIZE{0, needed};
        const bool scrollWasShown = horizontal ? m_bHScrollShown : m_bVScrollShown;
        UpdateScrollBars(neededSize, area);
        const bool scrollShown = horizontal ? m_bHScrollShown : m_bVScrollShown;
        // On the first pass a bar that appeared or vanished changes the content rect, so sizes are
        // reckoned again before any child is placed.
        if (scrollShown != scrollWasShown && pass == 0) continue;

        // Children start above or left of the area by the scroll offset.
        int cursor = (horizontal ? area.left - m_szScrollPos.cx : area.top - m_szScrollPos.cy);
        int adjustLeft = adjustables;
        int spareLeft = spare;
        for (CControlUI* child : m_items) {
            if (!child->IsVisible()) continue;
            if (child->IsFloat()) {
                child->SetPos(FloatRect(child));
                continue;
            }
            const RECT pad = child->GetPadding();
            const SIZE est = child->EstimateSize(SIZE{area.Width(), area.Height()});
            int main = mainOf(est);
            if (main == 0) {
                // The last child without a size takes what rounding left over.
                main = --adjustLeft == 0 ? spareLeft : expand;
                spareLeft -= main;
            }
            main = Clamp(main, minMain(child), maxMain(child));
            const int crossPadBefore = horizontal ? pad.top : pad.left;
            const int crossPadAfter = horizontal ? pad.bottom : pad.right;
            const int crossAvail = crossSpace - crossPadBefore - crossPadAfter;
            int cross = crossOf(est) > 0 ? crossOf(est) : crossAvail;
            cross = Clamp(cross, minCross(child), maxCross(child));
            int crossStart = (horizontal ? area.top : area.left) + crossPadBefore;
            const UINT align = horizontal ? m_uChildVAlign : m_uChildAlign;
            // Alignment applies across the axis: vertical alignment for a horizontal layout,
            // horizontal alignment for a vertical one, centring on half the leftover space.
            if (align & (horizontal ? DT_VCENTER : DT_CENTER)) crossStart += (crossAvail - cross) / 2;
            else if (align & (horizontal ? DT_BOTTOM : DT_RIGHT)) crossStart += crossAvail - cross;
            const int mainStart = cursor + (horizontal ? pad.left : pad.top);
            RECT r = horizontal ? RECT{mainStart, crossStart, mainStart + main, crossStart + cross}
                                : RECT{crossStart, mainStart, crossStart + cross, mainStart + main};
            child->SetPos(r);
            cursor += main + mainPad(pad) + GetChildPadding();
        }
        // A changed scroll offset means the children must be placed again; the three-pass limit
        // ends the loop.
        if (ScrollTargetIntoView(horizontal, area)) continue;
        break;
    }
    m_bInLayout = false;
}

void CContainerUI::UpdateScrollBars(SIZE needed, RECT content) {
    // Without a widget yet the bars are only reckoned; they appear with the widget's layout.
    QWidget* own = m_pWidget.data();
    // A bar is wanted only when scrolling on that axis is enabled and the content is longer than
    // the view; e.g. needed 500 in 300 gives range 200 and page step 300.
    const auto place = [&](QScrollBar*& bar, bool enabled, bool& shown, int neededLen, int haveLen, bool vertical,
                           int& pos, int& range) {
        const bool want = enabled && neededLen > haveLen;
        // Bars are created on first need and kept, and only when a widget exists to parent them.
        if (want && !bar && own) {
            bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, own);
            QObject::connect(bar, &QScrollBar::valueChanged, [this, vertical](int v) {
                SetScrollPos(vertical ? SIZE{m_szScrollPos.cx, v} : SIZE{v, m_szScrollPos.cy});
            });
        }
        shown = want;
        range = want ? neededLen - haveLen : 0;
        // The scroll position is clamped even without a bar, so a shrinking range never leaves it
        // past the end.
        pos = Clamp(pos, 0, range);
        if (!bar) return;
        bar->setVisible(want);
        if (!want) return;
        const int w = Scale(kScrollBarWidth);
        const int ox = m_rcItem.left, oy = m_rcItem.top;
        // Bar geometry is relative to this container's widget, whose origin is m_rcItem's
        // top-left.
        if (vertical) bar->setGeometry(content.right - ox, content.top - oy, w, content.Height());
        else bar->setGeometry(content.left - ox, content.bottom - oy, content.Width(), w);
        // Signals are blocked so setting the range and value does not call back into SetScrollPos.
        const QSignalBlocker block(bar);
        bar->setRange(0, range);
        bar->setPageStep(haveLen);
        bar->setSingleStep(Scale(kScrollLine));
        bar->setValue(pos);
        bar->raise();
    };
    place(m_pVScroll, m_bVScrollEnabled, m_bVScrollShown, needed.cy, content.Height() + (m_bVScrollShown ? 0 : 0),
          true, m_szScrollPos.cy, m_szScrollRange.cy);
    place(m_pHScroll, m_bHScrollEnabled, m_bHScrollShown, needed.cx, content.Width(), false, m_szScrollPos.cx,
          m_szScrollRange.cx);
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    // Children are handed the manager before the container itself.
    for (CControlUI* c : m_items) c->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

bool CContainerUI::VisitTree(const std::function<bool(CControlUI*)>& visitor) {
    if (!visitor(this)) return false;
    // The loop walks a copy, so a change to m_items during the walk cannot invalidate it.
    const auto items = m_items;  // a visitor may not change the tree, but be safe against it
    for (CControlUI* c : items)
        if (!c->VisitTree(visitor)) return false;
    return true;
}

void CContainerUI::SetEnabled(bool enabled) { CControlUI::SetEnabled(enabled); }

void CContainerUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEVENT_SCROLLWHEEL && (m_bVScrollShown || m_bHScrollShown)) {
        // A non-zero wParam scrolls down. The vertical bar takes the wheel when shown; otherwise
        // it scrolls horizontally by one line.
        const bool down = event.wParam != 0;
        if (m_bVScrollShown) down ? LineDown() : LineUp();
        else SetScrollPos(SIZE{m_szScrollPos.cx + (down ? 1 : -1) * Scale(kScrollLine), m_szScrollPos.cy});
        return;
    }
    CControlUI::DoEvent(event);
}

void CContainerUI::SetAttribute(const std::string& name, const std::string& value) {
    RECT rc;
    if (SameNoCase(name, "inset")) {
        if (ParseRectValue(value, rc)) SetInset(rc);
    } else if (SameNoCase(name, "childpadding")) SetChildPadding(std::atoi(value.c_str()));
    else if (SameNoCase(name, "vscrollbar")) EnableScrollBar(ParseBoolValue(value), m_bHScrollEnabled);
    else if (SameNoCase(name, "hscrollbar")) EnableScrollBar(m_bVScrollEnabled, ParseBoolValue(value));
    else if (SameNoCase(name, "autodestroy")) SetAutoDestroy(ParseBoolValue(value));
    else if (SameNoCase(name, "childalign")) {
        // Unknown childalign values fall back to left, and unknown childvalign values to 0, the
        // top.
        SetChildAlign(value == "center" ? DT_CENTER : value == "right" ? DT_RIGHT : DT_LEFT);
    } else if (SameNoCase(name, "childvalign")) {
        SetChildVAlign(value == "vcenter" || value == "center" ? DT_VCENTER : value == "bottom" ? DT_BOTTOM : 0);
    } else CControlUI::SetAttribute(name, value);
}

std::string CVerticalLayoutUI::GetClass() const { return "VerticalLayoutUI"; }
void* CVerticalLayoutUI::GetInterface(const std::string& name) {
    return SameNoCase(name, "VerticalLayout") ? this : CContainerUI::GetInterface(name);
}
void CVerticalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    LayoutLinear(false);
}

std::string CHorizontalLayoutUI::GetClass() const { return "HorizontalLayoutUI"; }
void* CHorizontalLayoutUI::GetInterface(const std::string& name) {
    return SameNoCase(name, "HorizontalLayout") ? this : CContainerUI::GetInterface(name);
}
void CHorizontalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    LayoutLinear(true);
}

std::string CTabLayoutUI::GetClass() const { return "TabLayoutUI"; }
void* CTabLayoutUI::GetInterface(const std::string& name) {
    return SameNoCase(name, "TabLayout") ? this : CContainerUI::GetInterface(name);
}

// Each page is hidden before it is adopted, so that a page not shown gets no widgets.
bool CTabLayoutUI::Add(CControlUI* control) {
    if (!control) return false;
    const int index = GetCount();
    // A "selectedid" read before the pages were built names the page that stays visible.
    const bool selects = m_iCurSel < 0 && control->IsVisible();
    // A page is hidden unless it becomes the first selection or sits at an index already chosen by
    // "selectedid". E.g. with selectedid 2 read early, pages 0 and 1 are hidden and page 2 keeps
    // its own visibility.
    if (!selects && index != m_iCurSel) control->SetVisible(false);
    if (!CContainerUI::Add(control)) return false;
    if (selects) m_iCurSel = index;
    return true;
}

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
    if (!control || index < 0 || index > GetCount()) return false;
    const bool selects = m_iCurSel < 0 && control->IsVisible();
    // Unlike Add, an inserted page is hidden even when its index equals the selection, and the
    // selection then moves past it.
    if (!selects) control->SetVisible(false);
    if (!CContainerUI::AddAt(control, index)) return false;
    if (selects) m_iCurSel = index;
    else if (m_iCurSel >= index) ++m_iCurSel;
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control, bool doNotDestroy) {
    const int index = GetItemIndex(control);
    if (index < 0) return false;
    if (!CContainerUI::RemoveAt(index, doNotDestroy)) return false;
    if (m_iCurSel == index) {
        m_iCurSel = -1;
        // Removing the selected page selects the page now at the same index, or the last one; e.g.
        // removing the selected page 2 of three selects page 1 without notifying.
        if (GetCount() > 0) SelectItem(std::min(index, GetCount() - 1), false);
    } else if (m_iCurSel > index) {
        --m_iCurSel;
    }
    return true;
}

void CTabLayoutUI::RemoveAll() {
    m_iCurSel = -1;
    CContainerUI::RemoveAll();
}

bool CTabLayoutUI::SelectItem(int index, bool triggerEvent) {
    if (index < 0 || index >= GetCount()) return false;
    const int old = m_iCurSel;
    m_iCurSel = index;
    // Every page but the chosen one is hidden. The notification is sent only on a real change and
    // only with a manager.
    for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == index);
    NeedUpdate();
    if (triggerEvent && old != index && m_pManager) m_pManager->SendNotify(this, "tabselect", index, old);
    return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* control, bool triggerEvent) {
    return SelectItem(GetItemIndex(control), triggerEvent);
}

void CTabLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    CContainerUI::SetPos(rc, needInvalidate);  // the one visible child fills the content
}

void CTabLayoutUI::SetAttribute(const std::string& name, const std::string& value) {
    if (SameNoCase(name, "selectedid")) {
        const int index = std::atoi(value.c_str());
        // When the index does not fit the current pages it is stored as is, so Add keeps that page
        // visible once it is built.
        if (!SelectItem(index, false)) m_iCurSel = index;  // children not built yet
    } else CContainerUI::SetAttribute(name, value);
}

}  // namespace DuiLib
