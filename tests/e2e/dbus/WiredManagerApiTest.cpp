// The bus API against the running window and an emulated keyboard, with gdbus as the client: every
// answer is checked against what reached the keyboard, the profile files and the page.
#include <gtest/gtest.h>

#include <systemd/sd-bus.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "app/dbus/ApiNames.h"
#include "panels/lighting/LightControlUI.h"
#include "panels/profile/DeviceProfileUI.h"
#include "panels/profile/ProfileActions.h"
#include "store/JsonFile.h"
#include "tests/e2e/dbus/ApiFixture.h"
#include "toolkit/Slider.h"
#include "toolkit/UIlib.h"

using namespace api_test;
using journey::Pump;
using journey::PumpUntil;

namespace {

// Product id of the emulated T3N9 that these tests plug in.
constexpr uint16_t kT3N9 = 0x5086;
// Packet code that Received looks for in the keyboard's log as a write of lighting parameters.
constexpr uint8_t kWriteParams = 0x06;
// Offsets in the keyboard's lighting record.
constexpr size_t kRecordEffect = 1, kRecordBrightness = 2, kRecordDirection = 4, kRecordMultiColour = 5, kRecordRed = 6;
// Effect number for static, both in the keyboard's record and in the stored SelectItem.
constexpr int kEffectStatic = 6;

// record.at throws if the record is shorter than nine bytes, which fails the test instead of
// reading past the end.
std::vector<uint8_t> Rgb(const std::vector<uint8_t>& record) {
    return {record.at(kRecordRed), record.at(kRecordRed + 1), record.at(kRecordRed + 2)};
}

// A missing file reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WiredManagerApi : public ApiTest {
protected:
    // Looks up the profile strip of the T3N9's engine again on every call.
    CDeviceProfileUI& Strip() { return *FindProfilePanel(*Engine(kT3N9)); }
    std::vector<std::string> StripNames() {
        std::vector<std::string> names;
        for (int i = 0; i < Strip().Count(); ++i) names.push_back(Strip().ItemText(i));
        return names;
    }
    // The keyboard plugged most recently, which is the only one in these tests.
    emu::EmulatedKeyboard& Keyboard() { return *keyboards_.back(); }
};

TEST_F(WiredManagerApi, ManagerPropertiesAndTheLightControlSwitch) {
    OpenWithKeyboard(0, "");
    EXPECT_EQ(Property(kApiObjectPath, kApiManagerInterface, "ApiVersion"), "uint32 1");
    EXPECT_EQ(Property(kApiObjectPath, kApiManagerInterface, "LightControl"), "true");
    // The language is only checked to be a quoted string, not compared to any value.
    EXPECT_NE(Property(kApiObjectPath, kApiManagerInterface, "Language").find('\''), std::string::npos);

    BusMonitor monitor;
    ASSERT_TRUE(monitor.Started());
    // "<false>" is gdbus's text form of a boolean variant, the value type Properties.Set takes.
    const Answer off = Call(kApiObjectPath, "org.freedesktop.DBus.Properties.Set",
                            {kApiManagerInterface, "LightControl", "<false>"});
    ASSERT_TRUE(off.ok()) << off.err;
    // The caption's switch itself went off, as for a click.
    EXPECT_EQ(window_->LightControl(), 0);
    EXPECT_EQ(Property(kApiObjectPath, kApiManagerInterface, "LightControl"), "false");
    // Both pieces must be present, so the signal has to carry the new value and not just name the
    // property.
    EXPECT_TRUE(monitor.WaitFor({"PropertiesChanged", "'LightControl': <false>"})) << monitor.Text();

    // A click on the caption's switch is announced the same way.
    monitor.Clear();
    // The opposite path: a change made in the window must reach bus clients as a signal too.
    Click(window_->FindControl("control_light_status"));
    EXPECT_EQ(window_->LightControl(), 1);
    EXPECT_TRUE(monitor.WaitFor({"'LightControl': <true>"})) << monitor.Text();
}

