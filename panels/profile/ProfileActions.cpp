/*
 * Runs the profile strip's commands for a device page and keeps the engine and its device in step
 * with the profile list. HandleProfileNotify sorts each notification by its type and sender. A
 * list choice shows the name and starts the strip's timer, a settings tab shows its function page,
 * and a button click is looked up in kCommandButtons and sent to a list operation or a local
 * helper. Switching and resetting end in LoadIntoDevice and then the macro image followed by the
 * key table. Deleting ends in a switch. Texts for the message box are filled in by FormatCount and
 * FormatName.
 */
#include "panels/profile/ProfileActions.h"

#include <unistd.h>

#include <array>

#include "toolkit/MessageBox.h"
#include "toolkit/PaintManager.h"
#include "toolkit/ResourceManager.h"
#include "engines/device/TorvanelUSBDevice.h"
#include "engines/keyboard/TorvanelKeyboardDevice.h"
#include "panels/profile/DeviceProfileUI.h"
#include "panels/profile/ProfileDialogs.h"
#include "panels/profile/ProgramLinksWnd.h"
#include "panels/profile/SettingsTabs.h"

using namespace DuiLib;

namespace {

// UploadMacros compares the WriteMacros result with this value; any other non-zero result is
// treated as a count and placed in message_text_16.
constexpr int kMacroWriteFailed = -1;
// These are first assignment byte values. KeepKeysWithoutMacros resets only the keys whose first
// byte is one of these two.
constexpr uint8_t kMacroRepeatCode = 0x70;
constexpr uint8_t kMacroCountCode = 0x71;

// There is one command per strip button, and the switch in HandleProfileNotify has a case for
// each.
enum class ProfileCommand { Add, Delete, Copy, Export, Import, Rename, Reset, Spread };

struct CommandButton {
    const char* name;
    ProfileCommand command;
};

// FindCommand compares these names with the sender's name, ignoring case. A sender that is not
// listed here is reported as NotHandled, so the main window can deal with it.
constexpr std::array<CommandButton, 8> kCommandButtons{{
    {"device_add_btn", ProfileCommand::Add},
    {"device_sub_btn", ProfileCommand::Delete},
    {"device_copy_btn", ProfileCommand::Copy},
    {"device_export_btn", ProfileCommand::Export},
    {"device_import_btn", ProfileCommand::Import},
    {"device_profile_edit_save_btn", ProfileCommand::Rename},
    {"device_reset_btn", ProfileCommand::Reset},
    {"profile_fun_spread_btn", ProfileCommand::Spread},
}};

bool SameNoCase(const std::string& a, const char* b) { return NamesEqual(a, b); }

// This is a linear search that returns the first match; nullptr makes HandleProfileNotify return
// NotHandled.
const CommandButton* FindCommand(const std::string& sender) {
    for (const CommandButton& button : kCommandButtons)
        if (SameNoCase(sender, button.name)) return &button;
    return nullptr;
}

// When the panel has no paint manager, dialogs get owner 0 and DpiOf falls back to 96.
HWND OwnerOf(const CDeviceProfileUI& panel) {
    return panel.GetManager() ? panel.GetManager()->GetPaintWindow() : 0;
}

int DpiOf(const CDeviceProfileUI& panel) { return panel.GetManager() ? panel.GetManager()->GetDPI() : 96; }

// Returns the message box's answer, which only ConfirmAbout reads (1 means confirmed). When
// textIsKey is false, the text has already been localised and filled in.
int Tell(const CDeviceProfileUI& panel, const std::string& text, bool textIsKey, int buttons = kMessageBoxNotice) {
    return AskProfileMessage(OwnerOf(panel), DpiOf(panel), text, textIsKey, buttons);
}

// The current language's text of a key, through the page's "str_test" probe when it has one.
std::string Localised(CTorvanelUSBDevice& engine, const std::string& key) {
    // The probe is switched to resource text, given the key, and read back. It is left holding
    // that key afterwards. Without a probe, the resource manager is asked directly.
    if (CControlUI* probe = engine.FindSubControl("str_test")) {
        probe->SetResourceText(true);
        probe->SetText(key);
        return probe->GetText();
    }
    return CResourceManager::GetInstance()->GetText(key);
}

// The engine takes the profile file as it now is, shows it and writes it to the device.
void LoadIntoDevice(CTorvanelUSBDevice& engine, ScreenSize screen) {
    engine.LoadProfile();
    engine.RefreshPage();
    // The lighting write gets the screen size the caller passed in.
    engine.WriteLightParams(0, 0, 1, screen.width, screen.height);
}

void Export(CDeviceProfileUI& panel) {
    const int index = panel.ProfileList().GetSelectedIndex();
    // Without a selection no dialog opens.
    if (index < 0) return;
    // The dialog starts in ProfileDialogFolder and offers the profile name, made fit for a file
    // name. Cancelling returns "", so nothing is exported.
    const std::string path = ChooseProfileFile(OwnerOf(panel), true, SuggestedExportPath(panel.ItemText(index)));
    if (!path.empty()) panel.ProfileList().ExportProfile(index, path);
}

void Import(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel) {
    // Without a selection no dialog opens, even though the file is imported by path.
    if (panel.ProfileList().GetSelectedIndex() < 0) return;
    const std::string path = ChooseProfileFile(OwnerOf(panel), false, ProfileDialogFolder());
    if (path.empty()) return;
    // Any other file is refused with the reason, so the user is not left wondering.
    if (panel.ProfileList().ImportExportedProfile(path) == kImportNotAProfile)
        Tell(panel, FormatName(Localised(engine, "profile_import_not_profile"), FileNameOf(path)), false);
}

void Rename(CDeviceProfileUI& panel) {
    const std::string name = panel.NameEditText();
    // An empty edit box does nothing and shows no message. Any result other than kRenameTaken or
    // kRenameBlank is not reported either.
    if (name.empty()) return;
    const int result = panel.ProfileList().RenameProfile(name);
    if (result == kRenameTaken) Tell(panel, "message_text_5", true);
    else if (result == kRenameBlank) Tell(panel, "message_text_25", true);
}

// The question names the profile, so it reads differently from restoring the device's defaults.
bool ConfirmAbout(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, const char* questionKey) {
    // FormatName puts the selected item's text where the language text has "%s". For example,
    // "Delete %s?" with the item "Game" becomes "Delete Game?".
    const std::string question = FormatName(Localised(engine, questionKey), panel.ItemText(panel.SelectedIndex()));
    return Tell(panel, question, false, kMessageBoxQuestion) == 1;
}

// Returns 1 only when the user confirmed and the list deleted the profile. A refusal, a cancel or
// a failed write returns 0 without a message.
int Delete(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, ScreenSize screen) {
    // The last profile stays whatever the answer would be, so nothing is asked about it.
    if (panel.SelectedIndex() < 0 || panel.Count() < 2) return 0;
    if (!ConfirmAbout(engine, panel, "profile_delete_question")) return 0;
    return DeleteSelectedProfile(engine, panel, screen) == kProfileDone ? 1 : 0;
}

// confirmed is true for the reset button and false for the device's own reset report. Keyboards
// always get their key panel hidden and their macros re-sent; mice get this only on a confirmed
// reset.
int Reset(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, ScreenSize screen, bool confirmed) {
    if (confirmed && !ConfirmAbout(engine, panel, "profile_reset_question")) return 0;
    // When the list does not reset, nothing is loaded or sent to the device.
    if (panel.ProfileList().ResetProfile() != kProfileDone) return 0;
    LoadIntoDevice(engine, screen);
    const int category = panel.GetDeviceCategory();
    if (category == kCategoryKeyboard || (confirmed && category == kCategoryMouse)) {
        if (CControlUI* keyPanel = engine.FindSubControl("KeySetControlItem")) keyPanel->SetVisible(false);
        UploadMacros(engine, panel);
    }
    return 1;
}

// The image did not reach the keyboard, so no key may name a macro there: the macro keys get their
// default codes on the keyboard and on the page alike. The profile file keeps its assignments
// until the user saves another change.
void KeepKeysWithoutMacros(CTorvanelUSBDevice& engine) {
    // GetInterface returns null for engines that are not keyboards, and then nothing is changed.
    auto* keyboard = static_cast<CTorvanelKeyboardDevice*>(engine.GetInterface(CTorvanelKeyboardDevice::kClassName));
    if (!keyboard) return;
    // The function edits a copy of the key list. For example, an entry whose assignment[0] is
    // kMacroRepeatCode takes its defaultAssignment, and SetKeyList then stores the edited copy.
    std::vector<KeyListEntry> keys = keyboard->KeyList();
    bool changed = false;
    for (KeyListEntry& entry : keys) {
        if (entry.assignment[0] != kMacroRepeatCode && entry.assignment[0] != kMacroCountCode) continue;
        entry.assignment = entry.defaultAssignment;
        changed = true;
    }
    // If no key named a macro, nothing is written to the device or redrawn.
    if (!changed) return;
    keyboard->SetKeyList(keys);
    keyboard->WriteOwnKeyAssignments(0);
    keyboard->RefreshKeyLabels();
}

}  // namespace

