/*
 * Reads the SetLighting and SetKeyColours argument maps into a lighting edit or a list of key
 * colours, checking every value against what the device's engine offers before the caller applies
 * anything. A message that cannot be parsed ends the read with a default result and a negative
 * sd-bus code in busError. A parsed but unacceptable value ends it with a failed ApiResult that
 * carries an error name and readable text. Success resets busError to 0 and returns Done, so
 * callers must check both before acting.
 */
#include "app/dbus/RequestReaders.h"

#include <cstring>
#include <string>

#include "app/dbus/ApiNames.h"
#include "app/dbus/DeviceState.h"
#include "panels/lighting/LightControlUI.h"

namespace {
// Builds the invalid-argument failure that most value checks below share.
ApiResult Invalid(const std::string& message) { return ApiResult::Fail(api_error::kInvalidArgument, message); }
}  // namespace

ApiResult ReadLightingEdit(sd_bus_message* call, CTorvanelUSBDevice& engine, LightingEdit& edit, int& busError) {
    // The panel is looked up before any of the message is read, so a device without lighting is
    // refused at once; its maxima also bound Brightness and Speed below.
    CLightControlUI* panel = FindLightingPanel(engine);
    if (!panel) return ApiResult::Fail(api_error::kRefused, "this device has no lighting");
    busError = sd_bus_message_enter_container(call, 'a', "{sv}");
    if (busError < 0) return {};
    for (;;) {
        // Entering a dict entry returns 0 once the array has no more entries, which ends the loop;
        // a negative value means a malformed message.
        busError = sd_bus_message_enter_container(call, 'e', "sv");
        if (busError < 0) return {};
        if (busError == 0) break;
        const char* field = nullptr;
        if ((busError = sd_bus_message_read_basic(call, 's', &field)) < 0) return {};
        const char* type = nullptr;
        // Peeking gives the variant's contents signature without consuming it, so a value of the
        // wrong type is reported by name instead of failing the read.
        if ((busError = sd_bus_message_peek_type(call, nullptr, &type)) < 0) return {};
        const std::string name = field;
        const std::string signature = type ? type : "";
        // For example, Speed sent as a string gives "\"Speed\" takes a value of type u, not s".
        auto wrongType = [&](const char* expected) {
            return Invalid("\"" + name + "\" takes a value of type " + expected + ", not " + signature);
        };
        auto readNumber = [&](uint32_t& value) {
            busError = sd_bus_message_read(call, "v", "u", &value);
            return busError >= 0;
        };
        auto readText = [&](const char*& value) {
            busError = sd_bus_message_read(call, "v", "s", &value);
            return busError >= 0;
        };
        // Fields may come in any order and may repeat; a later one overwrites the earlier value in
        // edit, so when Effect and EffectIndex are both given, whichever comes last wins.
        if (name == "Effect") {
            if (signature != "s") return wrongType("s");
            const char* effect = nullptr;
            if (!readText(effect)) return {};
            const int index = FindEffect(engine, effect);
            if (index < 0) return ApiResult::Fail(api_error::kNoSuchEffect, std::string("this device has no effect \"") + effect + "\"");
            edit.effect = index;
        } else if (name == "EffectIndex") {
            if (signature != "u") return wrongType("u");
            uint32_t index = 0;
            if (!readNumber(index)) return {};
            // Values above 255 are refused before the cast to int, so a huge unsigned number is
            // never turned into a negative index.
            if (index > 255 || !EffectOffered(engine, static_cast<int>(index)))
                return ApiResult::Fail(api_error::kNoSuchEffect, "this device has no effect " + std::to_string(index));
            edit.effect = static_cast<int>(index);
        } else if (name == "Brightness" || name == "Speed") {
            if (signature != "u") return wrongType("u");
            uint32_t level = 0;
            if (!readNumber(level)) return {};
            // The bound is the panel's; if MaxBrightness() returned 4, a level of 5 would fail
            // with "Brightness goes from 0 to 4, not 5".
            const uint32_t max = static_cast<uint32_t>(name == "Brightness" ? panel->MaxBrightness() : panel->MaxSpeed());
            if (level > max)
                return ApiResult::Fail(api_error::kOutOfRange, name + " goes from 0 to " + std::to_string(max) + ", not " +
                                                                   std::to_string(level));
            (name == "Brightness" ? edit.brightness : edit.speed) = static_cast<int>(level);
        } else if (name == "Direction") {
            if (signature != "s") return wrongType("s");
            const char* direction = nullptr;
            if (!readText(direction)) return {};
            // Only the exact lowercase words are accepted; any other text is refused.
            if (std::strcmp(direction, "left") != 0 && std::strcmp(direction, "right") != 0)
                return Invalid(std::string("Direction is \"left\" or \"right\", not \"") + direction + "\"");
            edit.left = std::strcmp(direction, "left") == 0;
        } else if (name == "Colour") {
            if (signature != "s") return wrongType("s");
            const char* colour = nullptr;
            if (!readText(colour)) return {};
            uint32_t rgb = 0;
            if (!ParseColour(colour, rgb)) return Invalid(std::string("a colour is RRGGBB in hexadecimal, not \"") + colour + "\"");
            edit.colour = rgb;
        } else if (name == "SevenColour") {
            if (signature != "b") return wrongType("b");
            int on = 0;
            if ((busError = sd_bus_message_read(call, "v", "b", &on)) < 0) return {};
            edit.sevenColour = on != 0;
        } else {
            // An unknown field refuses the whole request; since the caller applies edit only after
            // a successful read, nothing has changed yet.
            return Invalid("SetLighting has no field \"" + name + "\"");
        }
        // Each dict entry must be left before the next one can be entered.
        if ((busError = sd_bus_message_exit_container(call)) < 0) return {};
    }
    if ((busError = sd_bus_message_exit_container(call)) < 0) return {};
    // The last sd-bus call may have left a positive count here; a finished read reports 0.
    busError = 0;
    return ApiResult::Done();
}

ApiResult ReadKeyColours(sd_bus_message* call, CTorvanelUSBDevice& engine, std::vector<KeyColour>& colours, int& busError) {
    if ((busError = sd_bus_message_enter_container(call, 'a', "{ss}")) < 0) return {};
    const char* key = nullptr;
    const char* colour = nullptr;
    // Everything is checked before anything changes; a huge map is refused once it is too long.
    while ((busError = sd_bus_message_read(call, "{ss}", &key, &colour)) > 0) {
        // The count is checked before an entry is added, so the request is refused as soon as the
        // entry after the kMaxKeyColours-th one arrives.
        if (colours.size() >= kMaxKeyColours)
            return ApiResult::Fail(api_error::kTooLarge, "at most " + std::to_string(kMaxKeyColours) + " key colours in one request");
        KeyColour entry;
        // FindLight resolves the key to a light index; its own failure is passed back unchanged.
        if (ApiResult found = key_command::FindLight(engine, key, entry.light); !found.ok()) return found;
        if (!ParseColour(colour, entry.rgb))
            return Invalid("the colour of \"" + std::string(key) + "\" is RRGGBB in hexadecimal, not \"" + colour + "\"");
        colours.push_back(entry);
    }
    if (busError < 0 || (busError = sd_bus_message_exit_container(call)) < 0) return {};
    busError = 0;
    // An empty map is well-formed, so it is answered as a bad argument, not as a bus error.
    if (colours.empty()) return Invalid("no key colours given");
    return ApiResult::Done();
}
