/*
 * Records each one-time notice by name in a JSON object file, reading, marking and rewriting the
 * whole file on every take.
 */
#include "app/shell/OneTimeNotice.h"

#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "store/JsonFile.h"

std::string OneTimeNoticesPath() { return LocalAppDataFolder() + kAppName + "/notices.config"; }

bool TakeOneTimeNotice(const std::string& path, const std::string& name) {
    Json::Value document = ReadJsonValue(path);
    if (!document.isObject()) document = Json::Value(Json::objectValue);
    // A missing name reads as false, so each name passes once.
    if (document[name].asBool()) return false;
    document[name] = true;
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) EnsureFolder(path.substr(0, slash + 1));
    if (!WriteJsonValue(path, document)) DebugOutput("notices: " + path + " could not be written");
    return true;
}
