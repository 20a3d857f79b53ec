/*
 * Reads and writes the remembered skin choice in the SKINIMAGE section of a JSON file while
 * keeping the file's other members. Writes go through ChangeSkinSection, which makes the folder,
 * sets a damaged file aside, lets the caller edit only the section and rewrites the whole
 * document. Reading checks each case and falls back to the default background for anything
 * missing, unknown or broken.
 */
#include "app/skins/SkinChoiceFile.h"

#include <cstdio>

#include "platform/Folders.h"
#include "store/JsonFile.h"

namespace {
constexpr const char kSection[] = "SKINIMAGE";
constexpr const char kFlagsDefault[] = "0";
constexpr const char kFlagsImage[] = "1";
constexpr const char kFlagsColour[] = "2";

std::string ColourText(DuiLib::DWORD colour) {
    char text[16];
    // Upper-case and zero-padded to eight digits: 0xFF101217 gives "#FF101217", which ParseColour
    // reads back.
    std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(colour));
    return text;
}

// "#AARRGGBB" only; anything else is not a colour.
bool ParseColour(const std::string& text, DuiLib::DWORD& colour) {
    if (text.size() != 9 || text[0] != '#') return false;
    unsigned value = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        // Eight hex digits fill the 32 bits exactly, so nothing overflows; "#ff00ff00" gives
        // 0xFF00FF00.
        value = value << 4 | static_cast<unsigned>(digit);
    }
    colour = value;
    return true;
}

// A shipped image by its skin name (below the skin folder), or a file of the user's own by its full path.
bool ImageExists(const std::string& image, const std::string& skinFolder) {
    if (image.empty()) return false;
    // A leading slash marks a full path of the user's own; anything else is joined to the skin
    // folder, which must therefore end with its separator.
    return FileExists(image.front() == '/' ? image : skinFolder + image);
}

// Reads the file (a damaged one is kept aside), lets change() fill the section, writes it back.
template <typename Change> bool ChangeSkinSection(const std::string& path, Change change) {
    const size_t slash = path.find_last_of('/');
    // A folder that cannot be made fails the write before the file is even read.
    if (slash != std::string::npos && !EnsureFolder(path.substr(0, slash + 1))) return false;
    Json::Value document = ReadJsonValue(path);
    if (!document.isObject()) {
        // Unreadable or not an object: keep the old bytes aside rather than overwrite them.
        if (FileExists(path) && !KeepDamagedFile(path)) return false;
        document = Json::Value(Json::objectValue);
    }
    Json::Value& section = document[kSection];
    if (!section.isObject()) section = Json::Value(Json::objectValue);
    change(section);
    return WriteJsonValue(path, document);
}

SkinChangedParam DefaultSkin() { return SkinChangedParam{false, 0, kDefaultSkinImage}; }
}  // namespace

std::string SkinChoiceFilePath() { return LocalAppDataFolder() + kAppName + "/main.ini"; }

bool IsDefaultSkin(const SkinChangedParam& choice) { return !choice.isColour && choice.image == kDefaultSkinImage; }

bool WriteSkinChoice(const std::string& path, const std::string& flags, const std::string& image) {
    return ChangeSkinSection(path, [&](Json::Value& section) {
        section["FLAGS"] = flags;
        section["IMAGE"] = image;
    });
}

bool WriteSkinChoice(const std::string& path, const SkinChangedParam& choice) {
    // An image write leaves an old COLOR member in place and a colour write leaves IMAGE; FLAGS
    // alone decides which one ReadSkinChoice uses.
    if (!choice.isColour) return WriteSkinChoice(path, IsDefaultSkin(choice) ? kFlagsDefault : kFlagsImage, choice.image);
    return ChangeSkinSection(path, [&](Json::Value& section) {
        section["FLAGS"] = kFlagsColour;
        section["COLOR"] = ColourText(choice.colour);
    });
}

SkinChangedParam ReadSkinChoice(const std::string& path, const std::string& skinFolder) {
    const Json::Value document = ReadJsonValue(path);
    if (!document.isObject() || !document[kSection].isObject()) return DefaultSkin();
    const Json::Value& section = document[kSection];
    const std::string flags = section["FLAGS"].isString() ? section["FLAGS"].asString() : std::string();
    if (flags == kFlagsColour) {
        SkinChangedParam colour{true, 0, {}};
        // A bad or missing COLOR falls through to the default rather than returning the zero
        // colour.
        if (section["COLOR"].isString() && ParseColour(section["COLOR"].asString(), colour.colour)) return colour;
    } else if (flags == kFlagsImage && section["IMAGE"].isString() && ImageExists(section["IMAGE"].asString(), skinFolder)) {
        return SkinChangedParam{false, 0, section["IMAGE"].asString()};
    }
    return DefaultSkin();
}
