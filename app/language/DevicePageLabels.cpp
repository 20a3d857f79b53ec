#include "app/language/DevicePageLabels.h"

#include "engines/keyboard/TorvanelKeyboardDevice.h"
#include "engines/mouse/TorvanelMouseDevice.h"

void RelabelDevicePages(std::span<CTorvanelUSBDevice* const> engines) {
    for (CTorvanelUSBDevice* engine : engines) {
        if (auto* keyboard = dynamic_cast<CTorvanelKeyboardDevice*>(engine)) {
            keyboard->RefreshKeyLabels();
        } else if (auto* mouse = dynamic_cast<CTorvanelMouseDevice*>(engine)) {
            // The page of a mouse that is not there is filled when it connects.
            if (mouse->CommandChannel().IsConnected()) mouse->RefreshPage();
        }
    }
}
