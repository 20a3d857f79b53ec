/*
 * Turns a command line into calls on the manager's bus API and prints the answers as text or JSON.
 * RunZorvctl takes out the global flags and hands the remaining words to a Command. Command::Run
 * checks the command name, connects the one ManagerClient and dispatches to one handler per
 * command. Most handlers check their own arguments first and only then Resolve the DEVICE word
 * through Devices, which lists the manager's objects that carry the device interface. Failures
 * come back as CallError values and become exit statuses, with the message written to the error
 * stream.
 */
#include "tools/zorvctl/Zorvctl.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

#include "app/dbus/ApiNames.h"
#include "tools/zorvctl/ManagerClient.h"
#include "tools/zorvctl/ValueText.h"
#include "tools/zorvctl/Watch.h"

namespace {

// Printed to the output stream by --help or -h, which ends the run with status 0 before any
// command word is looked at.
constexpr const char kUsage[] =
    "Usage: zorvctl [--json] COMMAND [ARGUMENTS]\n"
    "Drives the running Zorv Wired Manager (it is started in the tray when it does not run).\n"
    "\n"
    "  list                                   the connected devices\n"
    "  show DEVICE                            everything about one device\n"
    "  profile DEVICE                         its profiles, the active one marked\n"
    "  profile DEVICE NAME                    switch to a profile (also: profile DEVICE switch NAME)\n"
    "  profile DEVICE add                     add a profile from the defaults\n"
    "  profile DEVICE copy NAME               copy a profile\n"
    "  profile DEVICE rename NAME NEW-NAME    rename a profile\n"
    "  profile DEVICE delete NAME             delete a profile\n"
    "  profile DEVICE reset NAME              reset a profile to the defaults\n"
    "  profile DEVICE import FILE             import an exported profile\n"
    "  profile DEVICE export NAME FILE        export a profile\n"
    "  lighting DEVICE                        the lighting\n"
    "  lighting DEVICE [--effect NAME] [--brightness N] [--speed N] [--direction left|right]\n"
    "                  [--colour RRGGBB] [--seven-colour on|off]\n"
    "                                         change the lighting (only what is given)\n"
    "  keys DEVICE                            the keys, their lights and assignments\n"
    "  keys DEVICE KEY=RRGGBB...              custom colours; KEY is a key name, label or light index\n"
    "  keys DEVICE --file FILE|-              the same from a JSON object {\"KEY\": \"RRGGBB\", ...}\n"
    "  light-control [on|off]                 the manager's light control switch\n"
    "  watch                                  print changes as they happen (Ctrl+C ends)\n"
    "\n"
    "DEVICE is an index from 'zorvctl list', a product name or a device id.\n"
    "--json prints what a command reads as JSON.\n"
    "Exit status: 0 done, 1 refused or failed, 2 bad usage, 3 no manager can be reached.\n";
constexpr const char kVersion[] = "zorvctl 1.0\n";
// A key map read from a file or standard input is refused beyond this size.
constexpr std::streamsize kMaxKeyFileBytes = 1 << 20;

// One entry from Devices: its position after sorting, its object path and the device interface's
// property map as the manager listed it.
struct Device {
    size_t index = 0;
    std::string path;
    Json::Value properties;
};

// Holds both streams, the --json choice and the one ManagerClient that all handlers share. Run
// connects that client before any handler runs, so the handlers call it without connecting.
class Command {
public:
    Command(std::ostream& out, std::ostream& err, bool json) : out_(out), err_(err), json_(json) {}

    int Run(const std::vector<std::string>& words);

private:
    // Prints the reason with a pointer to --help and returns kExitUsage, so a check can end its
    // handler with return Usage(...).
    int Usage(const std::string& why) {
        err_ << "zorvctl: " << why << "\n(zorvctl --help shows the commands)\n";
        return kExitUsage;
    }
    // The status comes from the error itself, so a bus failure can keep its own status, such as
    // kExitNoManager, instead of a general failure.
    int Failed(const CallError& error) {
        err_ << "zorvctl: " << error.message << "\n";
        return error.status;
    }
    int Fail(const std::string& why) { return Failed({kExitFailed, why}); }
    // Uses two-space indentation and leaves UTF-8 unescaped, so product and profile names print as
    // they are.
    void PrintJson(const Json::Value& value) {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "  ";
        builder["emitUTF8"] = true;
        out_ << Json::writeString(builder, value) << "\n";
    }

