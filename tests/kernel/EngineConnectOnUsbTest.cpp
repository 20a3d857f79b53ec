// The mouse (on its cable and through its receiver), the mouse pad and the headset as real USB
// devices in the manager's window (offscreen): what each engine sends when it connects reaches the
// device byte for byte through hidraw and usbhid, and the device's own events reach the engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "KernelTestSupport.h"
#include "app/devicelist/DeviceList.h"
#include "device/registry/ModelRegistry.h"
#include "engines/headset/HeadsetZoneReports.h"
#include "engines/headset/LitAccessoryDevice.h"
#include "engines/headset/TorvanelHS6533Device.h"
#include "engines/mouse/TorvanelMouseDevice.h"
#include "platform/DebugOutput.h"
#include "tests/e2e/journey/JourneyFixture.h"
#include "tools/zorv-emulator/EmulatedKeyboard.h"

using namespace journey;

namespace {

using Packet = std::vector<uint8_t>;

constexpr uint8_t kCodeStreamFrame = 0x12;  // frames go unlogged: a busy channel drops them
constexpr uint8_t kCodePowerStatus = 0x1A;  // read by the entry's timer at its own pace
constexpr uint8_t kCodeReadMemory = 0x05;
constexpr uint8_t kCodeLinkCheck = 0xAA;
constexpr size_t kPacketCodeByte = 3;

// What the device answers with, and what the engine makes of it.
enum class Heard { ProfileAndStage, SettingsReadAgain };

struct FamilyCase {
    const char* label;
    uint16_t productId;      // the product on the bus
    uint16_t pageProductId;  // the product of the page it leads to (the receiver: the mouse's)
    std::vector<uint8_t> connectCodes;  // the start of its commands, power reads left out
    uint16_t event;
    Heard heard;
};

// The mouse: begin, information block, button table, end; through the receiver the link check
// first, and the block and the table take two packets each (24 bytes a packet there); the pad: begin, information block, end; the headset sends no command when it connects,
// only its lighting in zone reports.
const FamilyCase kFamilies[] = {
    {"MouseCable", 0x6001, 0x6001, {0x01, 0x03, 0x07, 0x02}, 0x1123, Heard::ProfileAndStage},
    {"MouseReceiver", 0x6002, 0x6001, {0xAA, 0x01, 0x03, 0x03, 0x07, 0x07, 0x02}, 0x1123, Heard::ProfileAndStage},
    {"MousePad", 0x6110, 0x6110, {0x01, 0x03, 0x02}, emu::kEventSync, Heard::SettingsReadAgain},
    {"Headset", 0x1630, 0x1630, {}, emu::kEventSync, Heard::SettingsReadAgain},
};

// The requests the command channel wrote, from its debug dump: "命令" and two lines of 32 bytes.
std::vector<Packet> LoggedRequests(const std::string& text) {
    std::vector<Packet> packets;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line != "命令") continue;
        Packet packet;
        for (int half = 0; half < 2 && std::getline(lines, line); ++half) {
            std::istringstream bytes(line);
            for (unsigned value; bytes >> std::hex >> value;) packet.push_back(static_cast<uint8_t>(value));
        }
        packets.push_back(packet);
    }
    return packets;
}

// The command codes; power reads left out, link checks next to each other counted once (the
// entry's timer checks the receiver's link at its own pace, too).
std::vector<uint8_t> CodesOf(const std::vector<Packet>& packets) {
    std::vector<uint8_t> codes;
    for (const Packet& packet : packets) {
        if (packet.size() <= kPacketCodeByte || packet[kPacketCodeByte] == kCodePowerStatus) continue;
        const uint8_t code = packet[kPacketCodeByte];
        if (code == kCodeLinkCheck && !codes.empty() && codes.back() == kCodeLinkCheck) continue;
        codes.push_back(code);
    }
    return codes;
}

class EngineConnectOnUsb : public JourneyTest {
protected:
    void SetUp() override {
        SKIP_WITHOUT_USB_GADGETS();
        JourneyTest::SetUp();
        started_ = true;
        // No sound server here: the headset's audio panels say so in the page, its lights run.
        setenv("PULSE_SERVER", ("unix:" + (dir_ / "no-sound-server").string()).c_str(), 1);
        const DeviceFileReport report = LoadDeviceFiles(DeviceFileFolders());
        for (const std::string& problem : report.problems) ADD_FAILURE() << problem;
        // Nobody is at the screen: a message box that opens is a failure, and is closed.
        watchdog_.setInterval(100);
        QObject::connect(&watchdog_, &QTimer::timeout, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a message box opened: " << box->windowTitle().toStdString();
                box->close();
            }
        });
        watchdog_.start();
    }
    void TearDown() override {
        watchdog_.stop();
        if (!started_) return;
        JourneyTest::TearDown();
        ResetModelRegistry();
        unsetenv("PULSE_SERVER");
    }

    CTorvanelUSBDevice* EngineOf(uint16_t pageProductId) const {
        for (const DevicePageRecord& page : window_->DeviceList()->Pages())
            if (page.pageRow >= 0 && page.engine && PageTable()[static_cast<size_t>(page.pageRow)].productId == pageProductId)
                return page.engine;
        return nullptr;
    }
    bool AnyChannelOpen() const {
        for (const DevicePageRecord& page : window_->DeviceList()->Pages())
            if (page.engine && page.engine->CommandChannel().IsConnected()) return true;
        return false;
    }
    // The command packets the device took, frames left out (the channel does not log them).
    static std::vector<Packet> DeviceRequests(const kerneltest::GadgetProduct& gadget) {
        std::vector<Packet> packets;
        for (const emu::PacketLogEntry& entry : gadget.PacketLog())
            if (entry.bytes.size() > kPacketCodeByte && entry.bytes[kPacketCodeByte] != kCodeStreamFrame)
                packets.push_back(entry.bytes);
        return packets;
    }
    // Every request the device took is the one the engine wrote, in the same order (the engine may
    // be one request ahead: logged, not yet through the bus).
    static void ExpectSameBytes(const std::vector<Packet>& atDevice, const std::vector<Packet>& written) {
        ASSERT_LE(atDevice.size(), written.size()) << "the device took requests the engine never wrote";
        for (size_t i = 0; i < atDevice.size(); ++i)
            EXPECT_EQ(atDevice[i], written[i]) << "request " << i << " changed on its way";
    }

    QTimer watchdog_;
    bool started_ = false;
};

