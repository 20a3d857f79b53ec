// The profile commands on a keyboard page bound to an emulated keyboard: the list operations
// with their dialogs and what the engine sends to the keyboard around them.
#include <json/json.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <algorithm>
#include <fstream>

#include "toolkit/Button.h"
#include "panels/profile/SettingsTabs.h"
#include "tests/panels/profile/ProfilePageFixture.h"
#include "tests/support/MacroFiles.h"

using namespace proftest;

namespace {

// Key list indices of the two keys used as macro buttons; KeyToPosition also maps each one to its
// place in the keyboard's key table.
constexpr int kKeyA = 64;
constexpr int kKeyS = 65;
// Packet codes looked for in ReceivedCodes; the tests check whether they appear and in what order.
constexpr uint8_t kWriteParams = 0x06;
constexpr uint8_t kWriteKeyTable = 0x09;
constexpr uint8_t kWriteMacroData = 0x15;

// Builds on ProfilePageTest, which provides the page, the engine, the emulated keyboard, the
// dialog recorder and the profile files used below.
class ProfileActions : public ProfilePageTest {
protected:
    // A library of four macros; macro i has eventCounts[i] events.
    void WriteLibrary(const std::array<int, 4>& eventCounts) {
        // Macro i is named macro_i, lives in file gi and taps key 4 + i, so each macro's content
        // differs.
        std::vector<testsupport::MacroSpec> macros;
        for (int i = 0; i < 4; ++i)
            macros.push_back({"macro_" + std::to_string(i), "g" + std::to_string(i), testsupport::KeyTaps(eventCounts[i], 4 + i)});
        testsupport::WriteMacroLibrary(UserFolder(), macros);
    }
    // Gives keys of the current profile macro codes and saves the profile.
    void AssignMacros(std::initializer_list<std::pair<int, int>> keyToMacro) {
        // Works on a copy of the engine's list, giving each named key {0x70, macro, 0};
        // SaveProfile writes the file, so a later switch reloads these assignments.
        std::vector<KeyListEntry> keys = engine_->KeyList();
        for (const auto& [key, macro] : keyToMacro) keys[key].assignment = {0x70, uint8_t(macro), 0};
        engine_->SetKeyList(keys);
        engine_->SaveProfile();
    }
    bool IsSelectedTab(const std::string& name) const {
        // The tabs are options, and the "Option" interface gives their selected state.
        auto* option = static_cast<DuiLib::COptionUI*>(FindControl(name)->GetInterface("Option"));
        return option->IsSelected();
    }
    std::string FileText(const std::string& path) const {
        // Reads the whole file so that a declined action can be checked as leaving it byte for
        // byte unchanged.
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

}  // namespace

TEST_F(ProfileActions, BindingThePageLoadsTheListAndHandsTheEngineTheCurrentProfile) {
    // Binding reads the one profile in the user folder, selects it and fills the name edit.
    EXPECT_EQ(Names(), (std::vector<std::string>{"profile1"}));
    EXPECT_EQ(panel_->SelectedIndex(), 0);
    EXPECT_EQ(panel_->NameEditText(), "profile1");
    EXPECT_FALSE(panel_->GetCurrentUuid().empty());
    // The engine runs on the selected profile's UUID, and the page starts on deng_Op_tab with
    // cursor_Op_tab hidden for device category 1.
    EXPECT_EQ(engine_->ProfileId(), panel_->GetCurrentUuid());
    EXPECT_EQ(panel_->GetDeviceCategory(), 1);
    EXPECT_TRUE(std::filesystem::exists(ProfileFile(0)));
    EXPECT_TRUE(IsSelectedTab("deng_Op_tab"));
    EXPECT_FALSE(FindControl("cursor_Op_tab")->IsVisible());

    // Binding again reads the same list, not a doubled one.
    engine_->InitPage();
    EXPECT_EQ(Names(), (std::vector<std::string>{"profile1"}));
}

TEST_F(ProfileActions, AddAndCopyAppendWithoutSelecting) {
    // Add appends "profile2". Each copy copies the selected profile1, and the second copy becomes
    // "profile1 copy copy" because "profile1 copy" is already taken. The selection stays on row 0
    // throughout.
    Click("device_add_btn");
    Click("device_copy_btn");
    Click("device_copy_btn");
    EXPECT_EQ(Names(), (std::vector<std::string>{"profile1", "profile2", "profile1 copy", "profile1 copy copy"}));
    EXPECT_EQ(panel_->SelectedIndex(), 0);
    // Every new entry has its own file holding its name and a Device section.
    for (int i = 0; i < 4; ++i) {
        const Json::Value doc = ReadJsonValue(ProfileFile(i));
        EXPECT_EQ(doc["profilename"].asString(), Names()[i]) << i;
        EXPECT_TRUE(doc.isMember("Device")) << i;
    }
    // Adding and copying send nothing to the keyboard.
    EXPECT_TRUE(ReceivedCodes().empty());
}

TEST_F(ProfileActions, RenameTellsWhyANameIsRefused) {
    Click("device_add_btn");
    // Each case renames the selected profile1. A name that differs only in case from another
    // profile is refused with message_text_5, and only spaces gives message_text_25. An empty name
    // is ignored without a message. The profile's own name in another case and a new name are both
    // accepted.
    const struct {
        const char* typed;
        std::vector<std::string> names;
        std::vector<std::string> messages;
    } cases[] = {
        {"PROFILE2", {"profile1", "profile2"}, {"message_text_5"}},
        {"   ", {"profile1", "profile2"}, {"message_text_25"}},
        {"", {"profile1", "profile2"}, {}},
        {"Profile1", {"Profile1", "profile2"}, {}},
        {"Game", {"Game", "profile2"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Messages are cleared for each case, so each row states only what its own save asked.
        dialogs_.asked.clear();
        TypeName(c.typed);
        Click("device_profile_edit_save_btn");
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(dialogs_.AskedKeys(), c.messages);
        // Refusals are message keys shown with buttons 0.
        for (const AskedMessage& m : dialogs_.asked) {
            EXPECT_TRUE(m.textIsKey);
            EXPECT_EQ(m.buttons, 0);
        }
    }
    // The last accepted name reached the profile's file, not only the list.
    EXPECT_EQ(ReadJsonValue(ProfileFile(0))["profilename"].asString(), "Game");
}

TEST_F(ProfileActions, DeleteAsksNamingTheProfileThenSwitchesTheDeviceToTheNeighbourAtOnce) {
    Click("device_add_btn");
    Click("device_add_btn");
    // profile3 at index 2 is the one deleted; its neighbour is profile2 at index 1, whose UUID is
    // read before the delete.
    Pick(2);
    const std::string removedFile = ProfileFile(2);
    const std::string neighbourUuid = ReadJsonValue(ProfileFile(1))["profileUUID"].asString();

    // Declined: nothing changes.
    dialogs_.answers = {0};
    // Answer 0 declines. The question names the profile in literal text with buttons 1, where
    // notices use 0, and both the list and the file stay.
    Click("device_sub_btn");
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].text, "Delete the profile \"profile3\"? This cannot be undone.");
    EXPECT_FALSE(dialogs_.asked[0].textIsKey);
    EXPECT_EQ(dialogs_.asked[0].buttons, 1);
    EXPECT_EQ(Names().size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(removedFile));

    // The event and packet logs are emptied so that only what the accepted delete causes is
    // checked.
    window_->ClearEvents();
    keyboard_->ClearPacketLog();
    dialogs_.answers = {1};
    // Sent through HandleProfileNotify with kScreen, as the window would deliver it; the answer 1
    // accepts.
    HandleProfileNotify(*engine_, *panel_, "click", "device_sub_btn", kScreen);
    // Switched without waiting: a save now cannot write the deleted profile's file again.
    EXPECT_FALSE(panel_->IsSwitchPending());
    EXPECT_EQ(engine_->ProfileId(), neighbourUuid);
    // A save made right away would write the removed file again if the engine were still on that
    // profile; the file staying absent shows the engine has moved on.
    engine_->SaveProfile();
    EXPECT_FALSE(std::filesystem::exists(removedFile));
    EXPECT_TRUE(window_->Events().empty()) << "the list's own selection raises no second switch";
    EXPECT_EQ(Names(), (std::vector<std::string>{"profile1", "profile2"}));
    // The neighbour, profile2, is now selected and shown in the name edit.
    EXPECT_EQ(panel_->SelectedIndex(), 1);
    EXPECT_EQ(panel_->NameEditText(), "profile2");
    // The neighbour's index is stored as profileselect in ProfileList.ini.
    EXPECT_EQ(ReadJsonValue(UserFolder() + "ProfileList.ini")["profileselect"].asInt(), 1);
    const auto codes = ReceivedCodes();
    // kWriteParams shows that the switch reached the keyboard.
    EXPECT_NE(std::find(codes.begin(), codes.end(), kWriteParams), codes.end());

    // The last profile stays, and nothing is asked about it.
    dialogs_.asked.clear();
    // There is one answer of 1. The first click asks and then deletes the selected profile; the
    // second finds one profile left and neither deletes nor asks, so only one question is asked in
    // all.
    dialogs_.answers = {1};
    Click("device_sub_btn");
    Click("device_sub_btn");
    EXPECT_EQ(Names().size(), 1u);
    EXPECT_EQ(dialogs_.asked.size(), 1u);
}

TEST_F(ProfileActions, AChoiceShowsItsNameAtOnceAndSwitchesTheStripsEngineOnceAfterTheDelay) {
    Click("device_add_btn");
    Click("device_add_btn");
    // The UUID before any choice; the engine must keep it until the delay has passed.
    const std::string first = engine_->ProfileId();
    keyboard_->ClearPacketLog();
    for (const int index : {1, 2}) {
        // Choosing 1 and then 2 in quick succession: the name edit follows at once and a switch
        // waits, while the engine stays where it was.
        panel_->Select(index, true);
        HandleProfileNotify(*engine_, *panel_, "itemselect", "device_profile_combo", kScreen);
        EXPECT_EQ(panel_->NameEditText(), Names()[index]);
        EXPECT_TRUE(panel_->IsSwitchPending());
        EXPECT_EQ(engine_->ProfileId(), first);
    }
    // Once pumping lets the switch run, it runs a single time with the last choice, profile3 at
    // index 2, so kWriteParams appears once.
    ASSERT_TRUE(ToolkitTest::PumpUntil([&] { return !panel_->IsSwitchPending(); }));
    EXPECT_EQ(engine_->ProfileId(), ReadJsonValue(ProfileFile(2))["profileUUID"].asString());
    const auto codes = ReceivedCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kWriteParams), 1) << "one switch, for the last choice";
}

