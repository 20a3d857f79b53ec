// The macro editor alone over a real library folder: row moves, inserts, the delay field, and the
// files a user may import, good and bad; and how it looks with a recorded macro.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include "engines/mouse/TorvanelMouseDevice.h"
#include "panels/macro/MacroActions.h"
#include "panels/macro/MacroControlUI.h"
#include "panels/profile/ProfileDialogs.h"
#include "store/JsonAccess.h"
#include "store/JsonFile.h"
#include "tests/support/MacroFiles.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/PaintManager.h"
#include "toolkit/ResourceManager.h"

using namespace DuiLib;

namespace {

// The preview layout that holds the macro panel; the fixture and the screenshot test both open it
// at 316 by 454.
constexpr const char* kPreview = "XML/CustomControlXML/macro/macro-panel-preview.xml";
namespace fs = std::filesystem;

// Returns the whole file as it is on disk, so tests can compare bytes; a missing file gives an
// empty string because the stream fails and both iterators are at the end.
std::string ReadFileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each call empties and recreates a folder under ZORV_TEST_TMP, or under a fixed /tmp folder when
// that variable is unset or empty, so a test never sees files left from an earlier run; the
// trailing slash lets callers append file names directly, as folder_ + "g1.mac" does.
std::string TestFolder(const std::string& name) {
    const char* root = std::getenv("ZORV_TEST_TMP");
    const fs::path folder = fs::path(root && *root ? root : "/tmp/zorv-macro-panel-tests") / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string() + "/";
}

// Every test gets its own window on the preview layout, a folder named after the test, and a
// dialog hook in place of real message boxes.
class MacroPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Loaded before the window opens so its texts are built in English; the screenshot test
        // switches languages and restores English at its end.
        CResourceManager::GetInstance()->LoadLanguage("lang/lan_en.xml");
        RegisterMacroControls();
        folder_ = TestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The hook records each message text in messages_ and answers 1, so any question the panel
        // asks is taken as agreed, and tests can check what was said without a dialog appearing.
        SetProfileDialogHooks({[this](HWND, int, const std::string& text, bool, int) {
                                   messages_.push_back(text);
                                   return 1;
                               },
                               {}});
        window_ = ToolkitTest::OpenWindow(kPreview, 316, 454);
        ASSERT_NE(window_, nullptr);
        // The panel is found by its interface name under the root, so a layout without it fails
        // here rather than crashing later.
        panel_ = static_cast<CMacroControlUI*>(window_->GetPaintManager()->GetRoot()->GetInterface(CMacroControlUI::kClassName));
        ASSERT_NE(panel_, nullptr);
    }
    void TearDown() override {
        // Deleting the window and then pumping lets events queued for it run before the next test
        // opens its own; the hooks are cleared last so no later test inherits a recorder that
        // captures this fixture.
        delete window_;
        ToolkitTest::Pump();
        SetProfileDialogHooks({});
    }
    // A library of one macro with these events, bound and selected.
    void Library(const std::vector<MacroEvent>& events) {
        testsupport::WriteMacroLibrary(folder_, {{"macro_1", "g1", events}});
        // Binding with no engine reads the folder alone; Select followed by OnMacroSelected fills
        // the rows of macro 0, and because the library is rewritten each time, tests can call this
        // again to start over.
        panel_->BindEngine(folder_, nullptr);
        panel_->Select(0, false);
        panel_->OnMacroSelected();
    }
    std::vector<int> Buttons() const {
        std::vector<int> buttons;
        // FiveKeys gives buttons 4 to 8 in order, so this list shows where each row went after a
        // move.
        for (int i = 0; i < panel_->RowCount(); ++i) buttons.push_back(MemberOf(panel_->RowEvent(i), "Button").asInt());
        return buttons;
    }
    std::vector<MacroEvent> FileEvents() const {
        std::vector<MacroEvent> events;
        // Read from g1.mac on disk rather than from the rows, so checks see what a save or an
        // insert really wrote.
        const Json::Value file = ReadJsonValue(folder_ + "g1.mac");
        for (const Json::Value& e : MemberOf(file, "Events")) events.push_back(MacroEvent::FromJson(e));
        return events;
    }
    std::string WriteFile(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the path is used.
        std::ofstream(folder_ + name) << text;
        return folder_ + name;
    }

    std::string folder_;
    std::vector<std::string> messages_;
    ToolkitTest::RecordingWindow* window_ = nullptr;
    CMacroControlUI* panel_ = nullptr;
};

