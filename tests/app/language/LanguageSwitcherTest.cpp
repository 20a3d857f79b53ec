/*
 * Tests CLanguageSwitcher against the shipped language list and a registry store kept as a JSON
 * file in a fresh folder per test, named after the test. SetUp loads the English file and fixes a
 * Chinese desktop by saving and unsetting the four locale variables and setting LANG; TearDown
 * restores them. Switcher builds a new switcher on the same store each time, so one switcher sees
 * what an earlier one wrote. The cases cover first start, saved ids mapped back to list positions,
 * the order in which locale variables are read, what applying a language changes (registry, texts,
 * fonts), refusals, a broken or unsafe list, and the refresh message sent to open windows.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "app/language/InterfaceFonts.h"
#include "app/language/LanguageSwitcher.h"
#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "tests/toolkit/ToolkitTestSupport.h"

using namespace DuiLib;
using namespace ToolkitTest;

namespace {

// The per-user software key under which every case reads and writes the saved language id.
const std::string kKey = CurrentUserSoftwareKey(kAppName);

class LanguageSwitcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ZORV_TEST_TMP moves the scratch folders. Otherwise they go under /tmp/language_tests,
        // one per test name.
        const char* tmp = std::getenv("ZORV_TEST_TMP");
        dir_ = std::filesystem::path(tmp ? tmp : "/tmp/language_tests") /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Removing the folder first means a registry.json from an earlier run cannot look like a
        // saved choice.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        registryPath_ = (dir_ / "registry.json").string();
        CResourceManager::GetInstance()->LoadLanguage("lang/lan_en.xml");
        // A Chinese desktop unless a case says otherwise, whatever the machine runs with.
        for (const char* name : kLocaleVariables) {
            const char* value = std::getenv(name);
            savedLocale_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("LANG", "zh_CN.UTF-8", 1);
    }
    void TearDown() override {
        // A value of nullopt means the variable was unset before the test, so it is unset again
        // rather than set to an empty string.
        for (const auto& [name, value] : savedLocale_) {
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
    }
    // The arguments follow the order of kLocaleVariables (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). A
    // nullptr unsets that variable; an empty string sets it empty.
    static void SetLocale(const char* language, const char* all, const char* messages, const char* lang) {
        const char* values[] = {language, all, messages, lang};
        for (size_t i = 0; i < 4; ++i) {
            if (values[i]) setenv(kLocaleVariables[i], values[i], 1);
            else unsetenv(kLocaleVariables[i]);
        }
    }
    CLanguageSwitcher Switcher(const std::string& list = ProgramFolder() + "DefaultData/Language.config") {
        return CLanguageSwitcher(list, RegistryStore(registryPath_));
    }
    // Gives 0 when no value is stored, so "nothing written" and "0 written" look the same here.
    uint32_t SavedId() const {
        uint32_t id = 0;
        return RegistryStore(registryPath_).ReadDword(kKey, kLanguageValueName, id) ? id : 0;
    }
    static std::string Text(const std::string& key) { return CResourceManager::GetInstance()->GetText(key); }
    static std::string DefaultFace() { return CPaintManagerUI::GetDefaultFontInfo().face; }

    static constexpr const char* kLocaleVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::filesystem::path dir_;
    std::string registryPath_;
    std::vector<std::pair<const char*, std::optional<std::string>>> savedLocale_;
};

// Before any load the index is -1. LoadFirstLanguage reads the Chinese file; with no saved id and
// a zh_CN desktop, the saved index comes out as 0. Applying it writes 2052 and sets the Simplified
// Chinese face.
TEST_F(LanguageSwitcherTest, FirstStartUsesTheChineseFileThenTheFirstLanguage) {
    CLanguageSwitcher switcher = Switcher();
    EXPECT_EQ(switcher.GetLanguageIndex(), -1);
    ASSERT_TRUE(switcher.LoadFirstLanguage());
    EXPECT_EQ(Text("msg_confirm_btn"), "确定");
    EXPECT_EQ(switcher.ReadSavedIndex(), 0);
    switcher.ApplySavedLanguage();
    EXPECT_EQ(switcher.GetLanguageIndex(), 0);
    EXPECT_EQ(DefaultFace(), "Noto Sans CJK SC");
    EXPECT_EQ(SavedId(), 2052u);
}

TEST_F(LanguageSwitcherTest, SwitchWritesTheRegistryChangesFontsAndResolvesTextsAgain) {
    CLanguageSwitcher switcher = Switcher();
    switcher.LoadFirstLanguage();
    switcher.ApplySavedLanguage();
    RecordingWindow* window = OpenWindow("dialogs/MsgWnd.xml");
    CControlUI* confirm = window->FindControl("confirm_btn");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->GetText(), "确定");

    DebugCapture debug;
    // Applying index 1 writes 1033, logs a success line, switches the resource language to "en",
    // re-resolves the open window's "确定" to "OK", and rebuilds the default font and font 50 in the
    // Latin face.
    ASSERT_TRUE(switcher.ApplyLanguage(1));
    EXPECT_EQ(switcher.GetLanguageIndex(), 1);
    EXPECT_EQ(SavedId(), 1033u);
    EXPECT_TRUE(debug.Contains("写成功！"));
    EXPECT_EQ(CResourceManager::GetInstance()->GetLanguage(), "en");
    EXPECT_EQ(confirm->GetText(), "OK");
    EXPECT_EQ(DefaultFace(), "Noto Sans");
    FontInfo big;
    ASSERT_TRUE(CPaintManagerUI::GetFontInfo(50, big));
    EXPECT_EQ(big.face, "Noto Sans");
    EXPECT_EQ(big.size, 18);
    EXPECT_TRUE(big.bold);
    delete window;
    Pump();
}

// Ids map to their positions in the shipped list, for example 1054 to 15. The unknown id 4242
// falls back to 0.
TEST_F(LanguageSwitcherTest, SavedChoiceIsFoundByItsId) {
    const struct {
        uint32_t saved;
        int index;
    } cases[] = {{2052, 0}, {1033, 1}, {1028, 2}, {1054, 15}, {4242, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(RegistryStore(registryPath_).WriteDword(kKey, kLanguageValueName, c.saved));
        EXPECT_EQ(Switcher().ReadSavedIndex(), c.index) << c.saved;
    }
    ASSERT_TRUE(RegistryStore(registryPath_).WriteDword(kKey, kLanguageValueName, 1033));
    // With a list file that does not exist, even the saved 1033 gives index 0.
    EXPECT_EQ(Switcher((dir_ / "missing.config").string()).ReadSavedIndex(), 0);
}

// LANGUAGE is read first as a colon list, and its first known entry wins ("sv:fr:de" gives 4, for
// fr). After it come LC_ALL, then LC_MESSAGES, then LANG; empty values are passed over like unset
// ones. zh_TW and zh_HK give 2, zh_CN and zh_SG give 0. A C locale, an unknown language, or no
// locale at all gives English, 1.
TEST_F(LanguageSwitcherTest, FirstStartFollowsTheDesktopLocale) {
    const struct {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        int index;
    } cases[] = {
        {nullptr, nullptr, nullptr, "en_US.UTF-8", 1},
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", 0},
        {nullptr, nullptr, nullptr, "zh_TW.UTF-8", 2},
        {nullptr, nullptr, nullptr, "zh_HK", 2},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8@euro", 3},
        {nullptr, nullptr, nullptr, "pt_BR.UTF-8", 7},
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8", 9},
        {nullptr, nullptr, nullptr, "ko_KR.UTF-8", 10},
        {nullptr, nullptr, nullptr, "th_TH.UTF-8", 15},
        {nullptr, nullptr, nullptr, "fr_FR.UTF-8", 4},
        {nullptr, nullptr, nullptr, "es_MX.UTF-8", 5},
        {nullptr, nullptr, nullptr, "it_CH.UTF-8", 6},
        {nullptr, nullptr, nullptr, "pt_PT.UTF-8", 7},
        {nullptr, nullptr, nullptr, "ru_UA.UTF-8", 8},
        {nullptr, nullptr, nullptr, "pl_PL.UTF-8", 11},
        {nullptr, nullptr, nullptr, "tr_TR.UTF-8", 12},
        {nullptr, nullptr, nullptr, "vi_VN", 13},
        {nullptr, nullptr, nullptr, "id_ID.UTF-8", 14},
        {nullptr, nullptr, nullptr, "zh_SG.UTF-8", 0},
        {"zh-Hant-TW", nullptr, nullptr, "en_US.UTF-8", 2},
        {nullptr, nullptr, nullptr, "C.UTF-8", 1},   // no language: English
        {nullptr, nullptr, nullptr, "nl_NL.UTF-8", 1},
        {nullptr, nullptr, nullptr, nullptr, 1},
        {"sv:fr:de", nullptr, nullptr, "en_US.UTF-8", 4},  // the first known of the list
        {nullptr, "ru_RU.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", 8},
        {nullptr, nullptr, "it_IT.UTF-8", "en_US.UTF-8", 6},
        {"", "", "", "es_ES.UTF-8", 5},
    };
    for (const auto& c : cases) {
        SetLocale(c.language, c.all, c.messages, c.lang);
        EXPECT_EQ(Switcher().ReadSavedIndex(), c.index) << (c.lang ? c.lang : "-") << " " << (c.language ? c.language : "-");
    }
    // A saved choice wins over the desktop.
    SetLocale(nullptr, nullptr, nullptr, "en_US.UTF-8");
    // A stored 2052 gives 0 even though the desktop says en_US.
    ASSERT_TRUE(RegistryStore(registryPath_).WriteDword(kKey, kLanguageValueName, 2052));
    EXPECT_EQ(Switcher().ReadSavedIndex(), 0);
}

// Applying the index that is already current returns false. The registry file was deleted first,
// and it does not come back; the hand-set "Marker" face also stays.
TEST_F(LanguageSwitcherTest, ChoosingTheCurrentLanguageAgainChangesAndWritesNothing) {
    CLanguageSwitcher switcher = Switcher();
    ASSERT_TRUE(switcher.ApplyLanguage(1));
    std::filesystem::remove(registryPath_);
    CPaintManagerUI::SetDefaultFont("Marker", 14, false, false, false);
    EXPECT_FALSE(switcher.ApplyLanguage(1));
    EXPECT_FALSE(std::filesystem::exists(registryPath_));
    EXPECT_EQ(DefaultFace(), "Marker");
}

// InterfaceFaceFor gives the face to set, or nullopt when the fonts stay. In this table fonts stay
// only when the previous language's face is the same as the new one's (4 after 3, 1 after 14, 9
// after 9). With no previous language (-1) a face is always set.
TEST_F(LanguageSwitcherTest, FacesFollowTheLanguageAndItsPredecessor) {
    const struct {
        int language;
        int previous;
        const char* face;  // nullptr: fonts stay
    } cases[] = {
        {0, -1, "Noto Sans CJK SC"}, {2, 1, "Noto Sans CJK TC"}, {15, 3, "Noto Sans Thai"}, {3, 15, "Noto Sans"},
        {1, -1, "Noto Sans"},        {1, 0, "Noto Sans"},        {5, 2, "Noto Sans"},      {4, 3, nullptr},
        {1, 14, nullptr},            {9, 1, "Noto Sans CJK JP"}, {10, 9, "Noto Sans CJK KR"}, {8, 10, "Noto Sans"},
        {13, 9, "Noto Sans"},        {9, -1, "Noto Sans CJK JP"}, {2, 0, "Noto Sans CJK TC"}, {9, 9, nullptr},
    };
    for (const auto& c : cases) {
        const auto face = InterfaceFaceFor(c.language, c.previous);
        EXPECT_EQ(face.value_or("(fonts stay)"), c.face ? c.face : "(fonts stay)") << c.language << " after " << c.previous;
    }
    // The same through the switcher: 15 -> 3 sets the Latin face, 3 -> 4 keeps what is there.
    CLanguageSwitcher switcher = Switcher();
    // Thai to German (15 to 3) puts the Latin face back. German to French (3 to 4) keeps the
    // hand-set "Marker", but still saves French's id, 1036.
    ASSERT_TRUE(switcher.ApplyLanguage(15));
    EXPECT_EQ(DefaultFace(), "Noto Sans Thai");
    ASSERT_TRUE(switcher.ApplyLanguage(3));
    EXPECT_EQ(DefaultFace(), "Noto Sans");
    CPaintManagerUI::SetDefaultFont("Marker", 14, false, false, false);
    ASSERT_TRUE(switcher.ApplyLanguage(4));
    EXPECT_EQ(DefaultFace(), "Marker");
    EXPECT_EQ(SavedId(), 1036u);
}

TEST_F(LanguageSwitcherTest, IndexOutsideTheListIsRefused) {
    CLanguageSwitcher switcher = Switcher();
    ASSERT_TRUE(switcher.ApplyLanguage(1));
    // Valid indexes here run 0 to 15. Each refused one leaves the current index at 1 and the
    // stored 1033 as they were.
    for (const int bad : {-1, 16, 1000}) {
        EXPECT_FALSE(switcher.ApplyLanguage(bad)) << bad;
        EXPECT_EQ(switcher.GetLanguageIndex(), 1);
        EXPECT_EQ(SavedId(), 1033u);
    }
}

// A list that is not valid JSON still lets ApplyLanguage(0) return true and set the Simplified
// Chinese face. The English texts stay, however, and no registry file is written.
TEST_F(LanguageSwitcherTest, UnreadableListKeepsTheTextsAndWritesNothing) {
    const std::string list = (dir_ / "Language.config").string();
    std::ofstream(list) << "{ broken";
    CLanguageSwitcher switcher = Switcher(list);
    EXPECT_TRUE(switcher.ApplyLanguage(0));
    EXPECT_EQ(Text("msg_confirm_btn"), "OK");
    EXPECT_EQ(DefaultFace(), "Noto Sans CJK SC");
    EXPECT_FALSE(std::filesystem::exists(registryPath_));
}

// The entry's file points outside the language folder, so no text changes, yet its id 7 is still
// saved.
TEST_F(LanguageSwitcherTest, ListNamingAFileOutsideTheLanguageFolderLoadsNothing) {
    const std::string list = (dir_ / "Language.config").string();
    std::ofstream(list) << R"({"Language": [{"Language_ID": 7, "Language_name": "x", "Language_file": "../res.xml",
                                              "Language_text": "X"}]})";
    CLanguageSwitcher switcher = Switcher(list);
    EXPECT_TRUE(switcher.ApplyLanguage(0));
    EXPECT_EQ(Text("msg_confirm_btn"), "OK");
    EXPECT_EQ(SavedId(), 7u);
}

TEST_F(LanguageSwitcherTest, RefreshReachesOpenWindowsOnly) {
    RecordingWindow* window = OpenWindow("dialogs/MsgWnd.xml");
    // Of the three handles, only the open window's is reached: it receives exactly one
    // kApplyLanguageMessage with wParam 0. The null handle and the handle of no open window
    // receive nothing.
    RefreshLanguageWindows({window->GetHWND(), 0, 0xDEADBEEF});
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].sender, std::to_string(kApplyLanguageMessage));
    EXPECT_EQ(window->messages[0].wParam, 0u);
    delete window;
    Pump();
}

}  // namespace
