// The recoil panel alone over its layout, with the shipped gun files in a fresh user folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "engines/mouse/TorvanelMouseDevice.h"
#include "panels/profile/ProfileDialogs.h"
#include "panels/recoil/ShootControlUI.h"
#include "platform/Folders.h"
#include "tests/toolkit/ToolkitTestSupport.h"

using namespace DuiLib;

namespace {

// Layout the window is opened on; SetUp finds the recoil panel through the root control's
// interface lookup by class name, so that root must be the panel.
constexpr const char* kPreview = "XML/CustomControlXML/recoil/recoil-panel-preview.xml";

// Each test opens its own window over kPreview and gives the panel a user folder named after the
// test, under ZORV_TEST_TMP or the /tmp fallback, so gun data one test stores never reaches
// another.
class ShootPanel : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty ZORV_TEST_TMP counts as unset and the /tmp fallback is used.
        const char* root = std::getenv("ZORV_TEST_TMP");
        folder_ = std::filesystem::path(root && *root ? root : "/tmp/zorv-recoil-tests") /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clearing first removes what an earlier run of the same test left, so each test starts
        // with no stored gun files.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        RegisterShootControls();
        window_ = ToolkitTest::OpenWindow(kPreview, 316, 640);
        // GetInterface gives null when the root is not a CShootControlUI, and the ASSERT below
        // then stops SetUp before the null panel is used.
        panel_ = static_cast<CShootControlUI*>(
            window_->GetPaintManager()->GetRoot()->GetInterface(CShootControlUI::kClassName));
        ASSERT_NE(panel_, nullptr);
        // Both folder arguments end in "/": the per-test user folder first, then DefaultData under
        // the program folder.
        panel_->SetUpShootPanel(folder_.string() + "/", ProgramFolder() + "DefaultData/");
    }
    // Removing the chooser hook matters because tests install lambdas that capture their own
    // locals, which are gone once the test ends.
    void TearDown() override {
        SetShootFileChooser(nullptr);
        delete window_;
    }
    CControlUI* Find(const std::string& name) const { return window_->GetPaintManager()->FindControl(name); }
    // Gives null when no control has that name or it is not an option; Select dereferences the
    // result without checking.
    COptionUI* Option(const std::string& name) const {
        CControlUI* c = Find(name);
        return c ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
    }
    // A notification as the main window routes it.
    void Notify(const std::string& type, const std::string& name, int number = -1) {
        EXPECT_TRUE(panel_->HandleNotify(engine_, type, name, number, 0)) << type << " " << name;
    }
    // Selects the option directly, then hands the panel the selectchanged notification the window
    // would route, with the option's number.
    void Select(const std::string& name, int number) {
        Option(name)->Selected(true, false);
        Notify("selectchanged", name, number);
    }
    // The panel only stores an edit's text when the edit is left, so the text is set first and
    // killfocus is sent after it.
    void Type(const std::string& edit, const std::string& text) {
        Find(edit)->SetText(text);
        Notify("killfocus", edit);
    }

    std::filesystem::path folder_;
    ToolkitTest::RecordingWindow* window_ = nullptr;
    CShootControlUI* panel_ = nullptr;
    CTorvanelMouseDevice engine_;  // no mouse behind it: the upload sends nothing
};

}  // namespace

// Bullets run from 0 to 29: prev at 0 and next at 29 leave the index where it was, and the label
// is index plus one, so bullet 29 shows "30".
TEST_F(ShootPanel, PreviousAndNextStopAtTheEndsAndTheLabelCountsFromOne) {
    const struct {
        const char* button;
        int from, to;
        const char* label;
    } cases[] = {
        {"bullet_selected_prev", 0, 0, "1"},
        {"bullet_selected_next", 0, 1, "2"},
        {"bullet_selected_next", 29, 29, "30"},
        {"bullet_selected_prev", 29, 28, "29"},
    };
    // Each case first moves to its own start bullet, so the cases do not depend on one another.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(c.from));
        panel_->SelectBullet(c.from);
        Notify("click", c.button);
        EXPECT_EQ(panel_->CurrentBullet(), c.to);
        EXPECT_EQ(Find("bullet_select_index")->GetText(), c.label);
        EXPECT_TRUE(Option("bullet_op_" + std::to_string(c.to))->IsSelected());
    }
}

TEST_F(ShootPanel, AnotherGunKeepsTheBulletAndShowsItsPicturePage) {
    Type("bullet_x_eidt", "0");
    Select("bullet_op_7", 7);
    // Typing the delay while on gun 0 writes it into gun 0's bullet 7 as soon as the edit is left.
    Type("bullet_delay_eidt", "77");  // gun 0, bullet 7
    Select("shoot_gun_op_2", 2);
    EXPECT_EQ(panel_->CurrentGun(), 2);
    EXPECT_EQ(panel_->CurrentBullet(), 7);
    auto* pages = static_cast<CTabLayoutUI*>(Find("shoot_image_display_switch")->GetInterface("TabLayout"));
    // The picture page index follows the gun number, so gun 2 shows page 2.
    EXPECT_EQ(pages->GetCurSel(), 2);
    // After the gun switch the edit shows gun 2's own stored delay for bullet 7, not the 77 typed
    // on gun 0.
    EXPECT_EQ(Find("bullet_delay_eidt")->GetText(), std::to_string(panel_->Data().LoadBullet(2, 7).delay));
    EXPECT_EQ(panel_->Data().LoadBullet(0, 7).delay, 77);
}

