#pragma once
// The profile requests of the API, each run as the profile strip runs it for its buttons (without
// its questions: the caller has asked already). A profile is named; acting on one that is not the
// active profile leaves the device and the engine on the active one.
#include <string>

#include "app/dbus/ApiResult.h"
#include "panels/profile/ScreenSize.h"

class CTorvanelUSBDevice;

namespace profile_command {

ApiResult Switch(CTorvanelUSBDevice& engine, const std::string& name, ScreenSize screen);
ApiResult Add(CTorvanelUSBDevice& engine);  // the new profile's name
ApiResult Copy(CTorvanelUSBDevice& engine, const std::string& name);  // the copy's name
ApiResult Rename(CTorvanelUSBDevice& engine, const std::string& name, const std::string& newName);
ApiResult Delete(CTorvanelUSBDevice& engine, const std::string& name, ScreenSize screen);
ApiResult Reset(CTorvanelUSBDevice& engine, const std::string& name, ScreenSize screen);
ApiResult Import(CTorvanelUSBDevice& engine, const std::string& path);  // the imported profile's name
ApiResult Export(CTorvanelUSBDevice& engine, const std::string& name, const std::string& path);

// A name the strip's edit could hold: not blank, at most 64 characters, no "/" and no control
// characters. Empty when fine, else why not.
std::string ProfileNameProblem(const std::string& name);

}  // namespace profile_command
