/*
 * Handles the general rows of a device page. Lighting and profile notifications go to the active
 * engine's panels, and RestoreDefaults asks the user before it acts. Keyboard system switches are
 * read from the keyboard, one field is changed, and the result goes back through
 * StoreKeyboardStages. PollingRate sends the row to the keyboard handler when the engine is a
 * keyboard and to the mouse handler otherwise. SystemInputSettings tries the desktops' input
 * settings tools and shows a notice when none starts.
 */
#include "app/routing/RouteHandlers.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "app/routing/MouseRoutes.h"
#include "app/routing/RouteHost.h"
#include "toolkit/Button.h"
#include "toolkit/Slider.h"
#include "engines/keyboard/TorvanelKeyboardDevice.h"
#include "panels/lighting/LightControlUI.h"
#include "panels/lighting/LightingActions.h"
#include "panels/profile/DeviceProfileUI.h"
#include "panels/profile/ProfileActions.h"
#include "platform/DebugOutput.h"

using namespace DuiLib;

namespace route {
namespace {

// The AskUser buttons value for a question; RestoreDefaults goes on only when AskUser returns 1.
constexpr int kMessageBoxQuestion = 1;

// nullptr when there is no active engine or the engine does not expose the keyboard interface.
CTorvanelKeyboardDevice* ActiveKeyboard(RouteCall& call) {
    CTorvanelUSBDevice* engine = call.host.ActiveDevice();
    return engine ? static_cast<CTorvanelKeyboardDevice*>(engine->GetInterface(CTorvanelKeyboardDevice::kClassName))
                  : nullptr;
}

// False for a null control and for a control that is not an option.
bool OptionSelected(CControlUI* control) {
    auto* option = control ? static_cast<COptionUI*>(control->GetInterface("Option")) : nullptr;
    return option && option->IsSelected();
}

// The keyboard's system switches travel in its lighting parameter record: store, then write.
void StoreKeyboardStages(RouteCall& call, CTorvanelKeyboardDevice& keyboard, const KeyboardSystemStages& stages) {
    // The words are set on the engine before SaveProfile so the saved profile holds them. The
    // light parameter record carrying them is written next, and the page is redrawn last.
    keyboard.SetSystemStages(stages.ToWords());
    keyboard.SaveProfile();
    keyboard.WriteLightParams(0, 0, 1, call.host.ScreenWidth(), call.host.ScreenHeight());
    keyboard.RefreshPage();
}

// Desktop tools that open the keyboard (0) or mouse (1) settings. The running desktop's own
// tool (XDG_CURRENT_DESKTOP names it) is tried first, then the others in this order.
struct InputSettingsTool {
    const char* desktop;
    const char* keyboardProgram;
    const char* keyboardArgument;
    const char* mouseProgram;
    const char* mouseArgument;
};
constexpr InputSettingsTool kInputSettingsTools[] = {
    {"GNOME", "gnome-control-center", "keyboard", "gnome-control-center", "mouse"},
    {"KDE", "systemsettings", "kcm_keyboard", "systemsettings", "kcm_mouse"},
    {"XFCE", "xfce4-keyboard-settings", "", "xfce4-mouse-settings", ""},
    {"X-Cinnamon", "cinnamon-settings", "keyboard", "cinnamon-settings", "mouse"},
    {"MATE", "mate-keyboard-properties", "", "mate-mouse-properties", ""},
};
constexpr int kMessageBoxNotice = 0;
constexpr const char kNoInputSettingsTool[] = "system_input_settings_missing";

// XDG_CURRENT_DESKTOP may hold several colon-separated names, so "X-Cinnamon:GNOME" matches both
// the X-Cinnamon and GNOME entries; case is ignored.
bool RunsOnDesktop(const InputSettingsTool& tool) {
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts);
    return desktops.contains(QString::fromLatin1(tool.desktop), Qt::CaseInsensitive);
}

// Started detached, so the window never waits for the settings tool.
bool StartInputSettingsTool(const InputSettingsTool& tool, bool mouse) {
    const QString program = QString::fromLatin1(mouse ? tool.mouseProgram : tool.keyboardProgram);
    const QString argument = QString::fromLatin1(mouse ? tool.mouseArgument : tool.keyboardArgument);
    // A program that cannot be found is skipped with false, so the caller moves on to the next
    // tool.
    if (QStandardPaths::findExecutable(program).isEmpty()) return false;
    // An empty argument, as in the XFCE and MATE rows, is left out rather than passed as an empty
    // string.
    return QProcess::startDetached(program, argument.isEmpty() ? QStringList() : QStringList{argument});
}

}  // namespace

// Nothing happens without an active engine or when that engine has no lighting panel.
void Lighting(RouteCall& call) {
    CTorvanelUSBDevice* engine = call.host.ActiveDevice();
    CLightControlUI* panel = engine ? FindLightingPanel(*engine) : nullptr;
    if (!panel) return;
    HandleLightingNotify(*engine, *panel, call.msg.sType, call.name, call.host.ScreenWidth(), call.host.ScreenHeight());
}

