/*
 * Carries out the profile requests on a device's profile strip and list. Each request that names a
 * profile first finds the strip and the profile by exact name. Switching, and deleting or
 * resetting the active profile, go through the page's own actions. Other list operations run
 * through OnProfile, which selects the profile in the strip without switching the engine and
 * afterwards points the list at the active profile again. List result codes become API errors, and
 * requests that create a profile reply with its name.
 */
#include "app/dbus/ProfileCommands.h"

#include <functional>

#include "app/dbus/ApiNames.h"
#include "engines/device/TorvanelUSBDevice.h"
#include "panels/profile/DeviceProfileUI.h"
#include "panels/profile/ProfileActions.h"
#include "store/ListView.h"
#include "store/ProfileList.h"

namespace profile_command {
namespace {

// The strip's edit takes 64 characters.
constexpr size_t kMaxNameCharacters = 64;

ApiResult NoStrip() { return ApiResult::Fail(api_error::kRefused, "this device has no profiles"); }

ApiResult NoSuchProfile(const std::string& name) {
    return ApiResult::Fail(api_error::kNoSuchProfile, "no profile is called \"" + name + "\"");
}

ApiResult WriteFailed() { return ApiResult::Fail(api_error::kWriteFailed, "the profile list could not be written"); }

// Exact, case-sensitive comparison; the first match wins.
int IndexOf(CDeviceProfileUI& panel, const std::string& name) {
    for (int i = 0; i < panel.Count(); ++i)
        if (panel.ItemText(i) == name) return i;
    return -1;
}

// Runs a list operation on profile `index` as if the user had picked it, without switching the
// engine; then the strip shows the profile that was active again (found by name, since the
// operation may have moved it), and the list file names it as the selected one.
int OnProfile(CDeviceProfileUI& panel, int index, const std::function<int(CProfileList&)>& operation) {
    // Read before selecting, because the strip then shows another profile; empty when nothing is
    // selected.
    const std::string active = panel.SelectedIndex() >= 0 ? panel.ItemText(panel.SelectedIndex()) : std::string();
    panel.Select(index, false);
    const int result = operation(panel.ProfileList());
    const int back = IndexOf(panel, active);
    // Example: deleting profile 1 while profile 3 is active moves the active one to index 2, and
    // the list selects index 2.
    if (back >= 0) panel.ProfileList().SelectProfile(back, false);
    return result;
}

bool IsActive(CDeviceProfileUI& panel, int index) { return index == panel.SelectedIndex(); }

// The engine's strip and the named profile's place in it; a failed result when either is missing.
ApiResult FindProfile(CTorvanelUSBDevice& engine, const std::string& name, CDeviceProfileUI*& panel, int& index) {
    panel = FindProfilePanel(engine);
    if (!panel) return NoStrip();
    index = IndexOf(*panel, name);
    if (index < 0) return NoSuchProfile(name);
    return ApiResult::Done();
}

}  // namespace

std::string ProfileNameProblem(const std::string& name) {
    if (IsBlankName(name)) return "a profile name cannot be empty";
    size_t characters = 0;
    for (unsigned char c : name) {
        // Bytes that are not UTF-8 continuation bytes are counted, so "Café" is five bytes but
        // four characters, and 64 two-byte characters pass the limit.
        if ((c & 0xC0) != 0x80) ++characters;
        // Each byte is checked, so bytes from 0x80 up pass while tab, newline and DEL are refused.
        if (c < 0x20 || c == 0x7F) return "a profile name cannot hold control characters";
        if (c == '/') return "a profile name cannot hold \"/\"";
    }
    if (characters > kMaxNameCharacters) return "a profile name has at most 64 characters";
    return {};
}

ApiResult Switch(CTorvanelUSBDevice& engine, const std::string& name, ScreenSize screen) {
    CDeviceProfileUI* panel = nullptr;
    int index = -1;
    if (ApiResult found = FindProfile(engine, name, panel, index); !found.ok()) return found;
    // What the strip's delayed switch does once the user has settled on a choice.
    panel->Select(index, false);
    panel->CancelSwitch();
    SwitchToSelectedProfile(engine, *panel, screen);
    return ApiResult::Done();
}

ApiResult Add(CTorvanelUSBDevice& engine) {
    CDeviceProfileUI* panel = FindProfilePanel(engine);
    if (!panel) return NoStrip();
    const int result = panel->ProfileList().AddProfile();
    // Refused means the list is full; any result other than done is taken as a failed write.
    if (result == kProfileRefused)
        return ApiResult::Fail(api_error::kRefused, "the list holds " + std::to_string(kMaxAddedProfiles) + " profiles already");
    if (result != kProfileDone) return WriteFailed();
    // The new profile's name is taken from the strip's last item.
    return ApiResult::Done(panel->ItemText(panel->Count() - 1));
}

ApiResult Copy(CTorvanelUSBDevice& engine, const std::string& name) {
    CDeviceProfileUI* panel = nullptr;
    int index = -1;
    if (ApiResult found = FindProfile(engine, name, panel, index); !found.ok()) return found;
    // The copy is made from the named profile, which is selected without switching; the strip's
    // selection then returns to the active profile.
    const int result = OnProfile(*panel, index, [](CProfileList& list) { return list.CopyProfile(); });
    if (result != kProfileDone) return WriteFailed();
    return ApiResult::Done(panel->ItemText(panel->Count() - 1));
}

ApiResult Rename(CTorvanelUSBDevice& engine, const std::string& name, const std::string& newName) {
    CDeviceProfileUI* panel = nullptr;
    int index = -1;
    if (ApiResult found = FindProfile(engine, name, panel, index); !found.ok()) return found;
    // The new name is checked before anything is selected, so an invalid name leaves the strip
    // untouched.
    if (const std::string problem = ProfileNameProblem(newName); !problem.empty())
        return ApiResult::Fail(api_error::kInvalidName, problem);
    // Taken before the rename, because OnProfile looks the active profile up by its old name, and
    // a successful rename removes that name.
    const bool active = IsActive(*panel, index);
    const int result = OnProfile(*panel, index, [&](CProfileList& list) { return list.RenameProfile(newName); });
    // The renamed active profile is found under its new name.
    if (active) panel->ProfileList().SelectProfile(index, false);
    if (result == kRenameTaken) return ApiResult::Fail(api_error::kNameTaken, "another profile is called \"" + newName + "\"");
    if (result != kProfileDone) return WriteFailed();
    return ApiResult::Done();
}

ApiResult Delete(CTorvanelUSBDevice& engine, const std::string& name, ScreenSize screen) {
    CDeviceProfileUI* panel = nullptr;
    int index = -1;
    if (ApiResult found = FindProfile(engine, name, panel, index); !found.ok()) return found;
    // A list of one profile is refused, so a delete never leaves the list empty.
    if (panel->Count() < 2) return ApiResult::Fail(api_error::kRefused, "the last profile cannot be deleted");
    // Deleting the active profile goes through the page's action, which is given the screen size;
    // any other profile is deleted through OnProfile.
    const int result = IsActive(*panel, index)
                           ? DeleteSelectedProfile(engine, *panel, screen)
                           : OnProfile(*panel, index, [](CProfileList& list) { return list.DeleteProfile(); });
    if (result != kProfileDone) return WriteFailed();
    return ApiResult::Done();
}

ApiResult Reset(CTorvanelUSBDevice& engine, const std::string& name, ScreenSize screen) {
    CDeviceProfileUI* panel = nullptr;
    int index = -1;
    if (ApiResult found = FindProfile(engine, name, panel, index); !found.ok()) return found;
    if (IsActive(*panel, index)) {
        // The page's reset reports success as 1, while the list's reset uses kProfileDone and
        // kProfileRefused.
        if (ResetWithoutConfirmation(engine, *panel, screen) != 1)
            return ApiResult::Fail(api_error::kRefused, "the shipped defaults could not be read");
        return ApiResult::Done();
    }
    const int result = OnProfile(*panel, index, [](CProfileList& list) { return list.ResetProfile(); });
    if (result == kProfileRefused) return ApiResult::Fail(api_error::kRefused, "the shipped defaults could not be read");
    if (result != kProfileDone) return WriteFailed();
    return ApiResult::Done();
}

ApiResult Import(CTorvanelUSBDevice& engine, const std::string& path) {
    CDeviceProfileUI* panel = FindProfilePanel(engine);
    if (!panel) return NoStrip();
    // Only absolute paths are taken: "profile.json" or "~/p.json" is refused.
    if (!path.starts_with('/')) return ApiResult::Fail(api_error::kInvalidArgument, "the file must be given by its full path");
    const int before = panel->Count();
    const int result = panel->ProfileList().ImportExportedProfile(path);
    if (result == kImportNotAProfile)
        return ApiResult::Fail(api_error::kRefused, "\"" + path + "\" is not an exported profile");
    // A done result that left the count unchanged is also reported as a failed write.
    if (result != kProfileDone || panel->Count() == before) return WriteFailed();
    return ApiResult::Done(panel->ItemText(panel->Count() - 1));
}

ApiResult Export(CTorvanelUSBDevice& engine, const std::string& name, const std::string& path) {
    CDeviceProfileUI* panel = nullptr;
    int index = -1;
    if (ApiResult found = FindProfile(engine, name, panel, index); !found.ok()) return found;
    if (!path.starts_with('/')) return ApiResult::Fail(api_error::kInvalidArgument, "the file must be given by its full path");
    // Export works on the index directly; the strip's selection is not touched.
    const int result = panel->ProfileList().ExportProfile(index, path);
    if (result == kProfileRefused) return ApiResult::Fail(api_error::kRefused, "the profile file could not be read");
    if (result != kProfileDone) return ApiResult::Fail(api_error::kWriteFailed, "\"" + path + "\" could not be written");
    return ApiResult::Done();
}

}  // namespace profile_command
