#pragma once
// The XDG autostart entry that starts the manager hidden in the tray when the user logs in:
// $XDG_CONFIG_HOME/autostart/org.zorv.WiredManager.desktop.
#include <string>

class AutostartEntry {
public:
    // The language key SetEnabled returns when the entry cannot be written or removed; its text
    // holds "%s" for Folder().
    static constexpr const char* kWriteFailedKey = "desktop_autostart_failed";

    // The entry's folder ("…/autostart/") and file; they follow $XDG_CONFIG_HOME at every call.
    static std::string Folder();
    static std::string Path();
    // The entry's contents.
    static std::string Contents();

    // True when the entry exists and the session would start it (not Hidden, not disabled).
    bool IsEnabled() const;
    // Writes (atomically) or removes the entry. Empty when done, else kWriteFailedKey; nothing is
    // half-written either way.
    std::string SetEnabled(bool enabled);
};