TEST_F(ProfileActions, ExportThenImportAddsTheProfileUnderTheFileName) {
    const std::string exported = (dataHome_ / "Game.json").string();
    // The recorder returns this path instead of showing a file dialog; exactly one dialog is
    // recorded, and the exported file holds the current profile's name and UUID.
    dialogs_.chosenFile = exported;
    Click("device_export_btn");
    ASSERT_EQ(dialogs_.fileDialogs, (std::vector<bool>{true}));
    const Json::Value file = ReadJsonValue(exported);
    EXPECT_EQ(file["profilename"].asString(), "profile1");
    EXPECT_EQ(file["profileUUID"].asString(), panel_->GetCurrentUuid());

    // Its own name is taken here, so the file's name is used.
    Click("device_import_btn");
    // The import is appended under "Game", taken from the file name, with a new UUID and the
    // exported Device section; the selection stays on profile1.
    EXPECT_EQ(Names(), (std::vector<std::string>{"profile1", "Game"}));
    EXPECT_EQ(panel_->SelectedIndex(), 0);
    const Json::Value imported = ReadJsonValue(ProfileFile(1));
    EXPECT_EQ(imported["profilename"].asString(), "Game");
    EXPECT_NE(imported["profileUUID"].asString(), panel_->GetCurrentUuid());
    EXPECT_EQ(imported["Device"], file["Device"]);
    EXPECT_TRUE(dialogs_.asked.empty());

    // A cancelled dialog changes nothing and says nothing.
    dialogs_.chosenFile.clear();
    // An empty path stands for a cancelled dialog: neither button adds a profile or shows a
    // message.
    Click("device_import_btn");
    Click("device_export_btn");
    EXPECT_EQ(Names().size(), 2u);
    EXPECT_TRUE(dialogs_.asked.empty());
}