TEST_F(WiredManagerApi, ADeviceObjectComesAndGoesWithTheDevice) {
    OpenWithKeyboard(0, "");
    BusMonitor monitor;
    ASSERT_TRUE(monitor.Started());
    Plug(kT3N9, "api-kb");
    ASSERT_TRUE(WaitConnected(kT3N9));
    const std::string path = DevicePath(kT3N9);
    // The id parts are hex: 7a61 is 31329 and 5086 is 20614, which the VendorId and ProductId
    // lines below check.
    EXPECT_EQ(path, "/org/zorv/WiredManager/devices/7a61_5086_5");
    EXPECT_TRUE(monitor.WaitFor({"InterfacesAdded", path, "'Kind': <'keyboard'>", "'ProductName': <'T3N9'>"}))
        << monitor.Text();

    const Answer objects = Call(kApiObjectPath, "org.freedesktop.DBus.ObjectManager.GetManagedObjects", {});
    ASSERT_TRUE(objects.ok()) << objects.err;
    EXPECT_NE(objects.out.find(path), std::string::npos) << objects.out;
    EXPECT_NE(objects.out.find("'VendorId': <uint16 31329>"), std::string::npos) << objects.out;
    EXPECT_NE(objects.out.find("'ProductId': <uint16 20614>"), std::string::npos) << objects.out;
    EXPECT_NE(objects.out.find("'Connection': <'cable'>"), std::string::npos) << objects.out;
    // Each key is listed as a tuple of name, label and light number.
    EXPECT_NE(objects.out.find("('key_21', '`', 21)"), std::string::npos) << objects.out;
    EXPECT_NE(objects.out.find("'static'"), std::string::npos) << objects.out;

    monitor.Clear();
    ASSERT_TRUE(Keyboard().Unplug());
    EXPECT_TRUE(monitor.WaitFor({"InterfacesRemoved", path})) << monitor.Text();
    // By now the removal has been announced, so the call must fail with the named device-gone
    // error and change nothing.
    const Answer gone = Device(kT3N9, "SwitchProfile", {"profile1"});
    EXPECT_EQ(ErrorName(gone), api_error::kDeviceGone) << gone.err;
    const Answer after = Call(kApiObjectPath, "org.freedesktop.DBus.ObjectManager.GetManagedObjects", {});
    EXPECT_EQ(after.out.find(path), std::string::npos) << after.out;
}

