#pragma once
// After a language change: the texts device pages resolve when they set them (the keyboard's key
// caps and tool tips, the mouse's button list and its tool tips) are set again in the new language.
#include <span>

class CTorvanelUSBDevice;

void RelabelDevicePages(std::span<CTorvanelUSBDevice* const> engines);
