#pragma once
// Describes a device page to SDK clients: its type, names, the effects of its lighting panel as
// modes (with "Direct" first where the lights can be streamed), its zone and LEDs.
#include <string>

#include "app/sdk/SdkController.h"
#include "store/ProfileRecords.h"

struct DevicePageRecord;
class CTorvanelUSBDevice;

namespace sdk {

// The mode value of "Direct"; other modes carry the effect's index in the device's list.
inline constexpr int32_t kDirectModeValue = -1;

// Whether clients may stream per-LED colours to the device: a keyboard on its cable (frames do not
// go through the receiver, and the other families take no per-LED frames from this program).
bool OffersDirect(CTorvanelUSBDevice& engine);
// directActive: a client drives the lights now, so Direct is the active mode.
ControllerDesc DescribeDevice(const DevicePageRecord& page, bool directActive);
// The LED name of a key by its factory code ("Key: Escape", "Key: Left Shift", "Key: Number Pad 5");
// "" for a code without a name.
std::string LedNameOfKey(const KeyAssignment& code);
// "wave_matrix" as "Wave Matrix".
std::string ModeNameOfEffect(const std::string& scriptName);

}  // namespace sdk
