/*
 * Builds a DeviceState for one device page by reading the model table row, the engine and the
 * page's profile and lighting panels on every call. It also holds helpers that the commands share
 * for effect names, colour text and device ids. ReadDeviceState fills the table fields first.
 * Without an engine it returns with connection, profiles, lighting, keys and macros at their
 * defaults; otherwise each Read helper appends its part.
 */
#include "app/dbus/DeviceState.h"

#include <cctype>
#include <cstdio>
#include <strings.h>

#include "app/devicelist/DeviceList.h"
#include "app/devicelist/DeviceOption.h"
#include "device/registry/ModelRegistry.h"
#include "engines/device/DeviceKeyButton.h"
#include "engines/device/TorvanelUSBDevice.h"
#include "engines/keyboard/TorvanelKeyboardDevice.h"
#include "engines/lighting/LightRenderer.h"
#include "panels/lighting/LightControlUI.h"
#include "panels/lighting/LightingActions.h"
#include "panels/profile/DeviceProfileUI.h"
#include "panels/profile/ProfileActions.h"
#include "store/JsonFile.h"

namespace {

constexpr const char kEffectKeyPrefix[] = "light_mode_";
constexpr const char kLightPrefix[] = "light_";

const char* KindName(DeviceFamily family) {
    switch (family) {
        case DeviceFamily::Keyboard: return "keyboard";
        case DeviceFamily::Mouse: return "mouse";
        case DeviceFamily::MousePad: return "mousepad";
        case DeviceFamily::Headset: return "headset";
        case DeviceFamily::None: break;
    }
    return "unknown";
}

void ReadProfiles(CTorvanelUSBDevice& engine, DeviceState& state) {
    CDeviceProfileUI* panel = FindProfilePanel(engine);
    // Without a profile panel, the profile list and the active profile stay empty.
    if (!panel) return;
    for (int i = 0; i < panel->Count(); ++i) state.profiles.push_back(panel->ItemText(i));
    const int selected = panel->SelectedIndex();
    // With nothing selected, only the list is filled.
    if (selected >= 0) state.activeProfile = panel->ItemText(selected);
}

void ReadLighting(CTorvanelUSBDevice& engine, DeviceState& state) {
    const std::array<uint8_t, 16> bytes = LightStateBytes(engine.GetLightState());
    const std::vector<std::string>& names = engine.EffectNames();
    state.effectIndex = bytes[kStateEffect];
    // An effect byte beyond the engine's name list leaves the effect name empty, while EffectIndex
    // still shows the byte.
    if (state.effectIndex < names.size()) state.effect = EffectScriptName(names[state.effectIndex]);
    // Only offered effects are listed, so positions in Effects need not match EffectIndex: with
    // effects 0, 1 and 3 offered, Effects[2] is effect 3.
    for (size_t i = 0; i < names.size(); ++i)
        if (EffectOffered(engine, static_cast<int>(i))) state.effects.push_back(EffectScriptName(names[i]));
    state.brightness = bytes[kStateBrightness];
    state.speed = bytes[kStateSpeed];
    state.direction = bytes[kStateDirection] ? "left" : "right";
    // The three colour bytes pack as 0xRRGGBB: bytes 0x12, 0x34 and 0x56 give 0x123456 and the
    // text "123456".
    state.colour = FormatColour(uint32_t{bytes[kStateRed]} << 16 | uint32_t{bytes[kStateGreen]} << 8 | bytes[kStateBlue]);
    state.sevenColour = bytes[kStateMultiColour] != 0;
    if (CLightControlUI* panel = FindLightingPanel(engine)) {
        state.maxBrightness = static_cast<uint32_t>(panel->MaxBrightness());
        state.maxSpeed = static_cast<uint32_t>(panel->MaxSpeed());
    }
}

void ReadKeys(CTorvanelUSBDevice& engine, DeviceState& state) {
    for (int i = 0; i < engine.KeyCount(); ++i) {
        CDeviceKeyButtonUI* key = engine.KeyButton(i);
        if (!key) continue;
        std::string prefix;
        int light = -1;
        // Only keys whose user data splits into the prefix "light_" and a non-negative number are
        // listed.
        if (!SplitIndexedName(key->GetUserData(), prefix, light) || prefix != kLightPrefix || light < 0) continue;
        state.keys.push_back({key->GetName(), key->GetText(), static_cast<uint32_t>(light)});
    }
}

}  // namespace