TEST_F(ProfileActions, ImportingAFileThatIsNoProfileSaysWhyAndAddsNothing) {
    // A JSON object with a name and a Device section but no profileUUID.
    Json::Value noIdentifier;
    noIdentifier["profilename"] = "x";
    noIdentifier["Device"] = Json::Value(Json::arrayValue);
    const struct {
        const char* file;
        std::string text;  // "" for a file that is not there at all
    } cases[] = {
        {"foreign.json", Json::FastWriter().write(noIdentifier)},
        {"broken.json", "{ \"profileUUID\": "},
        {"list.json", "[1, 2]"},
        {"missing.json", ""},
    };
    // Each case uses its own file name; "missing.json" is never written, so its chosen path does
    // not exist.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dialogs_.asked.clear();
        dialogs_.chosenFile = (dataHome_ / c.file).string();
        if (!c.text.empty()) std::ofstream(dialogs_.chosenFile) << c.text;
        Click("device_import_btn");
        EXPECT_EQ(Names().size(), 1u);
        ASSERT_EQ(dialogs_.asked.size(), 1u);
        // All four give one literal message naming the file, with buttons 0, and the list keeps
        // its single profile.
        EXPECT_EQ(dialogs_.asked[0].text,
                  "\"" + std::string(c.file) + "\" is not a profile exported by this program, so nothing was imported.");
        EXPECT_FALSE(dialogs_.asked[0].textIsKey);
        EXPECT_EQ(dialogs_.asked[0].buttons, 0);
    }
}

