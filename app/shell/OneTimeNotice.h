#pragma once
// Notices the user is shown once, ever: remembered by name in "notices.config" in the user's
// application folder ({"<name>": true}).
#include <string>

// LocalAppDataFolder() + "Zorv Wired Manager 1.0/notices.config".
std::string OneTimeNoticesPath();
// True the first time for a name, and records it; false once recorded. A file that cannot be
// written still gives true, so the notice is rather shown again than never.
bool TakeOneTimeNotice(const std::string& path, const std::string& name);
