// Read-all: device information, both key tables and the key maps built from them.
#include <cstring>

#include "engines/device/KeyCodeTables.h"
#include "engines/keyboard/TorvanelKeyboardDevice.h"

// Returns 1 only when both key tables were read, and 0 when there is no connection, the block size
// is refused or either table read fails. A failed device-info read keeps the previous info, so the
// key count below comes from the last good read.
int CTorvanelKeyboardDevice::ReadAll() {
    if (!commandChannel_.IsConnected()) return 0;
    commandChannel_.BeginConfig();
    std::array<uint8_t, 34> info{};
    if (commandChannel_.ReadDeviceInfo(info.data()) == 1) deviceInfo_ = info;
    // Byte 5 of the device info is the key count, and each key takes three bytes of table, so 100
    // keys ask for a 300-byte block.
    const size_t keys = deviceInfo_[5];
    // A key table larger than a block leaves the old tables and maps in force.
    if (commandChannel_.SetBlockSize(static_cast<uint16_t>(keys * 3)) != 1) return 0;
    std::array<uint8_t, 512> keyTable{};
    std::array<uint8_t, 512> lightTable{};
    const bool keysRead = commandChannel_.ReadKeyTable(keyTable.data()) == 1;
    const bool lightsRead = commandChannel_.ReadKeyTable2(lightTable.data()) == 1;
    // Each table is replaced only if its own read succeeded, but the maps are rebuilt either way,
    // so a half success builds them from one new table and one old one.
    commandChannel_.EndConfig();
    if (keysRead) deviceKeyTable_ = keyTable;
    if (lightsRead) deviceLightTable_ = lightTable;
    BuildKeyMaps();
    return keysRead && lightsRead ? 1 : 0;
}

// Matches each factory key row's three bytes against the device key table. The first matching
// position becomes that key's position, and the light table's byte at that position becomes its
// light. For example, if row 4's bytes sit at position 7, toPosition[4] = 7 and toLight[4] =
// deviceLightTable_[7]. Keys with no match keep kNoKeyPosition for both.
void CTorvanelKeyboardDevice::BuildKeyMaps() {
    const int keys = deviceInfo_[5];
    auto& toPosition = keyMaps_[0];
    auto& toLight = keyMaps_[1];
    toPosition.clear();
    toLight.clear();
    for (int k = 0; k < keys; ++k) toPosition[k] = toLight[k] = kNoKeyPosition;
    for (int k = 0; k < static_cast<int>(kFactoryKeyRows); ++k) {
        for (int p = 0; p < keys; ++p) {
            if (std::memcmp(&deviceKeyTable_[3 * p], kFactoryKeyTable[k].data(), 3) == 0) {
                toPosition[k] = p;
                break;
            }
        }
    }
    for (int k = 0; k < keys; ++k) {
        if (toPosition[k] != kNoKeyPosition) toLight[k] = deviceLightTable_[toPosition[k]];
    }
    keyboardRenderer_->SetKeyMaps(toPosition, toLight, static_cast<size_t>(keys));
}
