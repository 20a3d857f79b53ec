/*
 * Runs the modal music-style window. InitWindow collects the four style tabs, the four name edits
 * and the three sliders and shows the record held in info_. Notify routes tab, slider and
 * name-edit events into that record, and "okbtn" copies it to the result target before closing.
 * ShowMusicWindow opens one window at a time through OpenMusicWindow, runs it modally and copies
 * the edited record back only on a result of 1. The window deletes itself in OnFinalMessage, and
 * g_musicWindow is how the code tells whether it still exists.
 */
#include "app/music/MusicWnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

#include "app/language/LanguageSwitcher.h"
#include "platform/DebugOutput.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/ResourceManager.h"
#include "toolkit/Slider.h"
#include "toolkit/WindowMessages.h"

using namespace DuiLib;

namespace {
// SetDPI replaces any DPI not in this list with kDefaultDpi.
constexpr std::array<int, 7> kAcceptedDpis{48, 72, 96, 120, 144, 168, 192};
constexpr int kDefaultDpi = 96;
// The desktop's DPI-change message: new DPI in the low word of wParam.
constexpr UINT kDpiChangedMessage = 0x02E0;
constexpr const char* kSliderNames[] = {"audio_r_slider", "audio_g_slider", "audio_b_slider"};
constexpr const char kTabPrefix[] = "audio_select_tab";
constexpr const char kNamePrefix[] = "audio_edit_name";
constexpr const char kTitleKey[] = "music_window_title";
// OpenMusicWindow refuses a second window while this handle names a live one.
HWND g_musicWindow = 0;

std::string Localised(const char* key) { return CResourceManager::GetInstance()->GetText(key); }

// Esc leaves the window as its close button does, wherever the focus is inside it.
class EscapeCloser : public QObject {
public:
    explicit EscapeCloser(CMusicWnd& window) : window_(window) {}

protected:
    // The filter sits on the whole application, so it checks that the key reached a widget of this
    // window; returning false leaves Escape to any other window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* host = window_.GetHostWidget();
        if (!widget || !host || widget->window() != host) return false;
        window_.Close(0);
        return true;
    }

private:
    CMusicWnd& window_;
};

// 1 to 4 for "audio_select_tab1".."4" (or the name edits), else 0.
int StyleNumber(const std::string& name, const char* prefix) {
    // Example: "audio_select_tab3" gives 3; "audio_select_tab5" gives 0 for its digit and
    // "audio_select_tab12" gives 0 for its length.
    const std::string p(prefix);
    if (name.size() != p.size() + 1 || name.compare(0, p.size(), p) != 0) return 0;
    const char digit = name.back();
    return digit >= '1' && digit <= '4' ? digit - '0' : 0;
}
}  // namespace

void CMusicWnd::InitWindow() {
    // controlsFound_ ends true only if every tab, edit and slider and both buttons were found;
    // without them Notify honours only "closebtn" and OpenMusicWindow closes the window.
    controlsFound_ = true;
    for (int i = 0; i < kAudioStyleCount; ++i) {
        const std::string n = std::to_string(i + 1);
        CControlUI* tab = FindControl(kTabPrefix + n);
        CControlUI* edit = FindControl(kNamePrefix + n);
        tabs_[i] = tab ? static_cast<COptionUI*>(tab->GetInterface("Option")) : nullptr;
        names_[i] = edit ? static_cast<CEditUI*>(edit->GetInterface("Edit")) : nullptr;
        controlsFound_ = controlsFound_ && tabs_[i] && names_[i];
    }
    for (int c = 0; c < 3; ++c) {
        CControlUI* slider = FindControl(kSliderNames[c]);
        sliders_[c] = slider ? static_cast<CSliderUI*>(slider->GetInterface("Slider")) : nullptr;
        controlsFound_ = controlsFound_ && sliders_[c];
    }
    controlsFound_ = controlsFound_ && FindControl("okbtn") && FindControl("closebtn");
    if (!controlsFound_) {
        DebugOutput("GetAudioLightInfo control is NULL");
        return;
    }
    for (CSliderUI* slider : sliders_) {
        slider->SetMinValue(0);
        // The slider range matches the 0..9 range that ReadAudioLightInfo clamps components into.
        slider->SetMaxValue(kMaxStyleComponent);
    }
    ShowNames();
    // The tab of the current style is selected before ShowStyle, so the sliders show that style's
    // colour.
    tabs_[info_.style]->Selected(true, false);
    ShowStyle();
    FollowLanguage(GetHWND());
    escapeCloser_ = std::make_unique<EscapeCloser>(*this);
    // The filter is installed after every early return, and OnFinalMessage removes it only when
    // escapeCloser_ was set.
    qApp->installEventFilter(escapeCloser_.get());
}

