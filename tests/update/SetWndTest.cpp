// The settings window offscreen, asking a real update service on 127.0.0.1.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <chrono>

#include "app/language/InterfaceFonts.h"
#include "store/JsonFile.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/update/UpdateServer.h"
#include "update/http/HttpClient.h"
#include "update/setwnd/SetWnd.h"
#include "update/setwnd/UpdateInfoListItem.h"

using namespace DuiLib;
using namespace ToolkitTest;
using namespace updatetest;

namespace {

// The T5K1 keyboard connected at release 0x0104; the other keyboards absent; the application at 1.0.0.
constexpr const char kKeyboardKey[] = "NUVEX_1_QT40R17B_T5K1_1";
constexpr const char kApplicationKey[] = "NUVEX_0_ALL_RW5_BQ4_BQ3_1";

// Loads the resources, then the language file, then rebuilds the fonts for that script, and only
// then reloads the text so every label is re-read in the new language and font. "zh" picks
// Chinese; any other value falls back to English.
void UseLanguage(const std::string& language) {
    CResourceManager::GetInstance()->LoadResource();
    const bool chinese = language == "zh";
    CResourceManager::GetInstance()->LoadLanguage(chinese ? "lang/lan_cn.xml" : "lang/lan_en.xml");
    RebuildInterfaceFonts(chinese ? "Noto Sans CJK SC" : "Noto Sans");
    CResourceManager::GetInstance()->ReloadText();
}

// Every product answers "nothing newer" unless told otherwise.
Json::Value Answers(const std::string& keyboardAnswer, const std::string& otherAnswer) {
    // The keyboard key always gets keyboardAnswer. Any product not listed under "by_key" gets the
    // "default" body, which is otherAnswer.
    Json::Value answers;
    answers["by_key"][kKeyboardKey]["body"] = keyboardAnswer;
    // The application key gets a fixed version 100 ("1.0.0") answer, matching its installed
    // version, so it reads as current. When otherAnswer is empty, it gets the empty body instead,
    // like everything else.
    answers["by_key"][kApplicationKey]["body"] = otherAnswer.empty() ? otherAnswer : R"({"name":"AP","version":"100","version_name":"1.0.0"})";
    answers["default"]["body"] = otherAnswer;
    return answers;
}

class SetWndTest : public ::testing::Test {
protected:
    // Each test gets its own folder, named after the test. Pointing XDG_CONFIG_HOME into that
    // folder keeps config lookups out of the user's real directory. The owner window must exist
    // before Open, which uses its HWND as the parent and as the target of the window's messages.
    void SetUp() override {
        dir_ = TestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        config_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (dir_ / "config").string());
        timeFile_ = (dir_ / "user" / "updatetime.config").string();
        UseLanguage("en");
        owner_ = OpenWindow("toolkit-test/demo.xml");
    }
    void TearDown() override {
        // The window may already be closed by the test. Only a live window is asked to close, and
        // the wait lets it finish before it is deleted.
        if (wnd_ && IsWindow(wnd_->GetHWND())) {
            // A confirmed row refuses the close; "later" always closes.
            if (CControlUI* later = wnd_->FindControl("laterbtn")) later->Activate();
            PumpUntil([&] { return !IsWindow(wnd_->GetHWND()); });
        }
        // Pumping before and after the deletes drains messages still queued for these windows.
        // wnd_ goes first because owner_ is its owner.
        Pump();
        delete wnd_;
        delete owner_;
        Pump();
    }

