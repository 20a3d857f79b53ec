// The capture program stands beside the application: it may use the layers below the
// application (the platform, where the protocol both sides speak lives), never the application.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ApplicationIncludes(const fs::path& folder) {
    static const std::regex include(R"(^\s*#\s*include\s*"(app/[^"]+)\")");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream source(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(source, line))
            if (std::regex_search(line, match, include))
                found.push_back(entry.path().filename().string() + ": " + match[1].str());
    }
    return found;
}

TEST(CaptureProgramLayers, IncludesNoHeaderOfTheApplication) {
    const fs::path folder = fs::path(ZORV_SOURCE_DIR) / "tools" / "audiocapture";
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    const std::vector<std::string> found = ApplicationIncludes(folder);
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

}  // namespace
