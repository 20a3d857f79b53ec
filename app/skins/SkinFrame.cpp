/*
 * Runs the skin chooser pop-up: Open creates a window that deletes itself, and OnCreate builds it
 * from skin.xml, sizes it for the owner's DPI, places it under the anchor and marks the saved
 * choice. Clicks arrive through Notify, and each choice goes through Choose, which announces it,
 * saves it and moves the mark. A Qt event filter on the host closes the chooser on Esc or on
 * losing activation, except while the custom image dialog runs.
 */
#include "app/skins/SkinFrame.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

#include "app/skins/CustomImageDialog.h"
#include "app/skins/SkinChoiceFile.h"
#include "app/skins/SkinObserver.h"
#include "app/dialogs/WindowDpi.h"
#include "app/dialogs/WindowTitle.h"
#include "toolkit/Container.h"
#include "toolkit/DialogBuilder.h"
#include "toolkit/WindowMessages.h"
#include "platform/DebugOutput.h"

using namespace DuiLib;

namespace {

constexpr UINT kSkinFrameIcon = 128;
constexpr int kImageTab = 0;
constexpr int kColourTab = 1;

// Light enough to stand out on every thumbnail and swatch, the accent-coloured one included.
constexpr DWORD kMarkColour = 0xFFE8EAF0;
constexpr int kMarkBorder = 2;
constexpr DWORD kThumbnailBorderColour = 0xFF2A2F39;
constexpr int kThumbnailBorder = 1;

// Turns the host's deactivation and Esc into the chooser's close.
class FocusWatch : public QObject {
public:
    explicit FocusWatch(CSkinFrame* frame) : m_frame(frame) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowDeactivate) m_frame->OnDeactivated();
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_frame->Close(IDCANCEL);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CSkinFrame* m_frame;
};

void Announce(const SkinChangedParam& param) { TheSkinObserver().Announce(param); }

HWND g_openFrame = 0;

}  // namespace