TEST_F(WiredManagerApi, SetLightingReachesTheKeyboardTheFileAndThePage) {
    OpenWithKeyboard(kT3N9, "api-kb");
    Keyboard().ClearPacketLog();
    // The dict is in gdbus's text syntax; Brightness needs the uint32 type because a bare number
    // would be read as another integer type.
    const Answer set = Device(kT3N9, "SetLighting",
                              {"{'Effect': <'static'>, 'Brightness': <uint32 2>, 'Colour': <'ff0000'>}"});
    ASSERT_TRUE(set.ok()) << set.err;
    // Waits for the write packet first and then for the colour, since the record can settle over
    // later turns of the loop.
    ASSERT_TRUE(PumpUntil([&] { return Received(Keyboard(), kWriteParams); }));
    ASSERT_TRUE(PumpUntil([&] { return Rgb(DeviceRecord(Keyboard())) == std::vector<uint8_t>{0xFF, 0, 0}; }));
    const std::vector<uint8_t> record = DeviceRecord(Keyboard());
    EXPECT_EQ(record.at(kRecordEffect), kEffectStatic);
    EXPECT_EQ(record.at(kRecordBrightness), 2);
    // Multi-colour is 0 because the request set a single colour.
    EXPECT_EQ(record.at(kRecordMultiColour), 0);
    const LightInfoRecord stored = StoredLight(kT3N9);
    EXPECT_EQ(stored.SelectItem, kEffectStatic);
    EXPECT_EQ(stored.Light, 2);
    EXPECT_EQ((std::vector<int>{stored.Red, stored.Green, stored.Blue}), (std::vector<int>{255, 0, 0}));
    // The page shows it at once.
    CLightControlUI* panel = FindLightingPanel(*Engine(kT3N9));
    EXPECT_EQ(panel->GetEffect(), kEffectStatic);
    EXPECT_EQ(panel->GetBrightness(), 2);
    // The panel shows each channel as decimal text, while the Colour property below is upper-case
    // hex even though 'ff0000' went in.
    EXPECT_EQ(panel->GetColourText(kRed), "255");
    EXPECT_EQ(DeviceProperty(kT3N9, "Colour"), "'FF0000'");
    EXPECT_EQ(DeviceProperty(kT3N9, "Effect"), "'static'");
    EXPECT_EQ(DeviceProperty(kT3N9, "Brightness"), "uint32 2");

    // One field alone leaves the others.
    ASSERT_TRUE(Device(kT3N9, "SetLighting", {"{'Effect': <'wave'>, 'Direction': <'left'>}"}).ok());
    // Direction 'left' is 1 in the record, and brightness keeps the 2 from the first call.
    ASSERT_TRUE(PumpUntil([&] { return DeviceRecord(Keyboard()).at(kRecordDirection) == 1; }));
    EXPECT_EQ(DeviceRecord(Keyboard()).at(kRecordBrightness), 2);
    EXPECT_EQ(DeviceProperty(kT3N9, "Direction"), "'left'");
    // SevenColour maps to the record's multi-colour byte, which the wait below checks.
    ASSERT_TRUE(Device(kT3N9, "SetLighting", {"{'SevenColour': <true>}"}).ok());
    EXPECT_EQ(DeviceProperty(kT3N9, "SevenColour"), "true");
    ASSERT_TRUE(PumpUntil([&] { return DeviceRecord(Keyboard()).at(kRecordMultiColour) == 1; }));
}

TEST_F(WiredManagerApi, BadRequestsGetNamedErrorsAndChangeNothing) {
    OpenWithKeyboard(kT3N9, "api-kb");
    // Puts a known colour in place and waits for it, then pumps briefly so no earlier write lands
    // among the checks.
    ASSERT_TRUE(Device(kT3N9, "SetLighting", {"{'Colour': <'00ff00'>}"}).ok());
    ASSERT_TRUE(PumpUntil([&] { return Rgb(DeviceRecord(Keyboard())) == std::vector<uint8_t>{0, 0xFF, 0}; }));
    Pump(50);
    const std::vector<uint8_t> recordBefore = DeviceRecord(Keyboard());
    const std::string fileBefore = ReadFile(Engine(kT3N9)->GetProfilePath());
    const std::vector<std::string> namesBefore = StripNames();
    // Cleared here so that any write caused by the bad requests shows up in the check after the
    // loop.
    Keyboard().ClearPacketLog();

    const std::string longName(300, 'n');
    // Each case names the request and the error it must get; the table also covers the
    // named-profile methods.
    const struct {
        const char* what;
        const char* method;
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {"unknown effect", "SetLighting", {"{'Effect': <'disco'>}"}, api_error::kNoSuchEffect},
        {"hidden effect", "SetLighting", {"{'EffectIndex': <uint32 200>}"}, api_error::kNoSuchEffect},
        {"brightness too high", "SetLighting", {"{'Brightness': <uint32 99>}"}, api_error::kOutOfRange},
        {"speed too high", "SetLighting", {"{'Speed': <uint32 5>}"}, api_error::kOutOfRange},
        {"colour name", "SetLighting", {"{'Colour': <'red'>}"}, api_error::kInvalidArgument},
        {"colour too long", "SetLighting", {"{'Colour': <'ff00001'>}"}, api_error::kInvalidArgument},
        {"direction", "SetLighting", {"{'Direction': <'up'>}"}, api_error::kInvalidArgument},
        {"field type", "SetLighting", {"{'Brightness': <'2'>}"}, api_error::kInvalidArgument},
        {"unknown field", "SetLighting", {"{'Volume': <uint32 2>}"}, api_error::kInvalidArgument},
        // A good field before a bad one is not applied either.
        {"good then bad", "SetLighting", {"{'Colour': <'0000ff'>, 'Brightness': <uint32 9>}"}, api_error::kOutOfRange},
        {"unknown profile", "SwitchProfile", {"nope"}, api_error::kNoSuchProfile},
        {"slash in a name", "RenameProfile", {"profile1", "a/b"}, api_error::kInvalidName},
        {"300 characters", "RenameProfile", {"profile1", longName}, api_error::kInvalidName},
        {"blank name", "RenameProfile", {"profile1", "   "}, api_error::kInvalidName},
        {"copy of nothing", "CopyProfile", {"nope"}, api_error::kNoSuchProfile},
        {"last profile", "DeleteProfile", {"profile1"}, api_error::kRefused},
        {"relative export", "ExportProfile", {"profile1", "out.json"}, api_error::kInvalidArgument},
        {"import of nothing", "ImportProfile", {"/nonexistent/file.json"}, api_error::kRefused},
    };
    // For example, "good then bad" sends a valid colour together with Brightness 9 and must get
    // OutOfRange, with no write of the colour.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = Device(kT3N9, c.method, c.arguments);
        EXPECT_EQ(ErrorName(answer), c.error) << answer.err;
        // The message is English text for a person.
        EXPECT_GT(answer.err.size(), std::string(c.error).size() + 10) << answer.err;
    }
    // No object exists at this path, so the answer is the bus's standard UnknownObject and not one
    // of the API's own errors.
    const Answer unknownDevice = Call("/org/zorv/WiredManager/devices/0000_0000_9",
                                      std::string(kApiDeviceInterface) + ".SwitchProfile", {"profile1"});
    EXPECT_EQ(ErrorName(unknownDevice), "org.freedesktop.DBus.Error.UnknownObject") << unknownDevice.err;

    // After a short pump, nothing may differ from the snapshots: no write packet, the same record,
    // the same profile file and the same strip.
    Pump(100);
    EXPECT_FALSE(Received(Keyboard(), kWriteParams));
    EXPECT_EQ(DeviceRecord(Keyboard()), recordBefore);
    EXPECT_EQ(ReadFile(Engine(kT3N9)->GetProfilePath()), fileBefore);
    EXPECT_EQ(StripNames(), namesBefore);
}

