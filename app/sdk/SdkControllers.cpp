/*
 * Builds the description SDK clients receive for one device page. Type and names come from the
 * page's family and model row, and version and location from the HID record the device is reached
 * through. Modes come from the effects the device offers, and there is one zone with its LEDs and
 * their current colours. DescribeDevice drives the rest: KeyLeds gathers a keyboard's lit keys
 * from the page's picture, and LayOutMatrix places them in a grid. EffectMode turns each effect
 * and the device's 16-byte light state into a mode whose flags follow the lighting panel's rules,
 * with Direct put first where OffersDirect allows it.
 */
#include "app/sdk/SdkControllers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "app/dbus/DeviceState.h"
#include "app/devicelist/DeviceList.h"
#include "app/sdk/SdkProtocol.h"
#include "device/registry/ModelRegistry.h"
#include "engines/device/DeviceKeyButton.h"
#include "engines/device/KeyCodeTables.h"
#include "engines/device/TorvanelUSBDevice.h"
#include "engines/headset/LitAccessoryDevice.h"
#include "engines/lighting/LightRenderer.h"
#include "panels/lighting/LightControlUI.h"
#include "panels/lighting/LightingActions.h"
#include "panels/lighting/LightingRules.h"
#include "store/JsonFile.h"

namespace sdk {
namespace {

constexpr const char kVendor[] = "Zorv";
constexpr const char kLightPrefix[] = "light_";
// Compared with the engine's ConnectionKind in OffersDirect; any other kind gets Direct only as a
// lit accessory.
constexpr int kWiredKeyboardKind = 1;

// One LED as listed to clients: point is its index among the engine's lights, and rect is the
// key's place on the page's picture (all zero for devices that are not keyboards).
struct PagedLed {
    std::string name;
    uint32_t point = 0;
    DuiLib::RECT rect{};
};

int32_t DeviceTypeOf(DeviceFamily family) {
    switch (family) {
        case DeviceFamily::Keyboard: return kTypeKeyboard;
        case DeviceFamily::Mouse: return kTypeMouse;
        case DeviceFamily::MousePad: return kTypeMousemat;
        case DeviceFamily::Headset: return kTypeHeadset;
        case DeviceFamily::None: break;
    }
    // Families with no case of their own here, None included, are reported with type 17.
    return 17;  // accessory
}

const char* FamilyWord(DeviceFamily family) {
    switch (family) {
        case DeviceFamily::Keyboard: return "keyboard";
        case DeviceFamily::Mouse: return "mouse";
        case DeviceFamily::MousePad: return "mouse pad";
        case DeviceFamily::Headset: return "headset";
        case DeviceFamily::None: break;
    }
    return "device";
}

// The keys of the page's picture that carry a light, in light order.
std::vector<PagedLed> KeyLeds(CTorvanelUSBDevice& engine) {
    std::vector<PagedLed> leds;
    for (int i = 0; i < engine.KeyCount(); ++i) {
        CDeviceKeyButtonUI* key = engine.KeyButton(i);
        std::string prefix;
        int light = -1;
        // A key counts only if its user data splits into the "light_" prefix and an index inside
        // the engine's light count; other keys have no light.
        if (!key || !SplitIndexedName(key->GetUserData(), prefix, light) || prefix != kLightPrefix || light < 0 ||
            light >= engine.LightCount())
            continue;
        // Key i's factory code names it, whatever the interface language; a key without one by its control.
        std::string name = static_cast<size_t>(i) < kFactoryKeyRows ? LedNameOfKey(kFactoryKeyTable[static_cast<size_t>(i)]) : "";
        if (name.empty()) name = "Key: " + key->GetName();
        leds.push_back({name, static_cast<uint32_t>(light), key->GetPos()});
    }
    // The stable sort by light, then unique, keeps the first key listed for each light, so two
    // keys bound to one light give one LED, named after the lower key index.
    std::stable_sort(leds.begin(), leds.end(), [](const PagedLed& a, const PagedLed& b) { return a.point < b.point; });
    leds.erase(std::unique(leds.begin(), leds.end(), [](const PagedLed& a, const PagedLed& b) { return a.point == b.point; }),
               leds.end());
    return leds;
}

// Rows and columns of the picture: keys whose tops lie within half a key of each other share a row;
// a column is the narrowest key's width. Two keys that would share a cell move apart to the right.
void LayOutMatrix(const std::vector<PagedLed>& leds, ZoneDesc& zone) {
    int unit = 0, height = 0;
    for (const PagedLed& led : leds) {
        const int w = led.rect.right - led.rect.left, h = led.rect.bottom - led.rect.top;
        // The column unit and row height are the smallest positive width and height among the
        // keys; keys of zero size leave both untouched.
        if (w > 0) unit = unit == 0 ? w : std::min(unit, w);
        if (h > 0) height = height == 0 ? h : std::min(height, h);
    }
    std::vector<size_t> order(leds.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<uint32_t> row(leds.size(), 0), column(leds.size(), 0);
    // Reached when no key has a positive width or height, including an empty list, which then
    // yields a 0 by 0 grid.
    if (unit == 0 || height == 0) {  // no picture laid out: one row in light order
        for (size_t i = 0; i < leds.size(); ++i) column[i] = static_cast<uint32_t>(i);
    } else {
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return leds[a].rect.top < leds[b].rect.top; });
        uint32_t current = 0;
        int rowTop = order.empty() ? 0 : leds[order[0]].rect.top;
        for (size_t i : order) {
            // rowTop stays at the first key of the row, so the row does not creep downward. With
            // height 40, tops 0, 15 and 45 give rows 0, 0 and 1, because 15 is within 20 of 0 and
            // 45 is not.
            if (leds[i].rect.top - rowTop > height / 2) {
                ++current;
                rowTop = leds[i].rect.top;
            }
            row[i] = current;
        }
        int left = leds.empty() ? 0 : leds[0].rect.left;
        for (const PagedLed& led : leds) left = std::min(left, led.rect.left);
        for (size_t i = 0; i < leds.size(); ++i)
            column[i] = static_cast<uint32_t>((leds[i].rect.left - left + unit / 2) / unit);
    }
    std::map<std::pair<uint32_t, uint32_t>, size_t> taken;
    uint32_t rows = 0, columns = 0;
    // Cells are settled in row, then column order, so a clash pushes the later key right. The cell
    // it moves into may belong to a key further along, and that key then moves right in turn.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::pair(row[a], column[a]) < std::pair(row[b], column[b]);
    });
    for (size_t i : order) {
        while (taken.count({row[i], column[i]})) ++column[i];
        taken[{row[i], column[i]}] = i;
        rows = std::max(rows, row[i] + 1);
        columns = std::max(columns, column[i] + 1);
    }
    // When the grid exceeds 16381 cells, the zone keeps no matrix at all and its width and height
    // stay as they were.
    if (size_t{rows} * columns > 16381) return;  // too large for the block: no matrix
    zone.matrixHeight = rows;
    zone.matrixWidth = columns;
    zone.matrix.assign(size_t{rows} * columns, kNoLed);
    // Each cell holds the key's index in leds, which is also its place in the controller's LED
    // list; empty cells stay kNoLed. Cells are stored row by row.
    for (const auto& [cell, index] : taken) zone.matrix[size_t{cell.first} * columns + cell.second] = static_cast<uint32_t>(index);
}

