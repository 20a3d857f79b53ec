// The installed udev rule against real USB devices: `udevadm test` on the hidraw and input nodes
// of each product, with the rule in /etc/udev/rules.d of the virtual machine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
    uint16_t productId;  // the emulated product
    // The USB ids it shows on the bus: its own, or another product's with the same interfaces.
    uint16_t busVendorId;
    uint16_t busProductId;
    bool tagged;
};

// Every product the manager drives gets its nodes; products of the same vendors that the manager
// does not drive keep theirs (0c76 is the headset's audio chip maker: many products of other
// makers carry it).
const RuleCase kRuleCases[] = {
    {"T5K1", 0x5062, 0x7A61, 0x5062, true},
    {"T3H7", 0x5085, 0x7A61, 0x5085, true},
    {"T3N9", 0x5086, 0x7A61, 0x5086, true},
    {"MouseCable", 0x6001, 0x7A61, 0x6001, true},
    {"MouseReceiver", 0x6002, 0x7A61, 0x6002, true},
    {"MousePad", 0x6110, 0x7A61, 0x6110, true},
    {"Headset", 0x1630, 0x0C76, 0x1630, true},
    {"OtherProductOfTheVendor", 0x5062, 0x7A61, 0x5099, false},
    {"OtherProductOfTheChipMaker", 0x1630, 0x0C76, 0x1631, false},
};

using Pipe = std::unique_ptr<FILE, int (*)(FILE*)>;

Pipe StartCommand(const std::string& command) { return Pipe(popen(command.c_str(), "r"), pclose); }

std::string OutputOf(Pipe& pipe) {
    std::string output;
    if (!pipe) return output;
    std::array<char, 4096> chunk{};
    while (fgets(chunk.data(), chunk.size(), pipe.get())) output += chunk.data();
    return output;
}

std::string RunCommand(const std::string& command) {
    Pipe pipe = StartCommand(command);
    return OutputOf(pipe);
}

// The node's /dev entry exists (its uevent names it).
bool HasDeviceNode(const std::string& syspath) {
    std::ifstream uevent(syspath + "/uevent");
    for (std::string line; std::getline(uevent, line);)
        if (line.rfind("DEVNAME=", 0) == 0) return fs::exists("/dev/" + line.substr(8));
    return false;
}

// What udev's rules make of a device: `udevadm test` on it, started at once for every node (they
// take seconds each on an emulated machine).
Pipe StartUdevTest(const std::string& syspath) { return StartCommand("udevadm test --action=add " + syspath + " 2>/dev/null"); }

bool TaggedUaccess(const std::string& output) {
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
    gadget.PresentAs(product.busVendorId, product.busProductId);
    std::string error;
    ASSERT_TRUE(gadget.Plug(error)) << error;

    // Every HID interface has its hidraw node; every one with keys, buttons or media keys an
    // input node.
    std::vector<std::string> nodes, events;
    for (int waited = 0; waited < 10000; waited += 50) {
        nodes = kerneltest::NodesOfProduct("hidraw", "hidraw", product.busVendorId, product.busProductId);
        events = kerneltest::NodesOfProduct("input", "event", product.busVendorId, product.busProductId);
        if (!nodes.empty() && !events.empty() && std::all_of(nodes.begin(), nodes.end(), HasDeviceNode)) break;
        usleep(50 * 1000);
    }
    ASSERT_FALSE(nodes.empty());
    ASSERT_FALSE(events.empty()) << "usbhid made no input node of the product";
    nodes.insert(nodes.end(), events.begin(), events.end());
    std::vector<Pipe> tests;
    for (const std::string& node : nodes) tests.push_back(StartUdevTest(node));
    for (size_t i = 0; i < nodes.size(); ++i) {
        const std::string output = OutputOf(tests[i]);
        EXPECT_EQ(TaggedUaccess(output), product.tagged) << nodes[i] << "\n" << output;
    }
}

// A product the manager drives (a row of the compiled tables or of the shipped device files) that
// the cases above do not plug in would go untested.
TEST(UdevRuleCases, EveryDrivenProductIsPluggedIn) {
    LoadDeviceFiles(DeviceFileFolders());
    for (const DeviceInterfaceRow& row : InterfaceTable()) {
        if (row.vendorId == 0) continue;
        const bool covered = std::any_of(std::begin(kRuleCases), std::end(kRuleCases), [&](const RuleCase& c) {
            return c.tagged && c.busVendorId == row.vendorId && c.busProductId == row.productId;
        });
        EXPECT_TRUE(covered) << std::hex << row.vendorId << ":" << row.productId;
    }
    ResetModelRegistry();
}

INSTANTIATE_TEST_SUITE_P(Products, UdevRule, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