TEST_F(WiredManagerApi, ProfilesAreManagedAsTheStripManagesThem) {
    OpenWithKeyboard(kT3N9, "api-kb");
    // A freshly plugged keyboard has exactly one profile, profile1.
    ASSERT_EQ(StripNames(), std::vector<std::string>{"profile1"});
    const std::string folder = Engine(kT3N9)->UserDataFolder();

    const Answer added = Device(kT3N9, "AddProfile");
    ASSERT_TRUE(added.ok()) << added.err;
    // gdbus prints the returned name as a one-element tuple.
    EXPECT_EQ(added.out, "('profile2',)\n");
    EXPECT_EQ(StripNames(), (std::vector<std::string>{"profile1", "profile2"}));
    EXPECT_EQ(DeviceProperty(kT3N9, "Profiles"), "['profile1', 'profile2']");

    // Switching loads the profile into the engine and writes it to the keyboard.
    Keyboard().ClearPacketLog();
    ASSERT_TRUE(Device(kT3N9, "SwitchProfile", {"profile2"}).ok());
    EXPECT_TRUE(Received(Keyboard(), kWriteParams));
    EXPECT_EQ(Strip().ItemText(Strip().SelectedIndex()), "profile2");
    // The engine's loaded profile and the strip's selection must agree.
    EXPECT_EQ(Engine(kT3N9)->ProfileId(), Strip().GetCurrentUuid());
    EXPECT_EQ(DeviceProperty(kT3N9, "ActiveProfile"), "'profile2'");

    // Renaming a profile that is not the active one leaves the active one selected.
    ASSERT_TRUE(Device(kT3N9, "RenameProfile", {"profile1", "Work"}).ok());
    EXPECT_EQ(StripNames(), (std::vector<std::string>{"Work", "profile2"}));
    EXPECT_EQ(DeviceProperty(kT3N9, "ActiveProfile"), "'profile2'");
    // "work" clashes with "Work", so the test expects names to be compared without regard to case.
    EXPECT_EQ(ErrorName(Device(kT3N9, "RenameProfile", {"profile2", "work"})), api_error::kNameTaken);

    const Answer copied = Device(kT3N9, "CopyProfile", {"Work"});
    ASSERT_TRUE(copied.ok()) << copied.err;
    // The copy takes the source name plus " copy", and the active profile does not change.
    EXPECT_EQ(copied.out, "('Work copy',)\n");
    EXPECT_EQ(DeviceProperty(kT3N9, "ActiveProfile"), "'profile2'");

    const std::filesystem::path exported = dir_ / "work.json";
    // An absolute path; a relative one is refused in BadRequestsGetNamedErrorsAndChangeNothing.
    ASSERT_TRUE(Device(kT3N9, "ExportProfile", {"Work", exported.string()}).ok());
    const Json::Value doc = ReadJsonValue(exported.string());
    EXPECT_EQ(doc["profilename"].asString(), "Work");

    const Answer deleted = Device(kT3N9, "DeleteProfile", {"Work"});
    ASSERT_TRUE(deleted.ok()) << deleted.err;
    EXPECT_EQ(StripNames(), (std::vector<std::string>{"profile2", "Work copy"}));
    EXPECT_EQ(DeviceProperty(kT3N9, "ActiveProfile"), "'profile2'");
    // The UUID read from the export names the profile file, which must be gone from the user data
    // folder.
    EXPECT_FALSE(std::filesystem::exists(folder + doc["profileUUID"].asString() + ".Json"));

    const Answer imported = Device(kT3N9, "ImportProfile", {exported.string()});
    ASSERT_TRUE(imported.ok()) << imported.err;
    // The imported profile keeps the exported name, and the next check shows it is placed at the
    // end of the strip.
    EXPECT_EQ(imported.out, "('Work',)\n");
    EXPECT_EQ(StripNames(), (std::vector<std::string>{"profile2", "Work copy", "Work"}));

    // Deleting the active profile moves the engine to its neighbour, as the strip's button does.
    Keyboard().ClearPacketLog();
    // profile2 is first, so its neighbour "Work copy" becomes active and is written to the
    // keyboard.
    ASSERT_TRUE(Device(kT3N9, "DeleteProfile", {"profile2"}).ok());
    EXPECT_EQ(StripNames(), (std::vector<std::string>{"Work copy", "Work"}));
    EXPECT_EQ(DeviceProperty(kT3N9, "ActiveProfile"), "'Work copy'");
    EXPECT_EQ(Engine(kT3N9)->ProfileId(), Strip().GetCurrentUuid());
    EXPECT_TRUE(Received(Keyboard(), kWriteParams));

    // Reset of the active profile brings the shipped lighting back to file and keyboard.
    ASSERT_TRUE(Device(kT3N9, "SetLighting", {"{'Colour': <'123456'>}"}).ok());
    // Waits until the file holds the new red value, so the reset below is checked against a known
    // change.
    ASSERT_TRUE(PumpUntil([&] { return StoredLight(kT3N9).Red == 0x12; }));
    ASSERT_TRUE(Device(kT3N9, "ResetProfile", {"Work copy"}).ok());
    // The reset only has to undo the colour; the shipped values themselves are not compared.
    EXPECT_NE(StoredLight(kT3N9).Red, 0x12);
    EXPECT_NE(Rgb(DeviceRecord(Keyboard())), (std::vector<uint8_t>{0x12, 0x34, 0x56}));
}

