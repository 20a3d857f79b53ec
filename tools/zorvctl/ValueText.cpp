/*
 * Formats the API's JSON values as one line of text for zorvctl's output.
 */
#include "tools/zorvctl/ValueText.h"

std::string ValueText(const Json::Value& value) {
    if (value.isBool()) return value.asBool() ? "on" : "off";
    if (value.isString()) return value.asString();
    if (value.isArray()) {
        std::string text;
        // Elements are joined with ", ". A separator is added only once text is non-empty, so in
        // ["", "a"] the empty first element adds nothing and the result is "a".
        for (const Json::Value& element : value) text += (text.empty() ? "" : ", ") + ValueText(element);
        return text.empty() ? "(none)" : text;
    }
    if (value.isObject()) return std::to_string(value.size()) + " entries";
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// With no '/', rfind gives npos; npos + 1 wraps to 0, so the whole path is returned.
std::string DeviceIdOfPath(const std::string& path) { return path.substr(path.rfind('/') + 1); }
