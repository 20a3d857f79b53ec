/*
 * The About window shows a version line made of a language text followed by the product label of
 * the last ProductTable entry. At most one About window is open at a time: OpenAbout records its
 * handle in g_aboutWindow, and OnFinalMessage clears it before the window deletes itself. A
 * kApplyLanguageMessage rebuilds the version line in the new language. System commands run in the
 * toolkit first, and then the maximise and restore buttons are brought into line with the result.
 */
#include "app/dialogs/AboutWnd.h"

#include "app/dialogs/WindowDpi.h"
#include "app/dialogs/WindowTitle.h"
#include "app/language/LanguageSwitcher.h"
#include "toolkit/Control.h"
#include "toolkit/WindowMessages.h"
#include "device/registry/ModelRegistry.h"

using namespace DuiLib;

namespace {
constexpr int kAboutWidth = 800;
constexpr int kAboutHeight = 572;
// Handle of the open About window, or 0 when there is none.
HWND g_aboutWindow = 0;
}  // namespace

void CAboutWnd::InitWindow() {
    m_pCloseBtn = FindControl("closebtn");
    m_pMaxBtn = FindControl("maxbtn");
    m_pRestoreBtn = FindControl("restorebtn");
    m_pMinBtn = FindControl("minbtn");
    m_pMenuBtn = FindControl("menubtn");
}

void CAboutWnd::Notify(TNotifyUI& msg) {
    if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender) {
        const std::string& name = msg.pSender->GetName();
        if (name == "closebtn") return Close(0);
        // Clicks on the menu and homepage buttons are swallowed here and never reach the base
        // class.
        if (name == "menubtn" || name == "homepage_btn") return;
    }
    WindowImplBase::Notify(msg);
}

LRESULT CAboutWnd::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    if (msg != kApplyLanguageMessage) return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, bHandled);
    bHandled = true;
    SetVersionLine();
    // Both the repaint and the relayout are requested, so the new text is drawn at its new width.
    m_pm.Invalidate();
    if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
    return 0;
}

LRESULT CAboutWnd::OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // Let the toolkit carry out the command first, then follow the new state with the buttons.
    bHandled = true;
    const LRESULT result = CWindowWnd::HandleMessage(msg, wParam, lParam);
    UpdateMaximiseButtons();
    return result;
}

void CAboutWnd::UpdateMaximiseButtons() {
    const bool maximized = IsMaximized();
    // Buttons are touched only when the state changes; m_bWasMaximized starts false, matching a
    // window that opens unmaximised.
    if (maximized == m_bWasMaximized) return;
    m_bWasMaximized = maximized;
    if (m_pMaxBtn) m_pMaxBtn->SetVisible(!maximized);
    if (m_pRestoreBtn) m_pRestoreBtn->SetVisible(maximized);
}

void CAboutWnd::OnFinalMessage(HWND hwnd) {
    // The handle is cleared only when it belongs to the window being destroyed.
    if (g_aboutWindow == hwnd) g_aboutWindow = 0;
    // Nothing of the object may be used after this.
    delete this;
}

void CAboutWnd::SetVersionLine() {
    CControlUI* probe = FindControl("text_test");
    CControlUI* version = FindControl("software_ver_label");
    if (!probe || !version) return;
    // The hidden label resolves the key in the current language.
    probe->SetResourceText(true);
    probe->SetText("software_rev_text");
    version->SetResourceText(false);
    // ProductTable must hold at least one entry, because its last one supplies the label.
    version->SetText(probe->GetText() + ProductTable().back().extraLabel);
}

CAboutWnd* OpenAbout(HWND mainWindow) {
    // The IsWindow check keeps a stale handle from blocking a new window.
    if (g_aboutWindow && IsWindow(g_aboutWindow)) return nullptr;
    auto* about = new CAboutWnd();
    g_aboutWindow = about->Create(mainWindow, "  ", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, kAboutWidth,
                                  kAboutHeight);
    // The new window starts at the main window's scale before its text is set and it is centred.
    TakeOwnerDpi(*about->GetPaintManager(), mainWindow);
    about->SetVersionLine();
    SetWindowTitleKey(*about, "about_window_title");
    about->CenterWindow();
    return about;
}

void ShowAbout(HWND mainWindow) {
    // ShowModal runs only when a new window was actually opened.
    if (CAboutWnd* about = OpenAbout(mainWindow)) about->ShowModal();
}

HWND AboutWindowHandle() { return g_aboutWindow; }