// The members of our interfaces in introspection XML, one normalised line each.
std::vector<std::string> OurMembers(const std::string& xml) {
    // Only leading spaces are stripped; tag endings are cut so the same member compares equal in
    // both documents.
    std::vector<std::string> members;
    bool inside = false;
    std::istringstream lines(xml);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        line = line.substr(start);
        // The flag changes only on an opening interface tag, and is true only for interfaces whose
        // name starts with org.zorv.
        if (line.starts_with("<interface ")) inside = line.find("\"org.zorv.") != std::string::npos;
        // Closing tags start with "</" and are skipped, as are annotations and any other lines.
        if (!inside || !(line.starts_with("<interface") || line.starts_with("<method") || line.starts_with("<property") ||
                         line.starts_with("<arg") || line.starts_with("<signal")))
            continue;
        while (!line.empty() && (line.back() == '>' || line.back() == '/')) line.pop_back();
        members.push_back(line);
    }
    return members;
}

TEST_F(WiredManagerApi, TheDocumentedInterfacesAreTheServedOnes) {
    OpenWithKeyboard(kT3N9, "api-kb");
    std::string served;
    // Both the manager object and the device object are introspected, so both interfaces are
    // compared.
    for (const std::string& path : {std::string(kApiObjectPath), DevicePath(kT3N9)}) {
        const Answer xml = Run("gdbus", {"introspect", "--session", "--dest", kApiBusName, "--object-path", path, "--xml"});
        ASSERT_TRUE(xml.ok()) << xml.err;
        served += xml.out;
    }
    const std::vector<std::string> documented = OurMembers(ReadFile(ZORV_SOURCE_DIR "/docs/org.zorv.WiredManager1.xml"));
    // Guards against a document that parses to almost nothing and would make an empty comparison
    // pass.
    EXPECT_GT(documented.size(), 40u);
    // Whole-vector equality, so the order of members and arguments must match too.
    EXPECT_EQ(OurMembers(served), documented);
}