// Direct takes one colour per LED and carries the value -1, so it cannot clash with an effect
// index.
ModeDesc DirectMode() {
    ModeDesc mode;
    mode.name = kDirectModeName;
    mode.value = kDirectModeValue;
    mode.flags = kFlagPerLedColour;
    mode.colourMode = kColourPerLed;
    return mode;
}

// What the lighting panel lets the user set for an effect.
uint32_t EffectGroups(int panelKind, int effect) {
    const PanelRuleSet* rules = RuleSetOfKind(panelKind);
    // A panel kind without a rule set offers every group.
    if (!rules) return kGroupBrightness | kGroupSpeed | kGroupDirection | kGroupColour | kGroupSevenColour;
    const EffectRule& row = RuleOfEffect(*rules, effect);
    // A group is on if the set's first rule or the effect's own row enables or shows it. Disable
    // and hide on that row win over any enable.
    const uint32_t on = rules->first.enable | rules->first.show | row.enable | row.show;
    const uint32_t off = row.disable | row.hide;
    return on & ~off;
}

ModeDesc EffectMode(CTorvanelUSBDevice& engine, int effect, const std::array<uint8_t, 16>& state, int maxBrightness,
                    int maxSpeed) {
    ModeDesc mode;
    mode.name = ModeNameOfEffect(EffectScriptName(engine.EffectNames()[static_cast<size_t>(effect)]));
    mode.value = effect;
    // Every effect mode is marked for manual save; the optional groups add their flags below.
    mode.flags = kFlagManualSave;
    const uint32_t groups = EffectGroups(engine.ConnectionKind(), effect);
    if (groups & kGroupSpeed) {
        mode.flags |= kFlagSpeed;
        mode.speedMax = static_cast<uint32_t>(std::max(maxSpeed, 0));
        // A negative panel maximum becomes 0, so the stored value is then clamped to 0 too.
        mode.speed = std::min<uint32_t>(state[kStateSpeed], mode.speedMax);
    }
    if (groups & kGroupBrightness) {
        mode.flags |= kFlagBrightness;
        mode.brightnessMax = static_cast<uint32_t>(std::max(maxBrightness, 0));
        mode.brightness = std::min<uint32_t>(state[kStateBrightness], mode.brightnessMax);
    }
    if (groups & kGroupDirection) {
        mode.flags |= kFlagDirectionLR;
        // Any nonzero direction byte means left.
        mode.direction = state[kStateDirection] ? kDirectionLeft : kDirectionRight;
    }
    if (groups & (kGroupColour | kGroupRgb)) {
        mode.flags |= kFlagModeColour;
        mode.coloursMin = 1;
        mode.coloursMax = 1;
        // A single colour taken from the red, green and blue bytes of the device's current light
        // state.
        mode.colours = {{state[kStateRed], state[kStateGreen], state[kStateBlue]}};
        mode.colourMode = kColourModeSpecific;
    }
    if (groups & kGroupSevenColour) {
        mode.flags |= kFlagRandomColour;
        // The random flag only says the mode allows it; the colour mode turns random only when the
        // state's multi-colour byte is set.
        if (state[kStateMultiColour]) mode.colourMode = kColourRandom;
    }
    return mode;
}

}  // namespace

