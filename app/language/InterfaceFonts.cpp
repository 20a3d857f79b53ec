#include "app/language/InterfaceFonts.h"

#include <utility>

#include "toolkit/PaintManager.h"

namespace {

// The faces as Debian's font packages install them: the CJK faces from fonts-noto-cjk (the
// Simplified Chinese display face of the original becomes Noto Sans CJK SC), Thai and the Latin
// fallback ("Verdana Unicode MS" in the original) from fonts-noto-core.
constexpr const char* kChineseSimplifiedFace = "Noto Sans CJK SC";
constexpr const char* kChineseTraditionalFace = "Noto Sans CJK TC";
constexpr const char* kJapaneseFace = "Noto Sans CJK JP";
constexpr const char* kKoreanFace = "Noto Sans CJK KR";
constexpr const char* kThaiFace = "Noto Sans Thai";
constexpr const char* kLatinFace = "Noto Sans";

std::function<void(const std::string&)>& FaceLoader() {
    static std::function<void(const std::string&)> loader;
    return loader;
}

}  // namespace

std::string InterfaceFaceOf(int language) {
    switch (language) {
        case kSimplifiedChineseLanguage: return kChineseSimplifiedFace;
        case kTraditionalChineseLanguage: return kChineseTraditionalFace;
        case kJapaneseLanguage: return kJapaneseFace;
        case kKoreanLanguage: return kKoreanFace;
        case kThaiLanguage: return kThaiFace;
        default: return kLatinFace;
    }
}

std::optional<std::string> InterfaceFaceFor(int language, int previousLanguage) {
    const std::string face = InterfaceFaceOf(language);
    if (previousLanguage >= 0 && InterfaceFaceOf(previousLanguage) == face) return std::nullopt;
    return face;
}

void SetInterfaceFaceLoader(std::function<void(const std::string& face)> loader) { FaceLoader() = std::move(loader); }

void RebuildInterfaceFonts(const std::string& face) {
    using DuiLib::CPaintManagerUI;
    if (FaceLoader()) FaceLoader()(face);
    CPaintManagerUI::RemoveAllFonts();
    for (const InterfaceFontSpec& font : kInterfaceFonts) {
        if (font.id == kDefaultInterfaceFont)
            CPaintManagerUI::SetDefaultFont(face, font.size, font.bold, font.underline, false);
        else
            CPaintManagerUI::AddFont(font.id, face, font.size, font.bold, font.underline, false);
    }
}
