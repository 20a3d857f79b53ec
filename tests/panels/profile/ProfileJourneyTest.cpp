// The profile strip in the main window as a user meets it: clicks where the user clicks, the real
// message box answered by a press on its buttons, emulated keyboards behind the pages.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "app/dialogs/MsgWnd.h"
#include "toolkit/Combo.h"
#include "toolkit/MessageBox.h"
#include "toolkit/UIlib.h"
#include "panels/profile/DeviceProfileUI.h"
#include "panels/profile/ProfileDialogs.h"
#include "store/JsonFile.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/e2e/journey/JourneyFixture.h"
#include "tests/panels/profile/PressWhereShown.h"

using namespace DuiLib;
using namespace journey;

namespace {

constexpr uint16_t kT5K1 = 0x5062;
constexpr uint16_t kT3H7 = 0x5085;

// What the box said and which button was pressed in it.
struct BoxAnswer {
    bool shown = false;
    std::string text;
};

class ProfileJourney : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        // The last test's main window quit the application as it closed, which leaves every later
        // modal loop returning at once; running the application's own loop for a moment clears it,
        // as the next start of the program would.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        // The program's own message box, as start-up installs it.
        SetMessageBoxFunction(&ShowMessageBox);
        DialogTest::UseLanguage("en");
    }
    void TearDown() override {
        boxWatch_.reset();
        JourneyTest::TearDown();
        SetMessageBoxFunction(nullptr);
        CPaintManagerUI::SetAllDPI(96);
        DialogTest::UseLanguage("en");
    }

    // The page is shown and its engine has read the keyboard; patient, for a machine under load.
    bool Connected(uint16_t productId) {
        return PumpUntil(
            [&] {
                CTorvanelKeyboardDevice* engine = Engine(productId);
                return engine && EntryShown(productId) && engine->CommandChannel().IsConnected() &&
                       engine->DeviceKeyCount() > 0;
            },
            30000);
    }
    CDeviceProfileUI* Strip(uint16_t productId) const {
        return PageControlAs<CDeviceProfileUI>(productId, "DeviceProfileItem", CDeviceProfileUI::kClassName);
    }
    CComboUI* Profiles(uint16_t productId) const {
        return PageControlAs<CComboUI>(productId, "device_profile_combo", "Combo");
    }
    std::string ProfileFileOf(uint16_t productId, const std::string& uuid) const {
        return Engine(productId)->UserDataFolder() + uuid + ".Json";
    }
    void OpenMenu(uint16_t productId) {
        CControlUI* menu = PageControl(productId, "profile_menu_layout");
        ASSERT_NE(menu, nullptr);
        if (!menu->IsVisible()) ClickWhereShown(PageControl(productId, "profile_fun_spread_btn"));
        ASSERT_TRUE(menu->IsVisible());
    }

    // The window with one keyboard, its profile commands unfolded.
    void OpenOneKeyboard() {
        Open();
        Plug(kT5K1, "kbd1");
        ASSERT_TRUE(Connected(kT5K1));
        OpenMenu(kT5K1);
    }
    // A new profile, chosen in the list and switched to.
    void SwitchToASecondProfile() {
        ClickWhereShown(PageControl(kT5K1, "device_add_btn"));
        PickProfile(kT5K1, 1);
        ASSERT_TRUE(PumpUntil([&] { return !Strip(kT5K1)->IsSwitchPending(); }));
        ASSERT_EQ(Engine(kT5K1)->ProfileId(), Strip(kT5K1)->GetCurrentUuid());
    }

    // A press and release of the left button at the middle of the control as it is on screen,
    // on whichever widget is there.
    void ClickWhereShown(CControlUI* control) {
        PressWhereShown(control);
        Pump(20);
    }

    // Opens the profile list with a click and clicks the row of the profile.
    void PickProfile(uint16_t productId, int index) {
        CComboUI* combo = Profiles(productId);
        ASSERT_NE(combo, nullptr);
        auto* box = static_cast<QComboBox*>(combo->GetWidget());
        ClickWhereShown(combo);
        ASSERT_TRUE(PumpUntil([&] { return box->view()->isVisible(); })) << "the list did not open";
        // The open list takes no release that comes as quickly as a double click.
        Pump(QApplication::doubleClickInterval() + 50);
        QAbstractItemView* view = box->view();
        const QRect row = view->visualRect(box->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
        ASSERT_TRUE(PumpUntil([&] { return !view->isVisible(); }));
    }

    // Presses button in the next message box that opens, saving its picture when shotName is set.
    // A box that never opens leaves answer untouched; the watch ends with the test.
    void AnswerNextBox(const std::string& button, BoxAnswer& answer, const std::string& shotName = "") {
        boxWatch_ = std::make_unique<QTimer>();
        QTimer* watch = boxWatch_.get();
        QObject::connect(watch, &QTimer::timeout, [watch, button, &answer, shotName] {
            CPaintManagerUI* m = DialogTest::FindManager("MsgWnd");
            if (!m || !m->GetHostWidget() || !m->GetHostWidget()->isVisible()) return;
            watch->stop();
            answer.shown = true;
            answer.text = m->FindControl("MessageText")->GetText();
            if (!shotName.empty()) {
                EXPECT_TRUE(DialogTest::SaveScreenshot(m, shotName));
            }
            m->FindControl(button)->Activate();
        });
        watch->start(5);
    }

    std::unique_ptr<QTimer> boxWatch_;
};

