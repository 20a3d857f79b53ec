/*
 * Runs the settings window: the language choice, the lighting SDK server's row, and an update
 * check that starts each time the window initialises. A worker thread gets copies of the product
 * list, the window handle and the date file, so it never reads window members. It posts
 * placeholder rows first, then one answer per row index, then a done message with the failure
 * count. Each posted object is owned by the window once HandleCustomMessage takes it. A row's
 * status decides whether it can be ticked, whether WM_CLOSE is refused and which overall status is
 * shown.
 */
#include "update/setwnd/SetWnd.h"

#include <algorithm>
#include <memory>

#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "store/ShippedLists.h"
#include "update/http/HttpClient.h"
#include "update/setwnd/SdkServerLink.h"
#include "update/setwnd/UpdateInfoListItem.h"

using namespace DuiLib;

namespace {

// From the check thread to the window; the window owns what lParam points to once delivered.
constexpr UINT kRowsAddedMessage = WM_USER + 0x701;    // lParam: std::vector<UpdateResult>
// wParam is the index into the placeholder list, which AddRow added in the same order as the
// targets.
constexpr UINT kRowAnsweredMessage = WM_USER + 0x702;  // wParam: row, lParam: UpdateResult
// No lParam data, so nothing needs freeing.
constexpr UINT kCheckDoneMessage = WM_USER + 0x703;    // wParam: products without a server
// The new DPI arrives in the low word of wParam.
constexpr UINT kDpiChangedMessage = 736;
constexpr WPARAM kSysCommandMask = 0xFFF0;
// Used both when the check thread starts and when StopWorkers stops it.
constexpr uint32_t kWorkerStopMs = 500;
// A language index of -1 leaves the combo with nothing selected.
constexpr int kLanguageTabNone = -1;
// Tab indices of "get_update_tab_layout": the update list and the confirm page.
constexpr int kListPage = 0;
constexpr int kConfirmPage = 1;

// Set in InitWindow and cleared only by the window that set it; SettingsWindow() reads it.
HWND g_settingsWindow = 0;

// Hands raw ownership to the message. If the post fails, the data is deleted here; once the
// message is delivered, HandleCustomMessage wraps it back into a unique_ptr.
template <typename T> void PostOwned(HWND window, UINT msg, WPARAM wParam, std::unique_ptr<T> data) {
    T* raw = data.release();
    if (!DuiLib::PostMessage(window, msg, wParam, reinterpret_cast<LPARAM>(raw), [raw] { delete raw; })) delete raw;
}

// Only these seven DPI values are accepted; SetDisplayScale replaces any other value with 96.
bool IsAcceptedScale(int dpi) {
    static constexpr int kScales[] = {48, 72, 96, 120, 144, 168, 192};
    return std::find(std::begin(kScales), std::end(kScales), dpi) != std::end(kScales);
}

// Rows in these states wait for or run a download or installation; closing would lose it.
bool BlocksClose(int status) {
    // kOffered, kOfferedAgain, kCurrent, kFailed and kNotChecked rows let the window close.
    return status == UpdateStatus::kNone || status == UpdateStatus::kWaiting || status == UpdateStatus::kDownloading ||
           status == UpdateStatus::kDownloaded || status == UpdateStatus::kInstalling;
}

}  // namespace

// The date file path can still be replaced by SetUpdateTimeFile before the window initialises,
// because OnWindowInit is the first to read it.
CSetWnd::CSetWnd() : m_updateTimeFile(UpdateTimeFilePath()) {}

CSetWnd::~CSetWnd() { StopWorkers(); }