    // Open does not free a previous window; it overwrites wnd_. Callers opening a second window
    // must delete the first and null wnd_ beforehand. Pass waitForTheCheck false to inspect the
    // window while the check is still running.
    CSetWnd& Open(const std::string& serviceUrl, int dpi = 96, bool waitForTheCheck = true) {
        service_.reset();  // restores the old value before the new one is set
        service_ = std::make_unique<ScopedEnv>(kUpdateServiceVariable, serviceUrl);
        wnd_ = new CSetWnd();
        const DeviceVersionSource devices[] = {{true, 0x0104}};
        wnd_->SetProductList(UpdateTargets(devices));
        wnd_->SetOwnerAndLanguage(owner_->GetHWND(), 1);
        wnd_->SetUpdateTimeFile(timeFile_);
        // The scale is set before Create so the first layout uses it. For example, 144 dpi gives a
        // host widget 3/2 of kWidth by kHeight.
        wnd_->SetDisplayScale(dpi);
        wnd_->Create(owner_->GetHWND(), "SetWnd", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, CSetWnd::kWidth,
                     CSetWnd::kHeight);
        if (waitForTheCheck) {
            // Waits up to 8000 ms for every product's answer. A silent or unreachable service must
            // still end the check within that bound.
            EXPECT_TRUE(PumpUntil([&] { return wnd_->IsCheckFinished(); }, 8000));
        }
        Pump();
        return *wnd_;
    }
    CUpdateInfoListItemUI& Row(int k) {
        // Returns a shared static blank row when the index is missing. The test then records the
        // failure and keeps going instead of dereferencing null.
        CUpdateInfoListItemUI* row = wnd_->Row(k);
        EXPECT_NE(row, nullptr) << k;
        static CUpdateInfoListItemUI none;
        return row ? *row : none;
    }
    std::string StatusText() { return wnd_->FindControl("Update_Status_text")->GetText(); }
    bool Shown(const char* name) {
        CControlUI* control = wnd_->FindControl(name);
        return control && control->IsVisible();
    }
    int OwnerMessages(UINT msg) const {
        int count = 0;
        // Counts the recorded messages whose sender field equals the decimal text of msg.
        for (const Recorded& m : owner_->messages) count += m.sender == std::to_string(msg);
        return count;
    }
    void Screenshot(const std::string& name) {
        // Forcing layout first makes the grab show the current control state, not the state before
        // the last change.
        QDir().mkpath(ZORV_SCREENSHOT_DIR);
        wnd_->GetPaintManager()->UpdateLayout();
        const QImage shot = wnd_->GetHostWidget()->grab().toImage();
        EXPECT_TRUE(shot.save(QString("%1/%2.png").arg(ZORV_SCREENSHOT_DIR).arg(QString::fromStdString(name))));
    }

    std::filesystem::path dir_;
    std::string timeFile_;
    std::unique_ptr<ScopedEnv> config_, service_;
    RecordingWindow* owner_ = nullptr;
    CSetWnd* wnd_ = nullptr;
    DirectToTestServices direct_;
};

