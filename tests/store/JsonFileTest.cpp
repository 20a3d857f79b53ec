/*
 * Checks the JSON file layer against raw bytes on disk: writing a value and reading it back,
 * logging on reads, bad and damaged files, failed writes, the timestamp and file-stem helpers, and
 * the lenient conversions in JsonAccess. Each TEST_F gets its paths from StoreTest's Path() and
 * Root(). Helpers such as WriteText, ReadText and ReadDoc reach the files directly, so each result
 * is judged by what actually lands on disk.
 */
#include <regex>
#include <set>

#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "store/DataFolders.h"
#include "store/JsonAccess.h"
#include "store/JsonFile.h"
#include "StoreTestSupport.h"

using namespace storetest;

class JsonFile : public StoreTest {};

// The written text must parse equal to the styled rendering of the same value. Assigning Device[1]
// leaves a null Device[0], so an array with a null hole and a non-ASCII name are both part of the
// round trip.
TEST_F(JsonFile, WriteThenReadGivesTheSameDocumentInStyledForm) {
    Json::Value doc;
    doc["profilename"] = "名前 profile";
    doc["Device"][1]["KeyList"][0]["Assignment"] = 65540;
    std::string path = Path("doc.json");
    ASSERT_TRUE(WriteJsonValue(path, doc));
    EXPECT_EQ(ReadDoc(path), Parse(StyledJsonText(doc)));
    std::string text = ReadText(path);
    // Members sit three spaces in, with " : " between name and value, and the file ends in a blank
    // line; the two checks below pin this layout down.
    EXPECT_NE(text.find("\n   \"Device\" : [\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
}

// A file a person edited may carry comments; rewriting it must not let one swallow a member.
TEST_F(JsonFile, ACommentAfterAValueDoesNotSwallowTheNextMemberOnRewrite) {
    const std::string path = Path("main.ini");
    // The line comment sits after the comma that comes before "z". After a nested member is added
    // and the file rewritten, "a", "z" and the new "b.c" must all read back.
    WriteText(path, "{\n  \"a\" : \"x\", //////!//// \n  \"z\" : 1\n}\n");
    Json::Value doc = ReadJsonValue(path);
    ASSERT_TRUE(doc.isObject());
    doc["b"]["c"] = "1";
    ASSERT_TRUE(WriteJsonValue(path, doc));
    const Json::Value again = ReadJsonValue(path);
    EXPECT_EQ(again["b"]["c"], "1") << ReadText(path);
    EXPECT_EQ(again["a"], "x");
    EXPECT_EQ(again["z"], 1);
}

// The writer stops a member name at a zero byte: unmended, "SKINIMAGE\0x" would come back as a
// second "SKINIMAGE" and replace the real one. The zero comes as a raw byte or as an escape.
TEST_F(JsonFile, AMemberNameWithAZeroByteNeverReplacesAnotherMemberOnRewrite) {
    static const char raw[] = "{ \"SKINIMAGE\" : { \"FLAGS\" : \"1\" }, \"list\" : [ { \"SKINIMAGE\0x\" : 2 } ],\n"
                              "  \"SKINIMAGE\0x\" : \"junk\" }";
    static const char escaped[] = "{ \"SKINIMAGE\" : { \"FLAGS\" : \"1\" }, \"list\" : [ { \"SKINIMAGE\\u0000x\" : 2 } ],\n"
                                  "  \"SKINIMAGE\\u0000x\" : \"junk\" }";
    // Building each std::string with an explicit length keeps the embedded zero bytes, which the
    // const char* constructor would cut off; sizeof minus one drops only the array's closing
    // terminator.
    for (const std::string& text : {std::string(raw, sizeof raw - 1), std::string(escaped, sizeof escaped - 1)}) {
        const std::string path = Path("main.ini");
        WriteText(path, text);
        Json::Value doc = ReadJsonValue(path);
        ASSERT_TRUE(doc.isObject());
        ASSERT_TRUE(WriteJsonValue(path, doc));
        const Json::Value again = ReadJsonValue(path);
        ASSERT_TRUE(again.isObject()) << ReadText(path);
        EXPECT_EQ(again["SKINIMAGE"]["FLAGS"], "1") << ReadText(path);
        // After the rewrite the zero byte comes back as the three bytes written here. The name
        // therefore stays distinct from "SKINIMAGE", both at the top level and inside the array
        // element.
        EXPECT_EQ(again["SKINIMAGE\xEF\xBF\xBDx"], "junk");
        EXPECT_EQ(again["list"][0]["SKINIMAGE\xEF\xBF\xBDx"], 2);
    }
}

TEST_F(JsonFile, ReadReportsTheErrorCodeOnEveryCallAndThePathWhenEmpty) {
    // On a missing file both readjsonFile and ReadJsonValue log the code line, which gives the
    // count of 2, and the path is logged too. A successful read logs the code 0 just once.
    DebugCapture capture;
    std::string missing = Path("missing.json");
    EXPECT_EQ(readjsonFile(missing), "");
    EXPECT_TRUE(ReadJsonValue(missing).isNull());
    EXPECT_EQ(capture.Count("readjsonFile 错误吗：：2\n"), 2u);
    EXPECT_TRUE(capture.Contains(missing));
    WriteText(Path("ok.json"), "{}");
    EXPECT_EQ(readjsonFile(Path("ok.json")), "{}");
    EXPECT_EQ(capture.Count("readjsonFile 错误吗：：0\n"), 1u);
}

TEST_F(JsonFile, BadContentReadsAsNullWithoutThrowing) {
    for (const BadContent& bad : BadContents()) {
        SCOPED_TRACE(bad.label);
        std::string path = Path("bad.json");
        WriteText(path, bad.bytes);
        Json::Value v;
        ASSERT_NO_THROW(v = ReadJsonValue(path));
        // These three labels are well-formed JSON of another shape, so ReadJsonValue returns them
        // as non-null values; every other bad content must come back null.
        bool parsesAsOtherType = std::string(bad.label) == "array root" ||
                                 std::string(bad.label) == "number root" ||
                                 std::string(bad.label) == "wrong types";
        EXPECT_EQ(v.isNull(), !parsesAsOtherType);
    }
}

TEST_F(JsonFile, FailedWriteIsReportedAndLeavesTheOldFile) {
    std::string path = Path("keep.json");
    WriteText(path, "{\"a\":1}\n");
    WriteText(Path("plainfile"), "x");
    // Each target fails in its own way: its parent is a plain file, it lies under /proc, or its
    // folder chain does not exist.
    const std::string unwritable[] = {Path("plainfile/under.json"), "/proc/zorv-none.json",
                                      Path("no/such/folder/x.json")};
    for (const std::string& target : unwritable) EXPECT_FALSE(WriteJsonValue(target, Json::Value(1))) << target;
    // A target that is a folder cannot be replaced either.
    fs::create_directories(Path("folder.json"));
    EXPECT_FALSE(WriteJsonValue(Path("folder.json"), Json::Value(1)));
    // None of the failed writes touched keep.json, which still holds its original bytes.
    EXPECT_EQ(ReadText(path), "{\"a\":1}\n");
}

TEST_F(JsonFile, TimestampNamesHaveTheFormatAndNeverRepeat) {
    // Year, month, day, hour, minute, second and milliseconds joined by underscores, as in
    // 2024_03_05_14_07_09_042.
    std::regex format(R"(\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}_\d{3})");
    std::set<std::string> seen;
    // All 2000 names from back-to-back calls must differ, however close together the calls come.
    // Each must also pass IsSafeFileStem, so it can serve directly as a file name.
    for (int i = 0; i < 2000; ++i) {
        std::string name = MakeTimestampName();
        ASSERT_TRUE(std::regex_match(name, format)) << name;
        ASSERT_TRUE(seen.insert(name).second) << "repeated " << name;
        ASSERT_TRUE(IsSafeFileStem(name));
    }
}

TEST_F(JsonFile, SplitIndexedNameTakesTheNumberAfterTheLastUnderscore) {
    struct Case {
        const char* name;
        bool ok;
        const char* prefix;
        int number;
    } cases[] = {
        {"key_12", true, "key_", 12},          {"color_option_3", true, "color_option_", 3},
        {"DPI_slider_0", true, "DPI_slider_", 0}, {"light_169", true, "light_", 169},
        {"nounderscore", false, "", 0},          {"key_", false, "", 0},
        {"key_1a", false, "", 0},                {"key_-1", false, "", 0},
        {"key_99999999999", false, "", 0},
    };
    // Only the text after the last underscore counts. It must be non-empty, all digits and fit an
    // int, so "key_-1" fails on the sign and "key_99999999999" on overflow. The prefix keeps the
    // underscore: "color_option_3" splits into "color_option_" and 3.
    for (const Case& c : cases) {
        // These sentinels are not checked after a failure; only the return value is tested then.
        std::string prefix = "unchanged";
        int number = -7;
        EXPECT_EQ(SplitIndexedName(c.name, prefix, number), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(prefix, c.prefix);
            EXPECT_EQ(number, c.number);
        }
    }
}

// Refused are the empty stem, dot segments, separators, spaces, an extension dot and non-ASCII
// bytes. Digits with underscores, braces with hyphens, and letters with an underscore pass.
TEST_F(JsonFile, UnsafeFileStemsAreRefused) {
    for (const char* bad : {"", "..", "../x", "a/b", "a b", "x.json", "\xE4\xB8\xAD"})
        EXPECT_FALSE(IsSafeFileStem(bad)) << bad;
    for (const char* good : {"2024_03_05_14_07_09_042", "{ABC-123}", "macro_1"})
        EXPECT_TRUE(IsSafeFileStem(good)) << good;
}

TEST_F(JsonFile, DamagedFilesAreKeptAsideWithoutOverwritingEarlierOnes) {
    std::string path = Path("p.Json");
    WriteText(path, "first damage");
    // The first call moves the file to .damaged. The second finds that name taken and uses
    // .damaged.2, so the earlier copy survives, and the original path is gone afterwards.
    ASSERT_TRUE(KeepDamagedFile(path));
    WriteText(path, "second damage");
    ASSERT_TRUE(KeepDamagedFile(path));
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(ReadText(path + ".damaged"), "first damage");
    EXPECT_EQ(ReadText(path + ".damaged.2"), "second damage");
    // A missing file has nothing to set aside, yet the call still reports success.
    EXPECT_TRUE(KeepDamagedFile(Path("absent")));
}

// ToInt32 keeps the low 32 bits of a large integer: 4294967297 is 2^32 + 1, so it reads as 1. It
// truncates 2.9 to 2, and gives 0 for strings, null, containers and 1e300. ToBool is true only for
// numbers and booleans, 1e300 included. NumberOrDecimalText also reads leading decimal digits from
// a string, skipping spaces, so " 42abc" gives 42. It clamps text beyond int range to 2147483647.
TEST(JsonAccessConversions, NumbersTextAndWrongTypes) {
    struct Case {
        const char* json;
        int32_t asInt;
        bool asBool;
        int32_t decimalOrNumber;
    } cases[] = {
        {"7", 7, true, 7},
        {"300", 300, true, 300},
        {"-1", -1, true, -1},
        {"4294967297", 1, true, 1},
        {"2.9", 2, true, 2},
        {"true", 1, true, 1},
        {"\"120\"", 0, false, 120},
        {"\" 42abc\"", 0, false, 42},
        {"\"abc\"", 0, false, 0},
        {"\"99999999999\"", 0, false, 2147483647},
        {"null", 0, false, 0},
        {"[1]", 0, false, 0},
        {"{}", 0, false, 0},
        {"1e300", 0, true, 0},
    };
    for (const Case& c : cases) {
        // Each case is wrapped in an array before parsing, so bare scalars such as "7" or "null"
        // parse as an element.
        Json::Value v = ParseJsonText(std::string("[") + c.json + "]")[0];
        EXPECT_EQ(ToInt32(v), c.asInt) << c.json;
        EXPECT_EQ(ToBool(v), c.asBool) << c.json;
        EXPECT_EQ(NumberOrDecimalText(v), c.decimalOrNumber) << c.json;
    }
    // The accessors give null for the wrong container type, an index past the end and a negative
    // index.
    EXPECT_TRUE(MemberOf(Json::Value(5), "x").isNull());
    EXPECT_TRUE(ElementOf(Json::Value("s"), 0).isNull());
    EXPECT_TRUE(ElementOf(ParseJsonText("[1]"), 1).isNull());
    EXPECT_TRUE(ElementOf(ParseJsonText("[1]"), -1).isNull());
}

// UserDataFolder puts a fixed program folder and the category under Root() + "data/", ends the
// path with a slash and creates the folder. Default profiles are named by category plus ".Json"
// inside DefaultData/ under ProgramFolder().
TEST_F(JsonFile, UserDataFoldersHangBelowTheDataHomeAndAreCreated) {
    std::string folder = UserDataFolder("keyboard");
    EXPECT_EQ(folder, Root() + "data/Zorv Wired Manager 1.0/keyboard/");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(DefaultProfilePath("mouse"), DefaultDataFolder() + "mouse.Json");
    EXPECT_EQ(DefaultDataFolder(), ProgramFolder() + "DefaultData/");
}