void CSetWnd::InitWindow() {
    // Published before any other setup, so SettingsWindow() finds the window while it is still
    // building.
    g_settingsWindow = GetHWND();
    m_pCloseBtn = FindControl("closebtn");
    m_pMaxBtn = FindControl("maxbtn");
    m_pRestoreBtn = FindControl("restorebtn");
    m_pMinBtn = FindControl("minbtn");
    m_pMenuBtn = FindControl("menubtn");
    m_pLaterBtn = FindControl("laterbtn");
    CControlUI* list = FindControl("device_update_list_info");
    // GetInterface yields null for a control of another kind, and every user of these pointers
    // checks for null.
    m_pUpdateList = list ? static_cast<CListUI*>(list->GetInterface("List")) : nullptr;
    CControlUI* combo = FindControl("Language_combox_info");
    m_pLanguageList = combo ? static_cast<CComboUI*>(combo->GetInterface("Combo")) : nullptr;
    // Applies a scale chosen by SetDisplayScale before the window existed.
    m_pm.SetDPI(m_dpi);
    ResizeToDesignSize();
}

void CSetWnd::ResizeToDesignSize() {
    // 630 x 540 at 144 DPI scales to 945 x 810.
    const SIZE size = m_pm.GetDPIObj()->Scale(SIZE{kWidth, kHeight});
    ResizeClient(size.cx, size.cy);
}

CControlUI* CSetWnd::CreateControl(const std::string& className) {
    if (className == "UpdateInfoListItem") return new CUpdateInfoListItemUI();
    return nullptr;
}

// Before the window exists, only m_dpi changes; InitWindow applies it later.
void CSetWnd::SetDisplayScale(int dpi) {
    if (!IsAcceptedScale(dpi)) {
        DebugOutput("SET_WND DPI SET ERROR");
        dpi = 96;
    }
    if (dpi == m_dpi) return;
    m_dpi = dpi;
    if (!GetHWND()) return;
    m_pm.SetDPI(dpi);
    ResizeToDesignSize();
}

void CSetWnd::SetOwnerAndLanguage(HWND owner, int languageIndex) {
    m_owner = owner;
    m_languageIndex = languageIndex;
}

// Gives null for an out-of-range index or an item that is not an update row, so loops over
// m_rowCount skip such items.
CUpdateInfoListItemUI* CSetWnd::Row(int index) const {
    if (!m_pUpdateList || index < 0 || index >= m_pUpdateList->GetCount()) return nullptr;
    CControlUI* item = m_pUpdateList->GetItemAt(index);
    return item ? static_cast<CUpdateInfoListItemUI*>(item->GetInterface("UpdateInfoListItem")) : nullptr;
}

bool CSetWnd::IsCloseRefused() const {
    for (int i = 0; i < m_rowCount; ++i)
        if (const CUpdateInfoListItemUI* row = Row(i); row && BlocksClose(row->GetStatus())) return true;
    return false;
}

void CSetWnd::Notify(TNotifyUI& msg) {
    if (msg.sType == DUI_MSGTYPE_WINDOWINIT) return OnWindowInit();
    // The SDK and autostart rows see each notification first, and a true result ends handling
    // here.
    if (OnSdkNotify(msg) || OnAutostartNotify(msg)) return;
    const std::string name = msg.pSender ? msg.pSender->GetName() : std::string();
    if (msg.sType == DUI_MSGTYPE_ITEMSELECT && name == "Language_combox_info") return OnLanguageChosen();
    if (msg.sType == DUI_MSGTYPE_SELECTCHANGED && name == "check_name_select") return OnTickChanged();
    if (msg.sType == DUI_MSGTYPE_CLICK) {
        if (name == "closebtn") {
            // Asked like any other close: refused while a confirmed row waits.
            PostMessage(WM_CLOSE, IDCANCEL, 0);
            return;
        }
        if (name == "laterbtn") {
            // "Later": confirmed rows go back to offered, since no download is running, and the window goes.
            for (int i = 0; i < m_rowCount; ++i)
                if (CUpdateInfoListItemUI* row = Row(i); row && row->GetStatus() == UpdateStatus::kWaiting) {
                    row->SetStatus(UpdateStatus::kOffered);
                    row->SetTickEnabled(true);
                }
            PostMessage(WM_CLOSE, IDCANCEL, 0);
            return;
        }
        if (name == "menubtn" || name == "homepage_btn") return;
        if (name == "set_in_update_wnd_btn") {
            if (CControlUI* tip = FindControl("update_tishi_layout")) tip->SetVisible(false);
            ResizeToDesignSize();
            return;
        }
        // Opens the confirm page; "update_OK_btn" on that page marks ticked rows as waiting and
        // disables this button.
        if (name == "update_fw_and_ap") return ShowUpdatePage(kConfirmPage);
        if (name == "update_cancel_btn") return ShowUpdatePage(kListPage);
        if (name == "update_OK_btn") {
            ConfirmTicked();
            if (CControlUI* update = FindControl("update_fw_and_ap")) update->SetEnabled(false);
            return ShowUpdatePage(kListPage);
        }
    }
    WindowImplBase::Notify(msg);
}