TEST_F(ShootPanel, ADirectionBoxOnlyChangesItsCaptionUntilAnEditIsLeft) {
    const BulletValues stored = panel_->Data().LoadBullet(0, 3);
    panel_->SelectBullet(3);
    COptionUI* x = Option("bullet_x_check");
    x->Selected(!stored.left, false);
    Notify("selectchanged", "bullet_x_check");
    // The caption follows the box's new state: with stored.left true the box is now cleared and
    // shows the move-right text.
    EXPECT_EQ(x->GetTextSource(), stored.left ? "mouse_move_to_right_text" : "mouse_move_to_left_text");
    panel_->SelectBullet(4);
    // Moving away and back reloads bullet 3 from storage, which shows the unsaved box change was
    // thrown away.
    panel_->SelectBullet(3);
    EXPECT_EQ(panel_->Data().LoadBullet(0, 3), stored);
    EXPECT_EQ(x->IsSelected(), stored.left);
    // Leaving an edit stores the box with the edits.
    x->Selected(!stored.left, false);
    // Leaving the y edit stores every value of bullet 3 at once, the flipped box included.
    Type("bullet_y_eidt", "12");
    const BulletValues now = panel_->Data().LoadBullet(0, 3);
    EXPECT_EQ(now.left, !stored.left);
    EXPECT_EQ(now.y, 12);
}

TEST_F(ShootPanel, ResetImportAndExportActOnTheCurrentGunOnly) {
    Select("shoot_gun_op_1", 1);
    panel_->SelectBullet(5);
    Type("bullet_x_eidt", "42");
    ASSERT_EQ(panel_->Data().LoadBullet(1, 5).x, 42);
    const BulletValues gun2 = panel_->Data().LoadBullet(2, 5);
    // Reset affects gun 1 only, so gun 1's bullet 5 loses the 42 and gun 2 is left as it was.
    Notify("click", "shootdate_reset_btn");
    EXPECT_NE(Find("bullet_x_eidt")->GetText(), "42");  // bullet 5 reloaded from the restored file
    EXPECT_NE(panel_->Data().LoadBullet(1, 5).x, 42);

    Type("bullet_x_eidt", "33");
    const std::string exported = (folder_ / "gun1.shoot").string();
    // The chooser returns a path only for save, so the import below gets an empty path and is
    // treated as cancelled.
    SetShootFileChooser([&](HWND, bool save) { return save ? exported : std::string(); });
    Notify("click", "shootdate_export_btn");
    ASSERT_TRUE(std::filesystem::exists(exported));
    Notify("click", "shootdate_import_btn");  // cancelled: nothing changes
    Select("shoot_gun_op_3", 3);
    // Now both open and save return the exported file, so the import reads gun 1's data into the
    // current gun 3.
    SetShootFileChooser([&](HWND, bool) { return exported; });
    Notify("click", "shootdate_import_btn");
    EXPECT_EQ(panel_->Data().LoadBullet(3, 5).x, 33);
    EXPECT_EQ(Find("bullet_x_eidt")->GetText(), "33");
    // Gun 2 compares equal in every field, so neither the export nor the import touched it.
    EXPECT_EQ(panel_->Data().LoadBullet(2, 5), gun2);
}

TEST_F(ShootPanel, BadTypedValuesAreStoredAsZero) {
    panel_->SelectBullet(0);
    Type("bullet_x_eidt", "abc");
    Type("bullet_delay_eidt", "");
    const BulletValues values = panel_->Data().LoadBullet(0, 0);
    EXPECT_EQ(values.x, 0);
    EXPECT_EQ(values.delay, 0);
}

// Typed text keeps its leading digits, with an optional sign, as the C library reads it.
TEST_F(ShootPanel, TypedTextStoresItsLeadingDigits) {
    struct Case {
        const char* text;
        int stored;
    };
    // " 7" loses its leading space, "x12" has no leading digits and stores 0, and "99999999999"
    // does not fit an int and stores the largest int, 2147483647, rather than wrapping.
    const Case cases[] = {{"12abc", 12}, {"12", 12}, {" 7", 7}, {"-3", -3}, {"+4x", 4}, {"x12", 0}, {"", 0},
                          {"300", 300}, {"99999999999", 2147483647}};
    panel_->SelectBullet(0);
    for (const Case& c : cases) {
        Type("bullet_y_eidt", c.text);
        EXPECT_EQ(panel_->Data().LoadBullet(0, 0).y, c.stored) << '"' << c.text << '"';
    }
}

// A file that is not JSON leaves the gun as it was, and the user is told why.
TEST_F(ShootPanel, ImportingAFileThatIsNotJsonSaysWhyAndKeepsTheGun) {
    std::vector<std::string> messages;
    // Every dialog text is recorded and the hook answers 1 in place of a user choice.
    SetProfileDialogHooks({[&](HWND, int, const std::string& text, bool, int) {
                               messages.push_back(text);
                               return 1;
                           },
                           {}});
    const auto readGun = [&] {
        // Reads gun 0's whole stored file so it can be compared byte for byte before and after the
        // failed import.
        std::ifstream in(panel_->Data().GunFilePath(0));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = readGun();
    const std::string junk = (folder_ / "junk.shoot").string();
    std::ofstream(junk) << "not a pattern";
    SetShootFileChooser([&](HWND, bool) { return junk; });
    Notify("click", "shootdate_import_btn");
    // The hooks are cleared before the checks, so a failing EXPECT never leaves a hook that
    // captures this test's locals.
    SetProfileDialogHooks({});
    // Exactly one message, the not-JSON one, reaches the user.
    EXPECT_EQ(messages, std::vector<std::string>{"shoot_import_not_json"});
    EXPECT_EQ(readGun(), before);
}