TEST_F(EngineConnectOnUsb, EveryFamilyConnectsByteForByteAndHearsItsDevice) {
    CMainWnd& w = Open();
    ASSERT_TRUE(PumpUntil([&] { return w.IsWindowVisible(); }, kerneltest::kWindowWaitMs));
    DebugCapture debug;
    for (const FamilyCase& family : kFamilies) {
        SCOPED_TRACE(family.label);
        // The product before is gone, its channel closed: nothing of it is logged any more.
        ASSERT_TRUE(PumpUntil([&] { return NoDeviceShown() && !AnyChannelOpen(); }, 10000));
        debug.Clear();
        kerneltest::GadgetProduct gadget(family.productId, std::string("connect-") + family.label);
        std::string error;
        ASSERT_TRUE(gadget.Plug(error)) << error;

        // Connected: the page is there and shown, the connect sequence went through the bus.
        const bool commands = !family.connectCodes.empty();
        const size_t wanted = family.connectCodes.size();
        ASSERT_TRUE(PumpUntil([&] {
            CTorvanelUSBDevice* engine = EngineOf(family.pageProductId);
            if (!engine || !engine->CommandChannel().IsConnected()) return false;
            return commands ? CodesOf(DeviceRequests(gadget)).size() >= wanted
                            : gadget.ZoneReports().size() >= 2 * kZoneReportCount;
        }, 20000)) << "not connected; the device took " << ::testing::PrintToString(CodesOf(DeviceRequests(gadget)));
        CTorvanelUSBDevice* engine = EngineOf(family.pageProductId);
        EXPECT_EQ(w.ActiveDevice(), engine);
        const std::vector<uint8_t> codes = CodesOf(DeviceRequests(gadget));
        EXPECT_EQ(std::vector<uint8_t>(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(wanted)),
                  family.connectCodes)
            << ::testing::PrintToString(codes);
        ExpectSameBytes(DeviceRequests(gadget), LoggedRequests(debug.Text()));

        // The headset's lighting: once its preview stops, the last twelve reports the device took
        // are the zone reports of the engine's last frame.
        if (auto* headset = static_cast<CTorvanelHS6533Device*>(engine->GetInterface(CTorvanelHS6533Device::kClassName))) {
            headset->StopPreview();
            const ZoneReportSet expected = BuildZoneReports(headset->Renderer().Frame());
            auto lastTwelve = [&] {
                const auto reports = gadget.ZoneReports();
                if (reports.size() < kZoneReportCount) return false;
                for (size_t i = 0; i < kZoneReportCount; ++i) {
                    const auto& report = reports[reports.size() - kZoneReportCount + i];
                    if (!std::equal(report.begin(), report.end(), expected[i].begin(), expected[i].end())) return false;
                }
                return true;
            };
            EXPECT_TRUE(PumpUntil(lastTwelve, 3000)) << "the last frame's zone reports did not reach the headset as sent";
        }

        // The device's own event, on its event interface.
        auto reads = [&] {
            const std::vector<uint8_t> now = CodesOf(DeviceRequests(gadget));
            return std::count(now.begin(), now.end(), kCodeReadMemory);
        };
        const auto readsBefore = reads();
        ASSERT_EQ(debug.Count(kAccessorySyncLine), 0u);
        ASSERT_TRUE(gadget.SendEvent(family.event));
        if (family.heard == Heard::ProfileAndStage) {
            auto* mouse = static_cast<CTorvanelMouseDevice*>(engine->GetInterface(CTorvanelMouseDevice::kClassName));
            ASSERT_NE(mouse, nullptr);
            EXPECT_TRUE(PumpUntil([&] { return mouse->DeviceProfile() == 3 && mouse->CachedActiveStage() == 2; }, 5000))
                << "profile " << int(mouse->DeviceProfile()) << ", stage " << int(mouse->CachedActiveStage());
        } else {
            // A sync request: heard by the engine's listener, which has the settings read again.
            EXPECT_TRUE(PumpUntil([&] { return debug.Count(kAccessorySyncLine) == 1; }, 5000)) << "the event was not heard";
            EXPECT_TRUE(PumpUntil([&] { return reads() > readsBefore; }, 5000))
                << ::testing::PrintToString(CodesOf(DeviceRequests(gadget)));
        }
        ExpectSameBytes(DeviceRequests(gadget), LoggedRequests(debug.Text()));
    }
}

}  // namespace
