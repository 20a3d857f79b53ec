/*
 * Writes, reads and removes the login autostart desktop entry. IsEnabled parses the file on disk
 * at each call, while SetEnabled writes the fixed Contents atomically or deletes the file; both
 * take the path from Path at call time.
 */
#include "platform/desktop/AutostartEntry.h"


#include <cerrno>
#include <cstdio>
#include <sstream>

#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {
constexpr const char kFileName[] = "org.zorv.WiredManager.desktop";

// "key=value" of the [Desktop Entry] group, trimmed; empty when absent.
std::string EntryValue(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    bool inEntryGroup = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inEntryGroup = line == "[Desktop Entry]";
            continue;
        }
        // The key is matched as a prefix, and only spaces may follow it before '='. "Hidden =
        // true" matches; "HiddenX=true" and "Hidden[de]=true" do not.
        if (!inEntryGroup || line.compare(0, key.size(), key) != 0) continue;
        size_t at = key.size();
        while (at < line.size() && line[at] == ' ') ++at;
        if (at >= line.size() || line[at] != '=') continue;
        std::string value = line.substr(at + 1);
        // Only leading spaces are dropped, so a value of "true " would not equal "true".
        value.erase(0, value.find_first_not_of(' '));
        return value;
    }
    return {};
}
}  // namespace

std::string AutostartEntry::Folder() { return ConfigFolder() + "autostart/"; }

std::string AutostartEntry::Path() { return Folder() + kFileName; }

std::string AutostartEntry::Contents() {
    // Name, comment and icon are the installed application entry's.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Zorv Wired Manager\n"
           "Comment=Configure lighting, keys and macros of Zorv keyboards\n"
           "Exec=zorv-wired-manager --hidden\n"
           "Icon=org.zorv.WiredManager\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEntry::IsEnabled() const {
    std::string text;
    if (!ReadWholeFile(Path(), text)) return false;
    // A missing entry counts as off; otherwise only the exact values "true" for Hidden or "false"
    // for the enabled key turn it off.
    return EntryValue(text, "Hidden") != "true" && EntryValue(text, "X-GNOME-Autostart-enabled") != "false";
}

std::string AutostartEntry::SetEnabled(bool enabled) {
    const std::string path = Path();
    if (enabled) {
        if (EnsureFolder(Folder()) && WriteFileAtomic(path, Contents())) {
            DebugOutput("autostart: entry written " + path);
            return {};
        }
        DebugOutput("autostart: cannot write " + path);
        return kWriteFailedKey;
    }
    // A file that was already gone counts as removed.
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) {
        DebugOutput("autostart: entry removed " + path);
        return {};
    }
    DebugOutput("autostart: cannot remove " + path);
    return kWriteFailedKey;
}