std::vector<MacroEvent> FiveKeys() {
    std::vector<MacroEvent> events;
    // Five key downs with buttons 4, 5, 6, 7 and 8 and a delay of 10, so each row can be told
    // apart by its button.
    for (int i = 0; i < 5; ++i) events.push_back({"down", kMacroTypeKey, 4 + i, "10"});
    return events;
}

TEST_F(MacroPanelTest, RowMovesAtTheEdgesAndInside) {
    // The row selected before the move, the button order expected after it, and the row selected
    // after it.
    struct Case {
        const char* name;
        int selected;
        MacroMove move;
        std::vector<int> buttons;
        int selectedAfter;
    };
    // A move past an edge leaves the rows and the selection as they are, and -1 moves nothing. A
    // real move carries the selection with its row: "up" on row 2 swaps buttons 5 and 6 to give 4,
    // 6, 5, 7, 8 with row 1 selected, and "top" on row 3 brings button 7 first and shifts 4 to 6
    // down one.
    const Case cases[] = {
        {"up on row 0", 0, MacroMove::Up, {4, 5, 6, 7, 8}, 0},
        {"down on the last row", 4, MacroMove::Down, {4, 5, 6, 7, 8}, 4},
        {"top on row 0", 0, MacroMove::Top, {4, 5, 6, 7, 8}, 0},
        {"bottom on the last row", 4, MacroMove::Bottom, {4, 5, 6, 7, 8}, 4},
        {"up", 2, MacroMove::Up, {4, 6, 5, 7, 8}, 1},
        {"down", 2, MacroMove::Down, {4, 5, 7, 6, 8}, 3},
        {"top", 3, MacroMove::Top, {7, 4, 5, 6, 8}, 0},
        {"bottom", 1, MacroMove::Bottom, {4, 6, 7, 8, 5}, 4},
        {"nothing selected", -1, MacroMove::Down, {4, 5, 6, 7, 8}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case, so every move starts from the unmoved list 4 to 8.
        Library(FiveKeys());
        panel_->SelectRow(c.selected);
        panel_->MoveSelectedRow(c.move);
        EXPECT_EQ(Buttons(), c.buttons);
        EXPECT_EQ(panel_->SelectedRow(), c.selectedAfter);
    }
}

TEST_F(MacroPanelTest, InsertsGoAfterTheSelectionWithTheFixedDelay) {
    Library(FiveKeys());
    panel_->SelectRow(2);
    // Row 2 is selected, so the click's down and up go in at rows 3 and 4 and the count goes from
    // 5 to 7. The selection lands on the last inserted row, which is why the next insert goes in
    // at row 5. Each inserted event gets the delay 50, whatever its neighbours have.
    ASSERT_TRUE(InsertFromMenu(*panel_, "left_click"));
    EXPECT_EQ(panel_->RowCount(), 7);
    EXPECT_EQ(MacroEvent::FromJson(panel_->RowEvent(3)), (MacroEvent{"down", 1, 0x01, "50"}));
    EXPECT_EQ(MacroEvent::FromJson(panel_->RowEvent(4)), (MacroEvent{"up", 1, 0x01, "50"}));
    EXPECT_EQ(panel_->SelectedRow(), 4);
    ASSERT_TRUE(InsertFromMenu(*panel_, "back_down"));
    EXPECT_EQ(MacroEvent::FromJson(panel_->RowEvent(5)), (MacroEvent{"down", 1, 0x08, "50"}));
    // An unknown menu item reports false and adds nothing, which the count of 8 in the file (5 + 2
    // + 1) confirms.
    EXPECT_FALSE(InsertFromMenu(*panel_, "no_such_item"));
    // The file follows the rows.
    EXPECT_EQ(FileEvents().size(), 8u);
    // A move of 300 pixels keeps the low 8 bits.
    panel_->Controls().SetText("mouse_x_left_edit", "300");
    // 300 is 0x12C, so its low 8 bits give 0x2C, which is the 44 in the event's Button; the event
    // lands at row 6, after the row the last insert selected.
    panel_->InsertMouseEvent(0x200, static_cast<int>(MouseMoveDirection::Left));
    EXPECT_EQ(MacroEvent::FromJson(panel_->RowEvent(6)), (MacroEvent{"down", 4, 44, "50"}));
    // 20 fits in 8 bits and is kept as typed; this move goes in at row 7.
    panel_->Controls().SetText("mouse_y_down_edit", "20");
    panel_->InsertMouseEvent(0x200, static_cast<int>(MouseMoveDirection::Down));
    EXPECT_EQ(MacroEvent::FromJson(panel_->RowEvent(7)), (MacroEvent{"up", 5, 20, "50"}));
}

TEST_F(MacroPanelTest, DelayFieldsSaveClampedAndEmptyAsZero) {
    Library(FiveKeys());
    // The delay edit is the third item (index 2) of each row's container in the list named
    // macro_action_list.
    auto delayOf = [&](int row) {
        return static_cast<CContainerUI*>(panel_->Controls().List("macro_action_list")->GetItemAt(row)->GetInterface("Container"))->GetItemAt(2);
    };
    // 70000 is above the largest delay of 65535, an empty field counts as 0, and 250 is in range;
    // SaveMacro returns 1 here.
    delayOf(0)->SetText("70000");
    delayOf(1)->SetText("");
    delayOf(2)->SetText("250");
    EXPECT_EQ(panel_->SaveMacro(), 1);
    const std::vector<MacroEvent> events = FileEvents();
    EXPECT_EQ(events[0].Delay, "65535");
    EXPECT_EQ(events[1].Delay, "0");
    EXPECT_EQ(events[2].Delay, "250");
    // The clamped values are also written back into the edits, so the screen matches the file.
    EXPECT_EQ(delayOf(0)->GetText(), "65535");
    EXPECT_EQ(delayOf(1)->GetText(), "0");
}

TEST_F(MacroPanelTest, ImportedFilesAreCheckedAndNothingIsLost) {
    Library(FiveKeys());
    Json::Value many(Json::objectValue);
    many["Events"] = Json::Value(Json::arrayValue);
    // 100000 events, each written through ToJson, make a file that is valid JSON but too long.
    for (int i = 0; i < 100000; ++i) many["Events"].append(MacroEvent{"down", 10, 4, "1"}.ToJson());
    ASSERT_TRUE(WriteJsonValue(folder_ + "many.mac", many));
    struct Case {
        const char* name;
        std::string path;
        MacroFileCheck check;
        const char* message;
    };
    const Case cases[] = {
        {"not JSON", WriteFile("text.mac", "this is not a macro"), MacroFileCheck::Unreadable, "message_text_30"},
        {"an array", WriteFile("array.mac", "[1, 2, 3]"), MacroFileCheck::NotMacro, "message_text_30"},
        {"events not a list", WriteFile("object.mac", R"({"Events": {"Action": "down"}})"), MacroFileCheck::NotMacro, "message_text_30"},
        {"a type as text", WriteFile("types.mac", R"({"Events": [{"Action": "down", "Type": "ten", "Button": 4}]})"),
         MacroFileCheck::NotMacro, "message_text_30"},
        {"a delay as a list", WriteFile("delay.mac", R"({"Events": [{"Action": "down", "Type": 10, "Button": 4, "Delay": []}]})"),
         MacroFileCheck::NotMacro, "message_text_30"},
        {"100 000 events", folder_ + "many.mac", MacroFileCheck::TooManyEvents, "message_text_31"},
    };
    // A snapshot of the library file taken before any import; each case must leave it byte for
    // byte as it was.
    const std::string library = ReadFileText(folder_ + "macro.config");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check judges the file on its own. The import then shows exactly one message:
        // message_text_30 for every unreadable or malformed file and message_text_31 for one that
        // is too long. It returns no macro name and keeps the library at its single macro.
        EXPECT_EQ(CheckMacroFile(c.path), c.check);
        messages_.clear();
        EXPECT_EQ(ImportMacroFile(nullptr, *panel_, c.path), "");
        EXPECT_EQ(messages_, std::vector<std::string>{c.message});
        EXPECT_EQ(panel_->Count(), 1);
        EXPECT_EQ(ReadFileText(folder_ + "macro.config"), library);
    }
    // Absurd delays are taken, shown and saved as the longest delay; nothing else changes.
    const std::string absurd = WriteFile(
        "absurd.mac", R"({"Events": [{"Action": "down", "Type": 10, "Button": 4, "Delay": "99999999"},
                                     {"Action": "up", "Type": 10, "Button": 4, "Delay": -5}]})");
    // Out-of-range delays do not make a file invalid: "99999999" is a string above 65535 and -5 is
    // a number below 0, and both are accepted.
    EXPECT_EQ(CheckMacroFile(absurd), MacroFileCheck::Ok);
    messages_.clear();
    // The new macro is named macro_2 and is imported with no message; its two rows are what the
    // panel now shows.
    EXPECT_EQ(ImportMacroFile(nullptr, *panel_, absurd), "macro_2");
    EXPECT_TRUE(messages_.empty());
    ASSERT_EQ(panel_->RowCount(), 2);
    EXPECT_EQ(panel_->SaveMacro(), 1);
    // Index 1 is the imported macro, after macro_1 at index 0. Its delays are saved clamped to
    // 65535 and 0, while the Button of 4 passes through unchanged.
    const Json::Value saved = ReadJsonValue(panel_->Library().MacroFilePath(1));
    EXPECT_EQ(MemberOf(saved["Events"][0], "Delay").asString(), "65535");
    EXPECT_EQ(MemberOf(saved["Events"][1], "Delay").asString(), "0");
    EXPECT_EQ(MemberOf(saved["Events"][1], "Button").asInt(), 4);
}

