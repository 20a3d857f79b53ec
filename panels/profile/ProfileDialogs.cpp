/*
 * Routes profile messages and file choices either to hooks or to the toolkit's message box and
 * file dialog. It also remembers the folder of the last profile file chosen, so later dialogs open
 * there. The hooks and that folder live in function-local statics shared by the whole process.
 * SetProfileDialogHooks replaces the hooks and forgets the folder. Export dialogs offer a file
 * name built from the profile name.
 */
#include "panels/profile/ProfileDialogs.h"

#include <QDir>
#include <QStandardPaths>

#include <filesystem>
#include <string_view>

#include "toolkit/FileDialog.h"
#include "toolkit/MessageBox.h"
#include "toolkit/WindowBase.h"

namespace {

constexpr const char* kProfileFilter = "Profile Files(*.json)";

ProfileDialogHooks& Hooks() {
    static ProfileDialogHooks hooks;
    return hooks;
}

// Set on the UI thread only, by the dialogs it runs.
std::string& LastFolder() {
    static std::string folder;
    return folder;
}

std::string WithSlash(std::string folder) {
    // For example, "/home/u/Docs" becomes "/home/u/Docs/"; an empty folder becomes "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Characters a file name cannot hold here, or that other systems refuse when the file is carried
// over to them.
constexpr std::string_view kNotInFileNames = "/\\:*?\"<>|";

// Illegal characters and control characters below 0x20 become '_', leading spaces and dots are
// removed, and trailing spaces are removed. For example, " .My:Game? " becomes "My_Game_". A name
// left empty becomes "profile".
std::string FileNameFrom(const std::string& profileName) {
    std::string name;
    for (const char c : profileName)
        name += kNotInFileNames.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20 ? '_' : c;
    while (!name.empty() && (name.front() == ' ' || name.front() == '.')) name.erase(name.begin());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name.empty() ? "profile" : name;
}

}  // namespace

void SetProfileDialogHooks(ProfileDialogHooks hooks) {
    Hooks() = std::move(hooks);
    LastFolder().clear();
}

int AskProfileMessage(DuiLib::HWND owner, int dpi, const std::string& text, bool textIsKey, int buttons) {
    if (Hooks().messageBox) return Hooks().messageBox(owner, dpi, text, textIsKey, buttons);
    // textIsKey maps to the toolkit's 1 or 0, and the title is left empty.
    return AskMessageBox(owner, "", text, dpi, textIsKey ? 1 : 0, buttons);
}

std::string ChooseProfileFile(DuiLib::HWND owner, bool save, const std::string& startPath) {
    const std::string chosen =
        Hooks().chooseProfileFile ? Hooks().chooseProfileFile(owner, save) : ShowFileDialog(owner, save, kProfileFilter, "json", startPath);
    if (!chosen.empty()) {
        // The folder is recorded whether a hook or the dialog chose the file. A bare file name
        // with no folder leaves the previous folder in place.
        const std::filesystem::path folder = std::filesystem::path(chosen).parent_path();
        if (!folder.empty()) LastFolder() = WithSlash(folder.string());
    }
    return chosen;
}

static std::function<std::string(DuiLib::HWND)>& ProgramFileHook() {
    static std::function<std::string(DuiLib::HWND)> hook;
    return hook;
}

void SetProgramFileHook(std::function<std::string(DuiLib::HWND owner)> hook) { ProgramFileHook() = std::move(hook); }

std::string ChooseProgramFile(DuiLib::HWND owner) {
    if (ProgramFileHook()) return ProgramFileHook()(owner);
    return ShowFileDialog(owner, false, "Programs(*)", "", "/usr/bin/");
}

std::string ProfileDialogFolder() {
    // A remembered folder that no longer exists is skipped, and the documents folder or home
    // folder is used instead.
    if (!LastFolder().empty() && std::filesystem::is_directory(LastFolder())) return LastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) return WithSlash(documents.toStdString());
    return WithSlash(QDir::homePath().toStdString());
}

std::string SuggestedExportPath(const std::string& profileName) {
    return ProfileDialogFolder() + FileNameFrom(profileName) + ".json";
}

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }
