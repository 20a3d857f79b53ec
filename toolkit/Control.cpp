/*
 * Implements the base control. Sizes are kept in logical pixels and scaled through the manager's
 * DPI object when read. Each setter stores its value and then either repaints the widget
 * (Invalidate) or asks the parent for a new layout (NeedParentUpdate) when the size could change.
 * The Qt widget is made lazily by GetWidget. RealizeWidget places that widget inside the parent's
 * widget in tree order, and ApplyWidgetState copies the stored state into it. SetAttribute maps
 * attribute names, in any case, to the setters, and ApplyAttributeList feeds it from a
 * name="value" list.
 */
#include "toolkit/Control.h"

#include "toolkit/Container.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "toolkit/Container.h"
#include "toolkit/ControlHost.h"
#include "toolkit/ImageDrawer.h"
#include "toolkit/ImageString.h"
#include "toolkit/PaintManager.h"
#include "toolkit/ResourceManager.h"
#include "toolkit/Theme.h"

namespace DuiLib {
namespace {

// Compares the lengths first, then the bytes after lowercasing each, so "Control" matches
// "control". The unsigned char cast keeps std::tolower defined for bytes above 127.
bool EqualsNoCase(const std::string& a, const char* b) {
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Each keyword is found by substring search. It clears the competing flags on its axis and sets
// its own, and later checks win. For example, "right bottom" on DT_VCENTER|DT_SINGLELINE gives
// DT_RIGHT|DT_BOTTOM|DT_SINGLELINE. "top" only clears the vertical flags.
UINT AlignStyle(UINT style, const std::string& value) {
    if (value.find("left") != std::string::npos) style = (style & ~(DT_CENTER | DT_RIGHT)) | DT_LEFT;
    if (value.find("center") != std::string::npos) style = (style & ~(DT_LEFT | DT_RIGHT)) | DT_CENTER;
    if (value.find("right") != std::string::npos) style = (style & ~(DT_LEFT | DT_CENTER)) | DT_RIGHT;
    if (value.find("top") != std::string::npos) style = style & ~(DT_VCENTER | DT_BOTTOM);
    if (value.find("vcenter") != std::string::npos) style = (style & ~DT_BOTTOM) | DT_VCENTER;
    if (value.find("bottom") != std::string::npos) style = (style & ~DT_VCENTER) | DT_BOTTOM;
    return style;
}

}  // namespace

CControlUI::CControlUI() = default;

// The manager is told to reap this control before the widget goes. The widget is detached from
// this control when it is a host, and is only deleted if Qt has not already destroyed it.
CControlUI::~CControlUI() {
    if (m_pManager) m_pManager->ReapObjects(this);
    if (m_pWidget) {
        if (auto* host = dynamic_cast<detail::HostBase*>(m_pWidget.data())) host->Detach();
        detail::DeleteWidget(m_pWidget);
        m_pWidget = nullptr;
    }
}

std::string CControlUI::GetClass() const { return "ControlUI"; }

void* CControlUI::GetInterface(const std::string& name) {
    return EqualsNoCase(name, "Control") ? this : nullptr;
}

void CControlUI::SetName(const std::string& name) { m_sName = name; }

// In key mode, m_sText is a resource key and is looked up together with the class name.
std::string CControlUI::GetText() const {
    if (!m_bResourceText) return m_sText;
    return CResourceManager::GetInstance()->GetText(m_sText, GetClass());
}

void CControlUI::SetText(const std::string& text) {
    m_sText = text;
    OnTextChanged();
    Invalidate();
}

void CControlUI::SetResourceText(bool isKey) {
    // When the mode is unchanged, nothing needs re-resolving.
    if (m_bResourceText == isKey) return;
    m_bResourceText = isKey;
    ReloadText();
}

std::string CControlUI::GetToolTip() const {
    if (!m_bResourceText) return m_sToolTip;
    return CResourceManager::GetInstance()->GetText(m_sToolTip, GetClass());
}

void CControlUI::SetToolTip(const std::string& text) {
    m_sToolTip = text;
    // Goes through GetToolTip so that a key-mode tooltip reaches the widget as resolved text.
    if (m_pWidget) m_pWidget->setToolTip(detail::ToQ(GetToolTip()));
}

void CControlUI::ReloadText() {
    OnTextChanged();
    if (m_pWidget) m_pWidget->setToolTip(detail::ToQ(GetToolTip()));
    Invalidate();
}

// With no manager, logical pixels pass through unscaled.
int CControlUI::Scale(int logical) const { return m_pManager ? m_pManager->GetDPIObj()->Scale(logical) : logical; }

RECT CControlUI::Scale(RECT r) const { return m_pManager ? m_pManager->GetDPIObj()->Scale(r) : r; }

void CControlUI::SetPos(RECT rc, bool needInvalidate) {
    // An inverted rectangle collapses to zero width or height. For example, left 10 and right 5
    // become left 10 and right 10.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    m_rcItem = rc;
    m_bUpdateNeeded = false;
    PlaceWidget();
    if (needInvalidate) Invalidate();
}

void CControlUI::PlaceWidget() {
    // A widget not yet parented has no geometry worth setting; RealizeWidget places it later
    // through ApplyWidgetState.
    if (!m_pWidget || !m_pWidget->parentWidget()) return;
    POINT origin;
    // m_rcItem is in window coordinates, but Qt geometry is relative to the parent widget. A
    // parent at (100,50) with a child at (120,60) gives setGeometry(20,10,…).
    if (m_pParent && m_pParent->m_pWidget == m_pWidget->parentWidget())
        origin = POINT{m_pParent->m_rcItem.left, m_pParent->m_rcItem.top};
    m_pWidget->setGeometry(m_rcItem.left - origin.x, m_rcItem.top - origin.y, m_rcItem.Width(), m_rcItem.Height());
}

RECT CControlUI::GetPadding() const { return Scale(m_rcPadding); }
void CControlUI::SetPadding(RECT logical) { m_rcPadding = logical; NeedParentUpdate(); }
int CControlUI::GetFixedWidth() const { return Scale(m_cxyFixed.cx); }
int CControlUI::GetFixedHeight() const { return Scale(m_cxyFixed.cy); }
// Negative sizes clamp to 0, which means "take what is left". The parent is asked to lay out again
// because a child's size moves its siblings.
void CControlUI::SetFixedWidth(int logical) { m_cxyFixed.cx = std::max(0, logical); NeedParentUpdate(); }
void CControlUI::SetFixedHeight(int logical) { m_cxyFixed.cy = std::max(0, logical); NeedParentUpdate(); }
int CControlUI::GetMinWidth() const { return Scale(m_cxyMin.cx); }
int CControlUI::GetMaxWidth() const { return Scale(m_cxyMax.cx); }
int CControlUI::GetMinHeight() const { return Scale(m_cxyMin.cy); }
int CControlUI::GetMaxHeight() const { return Scale(m_cxyMax.cy); }
void CControlUI::SetMinWidth(int logical) { m_cxyMin.cx = std::max(0, logical); NeedParentUpdate(); }
void CControlUI::SetMaxWidth(int logical) { m_cxyMax.cx = std::max(0, logical); NeedParentUpdate(); }
void CControlUI::SetMinHeight(int logical) { m_cxyMin.cy = std::max(0, logical); NeedParentUpdate(); }
void CControlUI::SetMaxHeight(int logical) { m_cxyMax.cy = std::max(0, logical); NeedParentUpdate(); }

// By default the wanted size is the fixed size, so a control with no width or height set fills the
// space it is given.
SIZE CControlUI::EstimateSize(SIZE) { return SIZE{GetFixedWidth(), GetFixedHeight()}; }

void CControlUI::SetFloat(bool floating) { m_bFloat = floating; NeedParentUpdate(); }

void CControlUI::SetFloatPos(RECT logical) {
    m_rcFloat = logical;
    // The float rectangle also fixes the size. A pos of 10,20,110,70 gives a fixed size of 100x50.
    m_cxyFixed = SIZE{std::max(0, logical.Width()), std::max(0, logical.Height())};
    NeedParentUpdate();
}

void CControlUI::SetBkColor(DWORD argb) { m_dwBackColor = argb; Invalidate(); }
void CControlUI::SetBkImage(const std::string& image) { m_sBkImage = image; Invalidate(); }
void CControlUI::SetBorderColor(DWORD argb) { m_dwBorderColor = argb; Invalidate(); }
void CControlUI::SetFocusBorderColor(DWORD argb) { m_dwFocusBorderColor = argb; Invalidate(); }
void CControlUI::SetBorderSize(int logical) { m_nBorderSize = std::max(0, logical); Invalidate(); }
void CControlUI::SetBorderRound(SIZE logical) { m_cxyBorderRound = logical; Invalidate(); }
void CControlUI::SetTextColor(DWORD argb) { m_dwTextColor = argb; ApplyWidgetState(); Invalidate(); }
void CControlUI::SetDisabledTextColor(DWORD argb) { m_dwDisabledTextColor = argb; Invalidate(); }

void CControlUI::SetFont(int fontId) {
    m_iFont = fontId;
    if (m_pWidget) m_pWidget->setFont(GetQFont());
    NeedParentUpdate();
    Invalidate();
}

void CControlUI::SetTextStyle(UINT style) { m_uTextStyle = style; ApplyWidgetState(); Invalidate(); }
RECT CControlUI::GetTextPadding() const { return Scale(m_rcTextPadding); }
void CControlUI::SetTextPadding(RECT logical) { m_rcTextPadding = logical; Invalidate(); }

void CControlUI::SetVisible(bool visible) {
    if (m_bVisible == visible) return;
    m_bVisible = visible;
    // A widget is only created when the parent's widget exists and is visible; otherwise it waits
    // for the parent's RealizeChildren.
    if (IsVisible() && ParentShowsWidgets()) RealizeWidget();
    ApplyWidgetVisibility();
    // Visibility changes the space the parent must share, so the parent lays out again.
    NeedParentUpdate();
}

// Unlike SetVisible, this asks for no parent layout, because the parent that hides the control
// drives its own layout.
void CControlUI::SetInternVisible(bool visible) {
    if (m_bInternVisible == visible) return;
    m_bInternVisible = visible;
    if (IsVisible() && ParentShowsWidgets()) RealizeWidget();
    ApplyWidgetVisibility();
}

bool CControlUI::ParentShowsWidgets() const {
    return m_pParent && m_pParent->HasWidget() && m_pParent->IsVisible();
}

void CControlUI::RealizeWidget() {
    QWidget* parentWidget = m_pParent ? m_pParent->m_pWidget.data() : nullptr;
    // The widget counts as fresh when it was just created or still sits in another parent widget;
    // only then is it reparented and restacked.
    const bool fresh = !m_pWidget || (parentWidget && m_pWidget->parentWidget() != parentWidget);
    QWidget* own = GetWidget();
    if (fresh && parentWidget) {
        own->setParent(parentWidget);
        // Siblings stack in the order of the tree, whenever each got its widget.
        if (auto* parent = static_cast<CContainerUI*>(m_pParent->GetInterface("Container"))) {
            // When GetItemIndex answers -1, i starts at 0 and the i > 0 guard skips the loop.
            for (int i = parent->GetItemIndex(this) + 1; i > 0 && i < parent->GetCount(); ++i) {
                CControlUI* next = parent->GetItemAt(i);
                if (next->m_pWidget && next->m_pWidget->parentWidget() == parentWidget) {
                    own->stackUnder(next->m_pWidget);
                    break;
                }
            }
            // Reparenting may have put this widget above the container's scroll bars.
            parent->RaiseScrollBars();
        }
        ApplyWidgetState();
        // The layout for the new widget comes from the next update.
        NeedUpdate();
    }
    if (IsVisible()) RealizeChildren();
}

void CControlUI::ApplyWidgetVisibility() {
    if (!m_pWidget || !m_pWidget->parentWidget()) return;
    m_pWidget->setVisible(IsVisible());
}

namespace {
// Controls live on the UI thread only.
unsigned enabledTreeGeneration = 0;
}  // namespace

unsigned CControlUI::EnabledTreeGeneration() { return enabledTreeGeneration; }

void CControlUI::SetEnabled(bool enabled) {
    // The count rises on every call, even when the flag is unchanged, so cached IsEnabledInTree
    // answers are dropped. Disabling also clears the pressed/hover state.
    ++enabledTreeGeneration;
    m_bEnabled = enabled;
    if (!enabled) m_uButtonState = 0;
    if (m_pWidget) m_pWidget->setEnabled(enabled);
    Invalidate();
}

void CControlUI::SetMouseEnabled(bool enabled) {
    m_bMouseEnabled = enabled;
    if (m_pWidget) m_pWidget->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

bool CControlUI::IsEnabledInTree() const {
    // A parented Qt widget reports false from isEnabled while any ancestor widget is disabled, so
    // it already answers for the whole tree.
    if (m_pWidget && m_pWidget->parentWidget()) return m_pWidget->isEnabled();
    // A control not shown yet has no widget to ask; its parents answer.
    return m_bEnabled && (!m_pParent || m_pParent->IsEnabledInTree());
}

void CControlUI::SetFocus() {
    if (m_pWidget) m_pWidget->setFocus(Qt::OtherFocusReason);
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    // IsEnabledInTree depends on the parent chain, so a new parent invalidates cached answers.
    if (parent != m_pParent) ++enabledTreeGeneration;
    m_pManager = manager;
    m_pParent = parent;
    // Only a control placed under a parent is initialised here; Init itself runs DoInit once at
    // most.
    if (init && parent) Init();
}

bool CControlUI::VisitTree(const std::function<bool(CControlUI*)>& visitor) { return visitor(this); }

void CControlUI::Init() {
    // A control can be attached more than once (built with a manager, then added to a page).
    if (m_bInited) return;
    m_bInited = true;
    DoInit();
}

void CControlUI::Invalidate() {
    if (m_pWidget) m_pWidget->update();
}

void CControlUI::NeedUpdate() {
    m_bUpdateNeeded = true;
    if (m_pManager) m_pManager->NeedUpdate();
}

// The parent's layout is what positions this control. A root has no parent and marks itself.
void CControlUI::NeedParentUpdate() {
    if (m_pParent) m_pParent->NeedUpdate();
    else NeedUpdate();
}

void CControlUI::OnDPIChanged() {
    ApplyWidgetState();
    NeedUpdate();
}

void CControlUI::Event(TEventUI& event) { DoEvent(event); }

void CControlUI::DoEvent(TEventUI& event) {
    // A timer becomes a notify and returns before default handling. A context menu does the same
    // only when the menu is enabled and a manager exists. Every other event, focus changes
    // included, falls through to set bDefaultHandling.
    switch (event.Type) {
    case UIEVENT_SETFOCUS:
        m_bFocused = true;
        Invalidate();
        break;
    case UIEVENT_KILLFOCUS:
        m_bFocused = false;
        Invalidate();
        break;
    case UIEVENT_TIMER:
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
        return;
    case UIEVENT_CONTEXTMENU:
        if (m_bMenuUsed && m_pManager) {
            m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
            return;
        }
        break;
    default:
        break;
    }
    event.bDefaultHandling = true;
}

// The border is drawn last so that it lies over the text and images.
void CControlUI::DoPaint(QPainter& painter, const RECT&) {
    PaintBkColor(painter);
    PaintBkImage(painter);
    PaintStatusImage(painter);
    PaintText(painter);
    PaintBorder(painter);
}

void CControlUI::PaintBkColor(QPainter& painter) {
    // A colour of 0 means "no background".
    if (m_dwBackColor == 0) return;
    const QRect r = detail::ToQRect(m_rcItem);
    if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) {
        QPainterPath path;
        // The round size is a diameter, so the radius is half its scaled value. For example,
        // borderround 8 at 96 DPI gives a corner radius of 4.
        path.addRoundedRect(r, Scale(m_cxyBorderRound.cx) / 2.0, Scale(m_cxyBorderRound.cy) / 2.0);
        painter.fillPath(path, detail::ToQColor(m_dwBackColor));
    } else {
        painter.fillRect(r, detail::ToQColor(m_dwBackColor));
    }
}

void CControlUI::PaintBkImage(QPainter& painter) {
    if (!m_sBkImage.empty()) DrawImage(painter, m_sBkImage);
}

void CControlUI::PaintStatusImage(QPainter&) {}

void CControlUI::PaintText(QPainter&) {}

void CControlUI::PaintBorder(QPainter& painter) {
    // The focus colour is used only while the control is focused and that colour is non-zero.
    DWORD color = m_bFocused && m_dwFocusBorderColor ? m_dwFocusBorderColor : m_dwBorderColor;
    if (m_nBorderSize <= 0 || color == 0) return;
    // The width is at least 1 pixel once scaled, so a size of 1 never vanishes on a low scale.
    const int width = std::max(1, Scale(m_nBorderSize));
    QPen pen(detail::ToQColor(color));
    pen.setWidth(width);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A Qt pen is centred on the path, so an inset of half the width keeps the stroke inside
    // m_rcItem. A width of 3 is inset by 1.5.
    const double inset = width / 2.0;
    const QRectF r = QRectF(detail::ToQRect(m_rcItem)).adjusted(inset, inset, -inset, -inset);
    if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
        painter.drawRoundedRect(r, Scale(m_cxyBorderRound.cx) / 2.0, Scale(m_cxyBorderRound.cy) / 2.0);
    else painter.drawRect(r);
}

bool CControlUI::DrawImage(QPainter& painter, const std::string& image) {
    // With no manager, images are resolved at the default DPI.
    const CDPI defaultDpi;
    return detail::DrawImageString(painter, m_rcItem, image, m_pManager ? *m_pManager->GetDPIObj() : defaultDpi);
}

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

void CControlUI::SetAttribute(const std::string& name, const std::string& value) {
    RECT rc;
    DWORD color = 0;
    // Parsed once for every numeric attribute; atoi yields 0 for text that is not a number.
    const int number = std::atoi(value.c_str());
    if (EqualsNoCase(name, "name")) SetName(value);
    else if (EqualsNoCase(name, "text")) SetText(value);
    else if (EqualsNoCase(name, "tooltip")) SetToolTip(value);
    else if (EqualsNoCase(name, "userdata")) SetUserData(value);
    else if (EqualsNoCase(name, "tag")) SetTag(std::strtoull(value.c_str(), nullptr, 10));
    else if (EqualsNoCase(name, "resourcetext")) SetResourceText(ParseBoolValue(value));
    else if (EqualsNoCase(name, "pos")) {
        if (ParseRectValue(value, rc)) SetFloatPos(rc);
    } else if (EqualsNoCase(name, "float")) SetFloat(ParseBoolValue(value));
    else if (EqualsNoCase(name, "padding")) {
        if (ParseRectValue(value, rc)) SetPadding(rc);
    } else if (EqualsNoCase(name, "width")) SetFixedWidth(number);
    else if (EqualsNoCase(name, "height")) SetFixedHeight(number);
    else if (EqualsNoCase(name, "minwidth")) SetMinWidth(number);
    else if (EqualsNoCase(name, "minheight")) SetMinHeight(number);
    else if (EqualsNoCase(name, "maxwidth")) SetMaxWidth(number);
    else if (EqualsNoCase(name, "maxheight")) SetMaxHeight(number);
    else if (EqualsNoCase(name, "bkcolor") || EqualsNoCase(name, "bkcolor1")) {
        if (ParseColorValue(value, color)) SetBkColor(color);
    } else if (EqualsNoCase(name, "bordercolor")) {
        if (ParseColorValue(value, color)) SetBorderColor(color);
    } else if (EqualsNoCase(name, "focusbordercolor")) {
        if (ParseColorValue(value, color)) SetFocusBorderColor(color);
    } else if (EqualsNoCase(name, "textcolor")) {
        if (ParseColorValue(value, color)) SetTextColor(color);
    } else if (EqualsNoCase(name, "disabledtextcolor")) {
        if (ParseColorValue(value, color)) SetDisabledTextColor(color);
    } else if (EqualsNoCase(name, "bordersize")) SetBorderSize(number);
    else if (EqualsNoCase(name, "borderround")) {
        int cx = 0, cy = 0;
        // Either one or two numbers are accepted. "6" gives 6x6 and "6,4" gives 6x4; a second
        // value of 0 also falls back to the first.
        if (std::sscanf(value.c_str(), "%d,%d", &cx, &cy) >= 1) SetBorderRound(SIZE{cx, cy ? cy : cx});
    } else if (EqualsNoCase(name, "bkimage")) SetBkImage(value);
    else if (EqualsNoCase(name, "visible")) SetVisible(ParseBoolValue(value));
    else if (EqualsNoCase(name, "enabled")) SetEnabled(ParseBoolValue(value));
    else if (EqualsNoCase(name, "mouse")) SetMouseEnabled(ParseBoolValue(value));
    else if (EqualsNoCase(name, "menu")) SetContextMenuUsed(ParseBoolValue(value));
    else if (EqualsNoCase(name, "font")) SetFont(number);
    else if (EqualsNoCase(name, "align") || EqualsNoCase(name, "valign")) SetTextStyle(AlignStyle(m_uTextStyle, value));
    else if (EqualsNoCase(name, "endellipsis")) {
        // Only DT_END_ELLIPSIS is toggled; the other style bits are kept.
        SetTextStyle(ParseBoolValue(value) ? (m_uTextStyle | DT_END_ELLIPSIS) : (m_uTextStyle & ~DT_END_ELLIPSIS));
    } else if (EqualsNoCase(name, "wordbreak") || EqualsNoCase(name, "multiline")) {
        // Word breaking and single-line are kept mutually exclusive: turning one on turns the
        // other off.
        SetTextStyle(ParseBoolValue(value) ? ((m_uTextStyle | DT_WORDBREAK) & ~DT_SINGLELINE)
                                           : ((m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE));
    } else if (EqualsNoCase(name, "textpadding")) {
        if (ParseRectValue(value, rc)) SetTextPadding(rc);
    }
    // Anything else (cursor, virtualwnd, ...) is accepted and ignored.
}

void CControlUI::ApplyAttributeList(const std::string& list) {
    // The parser skips leading blanks and trims the name's trailing blanks, and the value runs
    // from the first quote after '=' to the next quote. For example, width="10" height="20" calls
    // SetAttribute twice. It stops at the first pair missing '=' or a closing quote, and a value
    // cannot contain a quote.
    size_t pos = 0;
    while (pos < list.size()) {
        while (pos < list.size() && std::isspace(static_cast<unsigned char>(list[pos]))) ++pos;
        const size_t eq = list.find('=', pos);
        if (eq == std::string::npos) return;
        std::string name = list.substr(pos, eq - pos);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
        const size_t q1 = list.find('"', eq);
        if (q1 == std::string::npos) return;
        const size_t q2 = list.find('"', q1 + 1);
        if (q2 == std::string::npos) return;
        SetAttribute(name, list.substr(q1 + 1, q2 - q1 - 1));
        pos = q2 + 1;
    }
}

QWidget* CControlUI::GetWidget() {
    // A new widget first receives the stored state and text. Visible children are then realized
    // inside it.
    if (!m_pWidget) {
        m_pWidget = CreateWidget();
        ApplyWidgetState();
        OnTextChanged();
        if (IsVisible()) RealizeChildren();
    }
    return m_pWidget;
}

bool CControlUI::HasWidget() const { return !m_pWidget.isNull(); }

// The default widget paints the control through DoPaint.
QWidget* CControlUI::CreateWidget() { return new detail::PaintedHost(this, false); }

void CControlUI::ApplyWidgetState() {
    if (!m_pWidget) return;
    // Each step re-applies stored state, so calling this again after a DPI change refreshes fonts
    // and geometry.
    m_pWidget->setToolTip(detail::ToQ(GetToolTip()));
    m_pWidget->setEnabled(m_bEnabled);
    m_pWidget->setAttribute(Qt::WA_TransparentForMouseEvents, !m_bMouseEnabled);
    m_pWidget->setFont(GetQFont());
    ApplyWidgetVisibility();
    PlaceWidget();
}

QFont CControlUI::GetQFont() const {
    // Without a manager, the font is taken at the default DPI.
    if (m_pManager) return m_pManager->GetFont(m_iFont);
    return CPaintManagerUI::FontAt(m_iFont, CDPI{});
}

}  // namespace DuiLib
