/*
 * Turns the "AudioLightInfo" object inside a JSON document's "Device" member into an
 * AudioLightInfo record and back, and keeps the user's copy of the file in step with the shipped
 * default. LoadAudioDevice builds the user's document first, from the shipped file or from
 * built-in values. ReadAudioLightInfo then reads it, with every bad member replaced by a default.
 * After an edit, WriteAudioLightInfo updates the same Device object and SaveAudioDevice merges it
 * back into the file on disk. The name helpers translate between a style name as stored and the
 * text an edit box shows.
 */
#include "app/music/AudioLightInfo.h"

#include <algorithm>

#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "store/JsonFile.h"

namespace {

constexpr const char kInfoKey[] = "AudioLightInfo";
constexpr const char kDeviceKey[] = "Device";
constexpr const char kComponentLetters[] = "RGB";

// Names count from 1 and components from 0: style 0 uses "nStyleName1" but "nStyleR0", "nStyleG0"
// and "nStyleB0", and component 1 of style 2 is "nStyleG2".
std::string NameKey(int style) { return "nStyleName" + std::to_string(style + 1); }
std::string ComponentKey(int component, int style) {
    return std::string("nStyle") + kComponentLetters[component] + std::to_string(style);
}

// Only integral members count; a string, float or missing member gives the fallback. An unsigned
// value beyond int range is capped at 1000 so the cast cannot turn it negative.
int IntMember(const Json::Value& object, const std::string& key, int fallback) {
    const Json::Value& value = object[key];
    if (value.isInt()) return value.asInt();
    if (value.isUInt()) return static_cast<int>(std::min<unsigned>(value.asUInt(), 1000));
    return fallback;
}

bool HasDeviceObject(const Json::Value& document) {
    return document.isObject() && document[kDeviceKey].isObject();
}

}  // namespace

bool IsDefaultStyleName(int style, const std::string& name) {
    return style >= 0 && style < kAudioStyleCount &&
           (name == kDefaultStyleNames[style] || name == kDefaultStyleNameKeys[style]);
}

// An empty localisedDefault keeps the stored text, so a missing translation shows the stored
// default rather than a blank box.
std::string ShownStyleName(int style, const std::string& stored, const std::string& localisedDefault) {
    return IsDefaultStyleName(style, stored) && !localisedDefault.empty() ? localisedDefault : stored;
}

std::string StoredStyleName(int style, const std::string& edited, const std::string& localisedDefault) {
    // Typed text equal to the localised default is stored in its canonical form, so a later change
    // of language shows the new language's text for it.
    if (edited.empty() || edited == localisedDefault || IsDefaultStyleName(style, edited)) return kDefaultStyleNames[style];
    return edited;
}

AudioLightInfo ReadAudioLightInfo(const Json::Value& device) {
    AudioLightInfo info;
    if (!device.isObject() || !device[kInfoKey].isObject()) return info;
    const Json::Value& object = device[kInfoKey];
    const int style = IntMember(object, "nAudioStyle", 0);
    // A style outside 0..3, such as 7 or -1, falls back to style 0, so Colour() stays inside the
    // array.
    info.style = static_cast<uint8_t>(style >= 0 && style < kAudioStyleCount ? style : 0);
    for (int s = 0; s < kAudioStyleCount; ++s) {
        const Json::Value& name = object[NameKey(s)];
        if (name.isString() && !name.asString().empty()) info.names[s] = name.asString();
        // The current built-in component is the fallback, so a missing member keeps the built-in
        // colour; stored values are clamped, e.g. 12 becomes 9 and -3 becomes 0.
        for (int c = 0; c < 3; ++c)
            info.colours[s][c] = static_cast<uint8_t>(std::clamp(IntMember(object, ComponentKey(c, s), info.colours[s][c]), 0, int(kMaxStyleComponent)));
    }
    return info;
}

void WriteAudioLightInfo(Json::Value& device, const AudioLightInfo& info) {
    // A non-object device is replaced whole; an existing object keeps every member this record
    // does not write.
    if (!device.isObject()) device = Json::Value(Json::objectValue);
    Json::Value& object = device[kInfoKey];
    if (!object.isObject()) object = Json::Value(Json::objectValue);
    object["nAudioStyle"] = info.style;
    for (int s = 0; s < kAudioStyleCount; ++s) {
        object[NameKey(s)] = info.names[s];
        for (int c = 0; c < 3; ++c) object[ComponentKey(c, s)] = info.colours[s][c];
    }
}

Json::Value LoadAudioDevice(const std::string& userPath, const std::string& defaultPath) {
    Json::Value user = ReadJsonValue(userPath);
    // A user document that already has a Device object is returned as is, without reading the
    // shipped file or writing anything.
    if (HasDeviceObject(user)) return user[kDeviceKey];
    Json::Value shipped = ReadJsonValue(defaultPath);
    if (!HasDeviceObject(shipped)) {
        DebugOutput("music: the default \"AudioFile.json\" is missing or damaged; built-in styles used");
        shipped = Json::Value(Json::objectValue);
        WriteAudioLightInfo(shipped[kDeviceKey], AudioLightInfo{});
    }
    if (user.isObject()) {
        // A document of ours without the styles keeps its other members.
        user[kDeviceKey] = shipped[kDeviceKey];
    } else {
        KeepDamagedFile(userPath);  // bytes that are not JSON are kept aside, not overwritten
        user = shipped;
    }
    // A failed write is only logged; the Device object is still returned, so the session runs with
    // it.
    if (!WriteJsonValue(userPath, user)) DebugOutput("music: \"AudioFile.json\" could not be written");
    return user[kDeviceKey];
}

bool SaveAudioDevice(const std::string& userPath, const Json::Value& device) {
    // Reading again just before writing keeps members other than Device that changed on disk since
    // loading.
    Json::Value document = ReadJsonValue(userPath);
    if (!document.isObject()) {
        KeepDamagedFile(userPath);
        document = Json::Value(Json::objectValue);
    }
    document[kDeviceKey] = device;
    return WriteJsonValue(userPath, document);
}

std::string UserAudioFilePath() {
    const std::string folder = LocalAppDataFolder() + kAppName + "/";
    // The folder is created before the path is handed out, so a first write finds it present.
    EnsureFolder(folder);
    return folder + kAudioFileName;
}

std::string DefaultAudioFilePath() { return ProgramFolder() + "DefaultData/" + kAudioFileName; }