    CallError Devices(std::vector<Device>& devices);
    // 0 with the device, else the exit status (the error printed).
    int Resolve(const std::string& spec, Device& device);

    int List();
    int Show(const std::vector<std::string>& args);
    int Profile(const std::vector<std::string>& args);
    int Lighting(const std::vector<std::string>& args);
    int Keys(const std::vector<std::string>& args);
    int LightControl(const std::vector<std::string>& args);
    int Watch();
    int CallDevice(const Device& device, const std::string& member, const std::vector<std::string>& strings,
                   bool printsName = false);

    std::ostream& out_;
    std::ostream& err_;
    bool json_;
    ManagerClient client_;
};

// Gives the number after the last underscore of an object path as the sort key. A path ending
// "_12" gives 12. A path with no underscore, or with non-digits after it, gives 0.
int PageRowOf(const std::string& path) {
    const size_t at = path.rfind('_');
    return at == std::string::npos ? 0 : std::atoi(path.c_str() + at + 1);
}

// Allows at most nine digits, so any accepted text fits in 32 bits and stoul cannot throw on it.
// An empty text is refused.
bool AllDigits(const std::string& text) {
    return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

// Sizes are compared first, so strncasecmp only ever compares two texts of equal length.
bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Appends to devices and does not clear it first; every caller passes a freshly declared vector.
CallError Command::Devices(std::vector<Device>& devices) {
    Json::Value objects;
    CallError error = client_.ManagedObjects(objects);
    if (error.failed()) return error;
    // Objects without the device interface are skipped.
    for (const std::string& path : objects.getMemberNames()) {
        const Json::Value& interfaces = objects[path];
        if (interfaces.isMember(kApiDeviceInterface)) devices.push_back({0, path, interfaces[kApiDeviceInterface]});
    }
    // In the order of the window's device strip.
    std::sort(devices.begin(), devices.end(), [](const Device& a, const Device& b) { return PageRowOf(a.path) < PageRowOf(b.path); });
    // Indexes are set after the sort, so the numbers that 'list' prints match the numbers Resolve
    // accepts, as long as the set of devices stays the same.
    for (size_t i = 0; i < devices.size(); ++i) devices[i].index = i;
    return error;
}

// Tries three matches in order: an index into the sorted list, an exact id, and a single product
// name compared without case. Each call lists the devices from the manager again.
int Command::Resolve(const std::string& spec, Device& device) {
    std::vector<Device> devices;
    const CallError error = Devices(devices);
    if (error.failed()) return Failed(error);
    if (AllDigits(spec)) {
        const size_t index = std::stoul(spec);
        // A number out of range is not an error at this point. It falls through and can still
        // match an id or a product name made of digits.
        if (index < devices.size()) {
            device = devices[index];
            return 0;
        }
    }
    std::vector<const Device*> named;
    for (const Device& candidate : devices) {
        // An id match returns at once, even when earlier devices already matched the product name.
        if (candidate.properties["Id"].asString() == spec) {
            device = candidate;
            return 0;
        }
        if (SameNoCase(candidate.properties["ProductName"].asString(), spec)) named.push_back(&candidate);
    }
    if (named.size() == 1) {
        device = *named.front();
        return 0;
    }
    // Two devices with the same product name, or names that differ only in case, both end up in
    // named, so the name alone cannot choose between them.
    if (named.size() > 1) return Fail("several devices are called \"" + spec + "\": give the index or the id");
    return Fail("no connected device is \"" + spec + "\" ('zorvctl list' shows them)");
}

int Command::CallDevice(const Device& device, const std::string& member, const std::vector<std::string>& strings,
                        bool printsName) {
    Json::Value result;
    // Sends each string as one 's' argument in the given order, and stops at the first negative
    // sd-bus return, passing it back.
    const CallError error = client_.Call(device.path, kApiDeviceInterface, member, [&](sd_bus_message* m) {
        for (const std::string& text : strings)
            if (const int r = sd_bus_message_append_basic(m, 's', text.c_str()); r < 0) return r;
        return 0;
    }, &result);
    if (error.failed()) return Failed(error);
    // With printsName, only the reply's first value is printed, as JSON or as plain text.
    if (printsName) {
        if (json_) PrintJson(result[0]);
        else out_ << result[0].asString() << "\n";
    }
    return kExitDone;
}

int Command::List() {
    std::vector<Device> devices;
    const CallError error = Devices(devices);
    if (error.failed()) return Failed(error);
    // The JSON form adds Index and Path beside each device's own properties.
    if (json_) {
        Json::Value list(Json::arrayValue);
        for (const Device& device : devices) {
            Json::Value entry = device.properties;
            entry["Index"] = Json::UInt64(device.index);
            entry["Path"] = device.path;
            list.append(entry);
        }
        PrintJson(list);
        return kExitDone;
    }
    // An empty list still exits with 0; only the text form reports it.
    if (devices.empty()) out_ << "no device is connected\n";
    for (const Device& device : devices) {
        const Json::Value& p = device.properties;
        out_ << device.index << "  " << p["Id"].asString() << "  " << p["ProductName"].asString() << "  "
             << p["Kind"].asString() << "  " << p["Connection"].asString() << "  profile \""
             << p["ActiveProfile"].asString() << "\"\n";
    }
    return kExitDone;
}

int Command::Show(const std::vector<std::string>& args) {
    if (args.size() != 1) return Usage("show takes one DEVICE");
    Device device;
    if (const int status = Resolve(args[0], device)) return status;
    if (json_) {
        Json::Value entry = device.properties;
        entry["Index"] = Json::UInt64(device.index);
        entry["Path"] = device.path;
        PrintJson(entry);
        return kExitDone;
    }
    const Json::Value& p = device.properties;
    out_ << "Index: " << device.index << "\n";
    for (const std::string& name : p.getMemberNames()) {
        // Keys can be a long list, so the text form prints only their count and points to the keys
        // command. Every other property goes through ValueText.
        if (name == "Keys") out_ << "Keys: " << p[name].size() << " ('zorvctl keys " << device.index << "' lists them)\n";
        else out_ << name << ": " << ValueText(p[name]) << "\n";
    }
    return kExitDone;
}

// The argument count for each verb is checked before Resolve, so a usage error never reaches the
// bus.
int Command::Profile(const std::vector<std::string>& args) {
    if (args.empty()) return Usage("profile needs a DEVICE");
    Device device;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // need(count, form) expects the verb plus count more words. For example, copy needs rest to
    // hold two words, {"copy", NAME}.
    auto need = [&](size_t count, const char* form) { return rest.size() == count + 1 ? 0 : Usage(std::string("usage: zorvctl profile DEVICE ") + form); };
    // Relative file names are resolved against zorvctl's own working directory before they are
    // sent.
    auto absolute = [](const std::string& file) { return std::filesystem::absolute(file).string(); };
    if (rest.empty()) {
        if (const int status = Resolve(args[0], device)) return status;
        const Json::Value& p = device.properties;
        if (json_) {
            Json::Value answer;
            answer["Profiles"] = p["Profiles"];
            answer["ActiveProfile"] = p["ActiveProfile"];
            PrintJson(answer);
            return kExitDone;
        }
        // Marks the active profile with "* " by comparing the two JSON values, so a name matches
        // only when both are strings with the same text.
        for (const Json::Value& name : p["Profiles"])
            out_ << (name == p["ActiveProfile"] ? "* " : "  ") << name.asString() << "\n";
        return kExitDone;
    }
    const std::string& verb = rest[0];
    int status = 0;
    // A single word that is not a verb falls through with status 0 and is switched to as a profile
    // name. A non-verb followed by more words is refused.
    if (verb == "add") status = need(0, "add");
    else if (verb == "copy" || verb == "delete" || verb == "reset" || verb == "import" || verb == "switch")
        status = need(1, (verb + (verb == "import" ? " FILE" : " NAME")).c_str());
    else if (verb == "rename") status = need(2, "rename NAME NEW-NAME");
    else if (verb == "export") status = need(2, "export NAME FILE");
    else if (rest.size() != 1) return Usage("unknown profile command \"" + verb + "\"");
    if (status) return status;
    if (const int found = Resolve(args[0], device)) return found;
    if (verb == "add") return CallDevice(device, "AddProfile", {}, true);
    if (verb == "copy") return CallDevice(device, "CopyProfile", {rest[1]}, true);
    if (verb == "rename") return CallDevice(device, "RenameProfile", {rest[1], rest[2]});
    if (verb == "delete") return CallDevice(device, "DeleteProfile", {rest[1]});
    if (verb == "reset") return CallDevice(device, "ResetProfile", {rest[1]});
    if (verb == "import") return CallDevice(device, "ImportProfile", {absolute(rest[1])}, true);
    if (verb == "export") return CallDevice(device, "ExportProfile", {rest[1], absolute(rest[2])});
    if (verb == "switch") return CallDevice(device, "SwitchProfile", {rest[1]});
    // Reached only for one non-verb word. For example, 'profile 0 Gaming' switches to the profile
    // named Gaming.
    return CallDevice(device, "SwitchProfile", {verb});
}

int Command::Lighting(const std::vector<std::string>& args) {
    if (args.empty()) return Usage("lighting needs a DEVICE");
    // One requested change: the property name, its D-Bus type letter ('s', 'u' or 'b'), and either
    // the raw text or the parsed number.
    struct Field {
        std::string name;
        char type;
        std::string text;
        uint32_t number = 0;
    };
    std::vector<Field> fields;
    // Options come in pairs after DEVICE, and all of them are checked before Resolve. A repeated
    // option is kept twice and sent twice.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        static const std::map<std::string, std::pair<const char*, char>> kOptions{
            {"--effect", {"Effect", 's'}},          {"--brightness", {"Brightness", 'u'}},
            {"--speed", {"Speed", 'u'}},             {"--direction", {"Direction", 's'}},
            {"--colour", {"Colour", 's'}},           {"--color", {"Colour", 's'}},
            {"--seven-colour", {"SevenColour", 'b'}}, {"--seven-color", {"SevenColour", 'b'}},
        };
        const auto known = kOptions.find(option);
        if (known == kOptions.end()) return Usage("lighting has no option \"" + option + "\"");
        if (i + 1 >= args.size()) return Usage(option + " needs a value");
        const std::string& value = args[++i];
        // The spelling variants map to one property name, so --color and --colour both set Colour.
        Field field{known->second.first, known->second.second, value};
        if (field.type == 'u') {
            if (!AllDigits(value)) return Usage(option + " takes a number, not \"" + value + "\"");
            // Any number up to nine digits is accepted; no range, such as MaxBrightness, is
            // checked here.
            field.number = static_cast<uint32_t>(std::stoul(value));
        } else if (field.type == 'b') {
            if (value != "on" && value != "off") return Usage(option + " is on or off, not \"" + value + "\"");
            // "on" is stored as 1 and "off" as 0.
            field.number = value == "on";
        }
        fields.push_back(field);
    }
    Device device;
    if (const int status = Resolve(args[0], device)) return status;
    // With no options the command only reads. The lighting properties are copied from the map that
    // Resolve just fetched, and a property the device lacks comes out as null.
    if (fields.empty()) {
        const Json::Value& p = device.properties;
        static const char* const kLighting[] = {"Effect", "EffectIndex", "Effects", "Brightness", "MaxBrightness",
                                                "Speed", "MaxSpeed", "Direction", "Colour", "SevenColour"};
        Json::Value lighting(Json::objectValue);
        for (const char* name : kLighting) lighting[name] = p[name];
        if (json_) {
            PrintJson(lighting);
            return kExitDone;
        }
        for (const char* name : kLighting) out_ << name << ": " << ValueText(lighting[name]) << "\n";
        return kExitDone;
    }
    // All changes travel in one SetLighting call as an a{sv} map, one entry per field, in the
    // order given on the command line.
    const CallError error = client_.Call(device.path, kApiDeviceInterface, "SetLighting", [&](sd_bus_message* m) {
        int r = sd_bus_message_open_container(m, 'a', "{sv}");
        for (const Field& f : fields) {
            // After a failed append the loop stops, and the error return skips closing the
            // container.
            if (r < 0) break;
            if (f.type == 's') r = sd_bus_message_append(m, "{sv}", f.name.c_str(), "s", f.text.c_str());
            else if (f.type == 'u') r = sd_bus_message_append(m, "{sv}", f.name.c_str(), "u", f.number);
            else r = sd_bus_message_append(m, "{sv}", f.name.c_str(), "b", static_cast<int>(f.number));
        }
        // The container is closed only when every append succeeded.
        return r < 0 ? r : sd_bus_message_close_container(m);
    });
    return error.failed() ? Failed(error) : kExitDone;
}

