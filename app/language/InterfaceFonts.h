#pragma once
// The interface font table that goes with the language, and the face each language uses.
#include <array>
#include <functional>
#include <optional>
#include <string>

struct InterfaceFontSpec {
    int id;  // kDefaultInterfaceFont for the toolkit's default font
    int size;
    bool bold;
    bool underline;
};

inline constexpr int kDefaultInterfaceFont = -1;

inline constexpr std::array<InterfaceFontSpec, 14> kInterfaceFonts{{
    {kDefaultInterfaceFont, 14, false, false},
    {0, 15, false, false},
    {1, 14, false, true},
    {2, 18, false, false},
    {3, 30, false, false},
    {4, 16, false, false},
    {5, 20, false, false},
    {6, 22, false, false},
    {7, 14, false, false},
    {8, 12, false, false},
    {9, 11, false, false},
    {10, 10, false, false},
    {11, 28, false, false},
    {50, 18, true, false},
}};

// Language indexes of Language.config that bring their own face.
inline constexpr int kSimplifiedChineseLanguage = 0;
inline constexpr int kTraditionalChineseLanguage = 2;
inline constexpr int kJapaneseLanguage = 9;
inline constexpr int kKoreanLanguage = 10;
inline constexpr int kThaiLanguage = 15;

// The installed face a language's texts are drawn in (Noto Sans for the Latin, Cyrillic and
// Vietnamese texts).
std::string InterfaceFaceOf(int language);

// The face to build the font table from when switching to a language, or nullopt when the fonts
// stay as they are: languages that share a face switch without a rebuild.
std::optional<std::string> InterfaceFaceFor(int language, int previousLanguage);

// Called with the face before the table is built from it, so that a font file of the program's
// own can be made available first. Empty to stop.
void SetInterfaceFaceLoader(std::function<void(const std::string& face)> loader);

// Empties the shared font table and fills it from kInterfaceFonts in that face.
void RebuildInterfaceFonts(const std::string& face);