TEST_F(SetWndTest, OfferedUpdateIsListedTickedAndConfirmed) {
    UpdateServer server(dir_, Answers(R"({"name":"T5K1","version":"0105","version_name":"1.05","path":"http://dl/t5k1.bin"})",
                                      R"({"name":"x","version":"0"})"));
    ZORV_REQUIRE_UPDATE_SERVER(server);
    CSetWnd& wnd = Open(server.Url());

    // One POST per product, with the zero byte counted and "NULL" for products at version 0.
    const std::vector<LoggedRequest> requests = server.Requests();
    // The window sends exactly one request per entry in kProductTable, in table order: the
    // keyboard first, the application last.
    ASSERT_EQ(requests.size(), kProductTable.size());
    EXPECT_EQ(requests[0].requestLine, "POST /api/updates HTTP/1.1");
    // 44 bytes: 8 for "app_key=", 23 for the key, 9 for "&version=", 3 for "104" (release 0x0104),
    // plus the trailing zero byte.
    EXPECT_EQ(requests[0].body, std::string("app_key=NUVEX_1_QT40R17B_T5K1_1&version=104\0", 44));
    for (size_t k = 1; k + 1 < requests.size(); ++k)
        EXPECT_EQ(requests[k].body, std::string("app_key=NULL&version=0\0", 23)) << k;
    // 46 bytes: 8 + 25 for the key + 9 + 3 for "100" (application 1.0.0) + 1 zero byte.
    EXPECT_EQ(requests.back().body, std::string("app_key=NUVEX_0_ALL_RW5_BQ4_BQ3_1&version=100\0", 46));
    for (const LoggedRequest& request : requests) {
        EXPECT_NE(std::find(request.headers.begin(), request.headers.end(), "Accept:application/prs.Nuvex.v1+json"),
                  request.headers.end());
        // The length must include the zero byte. The first body, for example, must carry
        // "Content-Length: 44".
        EXPECT_NE(std::find(request.headers.begin(), request.headers.end(),
                            "Content-Length: " + std::to_string(request.body.size())),
                  request.headers.end());
    }

    ASSERT_EQ(wnd.GetRowCount(), static_cast<int>(kProductTable.size()));
    EXPECT_EQ(Row(0).GetStatus(), UpdateStatus::kOffered);
    // Named for a person: the kind of device its page shows and the model, as the device strip does.
    EXPECT_EQ(Row(0).GetProductName(), "Keyboard T5K1");
    EXPECT_EQ(Row(0).GetCurrentVersionText(), "V0104");
    EXPECT_EQ(Row(0).GetNewVersionText(), "V0105");
    EXPECT_EQ(Row(0).GetStatusTextKey(), "NeedUpdateText");
    // The download path from the answer is kept on the row for the later download step.
    EXPECT_EQ(Row(0).GetUserData(), "http://dl/t5k1.bin");
    EXPECT_TRUE(Row(0).IsTicked());
    EXPECT_TRUE(Row(0).IsTickEnabled());
    for (int k = 1; k < wnd.GetRowCount(); ++k) {
        EXPECT_EQ(Row(k).GetStatus(), UpdateStatus::kCurrent) << k;
        EXPECT_EQ(Row(k).GetStatusTextKey(), "UpdateOkText");
        EXPECT_FALSE(Row(k).IsTickEnabled());
        EXPECT_EQ(Row(k).GetNewVersionText(), "");
    }
    const std::vector<std::string> names = {"Keyboard T5K1", "Mouse T3H7",    "Mouse pad T3N9",    "Headset RW5",
                                            "Keyboard T3H7", "Keyboard T3N9", "Zorv Wired Manager"};
    for (int k = 0; k < wnd.GetRowCount(); ++k) EXPECT_EQ(Row(k).GetProductName(), names[static_cast<size_t>(k)]) << k;
    // The names follow the language.
    UseLanguage("zh");
    // The window re-reads names and texts only when sent kSetWndApplyLanguage; switching the
    // resources alone does not change the rows.
    SendMessage(wnd.GetHWND(), kSetWndApplyLanguage, 0, 0);
    EXPECT_EQ(Row(wnd.GetRowCount() - 1).GetProductName(), "Zorv 有线管理器");
    UseLanguage("en");
    SendMessage(wnd.GetHWND(), kSetWndApplyLanguage, 0, 0);
    // The settings button's badge is raised for the offer, never cleared.
    EXPECT_EQ(OwnerMessages(kSetWndShowBadge), 1);
    EXPECT_EQ(OwnerMessages(kSetWndClearBadge), 0);
    // The application row shows its version as "V100", unlike the four-digit device release.
    EXPECT_EQ(Row(wnd.GetRowCount() - 1).GetCurrentVersionText(), "V100");
    // The download keeps the product's own name.
    EXPECT_EQ(wnd.GetUpdateRecords()[0].localFile, UpdateDownloadFolder() + "T5K1.exe");
    EXPECT_EQ(wnd.GetOverallStatus(), UpdateOverall::kOffered);
    EXPECT_EQ(StatusText(), "Updates are available");
    EXPECT_TRUE(Shown("update_fw_and_ap"));
    // A completed check writes today's date into the time file given through SetUpdateTimeFile.
    EXPECT_EQ(ReadJsonValue(timeFile_)["updatelasttime"]["value"].asString(), TodayDateText());
    Screenshot("setwnd_offered_en_96");

    // Unticking the last ticked row hides the update button; ticking brings it back.
    Row(0).SetTicked(false, true);
    Pump();
    EXPECT_FALSE(Shown("update_fw_and_ap"));
    Row(0).SetTicked(true, true);
    Pump();
    EXPECT_TRUE(Shown("update_fw_and_ap"));

    wnd.FindControl("update_fw_and_ap")->Activate();
    // Page 1 of this tab layout is the confirmation page. Confirming with update_OK_btn returns to
    // page 0.
    auto* tab = static_cast<CTabLayoutUI*>(wnd.FindControl("get_update_tab_layout")->GetInterface("TabLayout"));
    EXPECT_EQ(tab->GetCurSel(), 1);
    Screenshot("setwnd_confirm_en_96");
    wnd.FindControl("update_OK_btn")->Activate();
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_EQ(Row(0).GetStatus(), UpdateStatus::kWaiting);
    EXPECT_EQ(Row(0).GetStatusTextKey(), "DownloadWaitText");
    // The update button stays disabled while rows wait, so the same offer cannot be confirmed
    // twice.
    EXPECT_FALSE(wnd.FindControl("update_fw_and_ap")->IsEnabled());
    Screenshot("setwnd_waiting_en_96");

    // A confirmed row keeps the window open against the close button and WM_CLOSE.
    EXPECT_TRUE(wnd.IsCloseRefused());
    wnd.FindControl("closebtn")->Activate();
    // Both routes are tried, and the window must survive both.
    PostMessage(wnd.GetHWND(), WM_CLOSE, 0, 0);
    Pump(20);
    EXPECT_TRUE(IsWindow(wnd.GetHWND()));
    // "Later" withdraws the confirmation and closes.
    wnd.FindControl("laterbtn")->Activate();
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(wnd.GetHWND()); }));
    // The row is still readable after the close because wnd_ is deleted only in TearDown.
    EXPECT_EQ(Row(0).GetStatus(), UpdateStatus::kOffered);
}