// Gathers colours from KEY=RRGGBB words and from --file maps, in order. Then it either lists the
// keys or sends every colour in one SetKeyColours call.
int Command::Keys(const std::vector<std::string>& args) {
    if (args.empty()) return Usage("keys needs a DEVICE");
    std::vector<std::pair<std::string, std::string>> colours;
    bool fromFile = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--file") {
            if (i + 1 >= args.size()) return Usage("--file needs a FILE or - for standard input");
            const std::string file = args[++i];
            std::ifstream opened;
            if (file != "-") {
                opened.open(file, std::ios::binary);
                if (!opened) return Fail("cannot read \"" + file + "\"");
            }
            std::istream& in = file == "-" ? std::cin : opened;
            // Reads one byte past the limit, so getting more than kMaxKeyFileBytes back shows the
            // input is too large without reading all of it.
            std::string text(static_cast<size_t>(kMaxKeyFileBytes) + 1, '\0');
            in.read(text.data(), kMaxKeyFileBytes + 1);
            text.resize(static_cast<size_t>(in.gcount()));
            if (static_cast<std::streamsize>(text.size()) > kMaxKeyFileBytes)
                return Fail("the key colour file is larger than 1 MiB");
            Json::Value doc;
            Json::CharReaderBuilder builder;
            std::string problem;
            std::istringstream stream(text);
            if (!Json::parseFromStream(builder, stream, &doc, &problem) || !doc.isObject())
                return Fail("the key colour file is not a JSON object of \"KEY\": \"RRGGBB\"");
            for (const std::string& key : doc.getMemberNames()) {
                if (!doc[key].isString()) return Fail("the colour of \"" + key + "\" is not a text \"RRGGBB\"");
                colours.emplace_back(key, doc[key].asString());
            }
            // Records that a file was given even when its object was empty, so an empty map is
            // still sent instead of falling back to listing.
            fromFile = true;
            continue;
        }
        // Splits at the last '=', so "A==X" gives the key "A=". An empty key is refused, but an
        // empty colour text passes through.
        const size_t equals = args[i].rfind('=');
        if (equals == std::string::npos || equals == 0) return Usage("a key colour is KEY=RRGGBB, not \"" + args[i] + "\"");
        colours.emplace_back(args[i].substr(0, equals), args[i].substr(equals + 1));
    }
    Device device;
    if (const int status = Resolve(args[0], device)) return status;
    // Listing calls GetKeyAssignments and uses the reply's first value, an array of key objects.
    if (colours.empty() && !fromFile) {
        Json::Value result;
        const CallError error = client_.Call(device.path, kApiDeviceInterface, "GetKeyAssignments", nullptr, &result);
        if (error.failed()) return Failed(error);
        const Json::Value& keys = result[0];
        if (json_) {
            PrintJson(keys);
            return kExitDone;
        }
        for (const Json::Value& key : keys)
            out_ << key["Name"].asString() << "  " << key["Label"].asString() << "  light " << key["Light"].asUInt()
                 << "  " << key["Assignment"].asString() << "\n";
        return kExitDone;
    }
    // Colour texts are sent as given; only the KEY=VALUE or JSON form was checked.
    const CallError error = client_.Call(device.path, kApiDeviceInterface, "SetKeyColours", [&](sd_bus_message* m) {
        int r = sd_bus_message_open_container(m, 'a', "{ss}");
        for (size_t i = 0; r >= 0 && i < colours.size(); ++i)
            r = sd_bus_message_append(m, "{ss}", colours[i].first.c_str(), colours[i].second.c_str());
        return r < 0 ? r : sd_bus_message_close_container(m);
    });
    return error.failed() ? Failed(error) : kExitDone;
}

