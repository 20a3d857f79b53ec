#pragma once
// How zorvctl shows the API's values as text.
#include <json/json.h>

#include <string>

// A value on one line: texts as they are, flags on/off, lists joined with ", " ("(none)" when
// empty), numbers in decimal.
std::string ValueText(const Json::Value& value);
// The device id at the end of a device object's path.
std::string DeviceIdOfPath(const std::string& path);
