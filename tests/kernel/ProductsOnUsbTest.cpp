// Every product as a real USB device (dummy_hcd, a configfs HID gadget, usbhid, hidraw): what the
// manager lists, a command exchange and a device event through the kernel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ChannelCommands.h"
#include "HexText.h"
#include "KernelTestSupport.h"
#include "device/hid/HidInterface.h"
#include "device/registry/ModelRegistry.h"

namespace {

using kerneltest::GadgetProduct;

// Compared with InterfaceTable's interfaceRole. kNoRole also covers a listed path that matched no
// row.
constexpr int kNoRole = -1;
constexpr int kCommandRole = 0;
constexpr int kEventRole = 255;

// Each field is compared with the ListedInterface field of the same name, entry by entry in
// listing order.
struct ExpectedPath {
    uint16_t interfaceNumber, collectionNumber, usagePage, usage, inputLength, outputLength;
    int role;
};

// `version` is expected on every listed path of the product.
struct ProductCase {
    const char* label;
    uint16_t vendorId, productId, version;
    std::vector<ExpectedPath> paths;  // in listing order
};

// The boot interface 0 of a keyboard or mouse is the real device's; the manager leaves it alone.
const ExpectedPath kBootKeyboard{0, 0, 0x0001, 0x0006, 9, 2, kNoRole};
const ExpectedPath kBootMouse{0, 0, 0x0001, 0x0002, 5, 0, kNoRole};
// Interface 1 holds four collections in order. The last one, on page 0xFF1C, is the command path,
// with 64-byte reports both ways.
const std::vector<ExpectedPath> kKeyboardPaths = {
    kBootKeyboard,
    {1, 1, 0x0001, 0x0006, 21, 2, kNoRole},
    {1, 2, 0x0001, 0x0080, 2, 0, kNoRole},
    {1, 3, 0x000C, 0x0001, 3, 0, kEventRole},
    {1, 4, 0xFF1C, 0x0092, 64, 64, kCommandRole},
};
const std::vector<ExpectedPath> kMousePaths = {
    kBootMouse,
    {1, 1, 0x000C, 0x0001, 3, 0, kEventRole},
    {1, 2, 0xFF1C, 0x0092, 64, 64, kCommandRole},
};

// Each row becomes one test instance named by its label. The mouse pad and headset list no boot
// interface, and their collections sit on interfaces 2 and 3. The headset row is also the only one
// with a vendor id other than 0x7A61.
const ProductCase kProducts[] = {
    {"T5K1", 0x7A61, 0x5062, 0x0107, kKeyboardPaths},
    {"T3H7", 0x7A61, 0x5085, 0x0103, kKeyboardPaths},
    {"T3N9", 0x7A61, 0x5086, 0x0102, kKeyboardPaths},
    {"MouseCable", 0x7A61, 0x6001, 0x0103, kMousePaths},
    {"MouseReceiver", 0x7A61, 0x6002, 0x0103, kMousePaths},
    {"MousePad", 0x7A61, 0x6110, 0x0100,
     {{2, 1, 0x000C, 0x0001, 3, 0, kEventRole}, {2, 2, 0xFF1C, 0x0092, 64, 64, kCommandRole}}},
    {"Headset", 0x0C76, 0x1630, 0x0100,
     {{3, 1, 0x000C, 0x0001, 3, 0, kEventRole}, {3, 2, 0xFF1C, 0x0092, 64, 64, kCommandRole}}},
};

class ProductsOnUsb : public ::testing::TestWithParam<ProductCase> {
protected:
    void SetUp() override {
        SKIP_WITHOUT_USB_GADGETS();
        LoadDeviceFiles(DeviceFileFolders());
    }
};

// A negative row means the path matched no table row.
int RoleOfRow(int row) {
    if (row < 0) return kNoRole;
    return InterfaceTable()[static_cast<size_t>(row)].interfaceRole;
}

// Returns the first listed path whose row has the role, or an empty string, which the callers
// assert against.
std::string PathWithRole(const std::vector<ListedInterface>& listing, int role) {
    for (const ListedInterface& item : listing)
        if (RoleOfRow(item.row) == role) return item.path;
    return {};
}

TEST_P(ProductsOnUsb, ListedMatchedExchangedAndHeard) {
    const ProductCase& product = GetParam();
    GadgetProduct gadget(product.productId, std::string("usb-") + product.label);
    std::string error;
    ASSERT_TRUE(gadget.Plug(error)) << error;

    // Waits for exactly as many open paths as the case lists. After 10 s the listing comes back
    // anyway, so the size assertion below prints what was there.
    const std::vector<ListedInterface> listing =
        kerneltest::WaitForListing(product.vendorId, product.productId, product.paths.size(), 10000);
    std::printf("%s", ListingToText(listing).c_str());
    ASSERT_EQ(listing.size(), product.paths.size()) << ListingToText(listing);
    for (size_t i = 0; i < listing.size(); ++i) {
        const ListedInterface& got = listing[i];
        const ExpectedPath& want = product.paths[i];
        SCOPED_TRACE(got.path);
        // rfind at position 0 tests for a prefix: the path must start with "hidraw:/dev/hidraw".
        EXPECT_EQ(got.path.rfind("hidraw:/dev/hidraw", 0), 0u);
        EXPECT_TRUE(got.opened) << got.problem;
        EXPECT_EQ(got.version, product.version);
        EXPECT_EQ(got.interfaceNumber, want.interfaceNumber);
        EXPECT_EQ(got.collectionNumber, want.collectionNumber);
        EXPECT_EQ(got.usagePage, want.usagePage);
        EXPECT_EQ(got.usage, want.usage);
        EXPECT_EQ(got.inputLength, want.inputLength);
        EXPECT_EQ(got.outputLength, want.outputLength);
        EXPECT_EQ(RoleOfRow(got.row), want.role);
    }

    // A request through hidraw and usbhid reaches the firmware byte for byte; its answer comes back.
    const std::string commandPath = PathWithRole(listing, kCommandRole);
    ASSERT_FALSE(commandPath.empty());
    // The packet log is read before and after the exchange. Exactly one new entry shows that the
    // request reached the firmware as one packet, and the next lines compare that entry with the
    // request bytes from the run's JSON.
    const std::vector<emu::PacketLogEntry> before = gadget.PacketLog();
    ChannelRun run = RunExchange(commandPath, {0x04, 0x00, 0x00, 0x01}, true);
    ASSERT_TRUE(run.opened) << run.openProblem;
    EXPECT_TRUE(run.ok) << run.text;
    const std::vector<emu::PacketLogEntry> after = gadget.PacketLog();
    ASSERT_EQ(after.size(), before.size() + 1);
    std::vector<uint8_t> request, reply;
    ASSERT_TRUE(ParseHexBytes(run.json["request"].asString(), request, error)) << error;
    ASSERT_TRUE(ParseHexBytes(run.json["reply"].asString(), reply, error)) << error;
    EXPECT_EQ(after.back().bytes, request);
    ASSERT_EQ(reply.size(), 64u);
    EXPECT_EQ(reply[3], 0x01);  // the reply carries the command code

    // A device event arrives as an input report on the event collection.
    const std::string eventPath = PathWithRole(listing, kEventRole);
    ASSERT_FALSE(eventPath.empty());
    CHidInterface events;
    ASSERT_EQ(events.Open(eventPath, 1, 0, 1, 0), 1);
    ASSERT_TRUE(gadget.SendEvent(0x0401));
    // The buffer is sized from the interface's input report length. For every event collection in
    // the table, that is 3 bytes, which is what the read must return.
    std::vector<uint8_t> report(events.InputReport.size());
    uint32_t read = 0;
    ASSERT_EQ(events.ReadReport(report.data(), static_cast<uint32_t>(report.size()), &read, 2000), 1);
    ASSERT_EQ(read, 3u);
    // The sent code 0x0401 appears after the leading 0x03 as 0x01 then 0x04, low byte first.
    EXPECT_EQ(report[0], 0x03);
    EXPECT_EQ(report[1], 0x01);
    EXPECT_EQ(report[2], 0x04);
    events.Close();
}

// The label names each instance, for example
// EveryProduct/ProductsOnUsb.ListedMatchedExchangedAndHeard/T5K1.
INSTANTIATE_TEST_SUITE_P(EveryProduct, ProductsOnUsb, ::testing::ValuesIn(kProducts),
                         [](const auto& info) { return std::string(info.param.label); });

// The headset takes its zone colours as output report 0xFF (16 bytes after the id), which the host
// sends on the interrupt OUT endpoint of the vendor collection.
TEST(HeadsetOnUsb, ZoneOutputReportReachesTheFirmware) {
    SKIP_WITHOUT_USB_GADGETS();
    LoadDeviceFiles(DeviceFileFolders());
    GadgetProduct headset(0x1630, "usb-zones");
    std::string error;
    ASSERT_TRUE(headset.Plug(error)) << error;
    // Two paths, as in the headset row above: the event collection and the command collection.
    const std::vector<ListedInterface> listing = kerneltest::WaitForListing(0x0C76, 0x1630, 2, 10000);
    const std::string commandPath = PathWithRole(listing, kCommandRole);
    ASSERT_FALSE(commandPath.empty()) << ListingToText(listing);
    CHidInterface vendor;
    ASSERT_EQ(vendor.Open(commandPath, 1, 1, 1, 0), 1);
    // A 17-byte report: the id 0xFF, then 0x10 through 0x1F.
    std::vector<uint8_t> report = {0xFF};
    for (uint8_t i = 0; i < 16; ++i) report.push_back(static_cast<uint8_t>(0x10 + i));
    uint32_t written = 0;
    ASSERT_EQ(vendor.WriteReport(report.data(), static_cast<uint32_t>(report.size()), &written, 1000), 1);
    std::vector<std::vector<uint8_t>> zones;
    // Polls up to 200 times with 10 ms pauses, about 2 s, until the emulator has taken a zone
    // report. The report must then arrive once, with its id byte included.
    for (int i = 0; i < 200 && zones.empty(); ++i) {
        zones = headset.ZoneReports();
        if (zones.empty()) usleep(10 * 1000);
    }
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0], report);
    vendor.Close();
}

}  // namespace