std::string CMusicWnd::Title() { return Localised(kTitleKey); }

void CMusicWnd::ShowNames() {
    // Default names depend on the current language, so this runs again on every language change.
    for (int i = 0; i < kAudioStyleCount; ++i)
        names_[i]->SetText(ShownStyleName(i, info_.names[i], Localised(kDefaultStyleNameKeys[i])));
}

void CMusicWnd::ShowStyle() {
    const auto& colour = info_.Colour();
    for (int c = 0; c < 3; ++c) sliders_[c]->SetValue(colour[c]);
}

void CMusicWnd::OnStyleSelected(int style) {
    info_.style = static_cast<uint8_t>(style);
    ShowStyle();
}

void CMusicWnd::OnSlider(CControlUI* sender) {
    // Only the moved slider's component of the selected style changes; the other components keep
    // their values.
    for (int c = 0; c < 3; ++c)
        if (sender == sliders_[c])
            info_.colours[info_.style][c] = static_cast<uint8_t>(std::clamp(sliders_[c]->GetValue(), 0, int(kMaxStyleComponent)));
}

void CMusicWnd::OnNameEdited(CControlUI* sender) {
    for (int i = 0; i < kAudioStyleCount; ++i) {
        if (sender != names_[i]) continue;
        // Storing and then showing again means a cleared edit refills with the localised default,
        // while a typed name stays as typed.
        info_.names[i] = StoredStyleName(i, names_[i]->GetText(), Localised(kDefaultStyleNameKeys[i]));
        names_[i]->SetText(ShownStyleName(i, info_.names[i], Localised(kDefaultStyleNameKeys[i])));
    }
}

void CMusicWnd::Notify(TNotifyUI& msg) {
    // Without the controls, only a click on "closebtn" is handled below; every other event goes
    // straight to the base class.
    if (msg.pSender && controlsFound_) {
        const std::string& name = msg.pSender->GetName();
        if (msg.sType == DUI_MSGTYPE_CLICK) {
            if (name == "okbtn") {
                // The record is copied before Close, because the window deletes itself after its
                // last message.
                if (resultTarget_) *resultTarget_ = info_;
                return Close(1);
            }
            if (name == "closebtn") return Close(0);
        } else if (msg.sType == DUI_MSGTYPE_SELECTCHANGED) {
            const int number = StyleNumber(name, kTabPrefix);
            auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface("Option"));
            // SELECTCHANGED also fires for the option losing its selection; only the option
            // becoming selected changes the style.
            if (number > 0 && option && option->IsSelected()) return OnStyleSelected(number - 1);
        } else if (msg.sType == DUI_MSGTYPE_VALUECHANGED || msg.sType == DUI_MSGTYPE_MOVEVALUECHANGED) {
            return OnSlider(msg.pSender);
        } else if (msg.sType == DUI_MSGTYPE_KILLFOCUS && StyleNumber(name, kNamePrefix) > 0) {
            return OnNameEdited(msg.pSender);
        }
    } else if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender && msg.pSender->GetName() == "closebtn") {
        return Close(0);
    }
    WindowImplBase::Notify(msg);
}