// With no argument it reads the manager's LightControl property; with on or off it sets it as a
// boolean.
int Command::LightControl(const std::vector<std::string>& args) {
    if (args.size() > 1 || (args.size() == 1 && args[0] != "on" && args[0] != "off"))
        return Usage("usage: zorvctl light-control [on|off]");
    if (args.size() == 1) {
        const CallError error = client_.SetProperty(kApiObjectPath, kApiManagerInterface, "LightControl", args[0] == "on");
        return error.failed() ? Failed(error) : kExitDone;
    }
    Json::Value manager;
    const CallError error = client_.Properties(kApiObjectPath, kApiManagerInterface, manager);
    if (error.failed()) return Failed(error);
    if (json_) PrintJson(manager["LightControl"]);
    else out_ << ValueText(manager["LightControl"]) << "\n";
    return kExitDone;
}

int Command::Watch() {
    // The elaborated "class Watch" is needed because the member function Watch hides the class
    // name inside Command.
    class Watch watch(out_, json_);
    // Subscribing before taking the device list means a change made while the list is read is
    // queued for Run rather than missed.
    if (const int r = watch.Listen(client_.Bus()); r < 0)
        return Failed({kExitNoManager, std::string("cannot listen on the bus: ") + std::strerror(-r)});
    // What is there now comes first (and starts the manager when it does not run).
    std::vector<Device> devices;
    const CallError error = Devices(devices);
    if (error.failed()) return Failed(error);
    for (const Device& device : devices) watch.Present(device.path, device.properties);
    // A negative return from Run means the connection was lost, and it is reported as
    // kExitNoManager.
    if (const int r = watch.Run(client_.Bus()); r < 0)
        return Failed({kExitNoManager, std::string("the bus went away: ") + std::strerror(-r)});
    return kExitDone;
}