void CSetWnd::OnWindowInit() {
    FillLanguageList();
    InitSdkRow();
    InitAutostartRow();
    // Read before the check starts, so an up-to-date status can append this date.
    m_lastCheckDate = ReadOrCreateLastCheckDate(m_updateTimeFile);
    StartUpdateCheck();
}

void CSetWnd::FillLanguageList() {
    if (!m_pLanguageList) return;
    m_pLanguageList->RemoveAll();
    // Names are shown as literal text, because each language names itself.
    for (const LanguageEntry& language : ReadLanguageList(ProgramFolder() + "DefaultData/Language.config")) {
        auto* item = new CListLabelElementUI();
        // The language's own name, the same in every language.
        item->SetResourceText(false);
        item->SetText(language.Language_text);
        m_pLanguageList->Add(item);
    }
    if (m_languageIndex != kLanguageTabNone) m_pLanguageList->SelectItem(m_languageIndex, false, false);
}

void CSetWnd::StartUpdateCheck() {
    m_overallStatus = -1;
    ShowOverallStatus(UpdateOverall::kChecking);
    m_checkFinished = false;
    // The lambda copies m_targets, so later calls to SetProductList do not change a check that is
    // running.
    m_workers[0].Start(this,
                       [targets = m_targets, window = GetHWND(), file = m_updateTimeFile](const WorkerArgs& args) {
                           RunUpdateCheck(args, targets, window, file);
                       },
                       kWorkerStopMs);
}

void CSetWnd::RunUpdateCheck(const WorkerArgs& args, std::vector<ProductInfoEntry> targets, HWND window,
                             std::string updateTimeFile) {
    // Checked before and after each request, so a stopped check posts nothing more. The same test
    // is passed to RequestUpdateInfo so that it can end a waiting request.
    const auto stopped = [&args] { return args.stopEvent && args.stopEvent->Wait(0) == WaitResult::Signaled; };
    auto placeholders = std::make_unique<std::vector<UpdateResult>>();
    for (const ProductInfoEntry& target : targets) placeholders->push_back(PlaceholderResult(target));
    // All rows appear at once as "not checked" before any answer arrives.
    PostOwned(window, kRowsAddedMessage, 0, std::move(placeholders));

    int failures = 0;
    for (size_t k = 0; k < targets.size(); ++k) {
        if (stopped()) return;
        const ProductInfoEntry& target = targets[k];
        UpdateResult result = RequestUpdateInfo(MakeAppKey(target), target.firmwareVersion, target.productClass, stopped);
        if (stopped()) return;
        // Counts as a failure when the answer's name, uppercased, equals kNoLinkServer; the row
        // then falls back to its placeholder.
        if (result.name.size() == sizeof(kNoLinkServer) - 1 &&
            std::equal(result.name.begin(), result.name.end(), kNoLinkServer,
                       [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; })) {
            ++failures;
            result.name.clear();
        }
        if (result.name.empty()) result = PlaceholderResult(target);
        // The product's own name replaces the answer's name. ShowResult uses it for the local
        // file, so "X" gives UpdateDownloadFolder() + "X.exe", and a null name gives ".exe".
        result.name = target.productName ? target.productName : "";
        PostOwned(window, kRowAnsweredMessage, k, std::make_unique<UpdateResult>(std::move(result)));
        // Rewritten after every answered row, as the check goes.
        WriteLastCheckDate(updateTimeFile, TodayDateText());
    }
    // Sent even when every request failed, so that FinishCheck always sets the overall status.
    DuiLib::PostMessage(window, kCheckDoneMessage, static_cast<WPARAM>(failures), 0);
}

