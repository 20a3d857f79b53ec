/*
 * Checks CProfileList, which keeps ProfileList.ini in a device folder: a "profilelist" array of
 * entries, each with a name and a profileUUID, plus a "profileselect" index. Each entry's settings
 * live in a file named by its UUID plus ".Json", first filled from a defaults file. The fixture
 * gives the list a FakeListView and a message-box callback that records each message key. Tests
 * add, copy, delete, rename, select, reset, import and export profiles and attach program links.
 * They then read the list and profile files back to check names, selection and members this code
 * does not know.
 */
#include <set>

#include "platform/Folders.h"
#include "store/BasicProfiledata.h"
#include "store/ProfileList.h"
#include "StoreTestSupport.h"

using namespace storetest;

class ProfileList : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        folder_ = Root() + "keyboard/";
        fs::create_directories(folder_);
        defaultPath_ = Path("keyboard.Json");
        WriteText(defaultPath_, R"({"Device":[{"LightInfo":{"SelectItem":4}}]})");
        list_.SetFolders(folder_, defaultPath_);
        // The callback returns answer_ only when asked with buttons value 1, so a test sets
        // answer_ to accept or decline a confirmation; any other call gets 0.
        list_.SetMessageBox([this](const std::string& key, int buttons) {
            messages_.push_back(key);
            return buttons == 1 ? answer_ : 0;
        });
    }
    Json::Value ListDoc() const { return ReadDoc(folder_ + "ProfileList.ini"); }
    Json::Value ProfileDoc(int index) const {
        // Looks up the index-th entry's UUID in the list file and reads that profile's file.
        return ReadDoc(folder_ + ListDoc()["profilelist"][index]["profileUUID"].asString() + ".Json");
    }
    // A list file with the given names, each with its own profile file.
    void WriteList(const std::vector<std::string>& names, int select = 0) {
        Json::Value doc;
        for (size_t i = 0; i < names.size(); ++i) {
            // UUIDs are uuid_0, uuid_1 and so on, and each profile's SelectItem equals its index,
            // so a copy or reset can be traced to its source.
            std::string uuid = "uuid_" + std::to_string(i);
            doc["profilelist"][static_cast<int>(i)]["profilename"] = names[i];
            doc["profilelist"][static_cast<int>(i)]["profileUUID"] = uuid;
            Json::Value profile;
            profile["profilename"] = names[i];
            profile["profileUUID"] = uuid;
            profile["Device"][0]["LightInfo"]["SelectItem"] = static_cast<int>(i);
            ASSERT_TRUE(WriteJsonValue(folder_ + uuid + ".Json", profile));
        }
        doc["profileselect"] = select;
        ASSERT_TRUE(WriteJsonValue(folder_ + "ProfileList.ini", doc));
    }
    // Writes the files and loads them, failing the test unless the load completes.
    void Init(const std::vector<std::string>& names, int select = 0) {
        WriteList(names, select);
        ASSERT_EQ(list_.InitProfileList(), kProfileDone);
    }

    std::string folder_;
    std::string defaultPath_;
    FakeListView view_;
    // Built from view_, which is declared above it and so already exists.
    CProfileList list_{view_};
    std::vector<std::string> messages_;
    int answer_ = 1;
};

// With no list file, InitProfileList makes profile1 from the defaults (SelectItem 4), gives it a
// fresh UUID, selects it and writes both files. The link fields are written as 0 and empty text.
TEST_F(ProfileList, FirstStartMakesProfile1FromTheDefaults) {
    ASSERT_EQ(list_.InitProfileList(), kProfileDone);
    EXPECT_EQ(view_.Texts(), std::vector<std::string>{"profile1"});
    EXPECT_EQ(view_.selected, 0);
    EXPECT_EQ(view_.shownName, "profile1");
    Json::Value doc = ListDoc();
    EXPECT_EQ(doc["profileselect"].asInt(), 0);
    EXPECT_EQ(doc["profilelist"][0]["profileislink"].asInt(), 0);
    EXPECT_EQ(doc["profilelist"][0]["profilelinkmame"].asString(), "");
    EXPECT_EQ(list_.GetCurrentUuid(), doc["profilelist"][0]["profileUUID"].asString());
    Json::Value profile = ProfileDoc(0);
    EXPECT_EQ(profile["profilename"].asString(), "profile1");
    EXPECT_EQ(profile["profileUUID"].asString(), list_.GetCurrentUuid());
    EXPECT_EQ(profile["Device"][0]["LightInfo"]["SelectItem"].asInt(), 4);
}