TEST_F(MacroPanelTest, TheFiftyFirstMacroIsRefused) {
    std::vector<testsupport::MacroSpec> macros;
    // Fifty macros with no events, m0 to m49 in files g0 to g49, fill the library to the count at
    // which adding is refused.
    for (int i = 0; i < 50; ++i) macros.push_back({"m" + std::to_string(i), "g" + std::to_string(i), {}});
    testsupport::WriteMacroLibrary(folder_, macros);
    panel_->BindEngine(folder_, nullptr);
    ASSERT_EQ(panel_->Count(), 50);
    // AddMacro answers with an empty name and leaves both the panel and the MacroInfo list in
    // macro.config at 50.
    EXPECT_EQ(panel_->AddMacro(), "");
    EXPECT_EQ(panel_->Count(), 50);
    const Json::Value library = ReadJsonValue(folder_ + "macro.config");
    EXPECT_EQ(ArraySize(MemberOf(library, "MacroInfo")), 50);
}

// On the mouse page the key list is the mouse's buttons: after asking, the buttons of the deleted
// macro get their defaults back and those of later macros follow the new numbering.
TEST_F(MacroPanelTest, DeletingAMacroOnTheMousePageRepointsTheMouseButtons) {
    // Three macros; the key list below points mouse buttons at them by index.
    testsupport::WriteMacroLibrary(folder_, {{"first", "g0", testsupport::KeyTaps(2, 4)},
                                             {"second", "g1", testsupport::KeyTaps(2, 5)},
                                             {"third", "g2", testsupport::KeyTaps(2, 6)}});
    CTorvanelMouseDevice mouse;  // no mouse behind it: nothing is sent
    panel_->BindEngine(folder_, &mouse);
    const KeyAssignment kRight = {0x10, 0x02, 0};
    const KeyAssignment kMiddle = {0x10, 0x04, 0};
    // Button 0 keeps its default. Button 1 holds {0x70, 1, 0}, naming index 1, the macro "second".
    // Button 2 holds {0x71, 2, 3}, whose second byte is index 2, the macro "third".
    std::vector<KeyListEntry> buttons(3);
    buttons[0].assignment = {0x10, 0x01, 0};
    buttons[0].defaultAssignment = {0x10, 0x01, 0};
    buttons[1].assignment = {0x70, 1, 0};
    buttons[1].defaultAssignment = kRight;
    buttons[2].assignment = {0x71, 2, 3};
    buttons[2].defaultAssignment = kMiddle;
    mouse.SetKeyList(buttons);
    // Selecting index 1 makes "second" the macro that the delete button removes.
    panel_->Select(1, false);
    HandleMacroNotify(mouse, *panel_, "click", "macro_btn_name_sub");
    // The hook answers 1, so the question naming "second" is agreed to, and the notice
    // message_text_2 follows.
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_NE(messages_[0].find("second"), std::string::npos) << messages_[0];
    EXPECT_EQ(messages_[1], "message_text_2");
    // Button 1 pointed at the deleted macro and falls back to its default, kRight. Button 2's
    // index drops from 2 to 1 because "third" moved up, while its first and third bytes stay the
    // same.
    EXPECT_EQ(mouse.KeyList()[1].assignment, kRight);
    EXPECT_EQ(mouse.KeyList()[2].assignment, (KeyAssignment{0x71, 1, 3}));
    // The profile holds the same three assignments as the engine's list, so the change is stored
    // and not only shown.
    const std::vector<KeyListEntry> profile = mouse.Profile().GetKeyList();
    ASSERT_EQ(profile.size(), 3u);
    for (size_t i = 0; i < profile.size(); ++i) EXPECT_EQ(profile[i].assignment, mouse.KeyList()[i].assignment) << i;
    EXPECT_EQ(panel_->Count(), 2);
}

