#pragma once
// The arguments of the API's lighting and key colour requests, read and checked whole before
// anything changes. A malformed message leaves a negative errno in busError (the bus answers it);
// a well-formed one with a bad value gives a failed result.
#include <systemd/sd-bus.h>

#include <vector>

#include "app/dbus/ApiResult.h"
#include "app/dbus/KeyCommands.h"
#include "panels/lighting/LightingActions.h"

class CTorvanelUSBDevice;

// SetLighting's a{sv}: Effect, EffectIndex, Brightness, Speed, Direction, Colour, SevenColour.
ApiResult ReadLightingEdit(sd_bus_message* call, CTorvanelUSBDevice& engine, LightingEdit& edit, int& busError);
// SetKeyColours' a{ss}: key (name, label or light index) to "RRGGBB"; at most kMaxKeyColours.
ApiResult ReadKeyColours(sd_bus_message* call, CTorvanelUSBDevice& engine, std::vector<KeyColour>& colours, int& busError);
