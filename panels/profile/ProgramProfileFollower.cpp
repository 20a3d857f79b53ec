/*
 * Switches the strip to the active program's linked profile and back to the user's own profile
 * when an unlinked program comes forward. OnUserSwitch only marks a hold, which keeps later
 * windows of the same program from switching again.
 */
#include "panels/profile/ProgramProfileFollower.h"

#include "platform/DebugOutput.h"

void CProgramProfileFollower::OnActiveProgram(const WindowProgram& program) {
    if (!strip_.deviceThere()) return;
    const std::string linked = program.window ? strip_.linkedProfile(program) : std::string();
    if (!linked.empty()) {
        // Another window of the program the user overrode is still that program.
        if (following_ && userHolds_ && program.SameProgram(followed_)) return;
        // Saved only when following begins, so moving from one linked program straight to another
        // still returns to the profile from before the first.
        if (!following_) userProfile_ = strip_.currentProfile();
        following_ = true;
        userHolds_ = false;
        followed_ = program;
        if (strip_.currentProfile() != linked) {
            DebugOutput("program profiles: " + program.windowClass + " " + program.executable + " -> " + linked);
            strip_.switchTo(linked);
        }
        return;
    }
    if (!following_) return;
    following_ = false;
    userHolds_ = false;
    if (strip_.currentProfile() == userProfile_) return;
    DebugOutput("program profiles: back to " + userProfile_);
    strip_.switchTo(userProfile_);
}

void CProgramProfileFollower::OnUserSwitch() {
    if (following_) userHolds_ = true;
}