// Saving shows the notice; it hides itself.
TEST_F(MacroPanelTest, SavingShowsANoticeThatHidesItself) {
    Library({{"down", 10, 4, "10"}});
    CTorvanelMouseDevice engine;
    EXPECT_FALSE(panel_->SavedNoticeShown());
    // The save goes through the notify handler as a click would; the notice appears without any
    // message reaching the hook.
    HandleMacroNotify(engine, *panel_, "click", "macro_btn_save");
    EXPECT_TRUE(panel_->SavedNoticeShown());
    EXPECT_TRUE(messages_.empty());
    // The notice hides on its own while events are pumped; if it has not hidden when PumpUntil
    // gives up after 4000, the test fails.
    EXPECT_TRUE(ToolkitTest::PumpUntil([&] { return !panel_->SavedNoticeShown(); }, 4000));
}

// Not a fixture test: it registers the controls and builds its folder itself, then writes PNGs for
// two languages at DPI 96 and 144.
TEST(MacroPanelScreenshot, RecordedMacroInTwoLanguagesAtTwoDpis) {
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    RegisterMacroControls();
    const std::string folder = TestFolder("screenshots");
    // Recorded events of several types and delays give the list varied rows; the second macro,
    // "Reload", has no events and only fills the macro list.
    const std::vector<MacroEvent> recorded = {
        {"down", 9, 0x02, "35"}, {"down", 10, 0x04, "120"}, {"up", 10, 0x04, "18"}, {"up", 9, 0x02, "200"},
        {"down", 1, 0x01, "80"}, {"up", 1, 0x01, "0"},      {"down", 4, 40, "50"},
    };
    testsupport::WriteMacroLibrary(folder, {{"macro_1", "g1", recorded}, {"Reload", "g2", {}}});
    for (const char* language : {"en", "cn"}) {
        CResourceManager::GetInstance()->LoadLanguage(std::string("lang/lan_") + language + ".xml");
        for (int dpi : {96, 144}) {
            ToolkitTest::RecordingWindow* w = ToolkitTest::OpenWindow(kPreview, 316, 454);
            auto* panel = static_cast<CMacroControlUI*>(w->GetPaintManager()->GetRoot()->GetInterface(CMacroControlUI::kClassName));
            ASSERT_NE(panel, nullptr);
            panel->BindEngine(folder, nullptr);
            // Select, OnMacroSelected and SelectRow(1) give every shot the same state: the first
            // macro open with its second row highlighted.
            panel->Select(0, false);
            panel->OnMacroSelected();
            panel->SelectRow(1);
            // The DPI is set after the panel is filled and before the pump, so the pump lays out
            // and paints at that DPI before the grab.
            CPaintManagerUI::SetAllDPI(dpi);
            ToolkitTest::Pump();
            const QImage shot = w->GetHostWidget()->grab().toImage();
            // The two-string arg fills %1 and %2, and the next arg fills %3 with the dpi, giving
            // for example macro_en_144.png.
            const QString path = QString("%1/macro_%2_%3.png").arg(ZORV_SCREENSHOT_DIR, language).arg(dpi);
            EXPECT_TRUE(shot.save(path)) << path.toStdString();
            // A second shot of the same window with the saved notice showing, taken before it
            // hides.
            panel->ShowSavedNotice();
            ToolkitTest::Pump();
            const QString saved = QString("%1/macro_saved_%2_%3.png").arg(ZORV_SCREENSHOT_DIR, language).arg(dpi);
            EXPECT_TRUE(w->GetHostWidget()->grab().toImage().save(saved)) << saved.toStdString();
            delete w;
            ToolkitTest::Pump();
        }
    }
    // Restored so that later tests in the same process start at 96 DPI and in English.
    CPaintManagerUI::SetAllDPI(96);
    CResourceManager::GetInstance()->LoadLanguage("lang/lan_en.xml");
}

}  // namespace
