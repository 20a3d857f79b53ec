// The installed udev rule against real USB devices: `udevadm test` on the hidraw and input nodes
// of each product, with the rule in /etc/udev/rules.d of the virtual machine.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KernelTestSupport.h"
#include "device/registry/ModelRegistry.h"

namespace fs = std::filesystem;

namespace {

constexpr char kInstalledRule[] = "/etc/udev/rules.d/70-zorv-wired-manager.rules";

struct RuleCase {
    const char* label;
    uint16_t productId;
    size_t paths;  // what the manager lists of it once it is there
    bool tagged;
};

// The keyboards are the rule's products; the mouse, same vendor, is another product to it.
const RuleCase kRuleCases[] = {
    {"T5K1", 0x5062, 5, true},
    {"T3H7", 0x5085, 5, true},
    {"T3N9", 0x5086, 5, true},
    {"MouseOfTheSameVendor", 0x6001, 3, false},
};

std::string RunCommand(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return output;
    std::array<char, 4096> chunk{};
    while (fgets(chunk.data(), chunk.size(), pipe.get())) output += chunk.data();
    return output;
}

bool TaggedUaccess(const std::string& syspath, std::string& output) {
    output = RunCommand("udevadm test --action=add " + syspath + " 2>/dev/null");
    size_t at = 0;
    while ((at = output.find("TAGS=", at)) != std::string::npos) {
        const size_t lineEnd = output.find('\n', at);
        if (output.substr(at, lineEnd - at).find(":uaccess:") != std::string::npos) return true;
        at = lineEnd;
    }
    return false;
}

class UdevRule : public ::testing::TestWithParam<RuleCase> {
protected:
    static void SetUpTestSuite() {
        if (!kerneltest::MissingUsbGadgetSupport().empty() || !fs::exists("/run/udev/control")) return;
        std::error_code ec;
        fs::create_directories(fs::path(kInstalledRule).parent_path(), ec);
        fs::copy_file(ZORV_UDEV_RULE, kInstalledRule, fs::copy_options::overwrite_existing, ec);
        RunCommand("udevadm control --reload");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (fs::remove(kInstalledRule, ec)) RunCommand("udevadm control --reload");
    }
    void SetUp() override {
        SKIP_WITHOUT_USB_GADGETS();
        if (!fs::exists("/run/udev/control")) GTEST_SKIP() << "no udev daemon runs here (/run/udev/control)";
        if (!fs::exists(kInstalledRule)) GTEST_SKIP() << "the rule could not be installed in " << kInstalledRule;
        LoadDeviceFiles(DeviceFileFolders());
    }
};

TEST_P(UdevRule, TagsItsProductsNodesUaccessAndNoOthers) {
    const RuleCase& product = GetParam();
    kerneltest::GadgetProduct gadget(product.productId, std::string("rule-") + product.label);
    std::string error;
    ASSERT_TRUE(gadget.Plug(error)) << error;
    ASSERT_EQ(kerneltest::WaitForListing(0x7A61, product.productId, product.paths, 10000).size(), product.paths);

    std::vector<std::string> nodes = kerneltest::NodesOfProduct("hidraw", "hidraw", 0x7A61, product.productId);
    ASSERT_FALSE(nodes.empty());
    const std::vector<std::string> events = kerneltest::NodesOfProduct("input", "event", 0x7A61, product.productId);
    ASSERT_FALSE(events.empty()) << "usbhid made no input node of the product";
    nodes.insert(nodes.end(), events.begin(), events.end());
    for (const std::string& node : nodes) {
        std::string output;
        EXPECT_EQ(TaggedUaccess(node, output), product.tagged) << node << "\n" << output;
    }
}

INSTANTIATE_TEST_SUITE_P(Products, UdevRule, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
