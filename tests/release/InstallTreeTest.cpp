// The tree that `cmake --install` gives, which is what the package ships: every command a link
// into the program folder with its manual page, a self-contained program folder, the desktop
// metadata, and the access rule and hardware match for every keyboard the model tables support.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "device/registry/ModelRegistry.h"
#include "device/registry/ModelTables.h"
#include "tests/support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

// The application id names the desktop file, the metainfo file and its <id>, and the icon, so one
// constant ties these checks together.
const char kAppId[] = "org.zorv.WiredManager";
// Program folder relative to the prefix: each command link in bin must resolve into it, and the
// skin, device files and audio library are looked up under it.
const char kProgramFolder[] = "lib/zorv-wired-manager";

// Reads the whole file as bytes; a missing file yields an empty string, which the callers' size,
// match and PNG checks then reject.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lower-case, zero-padded hex, e.g. vendor 0x1234 and product 0xab give "1234:00ab"; udev and
// metainfo ids are lowered to this same form before the sets are compared.
std::string ProductKey(uint16_t vendor, uint16_t product) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", vendor, product);
    return text;
}

std::string Lower(std::string text) {
    // Each byte goes through unsigned char so tolower never receives a negative value.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Vendor and product of every interface row a real device can match.
std::set<std::string> SupportedProducts() {
    // A set, so several interface rows of one keyboard count as one product; rows with a zero
    // vendor are left out.
    std::set<std::string> products;
    for (const DeviceInterfaceRow& row : kInterfaceTable)
        if (row.vendorId != 0) products.insert(ProductKey(row.vendorId, row.productId));
    return products;
}

// The keyboards and the products of the installed device files: every product the program drives.
std::set<std::string> DrivenProducts(const fs::path& deviceFiles) {
    // The installed device files are loaded so that InterfaceTable() includes their rows; the
    // registry is reset after the rows are copied into the set.
    LoadDeviceFiles({deviceFiles});
    std::set<std::string> products;
    for (const DeviceInterfaceRow& row : InterfaceTable())
        if (row.vendorId != 0) products.insert(ProductKey(row.vendorId, row.productId));
    ResetModelRegistry();
    return products;
}

// The install runs once for the whole suite into a fresh prefix, and every test reads that same
// tree.
class InstalledTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* tmp = std::getenv("ZORV_TEST_TMP");
        // The base folder is emptied first so files of an earlier run cannot satisfy any check.
        base_ = fs::path(tmp ? tmp : "/tmp/zorv-install-tree-tests");
        fs::remove_all(base_);
        fs::create_directories(base_);
        prefix_ = base_ / "usr";
        const fs::path log = base_ / "install.log";
        // Install output goes to a log file that is read back so a failing SetUp can print it.
        const pid_t pid = testsupport::Spawn({ZORV_CMAKE, "--install", ZORV_BUILD_TREE, "--prefix", prefix_.string()}, log);
        installStatus_ = testsupport::WaitExit(pid, 120000);
        installLog_ = ReadFile(log);
    }

    void SetUp() override {
        // Each test stops here unless the install exited with 0, so no test reads a partial tree.
        ASSERT_EQ(installStatus_, 0) << "cmake --install failed (is everything built?):\n" << installLog_;
    }

    // The manager is optional, so tests look for its binary in the build tree to decide whether it
    // must be installed.
    static bool ManagerBuilt() { return fs::exists(fs::path(ZORV_BUILD_TREE) / "bin" / "zorv-wired-manager"); }

    static fs::path base_;
    static fs::path prefix_;
    static int installStatus_;
    static std::string installLog_;
};

fs::path InstalledTree::base_;
fs::path InstalledTree::prefix_;
// Stays -1 until SetUpTestSuite stores the real status, so SetUp never passes unless the install
// ran and returned 0.
int InstalledTree::installStatus_ = -1;
std::string InstalledTree::installLog_;