void CSetWnd::AddRow(const UpdateResult& result) {
    if (!m_pUpdateList) return;
    CDialogBuilder builder;
    // Builds one row from the row's layout, with this window's manager, so the row follows this
    // window's DPI.
    CControlUI* built = builder.Create(CUpdateInfoListItemUI::kLayout, {}, this, &m_pm);
    auto* row = built ? static_cast<CUpdateInfoListItemUI*>(built->GetInterface("UpdateInfoListItem")) : nullptr;
    if (!row) {
        DebugOutput("SetWnd: " + std::string(CUpdateInfoListItemUI::kLayout) + " failed: " + builder.GetLastError());
        delete built;
        return;
    }
    m_pUpdateList->Add(row);
    // One record per added row keeps record index and list index equal, which RefreshRow and
    // RowDisplayName rely on.
    m_records.emplace_back();
    ShowResult(*row, result, result.newVersionText, m_records.size() - 1);
}

void CSetWnd::RefreshRow(const UpdateResult& result, int index) {
    CUpdateInfoListItemUI* row = Row(index);
    if (!row || static_cast<size_t>(index) >= m_records.size()) return;
    // A row that is up to date or not checked shows an empty new-version column.
    const bool offered = result.status != UpdateStatus::kCurrent && result.status != UpdateStatus::kNotChecked;
    ShowResult(*row, result, offered ? result.newVersionText : std::string(),
               static_cast<size_t>(index));
}

void CSetWnd::ShowResult(CUpdateInfoListItemUI& row, const UpdateResult& result, const std::string& newVersionText,
                         size_t record) {
    row.SetFixedHeight(CUpdateInfoListItemUI::kRowHeight);
    row.SetProductName(RowDisplayName(record));
    row.SetCurrentVersionText(result.currentVersionText);
    row.SetNewVersionText(newVersionText);
    row.SetStatus(result.status);
    row.SetUserData(result.downloadPath);
    // Ticking stays off until FinishCheck decides which rows offer something.
    row.SetTickEnabled(false);
    m_records[record] = result;
    m_records[record].localFile = UpdateDownloadFolder() + result.name + ".exe";
    // Loops over rows use m_rowCount, so it follows every addition.
    m_rowCount = m_pUpdateList->GetCount();
}

std::string CSetWnd::RowDisplayName(size_t row) const {
    if (row >= m_targets.size()) return {};
    const ProductDisplayName name = DisplayNameOf(row, m_targets[row]);
    // Keys resolve in the current language, which is why RelabelRows runs again after a language
    // change.
    const auto text = [](const std::string& key) { return CResourceManager::GetInstance()->GetText(key); };
    // No kind key gives the model name alone, no model name gives the kind text alone, and both
    // give "Keyboard T3H7".
    if (name.kindKey.empty()) return name.modelName;
    if (name.modelName.empty()) return text(name.kindKey);
    return text(name.kindKey) + " " + name.modelName;
}

void CSetWnd::RelabelRows() {
    for (int i = 0; i < m_rowCount; ++i)
        if (CUpdateInfoListItemUI* row = Row(i)) row->SetProductName(RowDisplayName(static_cast<size_t>(i)));
}