TEST_F(SetWndTest, UnconfirmedOffersAreLeftDisabledAfterConfirmation) {
    Json::Value answers = Answers(R"({"name":"T5K1","version":"0105"})", R"({"name":"x","version":"0"})");
    // The application now offers 101, newer than its installed 100, so two rows are offered.
    answers["by_key"][kApplicationKey]["body"] = R"({"name":"AP","version":"101","version_name":"1.0.1"})";
    UpdateServer server(dir_, answers);
    ZORV_REQUIRE_UPDATE_SERVER(server);
    CSetWnd& wnd = Open(server.Url());
    const int app = wnd.GetRowCount() - 1;
    ASSERT_EQ(Row(app).GetStatus(), UpdateStatus::kOffered);
    // The application row shows version_name unchanged. Device rows show "V" plus the version, as
    // in "V0105".
    EXPECT_EQ(Row(app).GetNewVersionText(), "1.0.1");
    Row(app).SetTicked(false, true);
    // Confirmation goes straight to update_OK_btn. Only ticked rows move to waiting; the unticked
    // offer keeps kOffered but can no longer be ticked.
    wnd.FindControl("update_OK_btn")->Activate();
    EXPECT_EQ(Row(0).GetStatus(), UpdateStatus::kWaiting);
    EXPECT_EQ(Row(app).GetStatus(), UpdateStatus::kOffered);
    EXPECT_FALSE(Row(app).IsTickEnabled());
}