void Profile(RouteCall& call) {
    CTorvanelUSBDevice* engine = call.host.ActiveDevice();
    CDeviceProfileUI* panel = engine ? FindProfilePanel(*engine) : nullptr;
    if (!panel) return;
    const ScreenSize screen{call.host.ScreenWidth(), call.host.ScreenHeight()};
    HandleProfileNotify(*engine, *panel, call.msg.sType, call.name, screen);
}

void SettingsTab(RouteCall& call) {
    // Only the tab that became selected counts; its neighbours report being cleared too.
    if (!OptionSelected(call.msg.pSender)) return;
    Profile(call);
}

void RestoreDefaults(RouteCall& call) {
    CTorvanelUSBDevice* engine = call.host.ActiveDevice();
    // With no active engine the question is never asked.
    if (!engine || call.host.AskUser("message_text_22", kMessageBoxQuestion) != 1) return;
    engine->RestoreDefaults();
}

// Reads the current stages, changes the one field chosen by the sender's name, and stores them
// all; each early return leaves the device untouched.
void KeyboardSettings(RouteCall& call) {
    CTorvanelKeyboardDevice* keyboard = ActiveKeyboard(call);
    if (!keyboard) return;
    KeyboardSystemStages stages = KeyboardSystemStages::FromWords(keyboard->GetSystemStages());
    CControlUI* sender = call.msg.pSender;
    const bool on = OptionSelected(sender);
    const std::string& name = call.name;
    // For the flag options, clearing counts as well as selecting: the flag follows the option's
    // state.
    if (name == "winlockflag_option") stages.WinFlag = on;
    else if (name == "wflag_option") stages.WFlag = on;
    else if (name == "6flag_option") stages.Key6Flag = on;
    else if (name == "mode_change") stages.ModeFlag = on;
    else if (name == "repeat_rate_slider") {
        auto* slider = static_cast<CSliderUI*>(sender->GetInterface("Slider"));
        if (!slider) return;
        stages.Repeat = static_cast<uint16_t>(slider->GetValue());
    } else if (call.number >= 0 && name.starts_with("polling_rate_option_")) {
        if (!on) return;
        stages.PollingRate = static_cast<uint16_t>(call.number);
    } else if (call.number >= 0) {
        if (!on) return;  // a radio group: the option that was cleared reports too
        stages.RepeatDelay = static_cast<uint16_t>(call.number);
    } else {
        return;
    }
    StoreKeyboardStages(call, *keyboard, stages);
}

void ResetRepeat(RouteCall& call) {
    CTorvanelKeyboardDevice* keyboard = ActiveKeyboard(call);
    if (!keyboard) return;
    // The shipped profile holds the factory repeat settings of this model.
    CKeyboardProfiledata shipped;
    // The device index is set before LoadSection, so the section read matches this keyboard's
    // index.
    shipped.SetDeviceIndex(keyboard->Profile().GetDeviceIndex());
    shipped.LoadSection(keyboard->DefaultProfilePath());
    const KeyboardSystemStages factory = KeyboardSystemStages::FromWords(shipped.GetSystemStages());
    KeyboardSystemStages stages = KeyboardSystemStages::FromWords(keyboard->GetSystemStages());
    stages.Repeat = factory.Repeat;
    stages.RepeatDelay = factory.RepeatDelay;
    StoreKeyboardStages(call, *keyboard, stages);
}

void PollingRate(RouteCall& call) {
    // A keyboard keeps its polling rate in its system stages. Any other engine goes to the mouse
    // handler, and that handler's result is dropped.
    if (ActiveKeyboard(call)) return KeyboardSettings(call);
    MousePollingRate(call);
}

void DeviceSelect(RouteCall& call) {
    if (OptionSelected(call.msg.pSender)) call.host.OnDeviceEntrySelected(call.msg.pSender);
}

void DevicePrevious(RouteCall& call) { call.host.SelectNeighbourDevice(false); }

void DeviceNext(RouteCall& call) { call.host.SelectNeighbourDevice(true); }

void SystemInputSettings(RouteCall& call) {
    // The buttons sit on a device page's system tab.
    if ((call.number != 0 && call.number != 1) || !call.host.ActiveDevice()) return;
    const bool mouse = call.number == 1;
    // First pass: the tools whose desktop is named in XDG_CURRENT_DESKTOP; second pass: the rest,
    // in table order. The first tool that starts ends the search, so on KDE systemsettings comes
    // first, then gnome-control-center.
    for (const bool ownDesktop : {true, false})
        for (const InputSettingsTool& tool : kInputSettingsTools)
            if (RunsOnDesktop(tool) == ownDesktop && StartInputSettingsTool(tool, mouse)) return;
    // Reached only when no tool started in either pass.
    DebugOutput(std::string("routing: no desktop tool for the ") + (mouse ? "mouse" : "keyboard") + " settings");
    call.host.AskUser(kNoInputSettingsTool, kMessageBoxNotice);
}

}  // namespace route
