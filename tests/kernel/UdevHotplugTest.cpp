// Hot-plug through the real udev monitor: systemd-udevd runs in the virtual machine (started by
// run_in_vm.sh), the kernel's uevents go through its rules to the manager's monitor.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <systemd/sd-device.h>
#include <systemd/sd-event.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ChannelCommands.h"
#include "KernelTestSupport.h"
#include "device/hid/HidHotplugMonitor.h"
#include "device/registry/ModelRegistry.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kNoticeLimit = std::chrono::milliseconds(200);
constexpr int kCycles = 10;
constexpr uint16_t kVendor = 0x7A61;
constexpr uint16_t kKeyboard = 0x5062;
constexpr size_t kKeyboardPaths = 5;
constexpr int kKeyboardNodes = 2;  // the boot interface and interface 1

// A second listener on udev's hidraw announcements: the moment it hears one is the moment udev
// told every monitor. Under emulation udevd's rules take seconds; what is timed is the manager's
// monitor's own part, from udev's announcement to its notice.
class UdevReference {
public:
    UdevReference() {
        ok_ = sd_event_new(&event_) >= 0 && sd_device_monitor_new(&monitor_) >= 0 &&
              sd_device_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) >= 0 &&
              sd_device_monitor_attach_event(monitor_, event_) >= 0 &&
              sd_device_monitor_start(monitor_, &UdevReference::OnDevice, this) >= 0;
    }
    ~UdevReference() {
        sd_device_monitor_unref(monitor_);
        sd_event_unref(event_);
    }
    bool Ok() const { return ok_; }
    // Takes what arrived; the number of announcements of `action` among it.
    int Heard(sd_device_action_t action) {
        action_ = action;
        heard_ = 0;
        while (sd_event_run(event_, 0) > 0) {
        }
        return heard_;
    }

private:
    static int OnDevice(sd_device_monitor*, sd_device* device, void* userdata) {
        auto* self = static_cast<UdevReference*>(userdata);
        sd_device_action_t action{};
        if (sd_device_get_action(device, &action) >= 0 && action == self->action_) ++self->heard_;
        return 0;
    }
    sd_event* event_ = nullptr;
    sd_device_monitor* monitor_ = nullptr;
    bool ok_ = false;
    sd_device_action_t action_{};
    int heard_ = 0;
};

// When the kernel's hidraw nodes of the keyboard reached `nodes`, when udev had announced all `events` of the
// change, and when the manager's monitor last told of a change (with the removed locations).
// Both listeners hear the same announcements, so the monitor may be a step ahead of the reference;
// after the last announcement the watch goes on for a while to catch a late notice.
struct Sighting {
    Clock::time_point kernel{}, announced{}, notice{};
    bool kernelSeen = false, announcedSeen = false, noticeSeen = false;
    std::vector<std::string> removed;
};

Sighting Watch(CHidHotplugMonitor& monitor, UdevReference& reference, size_t nodes, sd_device_action_t action,
               int events) {
    Sighting seen;
    int announcements = 0;
    Clock::time_point end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
        if (!seen.kernelSeen && kerneltest::NodesOfProduct("hidraw", "hidraw", kVendor, kKeyboard).size() == nodes) {
            seen.kernelSeen = true;
            seen.kernel = Clock::now();
        }
        announcements += reference.Heard(action);
        if (announcements >= events && !seen.announcedSeen) {
            seen.announcedSeen = true;
            seen.announced = Clock::now();
            end = seen.announced + 2 * kNoticeLimit;
        }
        pollfd ready{monitor.Fd(), POLLIN, 0};
        if (poll(&ready, 1, 1) == 1 && monitor.Drain(seen.removed)) {
            seen.noticeSeen = true;
            seen.notice = Clock::now();
        }
    }
    return seen;
}

long Millis(Clock::duration d) { return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); }

void ExpectPromptNotice(const Sighting& seen, const char* what) {
    ASSERT_TRUE(seen.kernelSeen) << what << ": the kernel's hidraw nodes did not change";
    ASSERT_TRUE(seen.announcedSeen) << what << ": udev announced nothing";
    ASSERT_TRUE(seen.noticeSeen) << what << ": the monitor told of nothing";
    // A notice after udev's last announcement comes within the limit; one before it is earlier still.
    EXPECT_LT(seen.notice - seen.announced, kNoticeLimit) << what << ": " << Millis(seen.notice - seen.announced) << " ms";
    std::printf("%s: udev announced it %ld ms after the kernel, the monitor %ld ms after udev\n", what,
                Millis(seen.announced - seen.kernel), Millis(seen.notice - seen.announced));
}

class UdevHotplug : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_USB_GADGETS();
        if (!std::filesystem::exists("/run/udev/control"))
            GTEST_SKIP() << "no udev daemon runs here (/run/udev/control): the monitor would hear nothing";
        LoadDeviceFiles(DeviceFileFolders());
    }
};

TEST_F(UdevHotplug, KeyboardArrivalAndRemovalSeenAtOnceAndTenReplugsComeBack) {
    CHidHotplugMonitor monitor;
    ASSERT_TRUE(monitor.HasUdev());
    UdevReference reference;
    ASSERT_TRUE(reference.Ok());
    std::vector<std::string> stale;
    monitor.Drain(stale);

    kerneltest::GadgetProduct keyboard(kKeyboard, "hotplug");
    std::string error;
    ASSERT_TRUE(keyboard.Plug(error)) << error;
    Sighting arrival = Watch(monitor, reference, kKeyboardNodes, SD_DEVICE_ADD, kKeyboardNodes);
    ExpectPromptNotice(arrival, "arrival");
    ASSERT_EQ(kerneltest::WaitForListing(kVendor, kKeyboard, kKeyboardPaths, 10000).size(), kKeyboardPaths);

    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ASSERT_TRUE(keyboard.Unplug());
        Sighting removal = Watch(monitor, reference, 0, SD_DEVICE_REMOVE, kKeyboardNodes);
        ExpectPromptNotice(removal, "removal");
        EXPECT_EQ(removal.removed.size(), static_cast<size_t>(kKeyboardNodes)) << "the monitor did not name the nodes that went";
        for (const std::string& location : removal.removed) EXPECT_EQ(location.rfind("/dev/hidraw", 0), 0u) << location;

        ASSERT_TRUE(keyboard.Replug(error)) << error;
        Sighting back = Watch(monitor, reference, kKeyboardNodes, SD_DEVICE_ADD, kKeyboardNodes);
        ExpectPromptNotice(back, "arrival");
        const std::vector<ListedInterface> listing = kerneltest::WaitForListing(kVendor, kKeyboard, kKeyboardPaths, 10000);
        ASSERT_EQ(listing.size(), kKeyboardPaths) << ListingToText(listing);
        // The command collection answers again after every replug.
        const ChannelRun run = RunExchange(listing.back().path, {0x04, 0x00, 0x00, 0x01}, true);
        EXPECT_TRUE(run.ok) << run.text;
    }
}

}  // namespace
