// The program's own font files are read only for the face the interface needs.
#include <gtest/gtest.h>

#include <QFontDatabase>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/language/InterfaceFonts.h"
#include "app/language/LanguageSwitcher.h"
#include "app/shell/PrivateFonts.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "toolkit/PaintManager.h"

namespace fs = std::filesystem;

namespace {

// Debian's files stand in for the program's own: fonts-noto-core's Thai face and fonts-noto-cjk's
// collection (which holds the Traditional Chinese face among others).
constexpr const char* kThaiFile = "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf";
constexpr const char* kCjkFile = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Builds a program folder of its own under the scratch folder: the shipped language list, plus a
// Font folder whose links point at the system Noto files. Any test is skipped when those files are
// missing.
class PrivateFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DuiLib::CPaintManagerUI::SetInstance();  // the font database lives in the application object
        for (const char* file : {kThaiFile, kCjkFile})
            if (!fs::exists(file)) GTEST_SKIP() << file << " is not installed (fonts-noto-core, fonts-noto-cjk)";
        const char* tmp = std::getenv("ZORV_TEST_TMP");
        dir_ = fs::path(tmp ? tmp : "/tmp/private_fonts_tests") /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        // The CJK collection is linked under a Traditional Chinese .otf name, and the Thai file
        // under its own name. No Japanese file is linked.
        fs::create_directories(dir_ / "program" / "Font");
        fs::create_directories(dir_ / "program" / "DefaultData");
        fs::copy_file(ProgramFolder() + "DefaultData/Language.config", dir_ / "program/DefaultData/Language.config");
        fs::create_symlink(kThaiFile, dir_ / "program/Font/NotoSansThai-Regular.ttf");
        fs::create_symlink(kCjkFile, dir_ / "program/Font/NotoSansCJKtc-Regular.otf");
        // XDG_CONFIG_HOME is pointed into the test folder for the default RegistryStore used by
        // SaveLanguage. TearDown unsets it when it was unset or empty before, and restores it
        // otherwise.
        savedConfig_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    }
    void TearDown() override {
        if (savedConfig_.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
    }
    static void SaveLanguage(uint32_t id) {
        ASSERT_TRUE(RegistryStore().WriteDword(CurrentUserSoftwareKey(kAppName), kLanguageValueName, id));
    }
    // Ends with a slash because the folder is used as a prefix for file names.
    std::string Program() const { return (dir_ / "program").string() + "/"; }

    fs::path dir_;
    std::string savedConfig_;
};

}  // namespace

// The saved language decides what LoadAll reads: Thai (1054) and Traditional Chinese (1028) load
// one file each; English (1033) loads none; Japanese (1041) loads none, because no Japanese file
// is linked.
TEST_F(PrivateFontsTest, StartReadsOnlyTheFilesOfTheSavedLanguagesFace) {
    const struct {
        uint32_t saved;
        int loaded;
    } cases[] = {{1054, 1} /* Thai */, {1028, 1} /* Traditional Chinese */, {1033, 0}, {1041, 0} /* no JP file */};
    for (const auto& c : cases) {
        SaveLanguage(c.saved);
        // A new PrivateFonts for each case, so each count starts from what LoadAll reads for that
        // saved id alone.
        PrivateFonts fonts(Program());
        fonts.LoadAll();
        EXPECT_EQ(fonts.LoadedCount(), c.loaded) << c.saved;
    }
}

// Starting in English loads nothing. Rebuilding the fonts for a face pulls in that face's file
// through the live PrivateFonts: 1, then 2. A Latin rebuild adds nothing and removes nothing.
// After UnloadAll the count is 0 and rebuilds load nothing more. Once the object is destroyed, a
// rebuild must not reach it.
TEST_F(PrivateFontsTest, SwitchingToALanguageReadsItsFileBeforeTheFontsAreBuilt) {
    SaveLanguage(1033);
    {
        PrivateFonts fonts(Program());
        fonts.LoadAll();
        ASSERT_EQ(fonts.LoadedCount(), 0);
        RebuildInterfaceFonts(InterfaceFaceOf(kThaiLanguage));
        EXPECT_EQ(fonts.LoadedCount(), 1);
        RebuildInterfaceFonts(InterfaceFaceOf(kTraditionalChineseLanguage));
        EXPECT_EQ(fonts.LoadedCount(), 2);
        RebuildInterfaceFonts(InterfaceFaceOf(1));
        EXPECT_EQ(fonts.LoadedCount(), 2) << "files stay until the end of the run";
        fonts.UnloadAll();
        EXPECT_EQ(fonts.LoadedCount(), 0);
        RebuildInterfaceFonts(InterfaceFaceOf(kThaiLanguage));
        EXPECT_EQ(fonts.LoadedCount(), 0) << "released fonts follow no more rebuilds";
    }
    // No instance any more: a rebuild must not reach it.
    RebuildInterfaceFonts(InterfaceFaceOf(kThaiLanguage));
}

TEST_F(PrivateFontsTest, WithoutTheFilesTheInstalledFacesServe) {
    // With the Font folder gone, nothing is loaded, even for the saved Thai. Every interface face,
    // Latin included, must then be a family that is installed on the system.
    fs::remove_all(dir_ / "program" / "Font");
    SaveLanguage(1054);
    PrivateFonts fonts(Program());
    fonts.LoadAll();
    EXPECT_EQ(fonts.LoadedCount(), 0);
    for (const int language : {kSimplifiedChineseLanguage, kTraditionalChineseLanguage, kJapaneseLanguage,
                               kKoreanLanguage, kThaiLanguage, 1})
        EXPECT_TRUE(QFontDatabase::hasFamily(QString::fromStdString(InterfaceFaceOf(language))))
            << InterfaceFaceOf(language) << " is not installed";
}
