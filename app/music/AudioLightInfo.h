#pragma once
// The four named colour styles of music lighting and their file "AudioFile.json": the default in
// the program's "DefaultData" folder, the user's copy in the application's data folder.
#include <array>
#include <cstdint>
#include <string>

#include <json/value.h>

inline constexpr int kAudioStyleCount = 4;
inline constexpr uint8_t kMaxStyleComponent = 9;
inline constexpr const char kAudioFileName[] = "AudioFile.json";
// A style's name until the user names it, as the file stores it: given back to a style whose
// name was cleared. Shown through its language key, in the window's language.
inline constexpr std::array<const char*, kAudioStyleCount> kDefaultStyleNames = {"第一组", "第二组", "第三组", "第四组"};
inline constexpr std::array<const char*, kAudioStyleCount> kDefaultStyleNameKeys = {
    "music_default_style_1", "music_default_style_2", "music_default_style_3", "music_default_style_4"};

// Whether a stored name is the style's default (the stored form or its language key).
bool IsDefaultStyleName(int style, const std::string& name);
// The text a name edit shows: the default in the given language text, else the name as stored.
std::string ShownStyleName(int style, const std::string& stored, const std::string& localisedDefault);
// What to store for an edit's text: the default for an empty edit or one that still shows the
// localised default, else the text as typed.
std::string StoredStyleName(int style, const std::string& edited, const std::string& localisedDefault);

struct AudioLightInfo {
    uint8_t style = 0;  // 0 to 3
    std::array<std::string, kAudioStyleCount> names{kDefaultStyleNames[0], kDefaultStyleNames[1],
                                                    kDefaultStyleNames[2], kDefaultStyleNames[3]};
    // R, G, B, each 0 to 9; the shipped file's red, green, blue and white.
    std::array<std::array<uint8_t, 3>, kAudioStyleCount> colours{{{9, 0, 0}, {0, 9, 0}, {0, 0, 9}, {9, 9, 9}}};

    const std::array<uint8_t, 3>& Colour() const { return colours[style]; }
    bool operator==(const AudioLightInfo&) const = default;
};

// The "AudioLightInfo" object of a "Device" object; missing or out-of-range members read as their
// safe defaults (style 0, default names, components clamped to 0..9).
AudioLightInfo ReadAudioLightInfo(const Json::Value& device);
// Writes the record into device["AudioLightInfo"], keeping the members it does not know.
void WriteAudioLightInfo(Json::Value& device, const AudioLightInfo& info);

// The user's copy, created from the default when it is missing or not a JSON object with a
// "Device" object (a damaged one is kept aside first). Returns the "Device" object.
Json::Value LoadAudioDevice(const std::string& userPath, const std::string& defaultPath);
// Reads the user's file again, replaces its "Device" object and writes it back whole, so other
// members survive. False when the file could not be written.
bool SaveAudioDevice(const std::string& userPath, const Json::Value& device);

// "<local application data>/Zorv Wired Manager 1.0/AudioFile.json", the folder made if missing.
std::string UserAudioFilePath();
// "<program folder>DefaultData/AudioFile.json".
std::string DefaultAudioFilePath();
