#pragma once
// "main.ini" in the user's application folder remembers the chosen skin:
// {"SKINIMAGE": {"FLAGS": "0" | "1" | "2", "IMAGE": "...", "COLOR": "#AARRGGBB"}}.
// FLAGS "0": the layout's own background; "1": the image in IMAGE (offered or the user's own);
// "2": the plain colour in COLOR. Other members of the file survive.
#include <string>

#include "app/skins/SkinChangedParam.h"

// LocalAppDataFolder() + "Zorv Wired Manager 1.0/main.ini".
std::string SkinChoiceFilePath();
// Creates the folder when missing; false when the file could not be written.
bool WriteSkinChoice(const std::string& path, const SkinChangedParam& choice);
// FLAGS and IMAGE as given.
bool WriteSkinChoice(const std::string& path, const std::string& flags, const std::string& image);
// The saved choice; shipped images are looked for below skinFolder. A missing or damaged file, an
// unknown flag, a bad colour or an image file that is gone give the default background.
SkinChangedParam ReadSkinChoice(const std::string& path, const std::string& skinFolder);
// True for the layout's own background.
bool IsDefaultSkin(const SkinChangedParam& choice);