// The desktop's file dialog, driven from inside its own loop.
struct FileDialogSeen {
    // Set once a visible file dialog has been found.
    bool shown = false;
    // The dialog's directory when it was found, which is the folder it opened in.
    std::string folder;
    // The files the dialog had preselected, which show the file name it offered.
    std::vector<std::string> selected;
};

// Click does not return while a modal file dialog runs its own event loop, so this timer acts from
// inside that loop, polling every 10 ms. Once a visible QFileDialog is the active modal widget,
// the timer stops, schedules its own deletion and records what the dialog shows. It then rejects
// the dialog when choose is empty, or selects choose and accepts. seen is captured by reference
// and must outlive the dialog.
void AnswerNextFileDialog(FileDialogSeen& seen, const std::string& choose) {
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, [poll, &seen, choose] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        seen.shown = true;
        seen.folder = dialog->directory().absolutePath().toStdString();
        for (const QString& file : dialog->selectedFiles()) seen.selected.push_back(file.toStdString());
        if (choose.empty()) return dialog->reject();
        dialog->selectFile(QString::fromStdString(choose));
        static_cast<QDialog*>(dialog)->accept();  // the file dialog hides its own
    });
    poll->start(10);
}

TEST_F(ProfileActions, TheFileDialogsOpenInTheDocumentsFolderThenWhereAFileWasLastChosen) {
    // Three folders under dataHome_: a documents folder whose name has a space, a config folder,
    // and a folder to exchange files through.
    const std::filesystem::path documents = dataHome_ / "My documents";
    const std::filesystem::path config = dataHome_ / "config";
    const std::filesystem::path elsewhere = dataHome_ / "exchange";
    for (const auto& folder : {documents, config, elsewhere}) std::filesystem::create_directories(folder);
    // user-dirs.dirs under XDG_CONFIG_HOME names the documents folder that the dialogs should open
    // in first.
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The name has a colon, so the test can see it changed for use in a file name.
    TypeName("Raid: night");
    Click("device_profile_edit_save_btn");
    SetProfileDialogHooks({});  // the real dialogs from here on

    FileDialogSeen exportDialog;
    const std::string target = (elsewhere / "raid.json").string();
    // The export dialog answers with a path in the exchange folder, which becomes the folder where
    // a file was last chosen.
    AnswerNextFileDialog(exportDialog, target);
    Click("device_export_btn");
    ASSERT_TRUE(exportDialog.shown);
    // The first dialog opens in the documents folder. The colon in "Raid: night" becomes an
    // underscore in the file name offered, while the file's content keeps the name as typed.
    EXPECT_EQ(exportDialog.folder, documents.string());
    // The profile's name is offered, made fit for a file name.
    EXPECT_EQ(exportDialog.selected, (std::vector<std::string>{(documents / "Raid_ night.json").string()}));
    EXPECT_EQ(ReadJsonValue(target)["profilename"].asString(), "Raid: night");

    FileDialogSeen importDialog;
    // Cancelled at once: only the folder it opens in matters, which is where the export went, and
    // nothing is imported.
    AnswerNextFileDialog(importDialog, "");
    Click("device_import_btn");
    ASSERT_TRUE(importDialog.shown);
    EXPECT_EQ(importDialog.folder, elsewhere.string());
    EXPECT_EQ(Names().size(), 1u);
    // Unset so that later tests do not use this test's config folder.
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ProfileActions, ResetAsksFirstAndThenRewritesTheProfileFromTheDefaults) {
    // Macro 1 has one event, which is enough for a key to refer to it.
    WriteLibrary({1, 1, 0, 0});
    Json::Value changed = ReadJsonValue(ProfileFile(0));
    // UserMark is a marker outside the defaults; its absence after the reset shows the file was
    // rewritten.
    changed["Device"][1]["UserMark"] = 42;
    ASSERT_TRUE(WriteJsonValue(ProfileFile(0), changed));
    // Key A points at macro 1 and the profile is saved; withMacro keeps that file's exact text.
    AssignMacros({{kKeyA, 1}});
    const std::string withMacro = FileText(ProfileFile(0));
    keyboard_->ClearPacketLog();

    dialogs_.answers = {0};
    // Declined with 0: a literal question naming the profile with buttons 1, the file byte for
    // byte as before, and nothing sent.
    Click("device_reset_btn");
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    // Not the question of restoring the device's defaults: this one names the profile.
    EXPECT_EQ(dialogs_.asked[0].text,
              "Reset the profile \"profile1\" to its default settings? Its lighting, key assignments and other "
              "settings are replaced.");
    EXPECT_FALSE(dialogs_.asked[0].textIsKey);
    EXPECT_EQ(dialogs_.asked[0].buttons, 1);
    EXPECT_EQ(FileText(ProfileFile(0)), withMacro);
    EXPECT_TRUE(ReceivedCodes().empty());

    // Accepted: the name and UUID stay, the marker is gone, and key A no longer holds {0x70, 1,
    // 0}.
    dialogs_.answers = {1};
    Click("device_reset_btn");
    const Json::Value reset = ReadJsonValue(ProfileFile(0));
    EXPECT_EQ(reset["profilename"].asString(), "profile1");
    EXPECT_EQ(reset["profileUUID"].asString(), panel_->GetCurrentUuid());
    EXPECT_FALSE(reset["Device"][1].isMember("UserMark"));
    // The defaults carry no macro keys: nothing refers to a macro, so no image is written.
    EXPECT_NE(engine_->KeyList()[kKeyA].assignment, (KeyAssignment{0x70, 1, 0}));
    // The accepted reset sends both the parameters and the key table.
    const auto codes = ReceivedCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), kWriteParams), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), kWriteKeyTable), codes.end());
}