TEST_F(ProfileJourney, AChoiceInTheListIsShownAtOnceAndReachesTheDeviceOfItsOwnPage) {
    Open();
    Plug(kT5K1, "kbd1");
    ASSERT_TRUE(Connected(kT5K1));
    Plug(kT3H7, "kbd2");
    ASSERT_TRUE(Connected(kT3H7));
    // Back to the first keyboard's page.
    while (window_->ActiveDevice() != Engine(kT5K1)) {
        ClickWhereShown(window_->FindControl("device_select_prev"));
        ASSERT_TRUE(PumpUntil([&] { return window_->ActiveDevice() == Engine(kT5K1); }, 5000));
    }
    OpenMenu(kT5K1);
    ClickWhereShown(PageControl(kT5K1, "device_add_btn"));
    ASSERT_EQ(Profiles(kT5K1)->GetCount(), 2);
    const std::string firstUuid = Engine(kT5K1)->ProfileId();
    const std::string otherPageUuid = Engine(kT3H7)->ProfileId();

    PickProfile(kT5K1, 1);
    // The name follows the choice at once, not after the device has been written.
    EXPECT_EQ(Strip(kT5K1)->NameEditText(), "profile2");
    // The user moves on to the other keyboard before the choice has settled.
    ClickWhereShown(window_->FindControl("device_select_next"));
    ASSERT_TRUE(PumpUntil([&] { return window_->ActiveDevice() == Engine(kT3H7); }, 5000));
    Pump(800);

    // The first keyboard works on the profile its page shows; the second keeps its own.
    EXPECT_EQ(Strip(kT5K1)->SelectedIndex(), 1);
    EXPECT_NE(Engine(kT5K1)->ProfileId(), firstUuid);
    EXPECT_EQ(Engine(kT5K1)->ProfileId(), Strip(kT5K1)->GetCurrentUuid());
    EXPECT_EQ(Engine(kT3H7)->ProfileId(), otherPageUuid);
}

TEST_F(ProfileJourney, DeletingAProfileAsksFirstNamingItAndTheDeletedFileStaysGone) {
    ASSERT_NO_FATAL_FAILURE(OpenOneKeyboard());
    ASSERT_NO_FATAL_FAILURE(SwitchToASecondProfile());
    const std::string deleted = Engine(kT5K1)->ProfileId();
    const std::string deletedFile = ProfileFileOf(kT5K1, deleted);
    ASSERT_TRUE(std::filesystem::exists(deletedFile));

    // Cancel keeps everything.
    BoxAnswer declined;
    AnswerNextBox("cancel_btn", declined);
    ClickWhereShown(PageControl(kT5K1, "device_sub_btn"));
    ASSERT_TRUE(PumpUntil([&] { return declined.shown; }, 2000)) << "the bin deleted without asking";
    EXPECT_NE(declined.text.find("\"profile2\""), std::string::npos) << declined.text;
    EXPECT_EQ(Profiles(kT5K1)->GetCount(), 2);
    EXPECT_TRUE(std::filesystem::exists(deletedFile));

    // OK deletes, and the next change right away goes to the profile the list shows now.
    BoxAnswer confirmed;
    AnswerNextBox("confirm_btn", confirmed);
    ClickWhereShown(PageControl(kT5K1, "device_sub_btn"));
    ASSERT_TRUE(confirmed.shown);
    EXPECT_EQ(Profiles(kT5K1)->GetCount(), 1);
    EXPECT_EQ(Strip(kT5K1)->NameEditText(), "profile1");
    ClickWhereShown(PageControl(kT5K1, "color_option_4"));
    Pump(600);
    EXPECT_FALSE(std::filesystem::exists(deletedFile)) << "a save wrote the deleted profile again";
    EXPECT_EQ(Engine(kT5K1)->ProfileId(), Strip(kT5K1)->GetCurrentUuid());
    EXPECT_NE(Engine(kT5K1)->ProfileId(), deleted);
}

