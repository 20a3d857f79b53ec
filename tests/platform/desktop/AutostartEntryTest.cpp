// The XDG autostart entry: written atomically where the session looks for it, read back as on or
// off, removed again, a clear error where the folder cannot be written, and contents the desktop's
// own validator accepts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/desktop/AutostartEntry.h"

namespace {
namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "Key=value" lines of the [Desktop Entry] group whose key is exactly key.
std::string Line(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0) return line;
    return {};
}

class AutostartEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* root = std::getenv("ZORV_TEST_TMP");
        home_ = fs::path(root && *root ? root : "/tmp/zorv-autostart") /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(home_);
        fs::create_directories(home_);
        setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        chmod(home_.c_str(), 0700);
        fs::remove_all(home_);
    }
    fs::path EntryFile() const { return home_ / "autostart" / "org.zorv.WiredManager.desktop"; }

    fs::path home_;
    AutostartEntry entry_;
};

TEST_F(AutostartEntryTest, OnWritesTheEntryOffRemovesIt) {
    EXPECT_FALSE(entry_.IsEnabled());
    EXPECT_EQ(AutostartEntry::Path(), EntryFile().string());
    ASSERT_EQ(entry_.SetEnabled(true), "");
    EXPECT_TRUE(entry_.IsEnabled());
    const std::string text = ReadText(EntryFile());
    EXPECT_EQ(Line(text, "Exec"), "Exec=zorv-wired-manager --hidden");
    EXPECT_EQ(Line(text, "X-GNOME-Autostart-enabled"), "X-GNOME-Autostart-enabled=true");
    // Nothing of the atomic write is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(EntryFile().parent_path()), fs::directory_iterator()), 1);
    ASSERT_EQ(entry_.SetEnabled(true), "");  // again: still one entry
    ASSERT_EQ(entry_.SetEnabled(false), "");
    EXPECT_FALSE(fs::exists(EntryFile()));
    EXPECT_FALSE(entry_.IsEnabled());
    EXPECT_EQ(entry_.SetEnabled(false), "");  // nothing to remove is no error
}

TEST_F(AutostartEntryTest, AnEntryTheSessionWouldSkipReadsAsOff) {
    // The desktop's own settings tools turn an entry off by these keys instead of removing it.
    const struct {
        const char* extra;
        bool enabled;
    } cases[] = {
        {"", true},
        {"Hidden=true\n", false},
        {"Hidden = true\n", false},
        {"X-GNOME-Autostart-enabled=false\n", false},
        {"Hidden=false\n", true},
    };
    fs::create_directories(EntryFile().parent_path());
    for (const auto& c : cases) {
        std::ofstream(EntryFile()) << "[Desktop Entry]\nType=Application\nName=Zorv Wired Manager\nExec=zorv-wired-manager --hidden\n"
                                   << c.extra;
        EXPECT_EQ(entry_.IsEnabled(), c.enabled) << c.extra;
    }
    // A key of another group is not the entry's.
    std::ofstream(EntryFile()) << "[Desktop Entry]\nExec=zorv-wired-manager --hidden\n[Desktop Action x]\nHidden=true\n";
    EXPECT_TRUE(entry_.IsEnabled());
}

TEST_F(AutostartEntryTest, AFolderThatCannotBeWrittenGivesTheErrorAndLeavesNothing) {
    if (geteuid() == 0) {
        // Root writes through the permission bits: a file where the folder should be stops it.
        std::ofstream(home_ / "autostart") << "not a folder";
    } else {
        ASSERT_EQ(chmod(home_.c_str(), 0500), 0);
    }
    EXPECT_EQ(entry_.SetEnabled(true), AutostartEntry::kWriteFailedKey);
    EXPECT_FALSE(entry_.IsEnabled());
}

TEST_F(AutostartEntryTest, ContentsPassTheValidatorAndNameTheInstalledApplication) {
    const std::string text = AutostartEntry::Contents();
    const std::string installed = ReadText(ZORV_INSTALLED_DESKTOP_FILE);
    for (const char* key : {"Name", "Comment", "Icon", "Type", "Terminal"})
        EXPECT_EQ(Line(text, key), Line(installed, key)) << key;
    ASSERT_EQ(entry_.SetEnabled(true), "");
    if (system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    const std::string command = "desktop-file-validate '" + EntryFile().string() + "' > '" + (home_ / "validate.out").string() + "' 2>&1";
    EXPECT_EQ(system(command.c_str()), 0) << ReadText(home_ / "validate.out");
    EXPECT_EQ(ReadText(home_ / "validate.out"), "");
}

}  // namespace
