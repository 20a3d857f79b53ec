#pragma once
// The key requests of the API: custom per-key colours and the key assignment as the page shows it.
#include <cstdint>
#include <string>
#include <vector>

#include "app/dbus/ApiResult.h"
#include "panels/profile/ScreenSize.h"

class CTorvanelUSBDevice;

// A request carries at most this many key colours (a full keyboard has fewer lights).
inline constexpr size_t kMaxKeyColours = 1024;

struct KeyColour {
    uint32_t light = 0;
    uint32_t rgb = 0;
};

struct KeyAssignmentInfo {
    std::string name;
    std::string label;
    uint32_t light = 0;
    std::string assignment;  // the function's name in the interface language
    int32_t code = 0;        // type, parameter 1 and 2 as the profile file holds them
};

namespace key_command {

// A key given by its control name ("key_21"), its label ("Esc", case ignored) or its light index.
ApiResult FindLight(CTorvanelUSBDevice& engine, const std::string& key, uint32_t& light);
// The colours go into the custom colours of the selected set (the custom effect is chosen first
// when another one runs), the profile file and the keyboard, as painting keys on the page does.
ApiResult SetColours(CTorvanelUSBDevice& engine, const std::vector<KeyColour>& colours, ScreenSize screen);
ApiResult ReadAssignments(CTorvanelUSBDevice& engine, std::vector<KeyAssignmentInfo>& keys);

}  // namespace key_command
