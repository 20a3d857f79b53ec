/*
 * Builds the constant table behind DeviceProperties and FindDeviceProperty.
 * Property<&DeviceState::field> takes its signature and append from BusValue of the field's type
 * and compares the field with ==. A new field therefore needs only a new row here, plus a BusValue
 * specialisation if its type is new. The two array Append functions write one element per entry.
 */
#include "app/dbus/DeviceProperties.h"

#include <cstring>
#include <type_traits>

int BusValue<std::vector<std::string>>::Append(sd_bus_message* m, const std::vector<std::string>& v) {
    int r = sd_bus_message_open_container(m, 'a', "s");
    // The loop stops at the first negative result, and the array is closed only if every append
    // succeeded; an empty vector gives an empty array.
    for (size_t i = 0; r >= 0 && i < v.size(); ++i) r = sd_bus_message_append_basic(m, 's', v[i].c_str());
    return r < 0 ? r : sd_bus_message_close_container(m);
}

int BusValue<std::vector<DeviceKey>>::Append(sd_bus_message* m, const std::vector<DeviceKey>& v) {
    int r = sd_bus_message_open_container(m, 'a', "(ssu)");
    // Each key is a struct of name, label and light index, matching the a(ssu) signature.
    for (size_t i = 0; r >= 0 && i < v.size(); ++i)
        r = sd_bus_message_append(m, "(ssu)", v[i].name.c_str(), v[i].label.c_str(), v[i].lightIndex);
    return r < 0 ? r : sd_bus_message_close_container(m);
}

namespace {

// The member access yields a reference type; remove_cvref_t strips it so that the plain field type
// picks the BusValue specialisation.
template <auto Member>
constexpr DeviceProperty Property(const char* name) {
    using T = std::remove_cvref_t<decltype(std::declval<DeviceState>().*Member)>;
    return {name, BusValue<T>::kSignature,
            [](sd_bus_message* m, const DeviceState& s) { return BusValue<T>::Append(m, s.*Member); },
            [](const DeviceState& a, const DeviceState& b) { return a.*Member == b.*Member; }};
}

constexpr DeviceProperty kDeviceProperties[] = {
    Property<&DeviceState::id>("Id"),
    Property<&DeviceState::kind>("Kind"),
    Property<&DeviceState::productName>("ProductName"),
    Property<&DeviceState::model>("Model"),
    Property<&DeviceState::vendorId>("VendorId"),
    Property<&DeviceState::productId>("ProductId"),
    Property<&DeviceState::connection>("Connection"),
    Property<&DeviceState::profiles>("Profiles"),
    Property<&DeviceState::activeProfile>("ActiveProfile"),
    Property<&DeviceState::effect>("Effect"),
    Property<&DeviceState::effectIndex>("EffectIndex"),
    Property<&DeviceState::effects>("Effects"),
    Property<&DeviceState::brightness>("Brightness"),
    Property<&DeviceState::maxBrightness>("MaxBrightness"),
    Property<&DeviceState::speed>("Speed"),
    Property<&DeviceState::maxSpeed>("MaxSpeed"),
    Property<&DeviceState::direction>("Direction"),
    Property<&DeviceState::colour>("Colour"),
    Property<&DeviceState::sevenColour>("SevenColour"),
    Property<&DeviceState::keys>("Keys"),
    Property<&DeviceState::macros>("Macros"),
};

}  // namespace

std::span<const DeviceProperty> DeviceProperties() { return kDeviceProperties; }

const DeviceProperty* FindDeviceProperty(const char* name) {
    // Linear search with an exact, case-sensitive match; an unknown name gives nullptr.
    for (const DeviceProperty& property : kDeviceProperties)
        if (std::strcmp(property.name, name) == 0) return &property;
    return nullptr;
}

// ---- methods ---------------------------------------------------------------------------------
