#pragma once
// The profile commands the main window runs for the active device page: what the engine does
// around each profile list operation. The main window calls HandleProfileNotify for every
// notification; the strip times the switch after a choice in its list itself, so that the
// switch reaches the engine of the strip the choice was made in, whichever page is shown then.
#include <string>

#include "panels/profile/ScreenSize.h"

class CTorvanelUSBDevice;
class CDeviceProfileUI;

// The strip's selection timer: started (or restarted) on every selection of the list.
inline constexpr unsigned kTimerProfileSelect = 1055;
inline constexpr unsigned kProfileSelectDelayMs = 400;

enum class ProfileNotifyResult {
    NotHandled,        // not a profile strip notification
    Handled,
};

// Notification types and senders of the strip: "click" on the profile buttons and the spread
// button, "selectchanged" on the settings tabs, "itemselect" on "device_profile_combo".
ProfileNotifyResult HandleProfileNotify(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, const std::string& type,
                                        const std::string& senderName, ScreenSize screen);

// The selection timer fired: the engine loads, shows and writes the selected profile and
// uploads its macros. 1 done, 0 nothing selected.
int SwitchToSelectedProfile(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, ScreenSize screen);

// Selects the profile with this UUID and switches to it as a choice in the list does, at once.
// 1 done, 0 when the list has no such profile.
int SwitchToProfile(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, const std::string& uuid, ScreenSize screen);

// Deletes the selected profile without asking (the caller has asked already) and switches the
// engine to the profile selected then. The list's result: kProfileDone, kProfileRefused (the last
// profile or none selected), kProfileWriteFailed.
int DeleteSelectedProfile(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, ScreenSize screen);

// Reset of the selected profile from the defaults; the confirmed one asks first. 1 done, 0 not.
int ResetWithConfirmation(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, ScreenSize screen);
// The device reported that its settings were reset (message 3333).
int ResetWithoutConfirmation(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, ScreenSize screen);

// The engine's macros and key table to the device, in that order, with the failure messages.
// Returns the macro write result (0 success, -1 failed, n events over the capacity).
int UploadMacros(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel);

// The engine's current profile to its device again, as a switch to it sends it (lighting, custom
// colours, macros, key table), without messages: the device came back from a sleep or a re-plug
// and may have lost what it was sent.
void ResendProfile(CTorvanelUSBDevice& engine, ScreenSize screen);

// The link dialog of the selected profile; the programs the user saves are stored with it.
void EditProgramsOfSelected(CDeviceProfileUI& panel);

// The profile strip of an engine's page, nullptr when the page has none.
CDeviceProfileUI* FindProfilePanel(CTorvanelUSBDevice& engine);

// A language text with "%d" replaced by n, or "%s" by a name; the text is never used as a
// printf format.
std::string FormatCount(const std::string& text, int n);
std::string FormatName(const std::string& text, const std::string& name);