// Only rows that are not kCurrent, kNone or kNotChecked become tickable and start ticked. Any such
// row shows the update button.
void CSetWnd::FinishCheck(int failures) {
    bool offered = false;
    for (int i = 0; i < m_rowCount; ++i) {
        CUpdateInfoListItemUI* row = Row(i);
        if (!row) continue;
        if (row->GetStatus() == UpdateStatus::kCurrent || row->GetStatus() == UpdateStatus::kNone ||
            row->GetStatus() == UpdateStatus::kNotChecked) {
            row->SetTickEnabled(false);
            continue;
        }
        row->SetTickEnabled(true);
        row->SetTicked(true, true);
        if (CControlUI* update = FindControl("update_fw_and_ap")) {
            update->SetEnabled(true);
            update->SetVisible(true);
        }
        offered = true;
    }
    m_checkFinished = true;
    // Nothing answered (unreachable, or only empty or unreadable answers): nothing is known to be
    // up to date either.
    bool anyAnswered = false;
    for (int i = 0; i < m_rowCount; ++i)
        if (const CUpdateInfoListItemUI* row = Row(i); row && row->GetStatus() != UpdateStatus::kNotChecked) anyAnswered = true;
    // An offer wins. Otherwise kNoServer if every target failed or no row answered: with no
    // targets, 0 failures equal 0 targets, which also gives kNoServer.
    if (offered) ShowOverallStatus(UpdateOverall::kOffered);
    else if (failures == static_cast<int>(m_targets.size()) || !anyAnswered) ShowOverallStatus(UpdateOverall::kNoServer);
    else ShowOverallStatus(UpdateOverall::kUpToDate);
}

void CSetWnd::ShowOverallStatus(int status) {
    static constexpr const char* kTextKeys[] = {"GetUpdateInfoText", "HaveUpdateInfoText", "NoUpdateInfoText",
                                                "ISUpdateINGText", "UpdateIsLastText"};
    // Statuses 0 to 4 index kTextKeys directly; anything outside that range is ignored.
    if (status < 0 || status > UpdateOverall::kUpToDate) return;
    m_overallStatus = status;
    if (CControlUI* ring = FindControl("update_status_ring")) ring->SetVisible(status == UpdateOverall::kChecking);
    if (CControlUI* image = FindControl("update_status_image")) {
        image->SetVisible(status != UpdateOverall::kChecking);
        // The mark tells an offer or a failure apart from a plain "up to date" at a glance.
        const bool attention = status == UpdateOverall::kOffered || status == UpdateOverall::kNoServer;
        image->SetBkImage(attention ? "setwnd/status_attention.svg" : "setwnd/status_ok.svg");
    }
    CControlUI* text = FindControl("Update_Status_text");
    if (!text) return;
    text->SetResourceText(true);
    text->SetText(kTextKeys[status]);
    // The owner's badge stands for an offered update, nothing else.
    if (status == UpdateOverall::kOffered && m_owner) DuiLib::PostMessage(m_owner, kSetWndShowBadge, 0, 0);
    if (status != UpdateOverall::kUpToDate) return;
    // The key is resolved once and then shown as literal text with the date appended, so the date
    // is not looked up as a key.
    const std::string resolved = text->GetText();
    text->SetResourceText(false);
    text->SetText(resolved + m_lastCheckDate);
    if (m_owner) DuiLib::PostMessage(m_owner, kSetWndClearBadge, 0, 0);
}

// The update button is shown and enabled exactly while at least one row is ticked.
void CSetWnd::OnTickChanged() {
    bool anyTicked = false;
    for (int i = 0; i < m_rowCount; ++i)
        if (CUpdateInfoListItemUI* row = Row(i); row && row->IsTicked()) anyTicked = true;
    if (CControlUI* update = FindControl("update_fw_and_ap")) {
        update->SetEnabled(anyTicked);
        update->SetVisible(anyTicked);
    }
}

void CSetWnd::ConfirmTicked() {
    for (int i = 0; i < m_rowCount; ++i) {
        CUpdateInfoListItemUI* row = Row(i);
        // Only offered rows take part. Ticked ones become kWaiting, which blocks closing until
        // "Later" or a download moves them on; unticked ones lose their tick box.
        if (!row || (row->GetStatus() != UpdateStatus::kOffered && row->GetStatus() != UpdateStatus::kOfferedAgain))
            continue;
        if (row->IsTicked()) row->SetStatus(UpdateStatus::kWaiting);
        else row->SetTickEnabled(false);
    }
}