TEST_F(WiredManagerApi, AChangeInTheWindowIsAnnounced) {
    OpenWithKeyboard(kT3N9, "api-kb");
    BusMonitor monitor;
    ASSERT_TRUE(monitor.Started());
    auto* slider = PageControlAs<DuiLib::CSliderUI>(kT3N9, "deng_light_slider", "Slider");
    ASSERT_NE(slider, nullptr);
    // Picks a level different from the current one: 1 gives 3, anything else gives 1, so a change
    // always happens.
    const int level = slider->GetValue() == 1 ? 3 : 1;
    slider->SetValue(level);
    // Sends the value-changed notification that a user's drag would send.
    Raise(slider, DuiLib::DUI_MSGTYPE_VALUECHANGED);
    EXPECT_TRUE(monitor.WaitFor({"PropertiesChanged", DevicePath(kT3N9),
                                 "'Brightness': <uint32 " + std::to_string(level) + ">"}))
        << monitor.Text();
}

// Looks for the three bytes as a run anywhere in the snapshot's custom colour memory.
bool SlotHolds(const emu::EmulatedKeyboard& keyboard, const std::vector<uint8_t>& rgb) {
    const emu::KeyboardSnapshot snapshot = keyboard.Snapshot();
    const std::vector<uint8_t>& all = snapshot.memory.customColours;
    return std::search(all.begin(), all.end(), rgb.begin(), rgb.end()) != all.end();
}

