/*
 * Turns lighting panel notifications into changes on the active engine. HandleLightingNotify looks
 * up the sender in a fixed route table, falling back for clicks to the swatch prefixes, and calls
 * a handler with a Context holding the engine, the panel, the screen size and an index.
 * Light-state handlers read the new value from the panel and go through ApplyLightChange, which
 * converts the engine's four words to 16 bytes, patches them and writes them back before saving,
 * applying and writing device parameters. Music lighting handlers take the same path through
 * ChangeAudioLight on the audio record instead. ClampColourText turns colour edit text into a
 * byte.
 */
#include "panels/lighting/LightingActions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>

#include "toolkit/XmlNode.h"
#include "engines/keyboard/TorvanelKeyboardDevice.h"
#include "engines/lighting/LightRenderer.h"
#include "panels/lighting/LightControlUI.h"
#include "store/JsonFile.h"

using namespace DuiLib;

namespace {

using StateBytes = std::array<uint8_t, 16>;

// Upper bound of a colour component; ClampColourText also caps at one above it while parsing, so
// long digit strings cannot overflow.
constexpr int kMaxComponent = 255;
// The keyboard by cable; sub-mode and custom sets are not written through the receiver.
constexpr int kWiredKeyboardKind = 1;

// Per-notification arguments shared by every handler. width and height reach WriteLightParams
// unchanged.
struct Context {
    CTorvanelUSBDevice& engine;
    CLightControlUI& panel;
    int width;
    int height;
    int index;  // N of an indexed sender, or the colour component of an edit
};

// The engine apply sequence; clearShared ends a running shared lighting first.
void ApplyLightChange(Context& c, bool clearShared, const std::function<void(StateBytes&)>& change) {
    // Runs before the state is read, so the stream is already unpaused when the new state is
    // written.
    if (clearShared) c.engine.CommandChannel().SetStreamPaused(false);
    // The change is applied to a fresh copy of the engine's state, so bytes the lambda leaves
    // alone keep their current values.
    StateBytes bytes = LightStateBytes(c.engine.GetLightState());
    change(bytes);
    c.engine.SetLightState(LightStateWords(bytes));
    // The order is fixed: store the words, save the profile, apply, then write the device
    // parameters.
    c.engine.SaveProfile();
    c.engine.ApplyLighting();
    c.engine.WriteLightParams(0, 0, 1, c.width, c.height);
}

// Clearing the multi-colour byte makes a chosen colour end seven-colour cycling in the stored
// state as well as in the panel.
void SetColour(StateBytes& b, DWORD argb) {
    b[kStateRed] = RedOf(argb);
    b[kStateGreen] = GreenOf(argb);
    b[kStateBlue] = BlueOf(argb);
    b[kStateMultiColour] = 0;
}

// Null unless the connection kind is the wired one and the engine really is a keyboard, so
// receiver-connected keyboards and other devices are skipped.
CTorvanelKeyboardDevice* WiredKeyboard(Context& c) {
    if (c.engine.ConnectionKind() != kWiredKeyboardKind) return nullptr;
    return dynamic_cast<CTorvanelKeyboardDevice*>(&c.engine);
}

// In per-key lighting a chosen colour goes to the keys selected on the page's picture.
void PaintSelectedKeys(Context& c) {
    // Runs after the state write and does nothing when the engine is not a keyboard.
    if (auto* keyboard = dynamic_cast<CTorvanelKeyboardDevice*>(&c.engine)) keyboard->PaintCustomKeys(keyboard->SelectedKeys());
}

// ---- lighting state -------------------------------------------------------------------------

void OnEffect(Context& c) {
    // A negative index means nothing is selected; the state stays untouched then.
    const int effect = c.panel.GetEffect();
    if (effect < 0) return;
    // The panel's groups are switched before the engine write.
    c.panel.ApplyEffectRules(effect);
    ApplyLightChange(c, true, [&](StateBytes& b) { b[kStateEffect] = static_cast<uint8_t>(effect); });
}

void OnBrightness(Context& c) {
    const int level = c.panel.GetBrightness();
    ApplyLightChange(c, true, [&](StateBytes& b) { b[kStateBrightness] = static_cast<uint8_t>(level); });
}

void OnSpeed(Context& c) {
    const int level = c.panel.GetSpeed();
    ApplyLightChange(c, true, [&](StateBytes& b) { b[kStateSpeed] = static_cast<uint8_t>(level); });
}

void OnLeftDirection(Context& c) {
    ApplyLightChange(c, true, [](StateBytes& b) { b[kStateDirection] = 1; });
}

void OnRightDirection(Context& c) {
    ApplyLightChange(c, true, [](StateBytes& b) { b[kStateDirection] = 0; });
}

void OnSevenColour(Context& c) {
    const bool on = c.panel.GetSevenColour();
    ApplyLightChange(c, true, [&](StateBytes& b) { b[kStateMultiColour] = on ? 1 : 0; });
}

void OnPalette(Context& c) {
    const DWORD argb = c.panel.GetPaletteColour();
    c.panel.ShowChosenColour(argb);
    ApplyLightChange(c, true, [&](StateBytes& b) { SetColour(b, argb); });
    PaintSelectedKeys(c);
}

void OnSwatch(Context& c) {
    // A return of 0 means the panel has no control with that number; a real swatch colour always
    // carries an alpha byte, so it is never 0.
    const DWORD argb = c.panel.SwatchColour(c.index);
    if (argb == 0) return;  // no such swatch
    c.panel.ShowChosenColour(argb);
    // Unlike the palette and the edits, this passes false, so the stream's paused state stays as
    // it is.
    ApplyLightChange(c, false, [&](StateBytes& b) { SetColour(b, argb); });
    PaintSelectedKeys(c);
}

void OnColourEdit(Context& c) {
    std::string shown;
    // The component is the route's index (kRed, kGreen or kBlue). Example: text "300" gives 255
    // and the edit then shows "255".
    const uint8_t value = ClampColourText(c.panel.GetColourText(c.index), shown);
    c.panel.SetColourText(c.index, shown);
    // The other two components come from the engine's state, not from the other edits. With state
    // 10,20,30 and 255 typed in the green edit, the palette shows 10,255,30.
    StateBytes current = LightStateBytes(c.engine.GetLightState());
    current[kStateRed + c.index] = value;
    const DWORD argb = ArgbOf(current[kStateRed], current[kStateGreen], current[kStateBlue]);
    c.panel.SetPaletteColour(argb);
    c.panel.SetSevenColour(false);
    ApplyLightChange(c, true, [&](StateBytes& b) { SetColour(b, argb); });
    PaintSelectedKeys(c);
}

void OnSubMode(Context& c) {
    const int mode = c.panel.GetSubMode();
    // Only the wired keyboard takes a sub-mode; other engines and an empty selection leave the
    // state alone.
    if (!WiredKeyboard(c) || mode < 0) return;
    ApplyLightChange(c, false, [&](StateBytes& b) { b[kStateAuxMode] = static_cast<uint8_t>(mode); });
}

void OnCustomSet(Context& c) {
    CTorvanelKeyboardDevice* keyboard = WiredKeyboard(c);
    const int set = c.panel.GetCustomSet();
    if (!keyboard || set < 0) return;
    // The group is set on the keyboard first and then recorded in the state byte.
    keyboard->SetCustomGroup(set);
    StateBytes bytes = LightStateBytes(keyboard->GetLightState());
    bytes[kStateCustomGroup] = static_cast<uint8_t>(set);
    keyboard->SetLightState(LightStateWords(bytes));
    // This path leaves the stream pause alone and skips ApplyLighting; ReloadCustomColours comes
    // after the parameter write.
    keyboard->SaveProfile();
    keyboard->WriteLightParams(0, 0, 1, c.width, c.height);
    keyboard->ReloadCustomColours();
}

void FillCustom(Context& c, bool on) {
    // Does nothing when the engine is not a keyboard; true fills the custom colours bright, false
    // turns them off.
    if (auto* keyboard = dynamic_cast<CTorvanelKeyboardDevice*>(&c.engine)) keyboard->FillCustomColours(on);
}
void OnCustomBright(Context& c) { FillCustom(c, true); }
void OnCustomOff(Context& c) { FillCustom(c, false); }

// ---- music lighting -------------------------------------------------------------------------

// Reads the record through the engine, changes it and hands it back; no device parameter write
// and the shared lighting stays as it is.
void ChangeAudioLight(Context& c, const std::function<void(AudioLightInfoRecord&)>& change) {
    const auto words = c.engine.GetAudioLight();
    // Only the low byte of the third word is carried into the record.
    AudioLightInfoRecord record = AudioLightInfoRecord::FromWords({words[0], words[1], static_cast<uint8_t>(words[2])});
    change(record);
    const auto out = record.ToWords();
    c.engine.SetAudioLight({out.w0, out.w1, out.b8});
    c.engine.SaveProfile();
    c.engine.ApplyLighting();
}

void SetEditedColour(AudioLightInfoRecord& r, DWORD argb) { r.SetEditedColour(RedOf(argb), GreenOf(argb), BlueOf(argb)); }

void OnAudioControls(Context& c) {
    // The record goes back unchanged, so the engine saves and applies whatever GetAudioLight
    // returned.
    ChangeAudioLight(c, [](AudioLightInfoRecord&) {});
}

void OnAudioPalette(Context& c) {
    const DWORD argb = c.panel.GetAudioPaletteColour();
    ChangeAudioLight(c, [&](AudioLightInfoRecord& r) { SetEditedColour(r, argb); });
}

void OnAudioSwatch(Context& c) {
    const DWORD argb = c.panel.GetLightAudioColor(c.index);
    if (argb == 0) return;  // no such swatch
    ChangeAudioLight(c, [&](AudioLightInfoRecord& r) {
        SetEditedColour(r, argb);
        // Whenever colour type flags are set, a swatch pick also ends seven-colour cycling in the
        // record.
        if (r.ColorTypeFlags) r.SevenColorFlags = 0;
    });
}

void OnAudioEdit(Context& c) {
    std::string shown;
    const uint8_t value = ClampColourText(c.panel.GetAudioColourText(c.index), shown);
    c.panel.SetAudioColourText(c.index, shown);
    // EditedChannel takes the route's component index, 0 to 2.
    ChangeAudioLight(c, [&](AudioLightInfoRecord& r) { r.EditedChannel(c.index) = value; });
}

void OnCloseBackground(Context& c) {
    // Zeroes all three background channels of the record.
    ChangeAudioLight(c, [](AudioLightInfoRecord& r) { r.BkColorR = r.BkColorG = r.BkColorB = 0; });
}

// ---- routing --------------------------------------------------------------------------------

using Handler = void (*)(Context&);

// One exact notification type and sender name per row; index defaults to 0 and is used only by the
// edit rows.
struct Route {
    const char* type;
    const char* sender;
    Handler handler;
    int index = 0;
};

// Searched in order and the first match wins, so each type and sender pair should appear once.
constexpr Route kRoutes[] = {
    {"itemselect", "light_combo_modeSelect", OnEffect},
    {"itemselect", "light_combo_custommodeSelect", OnCustomSet},
    {"itemselect", "light_combo_ZZCCmodeSelect", OnSubMode},
    {"itemselect", "light_combo_audiomodeSelect", OnAudioControls},
    {"valuechanged", "deng_light_slider", OnBrightness},
    {"valuechanged", "deng_speed_slider", OnSpeed},
    {"selectchanged", "deng_FXL_check", OnLeftDirection},
    {"selectchanged", "deng_FXR_check", OnRightDirection},
    {"selectchanged", "deng_7color_check", OnSevenColour},
    {"selectchanged", "deng_7audiocolor_check", OnAudioControls},
    {"selectchanged", "audio_BkColor_check", OnAudioControls},
    {"selectchanged", "audio_FgColor_check", OnAudioControls},
    {"colorchanged", "deng_Color_Pallet", OnPalette},
    {"colorchanged", "deng_audioColor_Pallet", OnAudioPalette},
    {"killfocus", "deng_edit_R", OnColourEdit, kRed},
    {"killfocus", "deng_edit_G", OnColourEdit, kGreen},
    {"killfocus", "deng_edit_B", OnColourEdit, kBlue},
    {"killfocus", "deng_audioedit_R", OnAudioEdit, kRed},
    {"killfocus", "deng_audioedit_G", OnAudioEdit, kGreen},
    {"killfocus", "deng_audioedit_B", OnAudioEdit, kBlue},
    {"click", "custom_bright_color_btn", OnCustomBright},
    {"click", "custom_off_color_btn", OnCustomOff},
    {"click", "Close_bkColor_btn", OnCloseBackground},
};

// Swatches are clicked buttons named prefix + N.
struct IndexedRoute {
    const char* prefix;
    Handler handler;
};
// Reached only by clicks that no fixed route matched.
constexpr IndexedRoute kSwatchRoutes[] = {
    {"color_option_", OnSwatch},
    {"audiocolor_option_", OnAudioSwatch},
};

constexpr const char* kClick = "click";

}  // namespace