void CSetWnd::ShowUpdatePage(int page) {
    CControlUI* control = FindControl("get_update_tab_layout");
    if (auto* tab = control ? static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr)
        tab->SelectItem(page);
}

void CSetWnd::OnLanguageChosen() {
    if (!m_pLanguageList) return;
    const int index = m_pLanguageList->GetCurSel();
    if (!m_owner || index < 0) return;
    m_languageIndex = index;
    // Sent synchronously; the owner answers with kSetWndApplyLanguage, which relabels the rows
    // here.
    DuiLib::SendMessage(m_owner, kSetWndApplyLanguage, static_cast<WPARAM>(index), 0);
}

LRESULT CSetWnd::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    bHandled = true;
    switch (msg) {
    case kRowsAddedMessage: {
        // Takes back ownership of the data from PostOwned, so the vector is freed when this case
        // returns.
        std::unique_ptr<std::vector<UpdateResult>> rows(reinterpret_cast<std::vector<UpdateResult>*>(lParam));
        if (rows)
            for (const UpdateResult& row : *rows) AddRow(row);
        return 0;
    }
    case kRowAnsweredMessage: {
        std::unique_ptr<UpdateResult> result(reinterpret_cast<UpdateResult*>(lParam));
        if (result) RefreshRow(*result, static_cast<int>(wParam));
        return 0;
    }
    case kCheckDoneMessage: FinishCheck(static_cast<int>(wParam)); return 0;
    case kSetWndForceClose:
        // The check thread is stopped before the window goes; nothing may touch members after
        // DestroyWindowNow.
        StopWorkers();
        DestroyWindowNow(IDCANCEL);  // may delete this
        return 0;
    case kSetWndApplyLanguage:
        RelabelRows();
        // Rebuilds the up-to-date text, whose key was turned into literal text with the date.
        if (m_overallStatus == UpdateOverall::kUpToDate) ShowOverallStatus(UpdateOverall::kUpToDate);
        m_pm.Invalidate();
        if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
        return 0;
    case kDpiChangedMessage:
        m_pm.SetDPI(static_cast<int>(wParam & 0xFFFF));
        m_pm.ResetDPIAssets();
        if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
        return 0;
    default: break;
    }
    bHandled = false;
    return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, bHandled);
}

LRESULT CSetWnd::OnClose(UINT, WPARAM, LPARAM, bool& bHandled) {
    // Returning handled keeps the window open with no message to the user.
    if (IsCloseRefused()) {
        bHandled = true;  // swallowed
        return 0;
    }
    StopWorkers();
    bHandled = false;
    return 0;
}

LRESULT CSetWnd::OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    bHandled = true;
    // A system close asks like WM_CLOSE: it ends this window, never the whole program.
    if ((wParam & kSysCommandMask) == SC_CLOSE) {
        PostMessage(WM_CLOSE, IDCANCEL, 0);
        return 0;
    }
    const LRESULT result = CWindowWnd::HandleMessage(msg, wParam, lParam);
    // Runs after default handling, so maximise, minimise and restore have taken effect.
    UpdateMaximiseButtons();
    return result;
}

void CSetWnd::UpdateMaximiseButtons() {
    const bool maximized = IsMaximized();
    // The buttons change only when the maximised state flips.
    if (maximized == m_wasMaximized) return;
    m_wasMaximized = maximized;
    if (m_pMaxBtn) m_pMaxBtn->SetVisible(!maximized);
    if (m_pRestoreBtn) m_pRestoreBtn->SetVisible(maximized);
}

void CSetWnd::StopWorkers() {
    for (WorkerThread& worker : m_workers)
        if (worker.Running()) worker.Stop(kWorkerStopMs, kObjectStopLines);
}

LRESULT CSetWnd::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
    StopWorkers();
    // Cleared only when it still names this window, so a newer settings window stays findable.
    if (g_settingsWindow == GetHWND()) g_settingsWindow = 0;
    bHandled = false;
    return 0;
}

