#pragma once
// What the profile actions ask the user: the message box and the profile file dialogs. The
// defaults are ShowMessageBox and the system file dialog; tests answer through their own hooks.
#include <functional>
#include <string>

#include "toolkit/UIDefs.h"

struct ProfileDialogHooks {
    // text is a language key when textIsKey, else the text to show; buttons 0 notice, 1 question.
    // 1 when the user confirmed.
    std::function<int(DuiLib::HWND owner, int dpi, const std::string& text, bool textIsKey, int buttons)> messageBox;
    // A save dialog when save, else an open dialog, filtered to profile files; "" when cancelled.
    std::function<std::string(DuiLib::HWND owner, bool save)> chooseProfileFile;
};

// Replaces the hooks for the whole process; an empty member falls back to its default. The
// folder of the last file chosen is forgotten.
void SetProfileDialogHooks(ProfileDialogHooks hooks);

int AskProfileMessage(DuiLib::HWND owner, int dpi, const std::string& text, bool textIsKey, int buttons);
// startPath is the folder the dialog opens in, or a file in it offered as the name. The folder of
// the file chosen becomes the start folder of the next dialog.
std::string ChooseProfileFile(DuiLib::HWND owner, bool save, const std::string& startPath);

// A program file for a profile's program links, "" when cancelled. Tests answer through the hook
// (an empty one restores the system dialog).
std::string ChooseProgramFile(DuiLib::HWND owner);
void SetProgramFileHook(std::function<std::string(DuiLib::HWND owner)> hook);

// Where the profile file dialogs open: the folder of the last profile file chosen in this run,
// else the user's documents folder, else the home folder. Ends with "/".
std::string ProfileDialogFolder();
// The export dialog offers the profile's name as the file name, in ProfileDialogFolder().
std::string SuggestedExportPath(const std::string& profileName);
// "dir/Game.json" -> "Game.json"
std::string FileNameOf(const std::string& path);