// Example: "007" parses to 7, and because the text differs from "7", shown becomes "7"; "12a" and
// "" give 0 and shown "0".
uint8_t ClampColourText(const std::string& text, std::string& shown) {
    shown = text;
    int value = 0;
    bool digits = !text.empty();
    for (char ch : text) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) {
            digits = false;
            break;
        }
        value = std::min(kMaxComponent + 1, value * 10 + (ch - '0'));  // stops growing past the cap
    }
    if (!digits) value = 0;
    // The loop stops value at 256, so this single cap is enough to bring it to 255.
    if (value > kMaxComponent) value = kMaxComponent;
    if (!digits || text != std::to_string(value)) shown = std::to_string(value);
    return static_cast<uint8_t>(value);
}

bool HandleLightingNotify(CTorvanelUSBDevice& engine, CLightControlUI& panel, const std::string& type,
                          const std::string& senderName, int screenWidth, int screenHeight) {
    // The index starts at 0 and is overwritten by the matched route.
    Context context{engine, panel, screenWidth, screenHeight, 0};
    const bool click = type == kClick;
    for (const Route& route : kRoutes) {
        if (type != route.type) continue;
        // Click senders are compared without regard to case, the rest exactly.
        if (click ? !detail::SameNoCase(senderName, route.sender) : senderName != route.sender) continue;
        context.index = route.index;
        route.handler(context);
        return true;
    }
    // Only clicks can be swatches; any other unmatched type is left to the router's other tables.
    if (!click) return false;
    std::string prefix;
    int number = 0;
    // Names that do not split into a prefix and a number are not lighting edits.
    if (!SplitIndexedName(senderName, prefix, number)) return false;
    for (const IndexedRoute& route : kSwatchRoutes) {
        if (!detail::SameNoCase(prefix, route.prefix)) continue;
        context.index = number;
        route.handler(context);
        return true;
    }
    return false;
}

CLightControlUI* FindLightingPanel(CTorvanelUSBDevice& engine) {
    CControlUI* control = engine.FindSubControl("LightControlItem");
    // Null when the page has no "LightControlItem"; the control's interface lookup supplies the
    // pointer.
    return control ? static_cast<CLightControlUI*>(control->GetInterface(CLightControlUI::kClassName)) : nullptr;
}

std::array<uint8_t, 16> LightStateBytes(const std::array<uint32_t, 4>& words) {
    std::array<uint8_t, 16> b{};
    // Byte i is byte i % 4 of word i / 4, counted from the low end; for example, byte 5 is bits 8
    // to 15 of word 1.
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
    return b;
}

std::array<uint32_t, 4> LightStateWords(const std::array<uint8_t, 16>& b) {
    // The words start at zero, so OR-ing each shifted byte rebuilds them exactly; this is the
    // inverse of LightStateBytes.
    std::array<uint32_t, 4> w{};
    for (size_t i = 0; i < b.size(); ++i) w[i / 4] |= uint32_t{b[i]} << (8 * (i % 4));
    return w;
}
