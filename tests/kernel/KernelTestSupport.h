#pragma once
// Shared by the tests that run inside the virtual machine (scripts/vm-run.sh): an emulated product
// of any family served as a USB gadget, and the waits for what the kernel makes of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "InterfaceListing.h"
#include "tools/zorv-emulator/GadgetBridge.h"
#include "tools/zorv-emulator/PacketLog.h"

namespace emu {
class EmulatedKeyboard;
}

namespace kerneltest {

// How long a window may take to come up: under emulation (TCG) on a machine busy with other work,
// one took over 60 s.
inline constexpr int kWindowWaitMs = 120000;

// Why a test cannot run here, or empty when this machine has a USB device controller and the
// configfs gadget folder (inside the virtual machine).
std::string MissingUsbGadgetSupport();

#define SKIP_WITHOUT_USB_GADGETS()                                                                   \
    do {                                                                                           \
        const std::string missing = ::kerneltest::MissingUsbGadgetSupport();                      \
        if (!missing.empty()) GTEST_SKIP() << missing;                                             \
    } while (false)

// One emulated product (keyboard, mouse, mouse pad or headset) on its socket and on USB.
class GadgetProduct {
public:
    GadgetProduct(uint16_t productId, const std::string& name);
    // Unplugs and waits until the kernel has let go of the product's hidraw nodes, so that the
    // next test starts from a quiet bus.
    ~GadgetProduct();

    // Before Plug: the same product shown on the bus under other USB ids (a product of no row).
    void PresentAs(uint16_t vendorId, uint16_t productId) { presentedIds_ = {vendorId, productId}; }
    bool Plug(std::string& error);  // starts the emulator and its gadget
    // The USB ids the bus shows, once plugged in.
    uint16_t VendorId() const { return vendorId_; }
    uint16_t ProductId() const { return productId_; }
    bool SendEvent(uint16_t code);
    // The keyboard's emulator (its packet log, memory), or null for the other products.
    emu::EmulatedKeyboard* Keyboard() const;
    std::vector<emu::PacketLogEntry> PacketLog() const;
    // The zone output reports (id 0xFF) the headset took; empty for the other products.
    std::vector<std::vector<uint8_t>> ZoneReports() const;
    bool Unplug();
    bool Replug(std::string& error);

private:
    struct Device;
    std::unique_ptr<Device> device_;
    std::unique_ptr<emu::GadgetBridge> bridge_;
    std::string name_;
    uint16_t productId_;
    uint16_t vendorId_ = 0;
    std::optional<std::pair<uint16_t, uint16_t>> presentedIds_;
};

// The sysfs folders of class `cls` ("hidraw", "input") named `prefix`N whose device is a HID
// device of the product.
std::vector<std::string> NodesOfProduct(const char* cls, const char* prefix, uint16_t vendorId, uint16_t productId);

// The hidraw paths of one product as the manager lists them, once `count` of them are there and
// open (at most timeoutMs); whatever is there then otherwise.
std::vector<ListedInterface> WaitForListing(uint16_t vendorId, uint16_t productId, size_t count, int timeoutMs);

}  // namespace kerneltest
