/*
 * Reads and writes the SDK server's on/off switch and port as one JSON section of a settings file.
 * Reading starts from the defaults and takes each key only when it has the right type and passes
 * its check. Writing keeps the file's other top-level members, moves an unreadable file aside
 * first, and replaces the whole section.
 */
#include "app/sdk/SdkSettings.h"

#include "platform/Folders.h"
#include "store/JsonFile.h"
#include "update/setwnd/SdkServerLink.h"

namespace sdk {
namespace {

constexpr const char kSection[] = "SDKSERVER";
constexpr const char kEnabled[] = "ENABLED";
constexpr const char kPort[] = "PORT";

}  // namespace

// A missing or unreadable file, a non-object section or a wrongly typed key each leave that value
// at its default, so a file holding only {"SDKSERVER": {"PORT": 7000}} reads as off on 7000.
ServerSettings ReadServerSettings(const std::string& path) {
    ServerSettings settings;
    const Json::Value document = ReadJsonValue(path);
    if (!document.isObject() || !document[kSection].isObject()) return settings;
    const Json::Value& section = document[kSection];
    if (section[kEnabled].isBool()) settings.enabled = section[kEnabled].asBool();
    // The number goes back to text so that a stored port meets the same ParseServerPort check as
    // one given on the command line.
    if (section[kPort].isInt() && ParseServerPort(std::to_string(section[kPort].asInt())))
        settings.port = static_cast<uint16_t>(section[kPort].asInt());
    return settings;
}

bool WriteServerSettings(const std::string& path, const ServerSettings& settings) {
    const size_t slash = path.find_last_of('/');
    // A path without '/' skips folder creation; otherwise the folder part, kept with its trailing
    // slash, must exist or be made before writing.
    if (slash != std::string::npos && !EnsureFolder(path.substr(0, slash + 1))) return false;
    Json::Value document = ReadJsonValue(path);
    // A file that is not ours to read is kept aside rather than overwritten.
    if (!document.isObject() && FileExists(path) && !KeepDamagedFile(path)) return false;
    if (!document.isObject()) document = Json::Value(Json::objectValue);
    // The section is built fresh, so any other keys under SDKSERVER are dropped on each write.
    Json::Value section(Json::objectValue);
    section[kEnabled] = settings.enabled;
    section[kPort] = settings.port;
    document[kSection] = section;
    return WriteJsonValue(path, document);
}

}  // namespace sdk