LRESULT CMusicWnd::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    if (msg == kApplyLanguageMessage) {
        // The layout's texts follow by themselves; the title and the default names are ours.
        bHandled = true;
        if (QWidget* host = GetHostWidget()) host->setWindowTitle(QString::fromStdString(Title()));
        if (controlsFound_) ShowNames();
        m_pm.Invalidate();
        return 0;
    }
    if (msg != kDpiChangedMessage) return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, bHandled);
    bHandled = true;
    // Example: a wParam of 0x00780078 gives DPI 120; an unlisted value such as 110 becomes 96 in
    // SetDPI.
    SetDPI(static_cast<int>(wParam & 0xFFFF));
    m_pm.ResetDPIAssets();
    // The size is always scaled from the base kMusicWndWidth and kMusicWndHeight, so repeated DPI
    // changes do not compound.
    ResizeClient(m_pm.GetDPIObj()->Scale(kMusicWndWidth), m_pm.GetDPIObj()->Scale(kMusicWndHeight));
    CenterWindow();
    if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
    return 0;
}

void CMusicWnd::SetDPI(int dpi) {
    if (std::find(kAcceptedDpis.begin(), kAcceptedDpis.end(), dpi) == kAcceptedDpis.end()) {
        DebugOutput("SET_WND DPI SET ERROR");
        dpi = kDefaultDpi;
    }
    dpi_ = dpi;
    m_pm.SetDPI(dpi);
}

void CMusicWnd::OnFinalMessage(HWND hwnd) {
    // Everything tied to this window is undone before delete this; no member may be used after it.
    StopFollowingLanguage(hwnd);
    if (escapeCloser_) qApp->removeEventFilter(escapeCloser_.get());
    // The handle is cleared only when it is this window's, which tells ShowMusicWindow that the
    // window ended.
    if (g_musicWindow == hwnd) g_musicWindow = 0;
    delete this;
}

CMusicWnd* OpenMusicWindow(HWND mainWindow, int dpi, const AudioLightInfo& info) {
    // While a music window is live the call returns nullptr, and ShowMusicWindow returns 0 without
    // touching info.
    if (g_musicWindow && IsWindow(g_musicWindow)) return nullptr;
    auto* window = new CMusicWnd();
    window->SetAudioLightInfo(info);
    // Created under the name other programs have always known it by; the window manager shows the title.
    g_musicWindow = window->Create(mainWindow, "  ", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, kMusicWndWidth,
                                   kMusicWndHeight);
    if (QWidget* host = window->GetHostWidget()) host->setWindowTitle(QString::fromStdString(CMusicWnd::Title()));
    // The DPI is set after Create, then the client area is resized to the scaled size and centred.
    window->SetDPI(dpi);
    window->ResizeClient(window->GetPaintManager()->GetDPIObj()->Scale(kMusicWndWidth),
                         window->GetPaintManager()->GetDPIObj()->Scale(kMusicWndHeight));
    window->CenterWindow();
    // A window missing its controls is closed at once; the pointer is still returned.
    if (!window->HasControls()) window->Close(0);
    return window;
}

int ShowMusicWindow(HWND mainWindow, int dpi, AudioLightInfo& info) {
    CMusicWnd* window = OpenMusicWindow(mainWindow, dpi, info);
    if (!window) return 0;
    // The window deletes itself after its last message: "okbtn" hands the record over first.
    AudioLightInfo edited = info;
    // edited is a local copy, so a window closed any way but "okbtn" leaves the caller's info
    // unchanged.
    window->SetResultTarget(&edited);
    // The handle is taken before ShowModal because the window may delete itself during the loop.
    const HWND handle = g_musicWindow;
    const UINT result = window->ShowModal();
    // A loop ended from outside (the application quitting) leaves the window open: it must not
    // write into the record of this call any more.
    if (handle && g_musicWindow == handle && IsWindow(handle)) {
        window->SetResultTarget(nullptr);
        return 0;
    }
    // Only "okbtn" closes with 1; "closebtn", Escape and missing controls close with 0.
    if (result != 1) return 0;
    info = edited;
    return 1;
}

HWND MusicWindowHandle() { return g_musicWindow; }
