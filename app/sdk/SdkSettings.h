#pragma once
// The SDK server's settings in the user's "main.ini" (beside the skin choice):
// {"SDKSERVER": {"ENABLED": false, "PORT": 6742}}. Other members of the file survive a write; a
// missing, damaged or out-of-range value reads as the default (off, 6742).
#include <cstdint>
#include <optional>
#include <string>

namespace sdk {

struct ServerSettings {
    bool enabled = false;
    uint16_t port = 6742;
};

ServerSettings ReadServerSettings(const std::string& path);
// False when the file could not be written.
bool WriteServerSettings(const std::string& path, const ServerSettings& settings);

}  // namespace sdk