// Checks the command word, and that list and watch get no arguments, before connecting. A typo
// therefore fails with status 2 without touching the bus.
int Command::Run(const std::vector<std::string>& words) {
    if (words.empty()) return Usage("a COMMAND is needed");
    const std::string& command = words[0];
    const std::vector<std::string> args(words.begin() + 1, words.end());
    static const char* const kCommands[] = {"list", "show", "profile", "lighting", "keys", "light-control", "watch"};
    if (std::find_if(std::begin(kCommands), std::end(kCommands), [&](const char* c) { return command == c; }) ==
        std::end(kCommands))
        return Usage("unknown command \"" + command + "\"");
    if ((command == "list" || command == "watch") && !args.empty()) return Usage(command + " takes no arguments");
    // Connects once here, so every handler shares client_. A connection failure keeps its own
    // status.
    if (const CallError error = client_.Connect(); error.failed()) return Failed(error);
    if (command == "list") return List();
    if (command == "show") return Show(args);
    if (command == "profile") return Profile(args);
    if (command == "lighting") return Lighting(args);
    if (command == "keys") return Keys(args);
    if (command == "light-control") return LightControl(args);
    // After the checks above, watch is the only command left.
    return Watch();
}

}  // namespace

// Scans every argument first. --help, -h or --version anywhere ends the run at once, and --json is
// taken from any position, so it never reaches a command, even as a profile or file name.
int RunZorvctl(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    bool json = false;
    std::vector<std::string> words;
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            out << kUsage;
            return kExitDone;
        }
        if (argument == "--version") {
            out << kVersion;
            return kExitDone;
        }
        if (argument == "--json") json = true;
        else words.push_back(argument);
    }
    Command command(out, err, json);
    return command.Run(words);
}