TEST_F(InstalledTree, EveryCommandIsALinkIntoTheProgramFolderWithAManualPage) {
    std::set<std::string> commands;
    // Every entry of bin is checked, so a stray file that is not a link fails too, not only the
    // expected commands.
    for (const auto& entry : fs::directory_iterator(prefix_ / "bin")) {
        const std::string name = entry.path().filename();
        commands.insert(name);
        ASSERT_TRUE(entry.is_symlink()) << name;
        // Relative, so that the tree works wherever the prefix is.
        const fs::path target = fs::read_symlink(entry.path());
        EXPECT_TRUE(target.is_relative()) << name << " -> " << target;
        // weakly_canonical follows the link; canonical throws if the same-named file is missing
        // from the program folder.
        EXPECT_EQ(fs::weakly_canonical(entry.path()), fs::canonical(prefix_ / kProgramFolder / name)) << name;
        // fs::status follows the link, so this checks the target's execute bit for others.
        EXPECT_TRUE((fs::status(entry.path()).permissions() & fs::perms::others_exec) != fs::perms::none) << name;

        const std::string page = ReadFile(prefix_ / "share/man/man1" / (name + ".1.gz"));
        ASSERT_GE(page.size(), 2u) << "no manual page for " << name << " (add resources/linux/man/" << name << ".1)";
        // The first two bytes 0x1f 0x8b are the gzip magic, so the page really is compressed.
        EXPECT_EQ(static_cast<unsigned char>(page[0]), 0x1f) << name;
        EXPECT_EQ(static_cast<unsigned char>(page[1]), 0x8b) << name;
    }
    // These commands must be present; others may exist beside them.
    std::set<std::string> expected{"zorv-emulator", "zorv-hid", "zorv-msg"};
    if (ManagerBuilt()) expected.insert("zorv-wired-manager");
    for (const std::string& command : expected) EXPECT_TRUE(commands.count(command)) << command;
}

TEST_F(InstalledTree, ProgramFolderHoldsThePagesOfEverySupportedKeyboardAndNoSources) {
    const fs::path folder = prefix_ / kProgramFolder;
    // Table paths may use backslashes, e.g. "a\b.xml" becomes skin/a/b.xml under the program
    // folder.
    auto layout = [&](std::string name) {
        for (char& c : name)
            if (c == '\\') c = '/';
        return folder / "skin" / name;
    };
    // The pages a real device reaches; the other families' pages come with their engines.
    const std::set<std::string> supported = SupportedProducts();
    // Index i is used for both kPageTable and kLayoutTable, so the two tables must line up row for
    // row.
    for (size_t i = 0; i < kPageTable.size(); ++i) {
        const DevicePageEntry& page = kPageTable[i];
        // Only rows whose ids reach a real device are checked; the casts match ProductKey's
        // uint16_t arguments.
        if (!supported.count(ProductKey(uint16_t(page.vendorId), uint16_t(page.productId)))) continue;
        EXPECT_TRUE(fs::is_regular_file(layout(page.listEntryLayout))) << page.listEntryLayout;
        EXPECT_TRUE(fs::is_regular_file(layout(kLayoutTable[i].pageLayout))) << kLayoutTable[i].pageLayout;
    }
    for (const char* file : {"skin/res.xml", "skin/lang/lan_en.xml", "skin/lang/lan_cn.xml", "DefaultData/Language.config",
                             "DefaultData/keyboard.Json", "DefaultData/default_light.json"})
        EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;

    // Walks the whole prefix, not just the program folder, so test files, scripts, tables and
    // empty folders are caught anywhere.
    for (const auto& entry : fs::recursive_directory_iterator(prefix_)) {
        const std::string path = entry.path().string();
        EXPECT_EQ(path.find("toolkit-test"), std::string::npos) << path;
        EXPECT_NE(entry.path().extension(), ".py") << path;
        EXPECT_NE(entry.path().extension(), ".tsv") << path;
        if (entry.is_directory()) {
            EXPECT_FALSE(fs::is_empty(entry.path())) << "empty folder " << path;
        }
    }
}

// The headset engine loads the audio library from the program folder by these names.
TEST_F(InstalledTree, ProgramFolderHoldsTheHeadsetAudioLibraryWithItsEntryPoints) {
    const fs::path library = prefix_ / kProgramFolder / "SDK/libosConfLib.so";
    ASSERT_TRUE(fs::is_regular_file(library)) << library;
    // RTLD_NOW resolves every undefined symbol at load, so a dependency the folder lacks fails
    // here instead of at first call.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char* entry : {"ConfLibInit", "ConfLibUnInit", "CreateDeviceList", "GetDeviceCount", "GetDeviceById",
                              "PropertyControl"})
        EXPECT_NE(dlsym(handle, entry), nullptr) << entry;
    dlclose(handle);
}