TEST_F(ProfileJourney, ResetAndRestoreDefaultsAskDifferentQuestions) {
    ASSERT_NO_FATAL_FAILURE(OpenOneKeyboard());
    BoxAnswer reset;
    AnswerNextBox("cancel_btn", reset);
    ClickWhereShown(PageControl(kT5K1, "device_reset_btn"));
    ASSERT_TRUE(PumpUntil([&] { return reset.shown; }, 2000));
    EXPECT_NE(reset.text.find("\"profile1\""), std::string::npos) << reset.text;
    EXPECT_NE(reset.text, CResourceManager::GetInstance()->GetText("message_text_22"));
}

TEST_F(ProfileJourney, ImportingAFileThatIsNoProfileSaysSo) {
    ASSERT_NO_FATAL_FAILURE(OpenOneKeyboard());
    const std::filesystem::path notes = dir_ / "notes.json";
    ASSERT_TRUE(WriteJsonValue(notes.string(), Json::Value("just some text")));
    SetProfileDialogHooks({nullptr, [&](HWND, bool) { return notes.string(); }});
    BoxAnswer told;
    AnswerNextBox("confirm_btn", told);
    ClickWhereShown(PageControl(kT5K1, "device_import_btn"));
    SetProfileDialogHooks({});
    ASSERT_TRUE(PumpUntil([&] { return told.shown; }, 2000)) << "the file was refused without a word";
    EXPECT_NE(told.text.find("notes.json"), std::string::npos) << told.text;
    EXPECT_EQ(Profiles(kT5K1)->GetCount(), 1);
}

TEST_F(ProfileJourney, ScreenshotsOfTheQuestionsInEnglishAndChinese) {
    ASSERT_NO_FATAL_FAILURE(OpenOneKeyboard());
    ASSERT_NO_FATAL_FAILURE(SwitchToASecondProfile());
    CMainWnd& w = *window_;
    const std::filesystem::path notes = dir_ / "Evening notes.json";
    ASSERT_TRUE(WriteJsonValue(notes.string(), Json::Value(Json::arrayValue)));
    SetProfileDialogHooks({nullptr, [&](HWND, bool) { return notes.string(); }});
    const struct {
        const char* button;
        const char* shot;
        const char* answer;
    } questions[] = {{"device_sub_btn", "delete", "cancel_btn"},
                     {"device_reset_btn", "reset", "cancel_btn"},
                     {"device_import_btn", "import", "confirm_btn"}};
    for (const char* language : {"en", "zh"}) {
        DialogTest::UseLanguage(language);
        CPaintManagerUI::ReloadAllText();
        for (const int dpi : {96, 144}) {
            w.ApplyInterfaceScale(dpi);
            Pump(200);
            for (const auto& q : questions) {
                const std::string name =
                    std::string("profile_question_") + q.shot + "_" + language + "_" + std::to_string(dpi);
                BoxAnswer answer;
                AnswerNextBox(q.answer, answer, name);
                ClickWhereShown(PageControl(kT5K1, q.button));
                ASSERT_TRUE(PumpUntil([&] { return answer.shown; }, 2000)) << name;
            }
            Screenshot("profile_strip_main_" + std::string(language) + "_" + std::to_string(dpi));
        }
    }
    SetProfileDialogHooks({});
    EXPECT_EQ(Profiles(kT5K1)->GetCount(), 2);
}

}  // namespace

namespace {

TEST_F(ProfileJourney, TheLinkButtonLinksTheShownProfileToAProgramFile) {
    ASSERT_NO_FATAL_FAILURE(OpenOneKeyboard());
    SetProgramFileHook([](HWND) { return std::string("/opt/game/bin/racer"); });
    // In the dialog the user adds a program file and saves.
    bool saved = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        CPaintManagerUI* m = DialogTest::FindManager("ProgramLinksWnd");
        if (!m || !m->GetHostWidget() || !m->GetHostWidget()->isVisible()) return;
        watch.stop();
        EXPECT_EQ(m->FindControl("programs_profile_name")->GetText(), "profile1");
        m->FindControl("programs_add_file_btn")->Activate();
        m->FindControl("confirm_btn")->Activate();
        saved = true;
    });
    watch.start(5);
    ClickWhereShown(PageControl(kT5K1, "device_link_btn"));
    ASSERT_TRUE(PumpUntil([&] { return saved; }, 5000)) << "no link dialog opened";
    SetProgramFileHook(nullptr);
    const Json::Value list = ReadJsonValue(Engine(kT5K1)->UserDataFolder() + "ProfileList.ini");
    const Json::Value& programs = list["profilelist"][0]["profileprograms"];
    ASSERT_EQ(programs.size(), 1u) << list.toStyledString();
    EXPECT_EQ(programs[0]["path"].asString(), "/opt/game/bin/racer");
    EXPECT_EQ(programs[0]["name"].asString(), "racer");
    EXPECT_EQ(Strip(kT5K1)->ProfileList().FindProfileForProgram("/opt/game/bin/racer", ""), 0);
}

}  // namespace
