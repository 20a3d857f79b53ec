#pragma once
// What the API shows of one device page: read from its engine and panels whenever asked, so that
// a change from any side (the window, the device's buttons, another client) is seen the same way.
#include <cstdint>
#include <string>
#include <vector>

struct DevicePageRecord;
class CTorvanelUSBDevice;

// A key of the page's picture: its control name ("key_21"), the label it shows, its light.
struct DeviceKey {
    std::string name;
    std::string label;
    uint32_t lightIndex = 0;
    bool operator==(const DeviceKey&) const = default;
};

struct DeviceState {
    std::string id;
    std::string kind;  // "keyboard", "mouse", "mousepad", "headset"
    std::string productName;
    uint32_t model = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string connection;  // "cable" or "receiver"
    std::vector<std::string> profiles;
    std::string activeProfile;
    std::string effect;
    uint32_t effectIndex = 0;
    std::vector<std::string> effects;
    uint32_t brightness = 0;
    uint32_t maxBrightness = 0;
    uint32_t speed = 0;
    uint32_t maxSpeed = 0;
    std::string direction;  // "left" or "right"
    std::string colour;     // "RRGGBB"
    bool sevenColour = false;
    std::vector<DeviceKey> keys;
    std::vector<std::string> macros;
    bool operator==(const DeviceState&) const = default;
};

// The id of a page's device on the bus: vendor id, product id and page row, as "7a61_5086_5".
// It stays the same across restarts and replugging as long as the model tables do.
std::string StableDeviceId(const DevicePageRecord& page);
// A page whose device is connected and shown in the device strip.
bool DeviceConnected(const DevicePageRecord& page);
// The engine has read its device (its information block, keys and lighting).
bool DeviceRead(const DevicePageRecord& page);
// Connected and read: the page has a device object.
bool DeviceShown(const DevicePageRecord& page);
DeviceState ReadDeviceState(const DevicePageRecord& page);

// The script name of an effect's language key ("light_mode_static" is "static").
std::string EffectScriptName(const std::string& languageKey);
// The offered effect called name (script name, case ignored), its index in the engine's list, or -1.
int FindEffect(CTorvanelUSBDevice& engine, const std::string& name);
bool EffectOffered(CTorvanelUSBDevice& engine, int index);
// "RRGGBB" (case ignored, an optional leading '#') as 0xRRGGBB; false for anything else.
bool ParseColour(const std::string& text, uint32_t& rgb);
std::string FormatColour(uint32_t rgb);
