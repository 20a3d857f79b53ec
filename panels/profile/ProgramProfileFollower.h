#pragma once
// Per-program profiles of one profile strip: while a window of a linked program is active the
// strip's device shows that program's profile; once no linked program is active it returns to
// the profile the user had chosen. A profile the user picks while a linked program is active is
// left alone until that program loses the focus.
#include <functional>
#include <string>

#include "platform/desktop/ActiveWindowX11.h"

class CProgramProfileFollower {
public:
    struct Strip {
        // The profile linked to the program ("" for none) and the one shown now (UUIDs).
        std::function<std::string(const WindowProgram&)> linkedProfile;
        std::function<std::string()> currentProfile;
        // Switches the device as a choice in the profile list does; false when the profile is gone.
        std::function<bool(const std::string& uuid)> switchTo;
        // Whether the strip's device is there; one that is not keeps its profile (it loads the
        // selected one when it comes).
        std::function<bool()> deviceThere = [] { return true; };
    };

    explicit CProgramProfileFollower(Strip strip) : strip_(std::move(strip)) {}

    // A program's window has been the active window long enough to count.
    void OnActiveProgram(const WindowProgram& program);
    // The user switched the profile in the strip.
    void OnUserSwitch();

    bool IsFollowing() const { return following_; }

private:
    Strip strip_;
    bool following_ = false;    // a linked program is active and the strip shows its profile
    bool userHolds_ = false;    // the user switched while it was active
    WindowProgram followed_;
    std::string userProfile_;  // what the user had chosen before the first linked program came forward
};