bool OffersDirect(CTorvanelUSBDevice& engine) {
    // A device reached through the receiver never offers Direct, whatever its kind.
    if (engine.ThroughReceiver()) return false;
    return engine.ConnectionKind() == kWiredKeyboardKind || dynamic_cast<CTorvanelLitAccessoryDevice*>(&engine) != nullptr;
}

// Each underscore becomes a space and makes the next character upper case. Other characters stay
// as they are, so double underscores give two spaces.
std::string ModeNameOfEffect(const std::string& scriptName) {
    std::string name;
    bool start = true;
    for (char c : scriptName) {
        if (c == '_') {
            name.push_back(' ');
            start = true;
            continue;
        }
        name.push_back(start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
        start = false;
    }
    return name;
}

std::string LedNameOfKey(const KeyAssignment& code) {
    // The key's factory code: a keyboard usage (type 0x20: modifier bits, usage), the Fn key (0xA0)
    // or a consumer control (0x30). Names as name-based mappers expect them.
    static const std::map<uint8_t, const char*> kUsages = {
        {0x28, "Enter"}, {0x29, "Escape"}, {0x2A, "Backspace"}, {0x2B, "Tab"}, {0x2C, "Space"}, {0x2D, "-"},
        {0x2E, "="}, {0x2F, "["}, {0x30, "]"}, {0x31, "\\"}, {0x32, "#"}, {0x33, ";"}, {0x34, "'"}, {0x35, "`"},
        {0x36, ","}, {0x37, "."}, {0x38, "/"}, {0x39, "Caps Lock"}, {0x46, "Print Screen"}, {0x47, "Scroll Lock"},
        {0x48, "Pause/Break"}, {0x49, "Insert"}, {0x4A, "Home"}, {0x4B, "Page Up"}, {0x4C, "Delete"}, {0x4D, "End"},
        {0x4E, "Page Down"}, {0x4F, "Right Arrow"}, {0x50, "Left Arrow"}, {0x51, "Down Arrow"}, {0x52, "Up Arrow"},
        {0x53, "Num Lock"}, {0x54, "Number Pad /"}, {0x55, "Number Pad *"}, {0x56, "Number Pad -"},
        {0x57, "Number Pad +"}, {0x58, "Number Pad Enter"}, {0x62, "Number Pad 0"}, {0x63, "Number Pad ."},
        {0x64, "\\ (ISO)"}, {0x65, "Menu"}, {0x85, "Number Pad ,"}, {0x87, "International 1"}, {0x88, "Katakana/Hiragana"},
        {0x89, "Yen"}, {0x8A, "Henkan"}, {0x8B, "Muhenkan"}, {0x90, "Hangul"}, {0x91, "Hanja"},
    };
    static const char* const kModifiers[] = {"Left Control", "Left Shift", "Left Alt", "Left Windows",
                                             "Right Control", "Right Shift", "Right Alt", "Right Windows"};
    static const std::map<uint16_t, const char*> kConsumer = {
        {0x00E2, "Media Mute"}, {0x00E9, "Media Volume +"}, {0x00EA, "Media Volume -"}, {0x0192, "Calculator"},
    };
    constexpr uint8_t kKeyType = 0x20, kConsumerType = 0x30, kFnType = 0xA0;
    const auto [type, first, second] = code;
    if (type == kFnType) return "Key: Right Fn";
    if (type == kConsumerType) {
        // Consumer codes are stored low byte first, so first 0xE2 and second 0x00 give 0x00E2,
        // "Media Mute".
        const auto found = kConsumer.find(static_cast<uint16_t>(first | second << 8));
        return found == kConsumer.end() ? std::string() : std::string("Key: ") + found->second;
    }
    if (type != kKeyType) return {};
    // A modifier alone must be exactly one bit: 0x02 is bit 1, "Left Shift". A combination such as
    // 0x03 matches no bit and returns "".
    if (second == 0) {
        for (int bit = 0; bit < 8; ++bit)
            if (first == (1 << bit)) return std::string("Key: ") + kModifiers[bit];
        return {};
    }
    if (second >= 0x04 && second <= 0x1D) return std::string("Key: ") + static_cast<char>('A' + second - 0x04);
    // Usages 0x1E to 0x26 are the digits 1 to 9, and 0x27 is 0. For example, 0x20 gives '1'+2,
    // which is "3".
    if (second >= 0x1E && second <= 0x27) return std::string("Key: ") + static_cast<char>(second == 0x27 ? '0' : '1' + second - 0x1E);
    // 0x3A is F1 and 0x45 is F12.
    if (second >= 0x3A && second <= 0x45) return "Key: F" + std::to_string(second - 0x3A + 1);
    // 0x59 to 0x61 are number pad 1 to 9; number pad 0 at 0x62 is in the table above.
    if (second >= 0x59 && second <= 0x61) return "Key: Number Pad " + std::to_string(second - 0x59 + 1);
    const auto found = kUsages.find(second);
    return found == kUsages.end() ? std::string() : std::string("Key: ") + found->second;
}

ControllerDesc DescribeDevice(const DevicePageRecord& page, bool directActive) {
    ControllerDesc c;
    c.type = DeviceTypeOf(page.family);
    c.name = PageModelName(page.pageRow);
    c.vendor = kVendor;
    c.description = std::string(kVendor) + " " + c.name + " " + FamilyWord(page.family);
    // Without an engine the description carries only type, names and vendor, with no modes, zones
    // or LEDs.
    if (!page.engine) return c;
    CTorvanelUSBDevice& engine = *page.engine;
    // The record used is the one the device is reached through: the receiver's record when
    // wireless, the device's own when wired.
    CHidInterface& record = engine.ThroughReceiver() ? engine.CommandChannel().SecondaryRecord()
                                                     : engine.CommandChannel().PrimaryRecord();
    char version[16];
    // A version number of 0x0102 reads "V0102".
    std::snprintf(version, sizeof version, "V%04x", static_cast<unsigned>(record.Attributes.VersionNumber));
    c.version = version;
    c.location = "HID: " + record.DevicePath();

    const std::array<uint8_t, 16> state = LightStateBytes(engine.GetLightState());
    CLightControlUI* panel = FindLightingPanel(engine);
    // With no lighting panel both maxima are 0, so effect modes clamp their speed and brightness
    // to 0.
    const int maxBrightness = panel ? panel->MaxBrightness() : 0;
    const int maxSpeed = panel ? panel->MaxSpeed() : 0;
    const bool direct = OffersDirect(engine);
    if (direct) c.modes.push_back(DirectMode());
    c.activeMode = -1;
    for (size_t i = 0; i < engine.EffectNames().size(); ++i) {
        if (!EffectOffered(engine, static_cast<int>(i))) continue;
        // activeMode is a place in the mode list, not an effect index. With Direct first and
        // effects 0 and 2 offered, stored effect 2 gives modes Direct, effect 0, effect 2, and
        // activeMode 2.
        if (i == state[kStateEffect]) c.activeMode = static_cast<int32_t>(c.modes.size());
        c.modes.push_back(EffectMode(engine, static_cast<int>(i), state, maxBrightness, maxSpeed));
    }
    // Direct is reported active while a client holds the device, and also when the stored effect
    // is not among those offered.
    if (direct && (directActive || c.activeMode < 0)) c.activeMode = 0;
    // With no Direct and no match, the first mode is reported active; with no modes at all this
    // index is still 0.
    if (c.activeMode < 0) c.activeMode = 0;

    ZoneDesc zone;
    // The zone is named after the family word, such as "Mouse Pad" or "Keyboard".
    zone.name = ModeNameOfEffect(FamilyWord(page.family));
    std::vector<PagedLed> leds;
    if (page.family == DeviceFamily::Keyboard) {
        leds = KeyLeds(engine);
        zone.type = kZoneMatrix;
        LayOutMatrix(leds, zone);
    } else {
        // Other families list one LED per light in light order, named "Logo" when there is only
        // one light.
        for (int i = 0; i < engine.LightCount(); ++i)
            leds.push_back({engine.LightCount() == 1 ? "Logo" : "LED " + std::to_string(i + 1), static_cast<uint32_t>(i), {}});
        zone.type = leds.size() == 1 ? kZoneSingle : kZoneLinear;
    }
    zone.ledsCount = static_cast<uint32_t>(leds.size());
    c.zones = {zone};
    for (const PagedLed& led : leds) {
        c.leds.push_back({led.name, led.point});
        // Each colour is read from the light the LED stands for, so colours and leds line up index
        // for index.
        const Rgb rgb = LightRecord::Unpack(engine.GetLightValue(static_cast<int>(led.point))).Colour();
        c.colours.push_back({rgb.red, rgb.green, rgb.blue});
    }
    return c;
}

}  // namespace sdk