TEST_F(SetWndTest, OverallStatusForEachKindOfAnswer) {
    const struct {
        const char* name;
        bool server;
        const char* answer;
        bool applicationAnswers;  // the application row gets a real "nothing newer"
        int overall;
        const char* text;
    } cases[] = {
        {"up_to_date", true, R"({"name":"x","version":"0"})", true, UpdateOverall::kUpToDate, "Everything is up to date. Last checked: 2024-3-7"},
        // Rows without a usable answer say they were not checked, never "up to date".
        {"some_not_json", true, "<html>busy</html>", true, UpdateOverall::kUpToDate, "Everything is up to date. Last checked: 2024-3-7"},
        // Without a single usable answer nothing is known to be up to date.
        {"all_not_json", true, "<html>busy</html>", false, UpdateOverall::kNoServer, "The update service cannot be reached"},
        {"no_server", false, "", false, UpdateOverall::kNoServer, "The update service cannot be reached"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(dir_ / "user");
        // The seeded date is what the status text shows after the check, even though the check
        // rewrites the file with today's date.
        std::ofstream(timeFile_, std::ios::trunc) << R"({"updatelasttime": {"value": "2024-3-7"}})";
        const std::filesystem::path serverDir = dir_ / c.name;
        // Each case runs its own server in its own folder, so request logs and answers do not mix
        // across cases.
        std::filesystem::create_directories(serverDir);
        Json::Value answers = Answers(c.answer, c.answer);
        // In all_not_json, this also gives the application the unusable body. In no_server, the
        // URL below points to port 1 instead of the server.
        if (!c.applicationAnswers) answers["by_key"][kApplicationKey]["body"] = c.answer;
        UpdateServer server(serverDir, answers);
        ZORV_REQUIRE_UPDATE_SERVER(server);
        // Clearing the messages keeps the badge counts to this case only.
        owner_->messages.clear();
        CSetWnd& wnd = Open(c.server ? server.Url() : "http://127.0.0.1:1");
        EXPECT_EQ(wnd.GetOverallStatus(), c.overall);
        EXPECT_EQ(StatusText(), c.text);
        EXPECT_EQ(wnd.GetLastCheckDate(), "2024-3-7");
        // Only up_to_date gives the devices a parsable answer. In some_not_json, only the
        // application row answers.
        const bool devicesAnswered = std::string(c.name) == "up_to_date";
        for (int k = 0; k < wnd.GetRowCount(); ++k) {
            const bool answered = k == wnd.GetRowCount() - 1 ? c.applicationAnswers : devicesAnswered;
            EXPECT_EQ(Row(k).GetStatus(), answered ? UpdateStatus::kCurrent : UpdateStatus::kNotChecked) << k;
            EXPECT_EQ(Row(k).GetStatusTextKey(), answered ? "UpdateOkText" : "UpdateNotCheckedText") << k;
            EXPECT_FALSE(Row(k).IsTickEnabled());
        }
        EXPECT_EQ(Row(0).GetCurrentVersionText(), "V0104");
        EXPECT_FALSE(Shown("update_fw_and_ap"));
        // The badge is cleared only when the check ends up to date. A service that cannot be
        // reached leaves it as it was.
        EXPECT_EQ(OwnerMessages(kSetWndClearBadge), c.overall == UpdateOverall::kUpToDate ? 1 : 0);
        EXPECT_EQ(OwnerMessages(kSetWndShowBadge), 0);
        // Every answered row rewrote the file with today's date.
        EXPECT_EQ(ReadJsonValue(timeFile_)["updatelasttime"]["value"].asString(), TodayDateText());
        Screenshot(std::string("setwnd_") + c.name + "_en_96");
        if (c.overall == UpdateOverall::kUpToDate) {
            // The text follows a language change, date included.
            UseLanguage("zh");
            SendMessage(wnd.GetHWND(), kSetWndApplyLanguage, 0, 0);
            EXPECT_EQ(StatusText(), "全部已是最新。上次检查：2024-3-7");
            UseLanguage("en");
        }
        wnd.FindControl("closebtn")->Activate();
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(wnd.GetHWND()); }));
        // Nulling wnd_ keeps the next Open and TearDown from touching a deleted window.
        delete wnd_;
        wnd_ = nullptr;
    }
}

TEST_F(SetWndTest, ASilentServerNeverHoldsTheWindow) {
    // A silent server takes the requests but never answers, so the check is still running when the
    // close is pressed.
    UpdateServer server(dir_, Json::Value(), {"--silent"});
    ZORV_REQUIRE_UPDATE_SERVER(server);
    CSetWnd& wnd = Open(server.Url(), 96, false);
    // Rows appear before any answer, so the wait is for the rows, not for the check to finish.
    ASSERT_TRUE(PumpUntil([&] { return wnd.GetRowCount() == static_cast<int>(kProductTable.size()); }));
    EXPECT_EQ(wnd.GetOverallStatus(), UpdateOverall::kChecking);
    EXPECT_TRUE(Shown("update_status_ring"));
    Screenshot("setwnd_checking_en_96");
    const auto start = std::chrono::steady_clock::now();
    wnd.FindControl("closebtn")->Activate();
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(wnd.GetHWND()); }));
    // A close during a hung check must end the window in under 1500 ms rather than waiting for the
    // requests.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

TEST_F(SetWndTest, ReceiveTimeOutEndsAHungCheck) {
    UpdateServer server(dir_, Json::Value(), {"--silent"});
    ZORV_REQUIRE_UPDATE_SERVER(server);
    // Set before Open so the client reads these timeouts for this check. The silent server then
    // ends each request by timeout, well inside Open's 8000 ms wait.
    ScopedEnv timeouts(kHttpTimeoutsVariable, "0,1000,300,300");
    CSetWnd& wnd = Open(server.Url());
    // Answered with nothing: the check ends, and no row claims to be up to date.
    EXPECT_EQ(wnd.GetOverallStatus(), UpdateOverall::kNoServer);
    EXPECT_EQ(Row(0).GetStatusTextKey(), "UpdateNotCheckedText");
}