void CSetWnd::OnFinalMessage(HWND hwnd) {
    if (g_settingsWindow == hwnd) g_settingsWindow = 0;
    // The final statement, because nothing may use the object after it deletes itself.
    if (m_deleteOnClose) delete this;
}

HWND SettingsWindow() { return g_settingsWindow; }

namespace {

// ---- the lighting SDK server's row: the switch, the port, and why the server could not start ----

constexpr const char kSwitchName[] = "sdk_server_switch";
constexpr const char kPortName[] = "sdk_server_port";
constexpr const char kStatusName[] = "sdk_server_status";
constexpr const char kRowName[] = "sdk_server_layout";
constexpr const char kPortInvalidKey[] = "sdk_port_invalid";

// One link for the program, kept in a function-local static; SetSdkServerLink replaces all of it.
SdkServerLink& Link() {
    static SdkServerLink link;
    return link;
}

}  // namespace

void SetSdkServerLink(SdkServerLink link) { Link() = std::move(link); }
const SdkServerLink& GetSdkServerLink() { return Link(); }

void CSetWnd::InitSdkRow() {
    const SdkServerLink& link = Link();
    CControlUI* row = FindControl(kRowName);
    auto* sw = static_cast<CCheckBoxUI*>(FindControl(kSwitchName) ? FindControl(kSwitchName)->GetInterface("CheckBox") : nullptr);
    auto* port = static_cast<CEditUI*>(FindControl(kPortName) ? FindControl(kPortName)->GetInterface("Edit") : nullptr);
    if (!row || !sw || !port) return;
    // The row is shown only when enabled, port and apply are all set; lastError is optional.
    const bool linked = link.enabled && link.port && link.apply;
    row->SetVisible(linked);
    if (!linked) return;
    sw->SetCheck(link.enabled(), false);
    port->SetNumberOnly(true);
    // Five digits hold the highest port, 65535.
    port->SetMaxChar(5);
    port->SetText(std::to_string(link.port()));
    ShowSdkStatus(link.lastError ? link.lastError() : std::string());
}

void CSetWnd::ShowSdkStatus(const std::string& textKey) {
    if (CControlUI* status = FindControl(kStatusName)) {
        // An empty key hides the status line.
        status->SetText(textKey);
        status->SetVisible(!textKey.empty());
    }
}

bool CSetWnd::OnSdkNotify(TNotifyUI& msg) {
    const std::string name = msg.pSender ? msg.pSender->GetName() : std::string();
    const bool switched = msg.sType == DUI_MSGTYPE_SELECTCHANGED && name == kSwitchName;
    // A port edit counts as done when the field loses focus or the user presses Return.
    const bool portDone = (msg.sType == DUI_MSGTYPE_KILLFOCUS || msg.sType == DUI_MSGTYPE_RETURN) && name == kPortName;
    if (!switched && !portDone) return false;
    const SdkServerLink& link = Link();
    auto* sw = static_cast<CCheckBoxUI*>(FindControl(kSwitchName)->GetInterface("CheckBox"));
    CControlUI* portEdit = FindControl(kPortName);
    if (!link.apply || !sw || !portEdit) return true;
    // "6742" gives 6742; "80", which is below 1024, "70000" and "" give nothing.
    const std::optional<uint16_t> typed = ParseServerPort(portEdit->GetText());
    if (!typed) {
        // Nothing changes: the switch shows whether the server runs.
        sw->SetCheck(link.enabled(), false);
        ShowSdkStatus(kPortInvalidKey);
        return true;
    }
    const uint16_t port = *typed;
    // A new port matters only while the server is on.
    if (portDone && !sw->GetCheck() && port == link.port()) return true;
    std::string errorKey;
    // Applies the switch state and port together, so a changed port with the switch off is still
    // stored.
    if (!link.apply(sw->GetCheck(), port, errorKey)) {
        sw->SetCheck(false, false);
        ShowSdkStatus(errorKey);
        return true;
    }
    ShowSdkStatus("");
    // Every switch or port notification ends here as handled, so Notify stops.
    return true;
}