namespace {
// Only the first occurrence of token is replaced, and the inserted value is not scanned again. For
// example, ReplaceFirst("%d of %d", "%d", "3") gives "3 of %d". A text without the token comes
// back unchanged.
std::string ReplaceFirst(const std::string& text, const char* token, const std::string& value) {
    std::string out = text;
    const size_t at = out.find(token);
    if (at != std::string::npos) out.replace(at, std::char_traits<char>::length(token), value);
    return out;
}
}  // namespace

std::string FormatCount(const std::string& text, int n) { return ReplaceFirst(text, "%d", std::to_string(n)); }

std::string FormatName(const std::string& text, const std::string& name) { return ReplaceFirst(text, "%s", name); }

namespace {
// The macro image, then the key table that names macros by their place in it: the table goes out
// only after the image it refers to was accepted.
int SendMacrosAndKeys(CTorvanelUSBDevice& engine) {
    // A result of 0 means the image was accepted, and only then is the key table that points into
    // it written.
    const int result = engine.WriteMacros(engine.GetMacroList());
    if (result == 0) engine.WriteOwnKeyAssignments(0);
    else KeepKeysWithoutMacros(engine);
    return result;
}
}  // namespace

int UploadMacros(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel) {
    const int result = SendMacrosAndKeys(engine);
    // kMacroWriteFailed shows message_text_7. Any other non-zero result is put into
    // message_text_16 through its "%d"; for example, 5 turns "%d" into "5".
    if (result == kMacroWriteFailed) {
        Tell(panel, "message_text_7", true);
    } else if (result != 0) {
        Tell(panel, FormatCount(Localised(engine, "message_text_16"), result), false);
    }
    return result;
}

