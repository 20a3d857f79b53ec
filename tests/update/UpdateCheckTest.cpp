// The update check's pieces: app keys, version texts, reading the service's answers, the
// installed version and the last-check file; one request against a real server.
#include <gtest/gtest.h>

#include <fstream>

#include "store/JsonFile.h"
#include "tests/update/UpdateServer.h"
#include "device/registry/ModelRegistry.h"
#include "update/check/UpdateCheck.h"
#include "update/http/HttpClient.h"

using namespace updatetest;

namespace {

// Vendor, revision and the T3H7 fields stay fixed, so each test varies only the class, the version
// or the model. The last text is what an application row shows as its current version.
ProductInfoEntry Product(int32_t productClass, int32_t version, const char* model = "QT40R17B") {
    return ProductInfoEntry{productClass, 1, version, "NUVEX", model, "T3H7", "T3H7", "Zorv cloud V1.0"};
}

// With hex set, 0x0104 prints as four hex digits, "V0104", and 0x12345 widens to five. With hex
// clear, 103 prints in decimal. The request body drops the padding, so 0x0104 is sent as "104". A
// version of zero turns the whole key into "NULL", whatever the class.
TEST(UpdateCheck, AppKeysAndVersionTexts) {
    EXPECT_EQ(MakeAppKey(Product(2, 0x0104)), "NUVEX_2_QT40R17B_T3H7_1");
    EXPECT_EQ(MakeAppKey(Product(0, 103, "ALL")), "NUVEX_0_ALL_T3H7_1");
    EXPECT_EQ(MakeAppKey(Product(2, 0)), "NULL");
    EXPECT_EQ(CurrentVersionText(0x0104, true), "V0104");
    EXPECT_EQ(CurrentVersionText(0x12345, true), "V12345");
    EXPECT_EQ(CurrentVersionText(103, false), "V103");
    EXPECT_EQ(UpdateRequestBody("NULL", 0, true), "app_key=NULL&version=0");
    EXPECT_EQ(UpdateRequestBody("K", 0x0104, true), "app_key=K&version=104");
    EXPECT_EQ(UpdateRequestBody("K", 103, false), "app_key=K&version=103");
}

// A class 0 row is named "AP" and shows the product's text field rather than a V-number. A class 2
// row takes its name from the T3H7 field and shows its version in hex. A placeholder has no new
// version and stays kNotChecked.
TEST(UpdateCheck, PlaceholdersNameTheApplicationRowAP) {
    const UpdateResult app = PlaceholderResult(Product(0, 103, "all"));
    EXPECT_EQ(app.name, "AP");
    EXPECT_EQ(app.currentVersionText, "Zorv cloud V1.0");
    EXPECT_EQ(app.status, UpdateStatus::kNotChecked);
    const UpdateResult keyboard = PlaceholderResult(Product(2, 0x0104));
    EXPECT_EQ(keyboard.name, "T3H7");
    EXPECT_EQ(keyboard.currentVersionText, "V0104");
    EXPECT_TRUE(keyboard.newVersionText.empty());
}

// The mouse and pad pages point at the T3H7 and T3N9 rows of the product table: their rows are
// named after the models the device strip shows, never as a mouse called "T3H7".
TEST(UpdateCheck, RowsAreNamedByTheKindAndModelTheStripShows) {
    // DisplayNameOf consults the model registry that LoadDeviceFiles fills. The reset at the end
    // keeps these models from leaking into later tests; EXPECT failures do not return early, so it
    // still runs.
    LoadDeviceFiles({ZORV_DEVICE_FILES_DIR});
    const struct {
        size_t row;
        const char* kindKey;
        const char* model;
    } cases[] = {{0, "keyboard", "T5K1"}, {1, "mouse", "Zorv M1"}, {2, "MousePad", "Zorv P1"}, {4, "keyboard", "T3H7"}};
    for (const auto& c : cases) {
        // The row index and the table entry are passed together, so one entry can be named
        // differently depending on the row it sits in.
        const ProductDisplayName name = DisplayNameOf(c.row, kProductTable[c.row]);
        EXPECT_EQ(name.kindKey, c.kindKey) << c.row;
        EXPECT_EQ(name.modelName, c.model) << c.row;
    }
    ResetModelRegistry();
}

// The table expects status 1 when a newer version is offered, 7 when the version is the same or
// cannot be read as a number, and 0 when the answer is not a JSON object. Hex products always show
// "V" plus the version text, even when a version_name comes with it. Decimal products show
// version_name instead, so "104" against 103 offers "1.0.4".
TEST(UpdateCheck, AnswersAreReadSafely) {
    const struct {
        const char* answer;
        int32_t current;
        bool hex;
        int status;
        const char* name;
        const char* newText;
    } cases[] = {
        {R"({"name":"T3H7","version":"0105","version_name":"1.05","path":"http://x/f.bin"})", 0x0104, true, 1, "T3H7", "V0105"},
        {R"({"name":"T3H7","version":"0104"})", 0x0104, true, 7, "T3H7", "V0104"},
        {R"({"name":"AP","version":"103","version_name":"1.0.3"})", 103, false, 7, "AP", "1.0.3"},
        {R"({"name":"AP","version":"104","version_name":"1.0.4"})", 103, false, 1, "AP", "1.0.4"},
        {R"(// comments are allowed
            {"name":"T3H7","version":"0105"})", 0x0104, true, 1, "T3H7", "V0105"},
        // a number where text was expected is read as its digits
        {R"({"name":"T3H7","version":105})", 0x0104, true, 1, "T3H7", "V105"},
        // not a number, an overflow, a negative or a fraction: no offer
        {R"({"name":"T3H7","version":"new"})", 0x0104, true, 7, "T3H7", "Vnew"},
        {R"({"name":"T3H7","version":"FFFFFFFFFF"})", 0x0104, true, 7, "T3H7", "VFFFFFFFFFF"},
        {R"({"name":"AP","version":"99999999999999999999","version_name":"x"})", 103, false, 7, "AP", "x"},
        {R"({"name":"T3H7","version":[1]})", 0x0104, true, 7, "T3H7", "V"},
        // missing or mistyped name: no answer
        {R"({"version":"0105"})", 0x0104, true, 1, "", "V0105"},
        {R"({"name":7,"version":"0105"})", 0x0104, true, 1, "", "V0105"},
        {"not json", 0x0104, true, 0, "", ""},
        {"[1,2]", 0x0104, true, 0, "", ""},
        {"", 0x0104, true, 0, "", ""},
    };
    // Each failure message carries the raw answer, so a failing case can be picked out of the
    // table.
    for (const auto& c : cases) {
        const UpdateResult result = ParseUpdateAnswer(c.answer, c.current, c.hex);
        EXPECT_EQ(result.status, c.status) << c.answer;
        EXPECT_EQ(result.name, c.name) << c.answer;
        EXPECT_EQ(result.newVersionText, c.newText) << c.answer;
    }
    // Only the first case is checked for the download path, the version name and the current text,
    // because it is the only answer that carries all of them.
    const UpdateResult full = ParseUpdateAnswer(cases[0].answer, 0x0104, true);
    EXPECT_EQ(full.downloadPath, "http://x/f.bin");
    EXPECT_EQ(full.versionName, "1.05");
    EXPECT_EQ(full.currentVersionText, "V0104");
    // Deep nesting and long texts do not get through.
    EXPECT_EQ(ParseUpdateAnswer(std::string(100000, '['), 1, true).status, 0);
    // A 5000-character name comes back cut to at most 64 characters rather than rejected.
    const UpdateResult longName = ParseUpdateAnswer("{\"name\":\"" + std::string(5000, 'n') + "\"}", 1, true);
    EXPECT_LE(longName.name.size(), 64u);
}

// A missing file, or a DisplayVersion that is not text, falls back to the build text "1.0.0",
// which gives 100. "1.0.3" gives 103 by joining its digits. "2.1.x" gives 21 by the same rule, and
// "beta", with no digits at all, gives 0.
TEST(UpdateCheck, InstalledVersionFromTheRegistryElseTheBuild) {
    const auto dir = TestFolder("installed_version");
    const std::string registry = (dir / "registry.json").string();
    EXPECT_EQ(ReadInstalledVersionFrom(registry, "1.0.0"), 100);
    std::ofstream(registry) << R"({"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zorv Wired Manager 1.0":)"
                               R"( {"DisplayVersion": "1.0.3"}})";
    EXPECT_EQ(ReadInstalledVersionFrom(registry, "1.0.0"), 103);
    std::ofstream(registry) << R"({"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zorv Wired Manager 1.0":)"
                               R"( {"DisplayVersion": 7}})";
    EXPECT_EQ(ReadInstalledVersionFrom(registry, "1.0.0"), 100);
    EXPECT_EQ(VersionTextToNumber("2.1.x"), 21);
    EXPECT_EQ(VersionTextToNumber("beta"), 0);
}

// The inner block ends the first ScopedEnv before the second one is made. The trailing slash of
// the address is not doubled in front of "/api/updates". An empty variable falls back to
// kDefaultUpdateServiceUrl.
TEST(UpdateCheck, ServiceAddressComesFromTheEnvironment) {
    {
        ScopedEnv url(kUpdateServiceVariable, "http://127.0.0.1:8080/");
        EXPECT_EQ(UpdateRequestUrl(), "http://127.0.0.1:8080/api/updates");
    }
    ScopedEnv none(kUpdateServiceVariable, "");
    EXPECT_EQ(UpdateRequestUrl(), std::string(kDefaultUpdateServiceUrl) + "/api/updates");
}

// The path's "user" folder does not exist yet, so the first read must create both the folder and
// the file, writing today's date.
TEST(UpdateCheck, LastCheckFile) {
    const auto dir = TestFolder("last_check");
    const std::string path = (dir / "user" / "updatetime.config").string();
    const std::string today = TodayDateText();
    EXPECT_EQ(ReadOrCreateLastCheckDate(path), today);
    EXPECT_EQ(ReadJsonValue(path)["updatelasttime"]["value"].asString(), today);

    // An existing date text is returned exactly as stored, without padding. WriteLastCheckDate
    // replaces only updatelasttime and keeps the other keys, such as "Other".
    std::ofstream(path) << R"({"updatelasttime": {"value": "2024-3-7"}, "Other": 5})";
    EXPECT_EQ(ReadOrCreateLastCheckDate(path), "2024-3-7");
    ASSERT_TRUE(WriteLastCheckDate(path, "2025-1-2"));
    const Json::Value written = ReadJsonValue(path);
    EXPECT_EQ(written["updatelasttime"]["value"].asString(), "2025-1-2");
    EXPECT_EQ(written["Other"].asInt(), 5);

    // A damaged file is kept aside, and today's date replaces it.
    std::ofstream(path, std::ios::trunc) << "{broken";
    EXPECT_EQ(ReadOrCreateLastCheckDate(path), today);
    EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
    // A date stored as a number, not as text, is also replaced by today.
    std::ofstream(path, std::ios::trunc) << R"({"updatelasttime": {"value": 20240307}})";
    EXPECT_EQ(ReadOrCreateLastCheckDate(path), today);
}

// The server answers the key registered under by_key with an offer, and anything else with 404 and
// an empty body.
TEST(UpdateCheck, RequestCarriesTheZeroByteAndReadsTheAnswer) {
    DirectToTestServices direct;
    const auto dir = TestFolder("request");
    Json::Value answers;
    answers["by_key"]["NUVEX_2_QT40R17B_T3H7_1"]["body"] = R"({"name":"T3H7","version":"0105"})";
    answers["default"]["status"] = 404;
    answers["default"]["body"] = "";
    UpdateServer server(dir, answers);
    ZORV_REQUIRE_UPDATE_SERVER(server);
    ScopedEnv url(kUpdateServiceVariable, server.Url());
    const UpdateResult offered = RequestUpdateInfo("NUVEX_2_QT40R17B_T3H7_1", 0x0104, 2);
    EXPECT_EQ(offered.status, UpdateStatus::kOffered);
    // A 404 with an empty body gives a result with an empty name rather than an error name.
    const UpdateResult empty = RequestUpdateInfo("NULL", 0, 2);
    EXPECT_EQ(empty.name, "");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Both bodies end in a NUL byte that counts in the length: 43 visible characters plus one make
    // 44, and 22 plus one make 23. The (pointer, length) constructor is needed because a plain
    // literal would stop at the NUL.
    EXPECT_EQ(requests[0].body, std::string("app_key=NUVEX_2_QT40R17B_T3H7_1&version=104\0", 44));
    EXPECT_EQ(requests[1].body, std::string("app_key=NULL&version=0\0", 23));

    // When the request cannot connect, the result's name is "NO_LINK_SERVER" instead of empty.
    ScopedEnv nowhere(kUpdateServiceVariable, "http://127.0.0.1:1");
    EXPECT_EQ(RequestUpdateInfo("NULL", 0, 2).name, "NO_LINK_SERVER");
}

}  // namespace