TEST_F(InstalledTree, EveryDrivenProductHasTheAccessRuleAndAHardwareMatch) {
    const std::set<std::string> supported = DrivenProducts(prefix_ / kProgramFolder / "devices.d");
    // Strictly greater: the device files must add at least one product beyond the compiled table.
    ASSERT_GT(supported.size(), SupportedProducts().size()) << "the installed device files add no product";

    // hidraw lines only: the rule may grant other nodes of the same keyboards too.
    std::set<std::string> granted;
    // The groups capture vendor and product only on lines that match hidraw, both ATTRS and the
    // uaccess tag in this order; other lines are ignored, not failed.
    const std::regex hidrawLine(
        R"re(SUBSYSTEM=="hidraw".*ATTRS\{idVendor\}=="([0-9a-fA-F]{4})".*ATTRS\{idProduct\}=="([0-9a-fA-F]{4})".*TAG\+="uaccess")re");
    std::istringstream rule(ReadFile(prefix_ / "lib/udev/rules.d/70-zorv-wired-manager.rules"));
    for (std::string line; std::getline(rule, line);) {
        std::smatch match;
        // rfind at position 0 is a starts-with test, so a '#' after leading spaces does not mark a
        // comment.
        if (line.rfind('#', 0) != 0 && std::regex_search(line, match, hidrawLine))
            granted.insert(Lower(match[1].str()) + ":" + Lower(match[2].str()));
    }
    // Set equality fails on both a missing and an extra product.
    EXPECT_EQ(granted, supported) << "the udev rule's hidraw lines and the driven products differ";

    // Software centres offer the program for these devices; USB ids are upper-case hex there.
    std::set<std::string> matched;
    const std::string metainfo = ReadFile(prefix_ / "share/metainfo" / (std::string(kAppId) + ".metainfo.xml"));
    // Only upper-case hex matches, so a lower-case entry goes uncounted and shows up as a missing
    // product.
    const std::regex modalias(R"(<modalias>usb:v([0-9A-F]{4})p([0-9A-F]{4})d\*</modalias>)");
    for (auto it = std::sregex_iterator(metainfo.begin(), metainfo.end(), modalias); it != std::sregex_iterator(); ++it)
        matched.insert(Lower((*it)[1].str()) + ":" + Lower((*it)[2].str()));
    EXPECT_EQ(matched, supported) << "the metainfo's modalias list and the driven products differ";
}

// The PNG header's width and height.
std::pair<uint32_t, uint32_t> PngSize(const std::string& bytes) {
    // Fewer than 24 bytes or no "PNG" at offset 1 give {0, 0}, which equals no listed size, so a
    // missing or broken icon fails.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    // Big-endian 32-bit read, the byte order of PNG header fields.
    auto word = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    // Width and height follow the 8-byte signature, the 4-byte chunk length and the 4-byte IHDR
    // type.
    return {word(16), word(20)};
}

TEST_F(InstalledTree, DesktopEntryMetainfoAndIconsNameTheSameProgram) {
    if (!ManagerBuilt()) GTEST_SKIP() << "the manager is not part of this build (ZORV_BUILD_UI=OFF)";
    const std::string desktopName = std::string(kAppId) + ".desktop";
    const std::string desktop = ReadFile(prefix_ / "share/applications" / desktopName);
    std::smatch match;
    // The leading newline is required, so an Exec on the very first line is not found;
    // "Exec=zorv-wired-manager --hidden" captures "zorv-wired-manager".
    ASSERT_TRUE(std::regex_search(desktop, match, std::regex(R"(\nExec=([^ \n]+))")));
    EXPECT_TRUE(fs::exists(prefix_ / "bin" / match[1].str())) << match[1];
    ASSERT_TRUE(std::regex_search(desktop, match, std::regex(R"(\nIcon=([^\n]+))")));
    const std::string icon = match[1];
    EXPECT_EQ(icon, kAppId);

    const fs::path hicolor = prefix_ / "share/icons/hicolor";
    EXPECT_TRUE(fs::is_regular_file(hicolor / "scalable/apps" / (icon + ".svg")));
    // Each size folder, e.g. 48x48, must hold a PNG whose header reads 48 by 48.
    for (uint32_t size : {16u, 24u, 32u, 48u, 64u, 128u, 256u}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(PngSize(ReadFile(hicolor / folder / "apps" / (icon + ".png"))), std::make_pair(size, size)) << folder;
    }

    const std::string metainfo = ReadFile(prefix_ / "share/metainfo" / (std::string(kAppId) + ".metainfo.xml"));
    EXPECT_NE(metainfo.find("<id>" + std::string(kAppId) + "</id>"), std::string::npos);
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">" + desktopName + "</launchable>"), std::string::npos);
    EXPECT_EQ(metainfo.find('@'), std::string::npos) << "a configure variable was left unreplaced";
    const std::regex binary(R"(<binary>([^<]+)</binary>)");
    // Every <binary> the metainfo names must exist as an installed command.
    for (auto it = std::sregex_iterator(metainfo.begin(), metainfo.end(), binary); it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(fs::exists(prefix_ / "bin" / (*it)[1].str())) << (*it)[1];
    EXPECT_NE(metainfo.find("<caption>"), std::string::npos) << "screenshots need their captions";
}

}  // namespace