TEST_F(ProfileList, StoredSelectionIsUsedAndAnOutOfRangeOneFallsBackToTheFirst) {
    Init({"a", "b", "c"}, 2);
    EXPECT_EQ(view_.selected, 2);
    EXPECT_EQ(list_.GetCurrentUuid(), "uuid_2");
    FakeListView other;
    // A second list over the same folder reads a stored selection of 7, past the three entries,
    // and shows index 0 instead; the entries themselves are kept.
    CProfileList second(other);
    second.SetFolders(folder_, defaultPath_);
    WriteList({"a", "b", "c"}, 7);
    ASSERT_EQ(second.InitProfileList(), kProfileDone);
    EXPECT_EQ(other.selected, 0);
    EXPECT_EQ(ListDoc()["profilelist"].size(), 3u);
}

TEST_F(ProfileList, DamagedListIsKeptAsideAndANewOneStarted) {
    // A truncated list file is kept aside as ProfileList.ini.damaged and replaced by a new list
    // holding profile1.
    WriteText(folder_ + "ProfileList.ini", "{\"profilelist\":[{\"profilename\":");
    ASSERT_EQ(list_.InitProfileList(), kProfileDone);
    EXPECT_EQ(view_.Texts(), std::vector<std::string>{"profile1"});
    EXPECT_EQ(ReadText(folder_ + "ProfileList.ini.damaged"), "{\"profilelist\":[{\"profilename\":");
}

TEST_F(ProfileList, EntriesThatNameNoSafeFileAreDropped) {
    // Of the four entries only the first survives. "../../x" fails as a file stem, 7 is not an
    // object and the last repeats UUID u1. Dropping entries keeps the original aside as .damaged
    // and rewrites the list with the rest.
    WriteText(folder_ + "ProfileList.ini", R"({"profilelist":[{"profilename":"ok","profileUUID":"u1"},
        {"profilename":"evil","profileUUID":"../../x"},7,{"profilename":"dup","profileUUID":"u1"}],
        "profileselect":0})");
    ASSERT_EQ(list_.InitProfileList(), kProfileDone);
    EXPECT_EQ(view_.Texts(), std::vector<std::string>{"ok"});
    EXPECT_TRUE(FileExists(folder_ + "ProfileList.ini.damaged"));
    EXPECT_EQ(ListDoc()["profilelist"].size(), 1u);
}

TEST_F(ProfileList, AddNamesWithTheLowestFreeNumberWithoutRegardToCase) {
    struct Case {
        std::vector<std::string> existing;
        std::string added;
    } cases[] = {{{"profile1", "Profile3"}, "profile2"}, {{"profile1", "PROFILE2"}, "profile3"}};
    for (const Case& c : cases) {
        FakeListView view;
        CProfileList list(view);
        list.SetFolders(folder_, defaultPath_);
        WriteList(c.existing);
        ASSERT_EQ(list.InitProfileList(), kProfileDone);
        ASSERT_EQ(list.AddProfile(), kProfileDone);
        EXPECT_EQ(view.Texts().back(), c.added);
        EXPECT_EQ(view.selected, 0);
        Json::Value doc = ListDoc();
        EXPECT_EQ(doc["profileselect"].asInt(), static_cast<int>(c.existing.size()));
        EXPECT_EQ(ProfileDoc(static_cast<int>(c.existing.size()))["profilename"].asString(), c.added);
    }
}

TEST_F(ProfileList, AddStopsAtFiftyWhileCopyAndImportGoOn) {
    ASSERT_EQ(list_.InitProfileList(), kProfileDone);
    // Init already made profile1, so the loop starts at 1 and ends with 50 profiles. One more add
    // is refused, yet a copy still makes 51 entries, each with its own UUID.
    for (int i = 1; i < kMaxAddedProfiles; ++i) ASSERT_EQ(list_.AddProfile(), kProfileDone) << i;
    EXPECT_EQ(view_.Count(), 50);
    EXPECT_EQ(list_.AddProfile(), kProfileRefused);
    EXPECT_EQ(view_.Count(), 50);
    ASSERT_EQ(list_.CopyProfile(), kProfileDone);
    EXPECT_EQ(view_.Count(), 51);
    EXPECT_EQ(ListDoc()["profilelist"].size(), 51u);
    std::set<std::string> uuids;
    Json::Value doc = ListDoc();
    for (const Json::Value& e : doc["profilelist"]) uuids.insert(e["profileUUID"].asString());
    EXPECT_EQ(uuids.size(), 51u);
}