std::string StableDeviceId(const DevicePageRecord& page) {
    const std::span<const DevicePageEntry> rows = PageTable();
    // A row outside the page table gives an empty id.
    if (page.pageRow < 0 || static_cast<size_t>(page.pageRow) >= rows.size()) return {};
    const DevicePageEntry& row = rows[static_cast<size_t>(page.pageRow)];
    char id[32];
    // Both ids are masked to 16 bits, so each takes at most four hex digits and the id fits the
    // buffer.
    std::snprintf(id, sizeof id, "%04x_%04x_%d", static_cast<unsigned>(row.vendorId) & 0xFFFF,
                  static_cast<unsigned>(row.productId) & 0xFFFF, page.pageRow);
    return id;
}

bool DeviceConnected(const DevicePageRecord& page) {
    return page.engine && page.entry && page.entry->IsEntryShown() && page.engine->CommandChannel().IsConnected();
}

bool DeviceRead(const DevicePageRecord& page) {
    // A keyboard's read ends with its information block, which names its key count.
    auto* keyboard = page.engine ? static_cast<CTorvanelKeyboardDevice*>(
                                       page.engine->GetInterface(CTorvanelKeyboardDevice::kClassName))
                                 : nullptr;
    // A page without an engine, or whose engine has no keyboard interface, counts as read; a
    // keyboard counts once it reports more than zero keys.
    return !keyboard || keyboard->DeviceKeyCount() > 0;
}

bool DeviceShown(const DevicePageRecord& page) { return DeviceConnected(page) && DeviceRead(page); }

DeviceState ReadDeviceState(const DevicePageRecord& page) {
    DeviceState state;
    state.id = StableDeviceId(page);
    state.kind = KindName(page.family);
    state.productName = PageModelName(page.pageRow);
    const std::span<const DevicePageEntry> rows = PageTable();
    if (page.pageRow >= 0 && static_cast<size_t>(page.pageRow) < rows.size()) {
        const DevicePageEntry& row = rows[static_cast<size_t>(page.pageRow)];
        state.model = static_cast<uint32_t>(row.modelIndex);
        state.vendorId = static_cast<uint16_t>(row.vendorId);
        state.productId = static_cast<uint16_t>(row.productId);
    }
    if (!page.engine) return state;
    CTorvanelUSBDevice& engine = *page.engine;
    state.connection = engine.ThroughReceiver() ? "receiver" : "cable";
    ReadProfiles(engine, state);
    ReadLighting(engine, state);
    ReadKeys(engine, state);
    state.macros = engine.MacroNames();
    return state;
}

std::string EffectScriptName(const std::string& languageKey) {
    // sizeof counts the terminating zero, hence the minus one: "light_mode_static" loses its
    // 11-character prefix; keys without the prefix come back unchanged.
    if (languageKey.starts_with(kEffectKeyPrefix)) return languageKey.substr(sizeof kEffectKeyPrefix - 1);
    return languageKey;
}

bool EffectOffered(CTorvanelUSBDevice& engine, int index) {
    CLightControlUI* panel = FindLightingPanel(engine);
    return panel && panel->EffectOffered(index);
}

int FindEffect(CTorvanelUSBDevice& engine, const std::string& name) {
    const std::vector<std::string>& names = engine.EffectNames();
    for (size_t i = 0; i < names.size(); ++i) {
        // Names compare case-insensitively; a matching effect that is not offered is skipped and
        // the search goes on, so the first offered match wins.
        if (strcasecmp(EffectScriptName(names[i]).c_str(), name.c_str()) != 0) continue;
        if (EffectOffered(engine, static_cast<int>(i))) return static_cast<int>(i);
    }
    return -1;
}

bool ParseColour(const std::string& text, uint32_t& rgb) {
    // Only one leading '#' is removed, so "##123456" leaves seven characters and fails; rgb is
    // written only on success.
    const std::string digits = text.starts_with('#') ? text.substr(1) : text;
    if (digits.size() != 6) return false;
    uint32_t value = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        // Letters are lowered before subtracting: "#1a2B3c" gives 0x1A2B3C, with 'B' worth 11.
        value = value * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
    }
    rgb = value;
    return true;
}

std::string FormatColour(uint32_t rgb) {
    char text[8];
    // Gives six upper-case digits with leading zeros and drops bits above 24: 0xFF0000FF gives
    // "0000FF".
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFF);
    return text;
}