TEST_F(WiredManagerApi, KeyColoursByNameLabelAndLightReachTheKeyboardAndTheFile) {
    OpenWithKeyboard(kT3N9, "api-kb");
    // One key each by name, by label and by light number: key_21 goes to light 21, esc to light 0,
    // 43 to light 43.
    const Answer set = Device(kT3N9, "SetKeyColours", {"{'key_21': 'a1b2c3', 'esc': 'd4e5f6', '43': '0a0b0c'}"});
    ASSERT_TRUE(set.ok()) << set.err;
    // The custom effect shows them.
    EXPECT_EQ(DeviceProperty(kT3N9, "Effect"), "'custom'");
    // Effect 20 in the record is the custom effect that the property reports.
    EXPECT_EQ(DeviceRecord(Keyboard()).at(kRecordEffect), 20);
    CTorvanelKeyboardDevice& engine = *Engine(kT3N9);
    EXPECT_EQ(StoredCustomColour(kT3N9, 21), (std::vector<int>{0xA1, 0xB2, 0xC3}));
    EXPECT_EQ(StoredCustomColour(kT3N9, 0), (std::vector<int>{0xD4, 0xE5, 0xF6}));
    EXPECT_EQ(StoredCustomColour(kT3N9, 43), (std::vector<int>{0x0A, 0x0B, 0x0C}));
    EXPECT_TRUE(SlotHolds(Keyboard(), {0xA1, 0xB2, 0xC3}));
    EXPECT_TRUE(SlotHolds(Keyboard(), {0xD4, 0xE5, 0xF6}));

    // The key assignment as the page shows it.
    const Answer keys = Device(kT3N9, "GetKeyAssignments");
    ASSERT_TRUE(keys.ok()) << keys.err;
    // key_0 is labelled Esc on light 0, which is why 'esc' above reached light 0.
    EXPECT_NE(keys.out.find("'Name': <'key_0'>, 'Label': <'Esc'>, 'Light': <uint32 0>"), std::string::npos) << keys.out.substr(0, 400);

    // Bad maps change nothing.
    const std::string fileBefore = ReadFile(engine.GetProfilePath());
    Keyboard().ClearPacketLog();
    // The empty map needs the "@a{ss}" type prefix, since gdbus cannot infer a type from an empty
    // dict.
    const struct {
        const char* what;
        const char* map;
        const char* error;
    } cases[] = {
        {"unknown key", "{'key_21': '112233', 'nokey': '112233'}", api_error::kNoSuchKey},
        {"light out of range", "{'999': '112233'}", api_error::kNoSuchKey},
        {"bad colour", "{'key_21': 'blue'}", api_error::kInvalidArgument},
        {"empty map", "@a{ss} {}", api_error::kInvalidArgument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorName(Device(kT3N9, "SetKeyColours", {c.map})), c.error);
    }
    // An extra argument breaks the method's signature, so the bus library rejects the call with
    // the standard InvalidArgs.
    EXPECT_EQ(ErrorName(Device(kT3N9, "SetKeyColours", {"{'key_21': 'ff0000'}", "extra"})),
              "org.freedesktop.DBus.Error.InvalidArgs");

    // A 10 MB map from a client of our own (no command line takes that much).
    const std::string path = DevicePath(kT3N9);
    // Runs on its own thread with its own connection, so the UI thread can keep pumping while the
    // call is in flight.
    std::future<std::string> huge = std::async(std::launch::async, [path] {
        sd_bus* bus = nullptr;
        if (sd_bus_open_user(&bus) < 0) return std::string("no bus");
        sd_bus_message* call = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message_new_method_call(bus, &call, kApiBusName, path.c_str(), kApiDeviceInterface, "SetKeyColours");
        // 330000 entries of 32 bytes come to about 10.5 MB.
        sd_bus_message_open_container(call, 'a', "{ss}");
        // Every entry is valid on its own: 32 bytes each on the wire.
        for (int i = 0; i < 330000; ++i) sd_bus_message_append(call, "{ss}", "key_21", "ff0000");
        sd_bus_message_close_container(call);
        // sd_bus_call takes its timeout in microseconds: 60 seconds.
        sd_bus_call(bus, call, 60ull * 1000 * 1000, &error, &reply);
        // A call that succeeded leaves error.name null, which gives "no error" and fails the check
        // below.
        std::string name = error.name ? error.name : "no error";
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        sd_bus_message_unref(call);
        sd_bus_flush_close_unref(bus);
        return name;
    });
    // The manager answers on this thread, so the loop has to keep turning until the client's
    // future is ready.
    ASSERT_TRUE(PumpUntil([&] { return huge.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    EXPECT_EQ(huge.get(), api_error::kTooLarge);
    Pump(50);
    EXPECT_EQ(ReadFile(engine.GetProfilePath()), fileBefore);
    // No packets at all since the log was cleared before the bad maps, including the huge one.
    EXPECT_TRUE(Codes(Keyboard()).empty());
}

}  // namespace
