#include "app/shell/PrivateFonts.h"

#include <QByteArray>
#include <QFile>
#include <QFontDatabase>

#include "app/language/InterfaceFonts.h"
#include "app/language/LanguageSwitcher.h"
#include "platform/RegistryStore.h"

namespace {
// Longer paths are refused, as the original's fixed path buffer would.
constexpr size_t kMaxFontPath = 260;

template <size_t... I>
std::array<MemoryFont, sizeof...(I)> MakeFonts(const std::string& folder, std::index_sequence<I...>) {
    return {MemoryFont(folder + kPrivateFontFiles[I].path)...};
}
}  // namespace

bool MemoryFont::Load() {
    if (handle_ >= 0) return true;
    if (path_.size() > kMaxFontPath) return false;
    QFile file(QString::fromStdString(path_));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray image = file.readAll();
    if (image.isEmpty()) return false;
    handle_ = QFontDatabase::addApplicationFontFromData(image);
    return handle_ >= 0;
}

void MemoryFont::Unload() {
    if (handle_ < 0) return;
    QFontDatabase::removeApplicationFont(handle_);
    handle_ = -1;
}

PrivateFonts::PrivateFonts(const std::string& programFolder)
    : programFolder_(programFolder),
      fonts_(MakeFonts(programFolder, std::make_index_sequence<kPrivateFontFiles.size()>{})) {}

PrivateFonts::~PrivateFonts() { UnloadAll(); }

void PrivateFonts::LoadAll() {
    // Reading every file costs more than the rest of start-up when the CJK files are there; the
    // window shows one language, so only its face is read now.
    const CLanguageSwitcher startLanguage(programFolder_ + "DefaultData/Language.config", RegistryStore());
    LoadFace(InterfaceFaceOf(startLanguage.ReadSavedIndex()));
    SetInterfaceFaceLoader([this](const std::string& face) { LoadFace(face); });
}

void PrivateFonts::LoadFace(const std::string& face) {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (!face.empty() && face == kPrivateFontFiles[i].face) fonts_[i].Load();  // a font that fails is skipped
}

void PrivateFonts::UnloadAll() {
    SetInterfaceFaceLoader(nullptr);
    for (auto it = fonts_.rbegin(); it != fonts_.rend(); ++it) it->Unload();
}

int PrivateFonts::LoadedCount() const {
    int count = 0;
    for (const MemoryFont& font : fonts_) count += font.Loaded() ? 1 : 0;
    return count;
}