TEST_F(ProfileActions, TheDevicesOwnResetReloadsWithoutAsking) {
    Json::Value changed = ReadJsonValue(ProfileFile(0));
    changed["Device"][1]["UserMark"] = 7;
    ASSERT_TRUE(WriteJsonValue(ProfileFile(0), changed));
    keyboard_->ClearPacketLog();
    // The device's own reset returns 1 with no question; the marker is gone and the key table is
    // sent.
    EXPECT_EQ(ResetWithoutConfirmation(*engine_, *panel_, kScreen), 1);
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_FALSE(ReadJsonValue(ProfileFile(0))["Device"][1].isMember("UserMark"));
    const auto codes = ReceivedCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), kWriteKeyTable), codes.end());
}

TEST_F(ProfileActions, SwitchingProfilesUploadsTheMacroImageBeforeTheKeyTable) {
    // Macros 1 and 3, the ones assigned below, have 2 events and 1 event.
    WriteLibrary({1, 2, 1, 1});
    // profile2 gets the macro keys while profile1 keeps its defaults, so switching back to
    // profile2 must bring the macros with it.
    Click("device_add_btn");
    Pick(1);
    EXPECT_EQ(engine_->ProfileId(), ReadJsonValue(ProfileFile(1))["profileUUID"].asString());
    AssignMacros({{kKeyA, 1}, {kKeyS, 3}});
    Pick(0);
    EXPECT_EQ(engine_->KeyList()[kKeyA].assignment, engine_->KeyList()[kKeyA].defaultAssignment);

    // The log is cleared so that only the switch back to profile2 is checked.
    keyboard_->ClearPacketLog();
    Pick(1);
    EXPECT_EQ(panel_->NameEditText(), "profile2");
    EXPECT_EQ(engine_->KeyList()[kKeyA].assignment, (KeyAssignment{0x70, 1, 0}));
    const auto codes = ReceivedCodes();
    // The order checked is parameters, then macro data, then the key table, with no macro data
    // after the table, so the keyboard holds the macros before the table that refers to them.
    const auto image = std::find(codes.begin(), codes.end(), kWriteMacroData);
    const auto table = std::find(codes.begin(), codes.end(), kWriteKeyTable);
    ASSERT_NE(image, codes.end());
    ASSERT_NE(table, codes.end());
    EXPECT_LT(image, table);
    EXPECT_EQ(std::find(table, codes.end(), kWriteMacroData), codes.end());
    const auto params = std::find(codes.begin(), codes.end(), kWriteParams);
    EXPECT_LT(params, image);
    EXPECT_TRUE(dialogs_.asked.empty());
    // The image holds the two macros in first-use order.
    const auto memory = keyboard_->Snapshot().memory.macroImage;
    EXPECT_EQ(memory[4], 2);
    // The switch stores index 1 as the selected profile, and no message is shown.
    EXPECT_EQ(ReadJsonValue(UserFolder() + "ProfileList.ini")["profileselect"].asInt(), 1);
}

