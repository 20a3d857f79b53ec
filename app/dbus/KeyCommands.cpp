/*
 * Carries out the key requests on a keyboard engine. FindLight turns a digit string, a control
 * name or a label into a light index. SetColours selects the custom effect when another one runs,
 * writes each colour into the renderer and copies the whole frame into the profile's custom
 * colours. It then saves the profile and, over a cable, sends the colours to the keyboard.
 * ReadAssignments lists each key button that has a light, with the text and code of its
 * assignment.
 */
#include "app/dbus/KeyCommands.h"

#include <strings.h>

#include "app/dbus/ApiNames.h"
#include "app/dbus/DeviceState.h"
#include "engines/device/AssignmentNames.h"
#include "engines/device/DeviceKeyButton.h"
#include "engines/keyboard/TorvanelKeyboardDevice.h"
#include "engines/lighting/LightRecord.h"
#include "panels/lighting/LightControlUI.h"
#include "panels/lighting/LightingActions.h"
#include "store/JsonFile.h"
#include "toolkit/ResourceManager.h"

namespace key_command {
namespace {

// The effect that shows the custom colours.
constexpr int kCustomEffect = 20;
constexpr const char kLightPrefix[] = "light_";

CTorvanelKeyboardDevice* Keyboard(CTorvanelUSBDevice& engine) {
    return static_cast<CTorvanelKeyboardDevice*>(engine.GetInterface(CTorvanelKeyboardDevice::kClassName));
}

ApiResult NoKeys() { return ApiResult::Fail(api_error::kRefused, "this device has no keys"); }

// A key has a light only when its user data splits into the prefix "light_" and a non-negative
// number.
bool LightOf(CDeviceKeyButtonUI& key, uint32_t& light) {
    std::string prefix;
    int number = -1;
    if (!SplitIndexedName(key.GetUserData(), prefix, number) || prefix != kLightPrefix || number < 0) return false;
    light = static_cast<uint32_t>(number);
    return true;
}

}  // namespace

ApiResult FindLight(CTorvanelUSBDevice& engine, const std::string& key, uint32_t& light) {
    // A string of up to five digits is read as a light index, so stoul cannot overflow: "12" is
    // light 12 when the engine has more than 12 lights, while "123456" is looked up as a name or
    // label.
    if (!key.empty() && key.size() < 6 && key.find_first_not_of("0123456789") == std::string::npos) {
        light = static_cast<uint32_t>(std::stoul(key));
        if (light < static_cast<uint32_t>(engine.LightCount())) return ApiResult::Done();
        return ApiResult::Fail(api_error::kNoSuchKey, "this device has no light " + key);
    }
    int labelled = 0;
    for (int i = 0; i < engine.KeyCount(); ++i) {
        CDeviceKeyButtonUI* button = engine.KeyButton(i);
        uint32_t index = 0;
        if (!button || !LightOf(*button, index)) continue;
        // A control name match returns at once; label matches ignore case and are only counted,
        // and light keeps the last one found.
        if (button->GetName() == key) {
            light = index;
            return ApiResult::Done();
        }
        if (strcasecmp(button->GetText().c_str(), key.c_str()) == 0) {
            light = index;
            ++labelled;
        }
    }
    if (labelled == 1) return ApiResult::Done();
    if (labelled > 1)
        return ApiResult::Fail(api_error::kInvalidArgument, "several keys show \"" + key + "\": give its name or light index");
    return ApiResult::Fail(api_error::kNoSuchKey, "this device has no key \"" + key + "\"");
}

ApiResult SetColours(CTorvanelUSBDevice& engine, const std::vector<KeyColour>& colours, ScreenSize screen) {
    CTorvanelKeyboardDevice* keyboard = Keyboard(engine);
    CLightControlUI* panel = FindLightingPanel(engine);
    if (!keyboard || !panel) return NoKeys();
    if (!EffectOffered(engine, kCustomEffect))
        return ApiResult::Fail(api_error::kRefused, "this device has no custom colours");
    // The effect changes only when the renderer's effect byte is not already the custom one,
    // through an edit that sets nothing else.
    if (keyboard->Renderer().StateByte(kStateEffect) != kCustomEffect) {
        LightingEdit custom;
        custom.effect = kCustomEffect;
        ApplyLightingEdit(engine, *panel, custom, screen.width, screen.height);
    }
    // Bits above 24 are ignored and the factor is 255: rgb 0x12345678 gives red 0x34, green 0x56
    // and blue 0x78.
    for (const KeyColour& c : colours)
        keyboard->SetLightValue(static_cast<int>(c.light),
                                LightRecord{static_cast<uint8_t>(c.rgb >> 16), static_cast<uint8_t>(c.rgb >> 8),
                                            static_cast<uint8_t>(c.rgb), 255}
                                    .Pack());
    // The whole set as the frame now holds it, as the page stores a painted key.
    const CLightRenderer& renderer = keyboard->Renderer();
    // Every light is read back from the frame, so lights that the request left out keep their
    // current colours in the stored set.
    std::vector<CustomLightColor> set(renderer.LightCount());
    for (size_t i = 0; i < set.size(); ++i) {
        const LightRecord r = renderer.Frame().Record(i);
        set[i] = {r.red, r.green, r.blue, r.factor};
    }
    keyboard->Profile().SetCustomLightColors(set, keyboard->Profile().GetCustomLightGroup());
    keyboard->SaveProfile();
    // Through a receiver, the keyboard is not written here and the request succeeds once the
    // profile is saved; over a cable, any result other than 1 fails it.
    if (!keyboard->ThroughReceiver() && keyboard->WriteCustomColours() != 1)
        return ApiResult::Fail(api_error::kWriteFailed, "the keyboard did not take the colours");
    return ApiResult::Done();
}

ApiResult ReadAssignments(CTorvanelUSBDevice& engine, std::vector<KeyAssignmentInfo>& keys) {
    CTorvanelKeyboardDevice* keyboard = Keyboard(engine);
    if (!keyboard) return NoKeys();
    const std::vector<KeyListEntry>& list = keyboard->KeyList();
    for (size_t i = 0; i < list.size(); ++i) {
        // Key buttons are taken at the same index as the key list; entries without a button or a
        // light are left out.
        CDeviceKeyButtonUI* button = keyboard->KeyButton(static_cast<int>(i));
        KeyAssignmentInfo info;
        if (!button || !LightOf(*button, info.light)) continue;
        info.name = button->GetName();
        info.label = button->GetText();
        const std::string nameKey = keyboard->LabelForCode(list[i].assignment);
        // When AssignmentNameIsText holds, the label is used as it is; otherwise it is a text key
        // and is translated through the resource manager.
        info.assignment = AssignmentNameIsText(list[i].assignment, nameKey)
                              ? nameKey
                              : DuiLib::CResourceManager::GetInstance()->GetText(nameKey);
        info.code = AssignmentToInt(list[i].assignment);
        keys.push_back(std::move(info));
    }
    return ApiResult::Done();
}

}  // namespace key_command
