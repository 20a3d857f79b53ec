/*
 * Maps DeviceState fields to bus properties. Each BusValue specialisation gives a D-Bus signature
 * and an Append that writes a value into an sd-bus message, returning the negative code sd-bus
 * reports. A DeviceProperty pairs a name and signature with two function pointers: one appends the
 * field of a state, the other tells whether the field is equal in two states.
 */
#pragma once
// The properties of a device object: name, bus type and value for every field of DeviceState, in
// the order the introspection lists them; and how plain values go into a message.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/dbus/DeviceState.h"

// Only declared: a field type without a specialisation below fails to compile.
template <typename T> struct BusValue;
template <> struct BusValue<std::string> {
    static constexpr const char* kSignature = "s";
    static int Append(sd_bus_message* m, const std::string& v) { return sd_bus_message_append_basic(m, 's', v.c_str()); }
};
template <> struct BusValue<uint32_t> {
    static constexpr const char* kSignature = "u";
    static int Append(sd_bus_message* m, uint32_t v) { return sd_bus_message_append_basic(m, 'u', &v); }
};
template <> struct BusValue<uint16_t> {
    static constexpr const char* kSignature = "q";
    static int Append(sd_bus_message* m, uint16_t v) { return sd_bus_message_append_basic(m, 'q', &v); }
};
template <> struct BusValue<bool> {
    static constexpr const char* kSignature = "b";
    static int Append(sd_bus_message* m, bool v) {
        // sd-bus reads a boolean basic value as an int, so the bool is widened first.
        const int flag = v ? 1 : 0;
        return sd_bus_message_append_basic(m, 'b', &flag);
    }
};
template <> struct BusValue<std::vector<std::string>> {
    static constexpr const char* kSignature = "as";
    static int Append(sd_bus_message* m, const std::vector<std::string>& v);
};
template <> struct BusValue<std::vector<DeviceKey>> {
    static constexpr const char* kSignature = "a(ssu)";
    static int Append(sd_bus_message* m, const std::vector<DeviceKey>& v);
};

struct DeviceProperty {
    const char* name;
    const char* signature;
    int (*append)(sd_bus_message*, const DeviceState&);
    bool (*same)(const DeviceState&, const DeviceState&);
};

std::span<const DeviceProperty> DeviceProperties();
const DeviceProperty* FindDeviceProperty(const char* name);