TEST_F(SetWndTest, LanguageListAndChoice) {
    // Port 1 refuses the connection, so the check ends at once with no server.
    CSetWnd& wnd = Open("http://127.0.0.1:1");
    auto* combo = static_cast<CComboUI*>(wnd.FindControl("Language_combox_info")->GetInterface("Combo"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCount(), 16);
    // Index 1 is the language passed to SetOwnerAndLanguage in Open, shown as "English".
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetText(), "English");
    EXPECT_EQ(OwnerMessages(kSetWndApplyLanguage), 0);
    combo->SelectItem(0, false, true);
    Pump();
    // Choosing index 0 sends the owner exactly one kSetWndApplyLanguage, carrying 0 in wParam, the
    // same as the chosen index.
    ASSERT_EQ(OwnerMessages(kSetWndApplyLanguage), 1);
    for (const Recorded& m : owner_->messages)
        if (m.sender == std::to_string(kSetWndApplyLanguage)) {
            EXPECT_EQ(m.wParam, 0u);
        }
    EXPECT_EQ(wnd.GetLanguageIndex(), 0);
}

TEST_F(SetWndTest, HintIsPutAwayAndTheSizeKept) {
    CSetWnd& wnd = Open("http://127.0.0.1:1", 144);
    EXPECT_TRUE(Shown("update_tishi_layout"));
    // Hiding the hint must not resize the window. At 144 dpi, the host stays at 3/2 of kWidth and
    // kHeight.
    wnd.FindControl("set_in_update_wnd_btn")->Activate();
    EXPECT_FALSE(Shown("update_tishi_layout"));
    EXPECT_EQ(wnd.GetHostWidget()->width(), CSetWnd::kWidth * 3 / 2);
    EXPECT_EQ(wnd.GetHostWidget()->height(), CSetWnd::kHeight * 3 / 2);
}

TEST_F(SetWndTest, DisplayScale) {
    // The window is never created. The scale is only stored and read back.
    CSetWnd wnd;
    const struct {
        int given, used;
    } cases[] = {{144, 144}, {100, 96}, {192, 192}, {0, 96}, {48, 48}};
    for (const auto& c : cases) {
        wnd.SetDisplayScale(c.given);
        EXPECT_EQ(wnd.GetDisplayScale(), c.used) << c.given;
    }
}

// The window's looks in both languages and both scales.
TEST_F(SetWndTest, Screenshots) {
    UpdateServer server(dir_, Answers(R"({"name":"T5K1","version":"0105","version_name":"1.05"})",
                                      R"({"name":"x","version":"0"})"));
    ZORV_REQUIRE_UPDATE_SERVER(server);
    // Four rounds, for en and zh at 96 and 144 dpi. Each round opens an offered window and an
    // unreachable one, deleting each before the next Open.
    for (const char* language : {"en", "zh"})
        for (const int dpi : {96, 144}) {
            UseLanguage(language);
            CSetWnd& wnd = Open(server.Url(), dpi);
            const std::string suffix = std::string("_") + language + "_" + std::to_string(dpi);
            Screenshot("setwnd_offered" + suffix);
            wnd.FindControl("update_fw_and_ap")->Activate();
            Screenshot("setwnd_confirm" + suffix);
            wnd.FindControl("update_OK_btn")->Activate();
            Screenshot("setwnd_waiting" + suffix);
            wnd.FindControl("laterbtn")->Activate();
            EXPECT_TRUE(PumpUntil([&] { return !IsWindow(wnd.GetHWND()); }));
            delete wnd_;
            wnd_ = nullptr;
            CSetWnd& unreachable = Open("http://127.0.0.1:1", dpi);
            Screenshot("setwnd_no_server" + suffix);
            unreachable.FindControl("closebtn")->Activate();
            EXPECT_TRUE(PumpUntil([&] { return !IsWindow(unreachable.GetHWND()); }));
            delete wnd_;
            wnd_ = nullptr;
        }
}

}  // namespace
