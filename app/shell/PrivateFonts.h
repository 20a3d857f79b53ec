#pragma once
// The application's own font files, registered with the process only (Qt's application fonts).
#include <array>
#include <string>

class MemoryFont {
public:
    explicit MemoryFont(std::string path) : path_(std::move(path)) {}
    ~MemoryFont() { Unload(); }
    MemoryFont(const MemoryFont&) = delete;
    MemoryFont& operator=(const MemoryFont&) = delete;

    // Reads the file whole and registers the image; false (and nothing held) on any failure.
    bool Load();
    void Unload();
    bool Loaded() const { return handle_ >= 0; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int handle_ = -1;
};

struct PrivateFontFile {
    const char* path;  // below the program folder
    const char* face;  // the interface face it provides; "" when no language draws in it
};

inline constexpr std::array<PrivateFontFile, 4> kPrivateFontFiles = {{
    {"Font/Simplified_Chinese.ttf", "Noto Sans CJK SC"},
    {"Font/Headline-Regular.otf", ""},
    {"Font/NotoSansThai-Regular.ttf", "Noto Sans Thai"},
    {"Font/NotoSansCJKtc-Regular.otf", "Noto Sans CJK TC"},
}};

// The program's font files. A file is read only when the interface needs its face: at start the
// face of the language the first window will show, later the face of a language the user picks.
// Without the files the faces come from the desktop's installed fonts. One instance at a time.
class PrivateFonts {
public:
    explicit PrivateFonts(const std::string& programFolder);
    ~PrivateFonts();
    PrivateFonts(const PrivateFonts&) = delete;
    PrivateFonts& operator=(const PrivateFonts&) = delete;

    // Loads the files of the start-up language's face and follows later font rebuilds.
    void LoadAll();
    // Loads the files that provide the face; files already loaded stay.
    void LoadFace(const std::string& face);
    // Releases in reverse order and stops following font rebuilds.
    void UnloadAll();
    int LoadedCount() const;

private:
    std::string programFolder_;
    std::array<MemoryFont, kPrivateFontFiles.size()> fonts_;
};
