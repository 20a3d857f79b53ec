/*
 * A message box whose height grows to fit its text. PrepareBox creates the box and applies the
 * title, text, DPI and buttons before centring it. ShowMessageBox then runs it modally and returns
 * 1 on confirm, while ShowNotice shows it modelessly with no owner. FitHeightToText first puts the
 * box back to its layout height at the current DPI, then measures the wrapped text with Qt font
 * metrics and grows the box by any shortfall. Each box deletes itself in OnFinalMessage.
 */
#include "app/dialogs/MsgWnd.h"

#include "app/dialogs/WindowTitle.h"

#include <algorithm>

#include <QFontMetrics>
#include <QWidget>

#include "toolkit/Button.h"
#include "toolkit/PaintManager.h"
#include "platform/DebugOutput.h"

using namespace DuiLib;

namespace {
// Used whenever a requested DPI is not in kMessageBoxDpis.
constexpr int kDefaultDpi = 96;
// Bounds the measuring box of a wrapped message; no message comes near it.
constexpr int kTallestText = 100000;
bool IsAcceptedDpi(int dpi) {
    return std::find(kMessageBoxDpis.begin(), kMessageBoxDpis.end(), dpi) != kMessageBoxDpis.end();
}
}  // namespace

void CMsgWnd::InitWindow() { m_pCloseBtn = static_cast<CButtonUI*>(FindControl("closebtn")); }

void CMsgWnd::Notify(TNotifyUI& msg) {
    if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender) {
        const std::string& name = msg.pSender->GetName();
        // Close code 1 is the only one ShowMessageBox treats as confirmed; cancel and the close
        // button both give 0.
        if (name == "confirm_btn") return Close(1);
        if (name == "cancel_btn" || name == "closebtn") return Close(0);
    }
    WindowImplBase::Notify(msg);
}

LRESULT CMsgWnd::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    if (msg != kDpiChangedMessage) return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, bHandled);
    bHandled = true;
    m_dpi = static_cast<int>(wParam & 0xFFFF);
    m_pm.SetDPI(m_dpi);
    // DPI assets are reset after the new DPI is set, so fonts and images are rebuilt at that
    // scale.
    m_pm.ResetDPIAssets();
    // With a null lParam, the position and size are kept.
    if (const auto* suggested = reinterpret_cast<const RECT*>(lParam)) {
        MoveWindow(suggested->left, suggested->top);
        ResizeClient(suggested->Width(), suggested->Height());
    }
    if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
    // The refit comes last because the new fonts change the text's height.
    FitHeightToText();
    return 0;
}

void CMsgWnd::OnFinalMessage(HWND) { delete this; }

void CMsgWnd::SetTitle(const std::string& title) {
    if (CControlUI* label = FindControl("MessageTitle")) label->SetText(title);
}

void CMsgWnd::SetText(const std::string& text, bool textIsKey) {
    if (CControlUI* label = FindControl("MessageText")) {
        label->SetResourceText(textIsKey);
        label->SetText(text);
    }
    FitHeightToText();
}

void CMsgWnd::ResizeHeight(int height) {
    QWidget* host = GetHostWidget();
    // Only the height changes; the width is kept.
    ResizeClient(host->width(), height);
    // A hidden window gets no resize event before it shows: the layout follows at once.
    m_pm.OnHostResized(host->width(), host->height());
    m_pm.UpdateLayout();
}

void CMsgWnd::FitHeightToText() {
    CControlUI* label = FindControl("MessageText");
    QWidget* host = GetHostWidget();
    if (!label || !host) return;
    const SIZE layout = m_pm.GetDPIObj()->Scale(m_pm.GetInitSize());
    // Going back to the layout height first lets a shorter text shrink the box again. Otherwise
    // only a relayout runs, so the label's position below is current.
    if (layout.cy > 0 && host->height() != layout.cy) ResizeHeight(layout.cy);
    else m_pm.UpdateLayout();
    const RECT box = label->GetPos();
    const RECT padding = label->GetTextPadding();
    const int width = box.right - box.left - padding.left - padding.right;
    const int room = box.bottom - box.top - padding.top - padding.bottom;
    if (width <= 0) return;  // not laid out yet
    const QRect need = QFontMetrics(label->GetQFont())
                           .boundingRect(QRect(0, 0, width, kTallestText), Qt::TextWordWrap,
                                         QString::fromStdString(label->GetText()));
    // For example, with 40 pixels of room, a 70-pixel text and a host 300 high, the box grows to
    // 330.
    if (need.height() > room) ResizeHeight(host->height() + need.height() - room);
}

void CMsgWnd::SetButtons(int buttons) {
    CControlUI* confirm = FindControl("confirm_btn");
    CControlUI* cancel = FindControl("cancel_btn");
    if (!confirm || !cancel) return;
    // Any other buttons value leaves visibility as the layout has it.
    if (buttons == kMessageBoxNotice) {
        cancel->SetVisible(false);
        confirm->SetVisible(true);
    } else if (buttons == kMessageBoxQuestion) {
        cancel->SetVisible(true);
        confirm->SetVisible(true);
    }
}

void CMsgWnd::SetDPI(int dpi) {
    // For example, 100 is not in the list, so it is logged and 96 is used.
    if (!IsAcceptedDpi(dpi)) {
        DebugOutput("MSG_WND DPI SET ERROR");
        dpi = kDefaultDpi;
    }
    // Repeating the current DPI skips rescaling every window.
    if (dpi == m_dpi) return;
    m_dpi = dpi;
    // This applies to every toolkit window, not only this box.
    CPaintManagerUI::SetAllDPI(dpi);
    FitHeightToText();
}

namespace {
// A box with its texts, buttons and scale, centred; false when its layout is unusable (the box is
// then already closing, and deletes itself once its queue runs).
bool PrepareBox(CMsgWnd* box, HWND parent, const std::string& title, const std::string& text, int dpi, int textIsKey,
                    int buttons) {
    // Create loads the layout, and the checks and setters below rely on the controls it brings.
    box->Create(parent, "msgwnd", WS_POPUP, WS_EX_TOOLWINDOW);
    SetWindowTitleKey(*box, "msg_window_title");
    if (!box->FindControl("confirm_btn")) {
        // Without its layout the box could never be answered: it closes at once as "not confirmed".
        DebugOutput("MsgWnd: layout XML_MSG has no confirm_btn");
        box->Close(0);
        return false;
    }
    if (!title.empty()) box->SetTitle(title);
    if (!text.empty()) box->SetText(text, textIsKey != 0);
    box->SetDPI(dpi);
    box->SetButtons(buttons);
    box->CenterWindow();
    return true;
}
}  // namespace

int ShowMessageBox(HWND parent, const std::string& title, const std::string& text, int dpi, int textIsKey,
                   int buttons) {
    auto* box = new CMsgWnd();
    if (!PrepareBox(box, parent, title, text, dpi, textIsKey, buttons)) {
        // The modal loop still runs so that the closing box processes its queue and deletes
        // itself; the answer is then 0.
        box->ShowModal();
        return 0;
    }
    // The window deletes itself after its last message; only the result is used afterwards.
    return box->ShowModal() == 1 ? 1 : 0;
}

HWND ShowNotice(const std::string& textKey, int dpi) {
    auto* box = new CMsgWnd();
    // On failure the box has already been told to close, so only 0 is returned.
    if (!PrepareBox(box, 0, "", textKey, dpi, 1, kMessageBoxNotice)) return 0;
    box->ShowWindow(true);
    return box->GetHWND();
}