TEST_F(ProfileActions, AMacroImageBeyondTheMemoryIsReportedAndNoKeyNamesAMacro) {
    ASSERT_EQ(engine_->DeviceInfo()[6], 4);  // 512 bytes of macro memory
    WriteLibrary({0, 23, 0, 100});           // 520 bytes for macros 3 and 1
    // Key A takes macro 3 (100 events) and key S takes macro 1 (23 events); together they exceed
    // the memory.
    AssignMacros({{kKeyA, 3}, {kKeyS, 1}});
    keyboard_->ClearPacketLog();
    // Switching with these keys reports the overflow as one literal message and sends no macro
    // data.
    Pick(0);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_FALSE(dialogs_.asked[0].textIsKey);
    EXPECT_EQ(dialogs_.asked[0].text, "The macros do not fit in the keyboard's memory: 3 events too many.");
    const auto codes = ReceivedCodes();
    EXPECT_EQ(std::find(codes.begin(), codes.end(), kWriteMacroData), codes.end());
    // The keyboard and the page agree: the macro keys do what they do by default.
    EXPECT_NE(std::find(codes.begin(), codes.end(), kWriteKeyTable), codes.end());
    // For each key, both the engine's entry and the keyboard's table hold the default assignment;
    // the table is read as three bytes per position from KeyToPosition.
    for (int key : {kKeyA, kKeyS}) {
        const KeyListEntry& entry = engine_->KeyList()[key];
        EXPECT_EQ(entry.assignment, entry.defaultAssignment) << key;
        const int position = engine_->KeyToPosition().at(key);
        const auto& table = keyboard_->Snapshot().memory.keyTable;
        EXPECT_EQ((KeyAssignment{table[position * 3], table[position * 3 + 1], table[position * 3 + 2]}),
                  entry.defaultAssignment)
            << key;
    }
    // The profile file still holds the assignments, for a smaller macro later.
    CKeyboardProfiledata stored;
    // A fresh profile read from the engine's file for the same device index shows key A still at
    // {0x70, 3, 0}.
    stored.SetDeviceIndex(engine_->Profile().GetDeviceIndex());
    stored.LoadSection(engine_->GetProfilePath());
    EXPECT_EQ(stored.GetKeyList()[kKeyA].assignment, (KeyAssignment{0x70, 3, 0}));
}

TEST_F(ProfileActions, TheSettingsTabsSwitchTheEnginesPage) {
    const struct {
        const char* tab;
        int page;
    } cases[] = {{"macro_Op_tab", 3}, {"system_Op_tab", 4}, {"key_Op_tab", 2}, {"deng_Op_tab", 1}};
    // After each change, exactly one of kSettingsTabNames is selected, the one just changed to.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        EXPECT_EQ(HandleProfileNotify(*engine_, *panel_, "selectchanged", c.tab, kScreen), ProfileNotifyResult::Handled);
        EXPECT_EQ(engine_->GetFunctionPage(), c.page);
        for (const char* name : kSettingsTabNames) EXPECT_EQ(IsSelectedTab(name), std::string(name) == c.tab) << name;
    }
    // Events from other controls are left to other handlers as NotHandled; the profile combo's
    // itemselect is handled and starts a pending switch.
    EXPECT_EQ(HandleProfileNotify(*engine_, *panel_, "selectchanged", "winlockflag_option", kScreen),
              ProfileNotifyResult::NotHandled);
    EXPECT_EQ(HandleProfileNotify(*engine_, *panel_, "click", "default_btn", kScreen), ProfileNotifyResult::NotHandled);
    EXPECT_EQ(HandleProfileNotify(*engine_, *panel_, "itemselect", "light_combo_modeSelect", kScreen),
              ProfileNotifyResult::NotHandled);
    EXPECT_EQ(HandleProfileNotify(*engine_, *panel_, "itemselect", "device_profile_combo", kScreen),
              ProfileNotifyResult::Handled);
    EXPECT_TRUE(panel_->IsSwitchPending());
}
