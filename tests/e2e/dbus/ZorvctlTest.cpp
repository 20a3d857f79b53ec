// zorvctl as a process against the running window and an emulated keyboard: every command's text
// and JSON output and its exit status, checked against the keyboard, the files and the page.
#include <gtest/gtest.h>
#include <json/json.h>

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/dbus/ApiNames.h"
#include "panels/profile/DeviceProfileUI.h"
#include "panels/profile/ProfileActions.h"
#include "store/JsonFile.h"
#include "tests/e2e/dbus/ApiFixture.h"

using namespace api_test;
using journey::Pump;
using journey::PumpUntil;

namespace {

constexpr uint16_t kT3N9 = 0x5086;
constexpr const char kId[] = "7a61_5086_5";
constexpr size_t kRecordEffect = 1, kRecordBrightness = 2, kRecordRed = 6;
// zorvctl is run as a separate process from the build's binary directory, which the ZORV_BIN_DIR
// macro supplies at compile time.
const std::string kZorvctl = std::string(ZORV_BIN_DIR) + "/zorvctl";

// If the text does not parse, only a non-fatal failure is recorded, so the test goes on with
// whatever value jsoncpp left and the later checks on members report the mismatch.
Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string problem;
    std::istringstream in(text);
    if (!Json::parseFromStream(builder, in, &value, &problem)) ADD_FAILURE() << "not JSON: " << text;
    return value;
}

// Each test drives the real zorvctl binary against the window and keyboard that the ApiTest
// fixture opens, then checks the CLI's text against the emulated keyboard, the stored files and
// the window's widgets.
class Zorvctl : public ApiTest {
protected:
    // Runs the binary with these arguments and hands back its exit code, standard output and
    // standard error as an Answer.
    Answer Ctl(const std::vector<std::string>& arguments) { return Run(kZorvctl, arguments); }
    // Valid only after a keyboard was opened, because it reads the last entry of keyboards_.
    emu::EmulatedKeyboard& Keyboard() { return *keyboards_.back(); }
    // Reads the profile panel of the T3N9 engine item by item, in display order, so a test can see
    // that a CLI change reached the window and not just the API.
    std::vector<std::string> StripNames() {
        CDeviceProfileUI& strip = *FindProfilePanel(*Engine(kT3N9));
        std::vector<std::string> names;
        for (int i = 0; i < strip.Count(); ++i) names.push_back(strip.ItemText(i));
        return names;
    }
};

// No window is opened here, so help and version must answer without any manager, and every usage
// error must exit 2, name the problem on stderr and print nothing on stdout.
TEST_F(Zorvctl, BadUsageIsStatusTwoAndHelpAnswersWithoutAManager) {
    const Answer help = Ctl({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: zorvctl"), std::string::npos);
    EXPECT_EQ(Ctl({"--version"}).out, "zorvctl 1.0\n");
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{}, "a COMMAND is needed"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"list", "extra"}, "list takes no arguments"},
        {{"show"}, "show takes one DEVICE"},
        {{"profile", "0", "rename", "a"}, "rename NAME NEW-NAME"},
        {{"lighting", "0", "--brightness", "bright"}, "--brightness takes a number"},
        {{"lighting", "0", "--flash", "1"}, "no option \"--flash\""},
        {{"lighting", "0", "--colour"}, "--colour needs a value"},
        {{"keys", "0", "key_21"}, "KEY=RRGGBB"},
        {{"light-control", "maybe"}, "light-control [on|off]"},
    };
    for (const auto& c : cases) {
        const Answer answer = Ctl(c.arguments);
        EXPECT_EQ(answer.exitCode, 2) << answer.err;
        EXPECT_NE(answer.err.find(c.says), std::string::npos) << answer.err;
        EXPECT_TRUE(answer.out.empty()) << answer.out;
    }
}