TEST_F(ProfileList, DeleteKeepsTheLastProfileAndRemovesTheFile) {
    Init({"a", "b", "c"});
    view_.selected = 0;
    // Deleting "a" removes its row and uuid_0.Json, and deleting the second of "b" and "c" stores
    // selection 0. The last profile is refused, as is a delete with no row selected, and its file
    // stays.
    ASSERT_EQ(list_.DeleteProfile(), kProfileDone);
    EXPECT_EQ(view_.Texts(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(ListDoc()["profileselect"].asInt(), 0);
    EXPECT_FALSE(FileExists(folder_ + "uuid_0.Json"));
    view_.selected = 1;
    ASSERT_EQ(list_.DeleteProfile(), kProfileDone);
    EXPECT_EQ(ListDoc()["profileselect"].asInt(), 0);
    view_.selected = 0;
    EXPECT_EQ(list_.DeleteProfile(), kProfileRefused);
    EXPECT_EQ(view_.Texts(), std::vector<std::string>{"b"});
    EXPECT_TRUE(FileExists(folder_ + "uuid_1.Json"));
    view_.selected = -1;
    EXPECT_EQ(list_.DeleteProfile(), kProfileRefused);
}

TEST_F(ProfileList, CopyAppendsCopyUntilTheNameIsFree) {
    // Copying "A" first tries "A copy", which "a copy" already holds without regard to case, so "
    // copy" is appended again. The copy takes A's settings (SelectItem 0) under a new UUID, and
    // the stored selection stays 0.
    Init({"A", "a copy"});
    view_.selected = 0;
    ASSERT_EQ(list_.CopyProfile(), kProfileDone);
    EXPECT_EQ(view_.Texts().back(), "A copy copy");
    Json::Value copy = ProfileDoc(2);
    EXPECT_EQ(copy["profilename"].asString(), "A copy copy");
    EXPECT_EQ(copy["Device"][0]["LightInfo"]["SelectItem"].asInt(), 0);
    EXPECT_NE(copy["profileUUID"].asString(), "uuid_0");
    EXPECT_EQ(ListDoc()["profileselect"].asInt(), 0);
}

TEST_F(ProfileList, RenameResultsAndTheFilesItChanges) {
    Init({"first", "second"});
    view_.selected = 0;
    struct Case {
        std::string name;
        int result;
        std::string shown;
    } cases[] = {
        {"   ", kRenameBlank, "first"},
        {"SECOND", kRenameTaken, "first"},
        {"FIRST", kProfileDone, "FIRST"},
        {" spaced ", kProfileDone, " spaced "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list_.RenameProfile(c.name), c.result) << c.name;
        EXPECT_EQ(view_.ItemText(0), c.shown);
        EXPECT_EQ(ListDoc()["profilelist"][0]["profilename"].asString(), c.shown);
        EXPECT_EQ(ProfileDoc(0)["profilename"].asString(), c.shown);
    }
    // The row's item data and the shown name follow the rename as well.
    EXPECT_EQ(view_.ItemData(0), " spaced ");
    EXPECT_EQ(view_.shownName, " spaced ");
}

TEST_F(ProfileList, RenameFromTheEditShowsTheMessagesOfItsRefusals) {
    Init({"first", "second"});
    view_.selected = 0;
    // An empty edit does nothing and shows no message. Only the taken and blank refusals show
    // messages, in that order.
    EXPECT_EQ(list_.RenameFromEdit(""), kRenameNotDone);
    EXPECT_EQ(list_.RenameFromEdit("Second"), kRenameTaken);
    EXPECT_EQ(list_.RenameFromEdit("  "), kRenameBlank);
    EXPECT_EQ(list_.RenameFromEdit("third"), kProfileDone);
    EXPECT_EQ(messages_, (std::vector<std::string>{"message_text_5", "message_text_25"}));
}

TEST_F(ProfileList, ExportThenImportGivesAnEqualProfileUnderANewIdentifier) {
    Init({"Game", "other"});
    // The exported file equals the profile file. Each import gets a new UUID with the same Device
    // settings. "Game" is taken, so the first import becomes "Game(1)"; the next finds that taken
    // too and becomes "Game(1)(2)". Importing leaves the stored selection alone.
    ASSERT_EQ(list_.ExportProfile(0, Path("Game.json")), kProfileDone);
    EXPECT_EQ(ReadDoc(Path("Game.json")), ProfileDoc(0));
    ASSERT_EQ(list_.ImportExportedProfile(Path("Game.json")), kProfileDone);
    ASSERT_EQ(list_.ImportExportedProfile(Path("Game.json")), kProfileDone);
    EXPECT_EQ(view_.Texts(), (std::vector<std::string>{"Game", "other", "Game(1)", "Game(1)(2)"}));
    Json::Value original = ProfileDoc(0);
    Json::Value imported = ProfileDoc(2);
    EXPECT_NE(imported["profileUUID"], original["profileUUID"]);
    EXPECT_EQ(imported["profileUUID"], ListDoc()["profilelist"][2]["profileUUID"]);
    EXPECT_EQ(imported["Device"], original["Device"]);
    EXPECT_EQ(ListDoc()["profileselect"].asInt(), 0);
}

TEST_F(ProfileList, ImportRefusesFilesThatAreNotExportedProfiles) {
    Init({"a"});
    // No profileUUID, an array root, truncated text, an empty file and a missing path all give
    // kImportNotAProfile, and ImportProfile refuses the array root. None of them adds an entry.
    const std::pair<const char*, const char*> files[] = {
        {"noid.json", R"({"profilename":"x","Device":[]})"},
        {"array.json", "[1,2]"},
        {"broken.json", "{\"profilename\":"},
        {"empty.json", ""},
    };
    for (const auto& [name, text] : files) {
        WriteText(Path(name), text);
        EXPECT_EQ(list_.ImportExportedProfile(Path(name)), kImportNotAProfile) << name;
    }
    EXPECT_EQ(list_.ImportExportedProfile(Path("missing.json")), kImportNotAProfile);
    EXPECT_EQ(list_.ImportProfile(Path("array.json")), kProfileRefused);
    EXPECT_EQ(view_.Count(), 1);
    EXPECT_EQ(ListDoc()["profilelist"].size(), 1u);
}

TEST_F(ProfileList, ResetRestoresDefaultsButKeepsHeadsetPresets) {
    Init({"h"});
    Json::Value profile = ProfileDoc(0);
    // The custom EQ names and values are written first so the test can tell them from the defaults
    // after the reset.
    profile["Device"][0]["CustomEQNameInfo"][0]["Name"] = "mine";
    profile["Device"][0]["CustomEQHzValueInfo"][0][0]["value"] = 5;
    ASSERT_TRUE(WriteJsonValue(folder_ + "uuid_0.Json", profile));
    view_.selected = 0;
    list_.SetDeviceCategory(kCategoryHeadset);
    answer_ = 0;
    // Declining the confirmation leaves the file untouched. Accepting restores Device from the
    // defaults (SelectItem 4) but keeps the name, the UUID and both custom EQ members; each
    // attempt shows message_text_22.
    EXPECT_EQ(list_.ResetWithConfirmation(), kProfileRefused);
    EXPECT_EQ(ProfileDoc(0), profile);
    answer_ = 1;
    ASSERT_EQ(list_.ResetWithConfirmation(), kProfileDone);
    EXPECT_EQ(messages_, (std::vector<std::string>{"message_text_22", "message_text_22"}));
    Json::Value reset = ProfileDoc(0);
    EXPECT_EQ(reset["profilename"].asString(), "h");
    EXPECT_EQ(reset["profileUUID"].asString(), "uuid_0");
    EXPECT_EQ(reset["Device"][0]["LightInfo"]["SelectItem"].asInt(), 4);
    EXPECT_EQ(reset["Device"][0]["CustomEQNameInfo"], profile["Device"][0]["CustomEQNameInfo"]);
    EXPECT_EQ(reset["Device"][0]["CustomEQHzValueInfo"], profile["Device"][0]["CustomEQHzValueInfo"]);
}

TEST_F(ProfileList, ResetWithoutDefaultsKeepsTheProfile) {
    Init({"a"});
    view_.selected = 0;
    Json::Value before = ProfileDoc(0);
    // With the defaults pointed at a missing file, reset has nothing to restore, so it is refused
    // and the profile stays.
    list_.SetFolders(folder_, Path("no-defaults.Json"));
    EXPECT_EQ(list_.ResetProfile(), kProfileRefused);
    EXPECT_EQ(ProfileDoc(0), before);
}

TEST_F(ProfileList, FailedWritesChangeNothing) {
    Init({"a", "b"});
    view_.selected = 1;
    Json::Value before = ListDoc();
    // The folder becomes a plain file's child: every write fails.
    CProfileList broken(view_);
    WriteText(Path("plain"), "x");
    // broken shares view_ but writes under a plain file. Each change reports kProfileWriteFailed,
    // and neither the view's rows nor the real list file change.
    broken.SetFolders(Path("plain") + "/", defaultPath_);
    EXPECT_EQ(broken.AddProfile(), kProfileWriteFailed);
    EXPECT_EQ(broken.CopyProfile(), kProfileWriteFailed);
    EXPECT_EQ(broken.DeleteProfile(), kProfileWriteFailed);
    EXPECT_EQ(broken.RenameProfile("new"), kProfileWriteFailed);
    EXPECT_EQ(view_.Texts(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ListDoc(), before);
}

TEST_F(ProfileList, SelectStoresTheIndexAndNotifiesOnRequest) {
    Init({"a", "b"});
    // Passing true asks for a notification, counted once by the view. The index is stored, and the
    // current UUID follows it.
    ASSERT_EQ(list_.SelectProfile(1, true), kProfileDone);
    EXPECT_EQ(view_.notifications, 1);
    EXPECT_EQ(view_.shownName, "b");
    EXPECT_EQ(list_.GetCurrentUuid(), "uuid_1");
    EXPECT_EQ(ListDoc()["profileselect"].asInt(), 1);
}

TEST_F(ProfileList, AnImportedProfileKeepsItsOwnNameWhenItIsFree) {
    // The name inside the file is used when it is a free, non-blank string; otherwise the file's
    // stem, export, is tried. Each taken candidate gains a number in parentheses: "export(1)",
    // then "export(1)(2)". Every import also swaps the file's UUID for a new one.
    const struct {
        Json::Value inside;
        const char* shown;
    } cases[] = {
        {"Raid night", "Raid night"},
        {"A", "export"},  // taken (letter case does not count): the file's name
        {"   ", "export(1)"},
        {42, "export(1)(2)"},
    };
    Init({"a"});
    for (const auto& c : cases) {
        Json::Value exported;
        exported["profilename"] = c.inside;
        exported["profileUUID"] = "someone_elses";
        exported["Device"][0]["LightInfo"]["SelectItem"] = 3;
        ASSERT_TRUE(WriteJsonValue(Path("export.json"), exported));
        ASSERT_EQ(list_.ImportExportedProfile(Path("export.json")), kProfileDone) << c.shown;
        EXPECT_EQ(view_.Texts().back(), c.shown);
        const Json::Value imported = ProfileDoc(view_.Count() - 1);
        EXPECT_EQ(imported["profilename"].asString(), c.shown);
        EXPECT_NE(imported["profileUUID"].asString(), "someone_elses");
    }
}

TEST_F(ProfileList, ADeletedProfilesFileIsNeverWrittenAgain) {
    Init({"a", "b"});
    const std::string deleted = folder_ + "uuid_1.Json";
    // stillOnIt loads the profile before that profile is deleted.
    CBasicProfiledata stillOnIt;
    stillOnIt.SetDefaultPath(defaultPath_);
    stillOnIt.SetProfilePath(deleted);
    stillOnIt.LoadSection(deleted);
    view_.selected = 1;
    ASSERT_EQ(list_.DeleteProfile(), kProfileDone);
    ASSERT_FALSE(FileExists(deleted));

    // A save that was on its way, a load that would rebuild a missing file, and the same file
    // named with other separators.
    EXPECT_EQ(stillOnIt.Save(), 0);
    EXPECT_FALSE(FileExists(deleted));
    int written = -1;
    // Loading the missing file reports through written that nothing was made.
    stillOnIt.LoadSection(deleted, &written);
    EXPECT_EQ(written, 0);
    // The same file named with a doubled slash and a "./" segment is refused too, so no other
    // spelling of the path brings it back.
    EXPECT_EQ(stillOnIt.SaveSection(Json::Value(Json::objectValue), Root() + "keyboard//./uuid_1.Json"), 0);
    EXPECT_FALSE(FileExists(deleted));
    // The profile that stays is still saved.
    CBasicProfiledata kept;
    kept.SetProfilePath(folder_ + "uuid_0.Json");
    kept.LoadSection(folder_ + "uuid_0.Json");
    // A profile that was not deleted still saves, returning 1.
    EXPECT_EQ(kept.Save(), 1);
}

TEST_F(ProfileList, ProgramLinksAreStoredPerProfileAndFoundByExecutableOrClass) {
    Init({"desk", "game", "paint"});
    const ProgramLink game{"/usr/games/shooter", "Shooter", "Shooter"};
    const ProgramLink byPath{"/opt/paint/bin/paint", "", "paint"};
    // Links are stored per profile index. ProgramsOf returns them, and an unlinked profile gives
    // an empty list; game links by path and class, byPath by path alone.
    ASSERT_EQ(list_.SetPrograms(1, {game}), kProfileDone);
    ASSERT_EQ(list_.SetPrograms(2, {byPath}), kProfileDone);
    EXPECT_EQ(list_.ProgramsOf(1), std::vector<ProgramLink>{game});
    EXPECT_TRUE(list_.ProgramsOf(0).empty());

    struct Case {
        const char* executable;
        const char* windowClass;
        int profile;
    };
    const Case cases[] = {
        {"/usr/games/shooter", "Shooter", 1},
        {"/usr/games/shooter", "", 1},
        {"", "shooter", 1},             // no pid: the class decides, in any letter case
        {"/tmp/shooter", "Shooter", -1},  // another executable of the same class is another program
        {"/opt/paint/bin/paint", "Whatever", 2},
        {"", "paint", -1},  // a link by path alone needs the executable
        {"/usr/bin/xterm", "XTerm", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list_.FindProfileForProgram(c.executable, c.windowClass), c.profile) << c.executable << " " << c.windowClass;

    // An index past the three profiles is refused. An empty list removes the profileprograms
    // member from the entry instead of storing an empty array.
    EXPECT_EQ(list_.SetPrograms(7, {game}), kProfileRefused);
    ASSERT_EQ(list_.SetPrograms(1, {}), kProfileDone);
    EXPECT_FALSE(ListDoc()["profilelist"][1].isMember("profileprograms"));
}

TEST_F(ProfileList, MembersThisVersionDoesNotKnowSurviveEveryChange) {
    // Unknown members are added at the top level, in an entry and inside a program link. After a
    // select, a rename, a program change and an add, all must still be in the file, and the
    // hand-written xclock link still matches by class.
    WriteList({"a", "b"});
    Json::Value doc = ListDoc();
    doc["futureSetting"] = "kept";
    doc["profilelist"][0]["futureMember"] = 42;
    doc["profilelist"][1]["profileprograms"][0]["path"] = "/usr/bin/xclock";
    doc["profilelist"][1]["profileprograms"][0]["class"] = "XClock";
    doc["profilelist"][1]["profileprograms"][0]["futureField"] = true;
    ASSERT_TRUE(WriteJsonValue(folder_ + "ProfileList.ini", doc));
    ASSERT_EQ(list_.InitProfileList(), kProfileDone);

    ASSERT_EQ(list_.SelectProfile(1, false), kProfileDone);
    ASSERT_EQ(list_.RenameProfile("renamed"), kProfileDone);
    ASSERT_EQ(list_.SetPrograms(0, {{"/usr/bin/xeyes", "XEyes", "xeyes"}}), kProfileDone);
    ASSERT_EQ(list_.AddProfile(), kProfileDone);

    const Json::Value after = ListDoc();
    EXPECT_EQ(after["futureSetting"].asString(), "kept");
    EXPECT_EQ(after["profilelist"][0]["futureMember"].asInt(), 42);
    EXPECT_EQ(after["profilelist"][0]["profileprograms"][0]["class"].asString(), "XEyes");
    EXPECT_EQ(after["profilelist"][1]["profilename"].asString(), "renamed");
    EXPECT_TRUE(after["profilelist"][1]["profileprograms"][0]["futureField"].asBool());
    EXPECT_EQ(list_.FindProfileForProgram("", "xclock"), 1);
    // What older versions read is unchanged.
    EXPECT_EQ(after["profilelist"][0]["profileislink"].asInt(), 0);
}
