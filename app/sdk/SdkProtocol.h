#pragma once
// Numbers of the lighting-ecosystem SDK protocol (the "ORGB" TCP protocol) that this server speaks:
// versions 0 to 4, packet ids, mode flags and the limits we hold clients to.
#include <cstddef>
#include <cstdint>

namespace sdk {

inline constexpr uint16_t kDefaultPort = 6742;
inline constexpr uint32_t kServerVersion = 4;
inline constexpr size_t kHeaderBytes = 16;
inline constexpr uint8_t kMagic[4] = {'O', 'R', 'G', 'B'};
// Larger payloads close the connection: no request of ours is anywhere near this.
inline constexpr uint32_t kMaxPayloadBytes = 1024 * 1024;
inline constexpr int kMaxClients = 16;
// A client that does not read its replies is dropped once this much waits to be sent to it.
inline constexpr int64_t kMaxQueuedBytes = 4 * 1024 * 1024;

enum PacketId : uint32_t {
    kRequestControllerCount = 0,
    kRequestControllerData = 1,
    kRequestProtocolVersion = 40,
    kSetClientName = 50,
    kDeviceListUpdated = 100,
    kRequestProfileList = 150,
    kSaveProfile = 151,
    kLoadProfile = 152,
    kDeleteProfile = 153,
    kRequestPluginList = 200,
    kPluginSpecific = 201,
    kResizeZone = 1000,
    kUpdateLeds = 1050,
    kUpdateZoneLeds = 1051,
    kUpdateSingleLed = 1052,
    kSetCustomMode = 1100,
    kUpdateMode = 1101,
    kSaveMode = 1102,
};

enum DeviceType : int32_t {
    kTypeKeyboard = 5,
    kTypeMouse = 6,
    kTypeMousemat = 7,
    kTypeHeadset = 8,
};

enum ZoneType : int32_t { kZoneSingle = 0, kZoneLinear = 1, kZoneMatrix = 2 };

enum ModeFlag : uint32_t {
    kFlagSpeed = 1u << 0,
    kFlagDirectionLR = 1u << 1,
    kFlagBrightness = 1u << 4,
    kFlagPerLedColour = 1u << 5,
    kFlagModeColour = 1u << 6,
    kFlagRandomColour = 1u << 7,
    kFlagManualSave = 1u << 8,
};

enum ColourMode : uint32_t { kColourNone = 0, kColourPerLed = 1, kColourModeSpecific = 2, kColourRandom = 3 };
enum Direction : uint32_t { kDirectionLeft = 0, kDirectionRight = 1 };

inline constexpr uint32_t kNoLed = 0xFFFFFFFFu;
inline constexpr const char kDirectModeName[] = "Direct";

}  // namespace sdk