// Sends the same things in the same order as a switch does, but ignores the macro result and shows
// no messages.
void ResendProfile(CTorvanelUSBDevice& engine, ScreenSize screen) {
    LoadIntoDevice(engine, screen);
    SendMacrosAndKeys(engine);
}

int SwitchToSelectedProfile(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, ScreenSize screen) {
    const int index = panel.ProfileList().GetSelectedIndex();
    // Without a selection, the engine keeps its profile and 0 is returned.
    if (index < 0) return 0;
    panel.ProfileList().SelectProfile(index, false);
    engine.SetProfileId(panel.GetCurrentUuid());
    LoadIntoDevice(engine, screen);
    // Returns 1 even when the macro upload fails; UploadMacros has already reported that failure.
    UploadMacros(engine, panel);
    return 1;
}

int SwitchToProfile(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, const std::string& uuid, ScreenSize screen) {
    const int index = panel.ProfileList().IndexOfUuid(uuid);
    // IndexOfUuid's result is checked against both ends of the list before it is used as an item
    // index.
    if (index < 0 || index >= panel.Count()) return 0;
    // A choice still waiting for its delay gives way.
    panel.CancelSwitch();
    panel.Select(index, false);
    panel.ShowName(panel.ItemText(index));
    return SwitchToSelectedProfile(engine, panel, screen);
}