CSkinFrame* CSkinFrame::Open(HWND parent, CControlUI* anchor) {
    auto* frame = new CSkinFrame(parent, anchor, SkinChoiceFilePath());
    // From here the frame owns itself; the caller gets the pointer but must not delete it.
    g_openFrame = frame->Create(parent, "skinframe", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    return frame;
}

HWND CSkinFrame::OpenWindow() { return g_openFrame && IsWindow(g_openFrame) ? g_openFrame : 0; }

CSkinFrame::CSkinFrame(HWND parent, CControlUI* anchor, std::string choiceFilePath)
    : m_hParent(parent), m_pAnchor(anchor), m_choiceFilePath(std::move(choiceFilePath)) {}

CSkinFrame::~CSkinFrame() {
    // The filter is removed before m_focusWatch is destroyed with the members, so the host never
    // calls a deleted filter.
    if (QWidget* host = GetHostWidget(); host && m_focusWatch) host->removeEventFilter(m_focusWatch.get());
    m_pm.SetClosing();
    m_pm.RemoveAllTimers();
    delete m_pm.DetachRoot();
}

void CSkinFrame::OnCreate() {
    QWidget* host = GetHostWidget();
    SetIcon(kSkinFrameIcon);
    m_pm.Init(GetHWND(), host, GetWindowClassName());
    CDialogBuilder builder;
    CControlUI* root = builder.Create("skin.xml", {}, nullptr, &m_pm);
    if (!root) {
        DebugOutput("CSkinFrame: skin.xml failed: " + builder.GetLastError());
        // An empty vertical layout keeps the window usable when skin.xml fails; later lookups then
        // find nothing and the tab and mark steps do nothing.
        root = new CVerticalLayoutUI();
    }
    TakeOwnerDpi(m_pm, m_hParent);
    // The layout's initial size is scaled to the owner's DPI taken just above; a zero size leaves
    // the host as it is.
    const SIZE init = m_pm.GetDPIObj()->Scale(m_pm.GetInitSize());
    if (init.cx > 0 && init.cy > 0) host->resize(init.cx, init.cy);
    m_pm.AttachDialog(root);
    m_pm.AddNotifier(this);
    // A plain window: nothing else makes the root follow the host's size.
    m_pm.OnHostResized(host->width(), host->height());
    // Placed after the resize, since the left edge is computed from the host's width.
    PlaceUnderAnchor();
    SetWindowTitleKey(*this, "skin_window_title");
    // The saved choice decides the marked thumbnail and the first tab: a colour opens the colour
    // tab.
    const SkinChangedParam current = ReadSkinChoice(m_choiceFilePath, CPaintManagerUI::GetResourcePath());
    MarkChoice(current);
    ShowTab(current.isColour ? kColourTab : kImageTab);
    m_focusWatch = std::make_unique<FocusWatch>(this);
    host->installEventFilter(m_focusWatch.get());
}

void CSkinFrame::PlaceUnderAnchor() {
    CWindowWnd* parent = FromHandle(m_hParent);
    QWidget* parentHost = parent ? parent->GetHostWidget() : nullptr;
    QWidget* host = GetHostWidget();
    if (!m_pAnchor || !parentHost || !host) return;
    const RECT anchor = m_pAnchor->GetPos();
    const QPoint bottomRight = parentHost->mapToGlobal(QPoint(anchor.right, anchor.bottom));
    // The anchor's rectangle is in the parent's coordinates; the chooser's right edge lines up
    // with the anchor's right and its top with the anchor's bottom. Example: an anchor corner
    // mapped to (800, 40) and a 300-wide chooser give (500, 40).
    host->move(bottomRight.x() - host->width(), bottomRight.y());
}

void CSkinFrame::OnDeactivated() {
    if (!m_bChoosingFile) Close(IDCANCEL);
}

void CSkinFrame::ShowTab(int index) {
    CControlUI* control = m_pm.FindControl("skin_tab");
    if (auto* tab = control ? static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr)
        tab->SelectItem(index);
}

void CSkinFrame::ChooseCustomImage() {
    // The modal dialog takes the focus from the chooser; that must not close it underneath us.
    m_bChoosingFile = true;
    const std::optional<std::string> path = RunCustomImageChooser(GetHWND());
    m_bChoosingFile = false;
    // A cancelled dialog or an empty path leaves the current skin unchanged.
    if (path && !path->empty()) Choose(SkinChangedParam{false, 0, *path});
}

void CSkinFrame::Choose(const SkinChangedParam& skin) {
    // Announcing first repaints the windows even when the file write below fails.
    Announce(skin);
    // Kept for the next start; a failed write leaves this session's choice in place.
    if (!WriteSkinChoice(m_choiceFilePath, skin)) DebugOutput("CSkinFrame: " + m_choiceFilePath + " could not be written");
    MarkChoice(skin);
}

void CSkinFrame::MarkChoice(const SkinChangedParam& skin) {
    CControlUI* root = m_pm.GetRoot();
    if (!root) return;
    root->VisitTree([&skin](CControlUI* control) {
        const std::string& name = control->GetName();
        bool chosen = false;
        // Image thumbnails carry their image name in their user data; colour swatches are matched
        // by their own background colour.
        if (name == "skin_image_btn") chosen = !skin.isColour && control->GetUserData() == skin.image;
        else if (name == "skin_color_btn") chosen = skin.isColour && control->GetBkColor() == skin.colour;
        else return true;
        // Every thumbnail and swatch is reset in the same walk, so the previous mark is cleared.
        control->SetBorderColor(chosen ? kMarkColour : kThumbnailBorderColour);
        control->SetBorderSize(chosen ? kMarkBorder : kThumbnailBorder);
        return true;
    });
}

void CSkinFrame::Notify(TNotifyUI& msg) {
    if (msg.sType != DUI_MSGTYPE_CLICK || !msg.pSender) return;
    CControlUI* sender = msg.pSender;
    const std::string& name = sender->GetName();
    if (name == "skin_image_btn") {
        Choose(SkinChangedParam{false, 0, sender->GetUserData()});
    } else if (name == "skin_color_btn") {
        Choose(SkinChangedParam{true, sender->GetBkColor(), {}});
    } else if (name == "skin_color") {
        ShowTab(kColourTab);
    } else if (name == "skin_image") {
        ShowTab(kImageTab);
    } else if (name == "skin_reset") {
        Choose(SkinChangedParam{false, 0, kDefaultSkinImage});
    } else if (name == "skin_Custom") {
        ChooseCustomImage();
    }
}

LRESULT CSkinFrame::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The manager is marked closing as soon as the window is destroyed, before OnFinalMessage
    // deletes the frame.
    if (msg == WM_DESTROY) m_pm.SetClosing();
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void CSkinFrame::OnFinalMessage(HWND hwnd) {
    // The handle is cleared only if it is this chooser's, so a newer chooser stays known.
    if (g_openFrame == hwnd) g_openFrame = 0;
    delete this;
}