// A reachable window that does not serve the API must give a different status (3) from bad usage
// (2) and from a failed command (1).
TEST_F(Zorvctl, WithoutAManagerTheStatusIsThree) {
    // The window runs but nobody serves the API and no service file can start one.
    Open();
    const Answer answer = Ctl({"list"});
    EXPECT_EQ(answer.exitCode, 3) << answer.err;
    EXPECT_NE(answer.err.find("no Zorv Wired Manager can be reached"), std::string::npos) << answer.err;
}

TEST_F(Zorvctl, ListAndShowFindTheDeviceByIndexNameAndId) {
    // The list line and the JSON report the same device: id, name, kind, connection, active
    // profile and 98 keys.
    OpenWithKeyboard(kT3N9, "ctl-kb");
    const Answer list = Ctl({"list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out, "0  7a61_5086_5  T3N9  keyboard  cable  profile \"profile1\"\n");
    const Json::Value json = ParseJson(Ctl({"list", "--json"}).out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["Id"].asString(), kId);
    EXPECT_EQ(json[0]["Index"].asInt(), 0);
    EXPECT_EQ(json[0]["Keys"].size(), 98u);

    // One device is reached three ways: by index, by product name in lower case and by full id;
    // --json is accepted before the command as well as after it.
    for (const char* device : {"0", "t3n9", kId}) {
        SCOPED_TRACE(device);
        const Answer show = Ctl({"show", device});
        ASSERT_EQ(show.exitCode, 0) << show.err;
        EXPECT_NE(show.out.find("ProductName: T3N9\n"), std::string::npos) << show.out;
        EXPECT_NE(show.out.find("Keys: 98 ('zorvctl keys 0' lists them)\n"), std::string::npos) << show.out;
        EXPECT_EQ(ParseJson(Ctl({"--json", "show", device}).out)["VendorId"].asInt(), 0x7A61);
    }
    // An index past the single device, another product's name and another id each fail with status
    // 1 rather than falling back to device 0.
    for (const char* device : {"1", "T5K1", "7a61_5062_1"}) {
        const Answer missing = Ctl({"show", device});
        EXPECT_EQ(missing.exitCode, 1) << device;
        EXPECT_NE(missing.err.find("no connected device is"), std::string::npos) << missing.err;
    }
}

TEST_F(Zorvctl, ProfileCommands) {
    OpenWithKeyboard(kT3N9, "ctl-kb");
    EXPECT_EQ(Ctl({"profile", "0"}).out, "* profile1\n");
    // Adding with no name prints the name the manager chose: profile2, since profile1 already
    // exists.
    const Answer added = Ctl({"profile", "0", "add"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "profile2\n");
    // Clearing the log first means the check below sees only packets that the switch sent.
    Keyboard().ClearPacketLog();
    ASSERT_EQ(Ctl({"profile", "0", "profile2"}).exitCode, 0);
    EXPECT_TRUE(Received(Keyboard(), 0x06));
    EXPECT_EQ(Ctl({"profile", "0"}).out, "  profile1\n* profile2\n");
    const Json::Value json = ParseJson(Ctl({"profile", "0", "--json"}).out);
    EXPECT_EQ(json["ActiveProfile"].asString(), "profile2");

    // The device is named here by its product name, and the names that follow trace one profile:
    // profile1 becomes Games, a copy gets the " copy" suffix, the export file carries profilename
    // Games, and the deleted Games comes back through import.
    ASSERT_EQ(Ctl({"profile", "T3N9", "rename", "profile1", "Games"}).exitCode, 0);
    EXPECT_EQ(Ctl({"profile", "0", "copy", "Games"}).out, "Games copy\n");
    const std::string exported = (dir_ / "games.json").string();
    ASSERT_EQ(Ctl({"profile", "0", "export", "Games", exported}).exitCode, 0);
    EXPECT_EQ(ReadJsonValue(exported)["profilename"].asString(), "Games");
    ASSERT_EQ(Ctl({"profile", "0", "delete", "Games"}).exitCode, 0);
    EXPECT_EQ(Ctl({"profile", "0", "import", exported}).out, "Games\n");
    ASSERT_EQ(Ctl({"profile", "0", "reset", "Games"}).exitCode, 0);
    // A profile called like a command is reached with "switch".
    ASSERT_EQ(Ctl({"profile", "0", "rename", "Games", "add"}).exitCode, 0);
    ASSERT_EQ(Ctl({"profile", "0", "switch", "add"}).exitCode, 0);
    // Trace: after the delete the strip is profile2 and Games copy; the import appends Games,
    // which is then renamed to add, giving this order.
    EXPECT_EQ(StripNames(), (std::vector<std::string>{"profile2", "Games copy", "add"}));
    EXPECT_EQ(ParseJson(Ctl({"profile", "0", "--json"}).out)["ActiveProfile"].asString(), "add");

    // Both failures exit 1, and the repeated strip check afterwards shows neither changed the
    // profiles.
    const Answer slash = Ctl({"profile", "0", "rename", "add", "a/b"});
    EXPECT_EQ(slash.exitCode, 1);
    EXPECT_NE(slash.err.find("cannot hold \"/\""), std::string::npos) << slash.err;
    const Answer missing = Ctl({"profile", "0", "delete", "nope"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no profile is called \"nope\""), std::string::npos) << missing.err;
    EXPECT_EQ(StripNames(), (std::vector<std::string>{"profile2", "Games copy", "add"}));
}

TEST_F(Zorvctl, LightingCommands) {
    OpenWithKeyboard(kT3N9, "ctl-kb");
    // Before any change the keyboard reports the wave effect and a brightness ceiling of 4, which
    // sets the range checked further down.
    const Answer shown = Ctl({"lighting", "0"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("Effect: wave\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("MaxBrightness: 4\n"), std::string::npos) << shown.out;

    const Answer set = Ctl({"lighting", "0", "--effect", "static", "--brightness", "3", "--colour", "00ff00"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_TRUE(set.out.empty());
    // The write to the keyboard lands later than the CLI's exit, so the test waits for the green
    // byte, which sits just after red: 00ff00 puts 0 at index 6 and 0xFF at index 7.
    ASSERT_TRUE(PumpUntil([&] { return DeviceRecord(Keyboard()).at(kRecordRed + 1) == 0xFF; }));
    const std::vector<uint8_t> record = DeviceRecord(Keyboard());
    EXPECT_EQ(record.at(kRecordEffect), 6);
    EXPECT_EQ(record.at(kRecordBrightness), 3);
    // The same colour must also reach the stored lighting, not only the device record.
    EXPECT_EQ(StoredLight(kT3N9).Green, 255);
    const Json::Value json = ParseJson(Ctl({"lighting", "0", "--json"}).out);
    EXPECT_EQ(json["Effect"].asString(), "static");
    EXPECT_EQ(json["Colour"].asString(), "00FF00");
    EXPECT_EQ(json["Brightness"].asInt(), 3);

    // 99 is past the ceiling of 4, so the command is refused with the range in the message.
    const Answer tooBright = Ctl({"lighting", "0", "--brightness", "99"});
    EXPECT_EQ(tooBright.exitCode, 1);
    EXPECT_NE(tooBright.err.find("Brightness goes from 0 to 4"), std::string::npos) << tooBright.err;
    const Answer effect = Ctl({"lighting", "0", "--effect", "disco"});
    EXPECT_EQ(effect.exitCode, 1);
    EXPECT_NE(effect.err.find("no effect \"disco\""), std::string::npos) << effect.err;
    EXPECT_EQ(Ctl({"lighting", "0", "--direction", "up"}).exitCode, 1);
    // A short pump gives any stray write from the refused commands time to arrive, after which the
    // brightness must still be the 3 set above.
    Pump(50);
    EXPECT_EQ(DeviceRecord(Keyboard()).at(kRecordBrightness), 3);
}

TEST_F(Zorvctl, KeyCommands) {
    OpenWithKeyboard(kT3N9, "ctl-kb");
    const Answer keys = Ctl({"keys", "0"});
    ASSERT_EQ(keys.exitCode, 0) << keys.err;
    // Only the first 18 characters of the first line are compared: the key id, its label and the
    // start of the next column.
    EXPECT_EQ(keys.out.substr(0, keys.out.find('\n')).substr(0, 18), "key_0  Esc  light ");
    const Json::Value json = ParseJson(Ctl({"keys", "0", "--json"}).out);
    ASSERT_EQ(json.size(), 98u);
    EXPECT_EQ(json[0]["Label"].asString(), "Esc");

    // Keys can be named by id or by label, and any per-key colour switches the effect to custom.
    ASSERT_EQ(Ctl({"keys", "0", "key_21=102030", "Esc=405060"}).exitCode, 0);
    EXPECT_EQ(ParseJson(Ctl({"lighting", "0", "--json"}).out)["Effect"].asString(), "custom");
    const std::string file = (dir_ / "keys.json").string();
    {
        std::ofstream out(file);
        // A file may also name a key by its number as a string: "1" ends up at index 1 below.
        out << R"({"key_22": "708090", "1": "a0b0c0"})";
    }
    ASSERT_EQ(Ctl({"keys", "0", "--file", file}).exitCode, 0);
    // Trace: key_21=102030 is stored at index 21 as 0x10, 0x20, 0x30, and Esc=405060 lands at
    // index 0.
    EXPECT_EQ(StoredCustomColour(kT3N9, 21), (std::vector<int>{0x10, 0x20, 0x30}));
    EXPECT_EQ(StoredCustomColour(kT3N9, 0), (std::vector<int>{0x40, 0x50, 0x60}));
    EXPECT_EQ(StoredCustomColour(kT3N9, 22), (std::vector<int>{0x70, 0x80, 0x90}));
    EXPECT_EQ(StoredCustomColour(kT3N9, 1), (std::vector<int>{0xA0, 0xB0, 0xC0}));
    // Standard input serves as the file.
    QProcess piped;
    // "-" tells the CLI to read the JSON from standard input.
    piped.start(QString::fromStdString(kZorvctl), {"keys", "0", "--file", "-"});
    ASSERT_TRUE(piped.waitForStarted(5000));
    piped.write(R"({"key_23": "0d0e0f"})");
    // Closing the write channel gives the CLI end of input, which it needs before it can finish
    // reading.
    piped.closeWriteChannel();
    // The test pumps events while it waits for the process to exit instead of blocking on it.
    ASSERT_TRUE(PumpUntil([&] { return piped.state() == QProcess::NotRunning; }));
    EXPECT_EQ(piped.exitCode(), 0) << piped.readAllStandardError().toStdString();
    EXPECT_EQ(StoredCustomColour(kT3N9, 23), (std::vector<int>{0x0D, 0x0E, 0x0F}));
    const std::string bad = (dir_ / "bad.json").string();
    {
        std::ofstream out(bad);
        // A truncated array is both malformed and not an object, and the message says it is not a
        // JSON object.
        out << "[1, 2";
    }
    const Answer malformed = Ctl({"keys", "0", "--file", bad});
    EXPECT_EQ(malformed.exitCode, 1);
    EXPECT_NE(malformed.err.find("not a JSON object"), std::string::npos) << malformed.err;
    // An unknown key name fails the whole command with status 1.
    const Answer unknown = Ctl({"keys", "0", "nokey=ffffff"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("no key \"nokey\""), std::string::npos) << unknown.err;
}

TEST_F(Zorvctl, LightControlCommand) {
    OpenWithKeyboard(0, "");
    // The CLI's on and off map to the window's LightControl values 1 and 0, and the JSON form
    // prints a bare boolean.
    EXPECT_EQ(Ctl({"light-control"}).out, "on\n");
    ASSERT_EQ(Ctl({"light-control", "off"}).exitCode, 0);
    EXPECT_EQ(window_->LightControl(), 0);
    EXPECT_EQ(Ctl({"--json", "light-control"}).out, "false\n");
    ASSERT_EQ(Ctl({"light-control", "on"}).exitCode, 0);
    EXPECT_EQ(window_->LightControl(), 1);
}

TEST_F(Zorvctl, WatchPrintsWhatIsThereThenChangesAsTheyHappen) {
    OpenWithKeyboard(kT3N9, "ctl-kb");
    // The same watch checks run once for text and once for JSON, each with a new process and its
    // own output buffer.
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        QProcess watch;
        watch.start(QString::fromStdString(kZorvctl), json ? QStringList{"watch", "--json"} : QStringList{"watch"});
        ASSERT_TRUE(watch.waitForStarted(5000));
        std::string text;
        // Output is collected until the piece shows up or 8000 ms pass; the buffer keeps
        // everything read so far, so a piece that arrives early is not lost.
        auto waitFor = [&](const std::string& piece) {
            return PumpUntil([&] {
                text += watch.readAllStandardOutput().toStdString();
                return text.find(piece) != std::string::npos;
            }, 8000);
        };
        EXPECT_TRUE(waitFor(json ? "\"Event\":\"present\"" : "7a61_5086_5 present T3N9\n")) << text;
        // The two passes set different values, 2 then 1, so each pass asks for a brightness the
        // device does not already have.
        ASSERT_TRUE(Device(kT3N9, "SetLighting", {json ? "{'Brightness': <uint32 1>}" : "{'Brightness': <uint32 2>}"}).ok());
        EXPECT_TRUE(waitFor(json ? "\"Brightness\":1" : "7a61_5086_5 Brightness 2\n")) << text;
        ASSERT_TRUE(Call(kApiObjectPath, "org.freedesktop.DBus.Properties.Set", {kApiManagerInterface, "LightControl", "<false>"}).ok());
        EXPECT_TRUE(waitFor(json ? "\"Device\":\"manager\"" : "manager LightControl off\n")) << text;
        // Light control is turned back on so that the next pass starts from on and its switch to
        // off is a real change.
        ASSERT_TRUE(Call(kApiObjectPath, "org.freedesktop.DBus.Properties.Set", {kApiManagerInterface, "LightControl", "<true>"}).ok());
        watch.terminate();
        ASSERT_TRUE(PumpUntil([&] { return watch.state() == QProcess::NotRunning; }));
        EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(watch.exitCode(), 0);
        if (json) {
            // One JSON object per line.
            std::istringstream lines(text);
            // Every line of the JSON stream must be a complete object on its own.
            for (std::string line; std::getline(lines, line);) EXPECT_TRUE(ParseJson(line).isObject()) << line;
        }
    }
    // Unplugging shows as removed.
    QProcess watch;
    // A third watcher, started after the loop, checks the unplug and the shutdown events in text
    // form.
    watch.start(QString::fromStdString(kZorvctl), {"watch"});
    ASSERT_TRUE(watch.waitForStarted(5000));
    std::string text;
    ASSERT_TRUE(PumpUntil([&] {
        text += watch.readAllStandardOutput().toStdString();
        return text.find("present") != std::string::npos;
    }, 8000));
    ASSERT_TRUE(Keyboard().Unplug());
    EXPECT_TRUE(PumpUntil([&] {
        text += watch.readAllStandardOutput().toStdString();
        return text.find("7a61_5086_5 removed\n") != std::string::npos;
    }, 8000)) << text;
    // The manager going away is said too.
    api_.reset();
    EXPECT_TRUE(PumpUntil([&] {
        text += watch.readAllStandardOutput().toStdString();
        return text.find("manager stopped\n") != std::string::npos;
    }, 8000)) << text;
    watch.terminate();
    // The wait is bounded at 3000 ms so that a watcher which ignores the terminate request cannot
    // hang the test.
    watch.waitForFinished(3000);
}

}  // namespace