int DeleteSelectedProfile(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, ScreenSize screen) {
    // kProfileRefused and kProfileWriteFailed are passed back unchanged, and the engine is not
    // switched.
    const int result = panel.ProfileList().DeleteProfile();
    if (result != kProfileDone) return result;
    // The engine leaves the deleted profile at once: until it does, a save would write the
    // deleted file again. A choice still waiting for its delay is settled by this switch too.
    panel.CancelSwitch();
    SwitchToSelectedProfile(engine, panel, screen);
    return kProfileDone;
}

int ResetWithConfirmation(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, ScreenSize screen) {
    return Reset(engine, panel, screen, true);
}

int ResetWithoutConfirmation(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, ScreenSize screen) {
    return Reset(engine, panel, screen, false);
}

// Returns NotHandled for any other type or sender, which leaves the notification to the main
// window.
ProfileNotifyResult HandleProfileNotify(CTorvanelUSBDevice& engine, CDeviceProfileUI& panel, const std::string& type,
                                        const std::string& senderName, ScreenSize screen) {
    if (type == "itemselect") {
        if (senderName != "device_profile_combo") return ProfileNotifyResult::NotHandled;
        // The name follows the choice at once; the device follows once the user has settled.
        panel.ShowName(panel.ItemText(panel.SelectedIndex()));
        panel.StartSwitchTimer(screen);
        return ProfileNotifyResult::Handled;
    }
    if (type == "selectchanged") {
        // A tab number of 0 means the sender is not one of the settings tabs.
        const int tab = SettingsTabNumber(senderName);
        if (tab == 0) return ProfileNotifyResult::NotHandled;
        engine.ShowFunctionPage(tab);
        panel.SelectSettingsTab(tab);
        return ProfileNotifyResult::Handled;
    }
    if (type != "click") return ProfileNotifyResult::NotHandled;
    const CommandButton* button = FindCommand(senderName);
    if (!button) return ProfileNotifyResult::NotHandled;
    CProfileList& list = panel.ProfileList();
    // Add and Copy only change the list; the engine follows only when the selection timer fires.
    switch (button->command) {
        case ProfileCommand::Add: list.AddProfile(); break;
        case ProfileCommand::Delete: Delete(engine, panel, screen); break;
        case ProfileCommand::Copy: list.CopyProfile(); break;
        case ProfileCommand::Export: Export(panel); break;
        case ProfileCommand::Import: Import(engine, panel); break;
        case ProfileCommand::Rename: Rename(panel); break;
        case ProfileCommand::Reset: ResetWithConfirmation(engine, panel, screen); break;
        case ProfileCommand::Spread: panel.ToggleMenu(); break;
    }
    return ProfileNotifyResult::Handled;
}

void EditProgramsOfSelected(CDeviceProfileUI& panel) {
    CProfileList& list = panel.ProfileList();
    const int index = list.GetSelectedIndex();
    if (index < 0) return;
    ProgramLinksChoice choice;
    choice.profileName = panel.ItemText(index);
    choice.links = list.ProgramsOf(index);
    // Running programs are listed only when the source is X11 and the display opens. Every other
    // session gets an empty list.
    choice.source = DetectActiveWindowSource();
    X11ActiveWindow windows;
    // The process's own window is left out by comparing each program's pid with getpid().
    if (choice.source == ActiveWindowSource::X11 && windows.Open()) {
        for (WindowProgram& program : windows.RunningPrograms())
            if (program.pid != getpid()) choice.running.push_back(std::move(program));
    }
    const std::optional<std::vector<ProgramLink>> links = EditProgramLinks(OwnerOf(panel), DpiOf(panel), choice);
    // nullopt means the user cancelled and nothing is stored. A failed write is reported with a
    // message.
    if (links && list.SetPrograms(index, *links) == kProfileWriteFailed) Tell(panel, "profile_programs_write_failed", true);
}

CDeviceProfileUI* FindProfilePanel(CTorvanelUSBDevice& engine) {
    CDeviceProfileUI* found = nullptr;
    // Each visited control overwrites found, and the callback returns false once a control answers
    // to kClassName.
    engine.VisitTree([&found](CControlUI* control) {
        found = static_cast<CDeviceProfileUI*>(control->GetInterface(CDeviceProfileUI::kClassName));
        return found == nullptr;
    });
    return found;
}
