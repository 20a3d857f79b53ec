#pragma once
// Puts an emulated product on a real USB bus: a configfs HID gadget on a free USB device
// controller (on a test machine the kernel's dummy_hcd), whose function at the product's interface
// number carries the product's report descriptor. The bridge is one more client of the product's
// interface socket: the host's output reports read from /dev/hidgN go to the firmware, the
// firmware's input reports are written to /dev/hidgN. When the product unplugs (its socket goes),
// the gadget is unbound from the controller; when it is plugged in again, bound again.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/WorkerThread.h"

namespace emu {

// What the interfaces below the product's own one are: the boot keyboard or mouse of a real
// keyboard or mouse, or vendor-specific loopback interfaces that no host driver takes in place of
// an accessory's others (a headset's audio interfaces: dummy_hcd cannot host the USB audio
// function, whose bind fails there).
enum class GadgetFiller { Keyboard, Mouse, Vendor };

// A HID function's attributes.
struct FunctionShape {
    std::string protocol;  // boot protocol: 1 keyboard, 2 mouse, 0 none
    std::string subclass;  // 1 boot interface
    int reportLength;
    std::vector<uint8_t> descriptor;
};

struct GadgetIdentity {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t version = 0;
    uint8_t interfaceNumber = 0;
    std::string name;
    std::vector<uint8_t> reportDescriptor;
};

// Reads the identity from the hello an interface socket greets its clients with.
bool ParseGadgetIdentity(const std::string& hello, GadgetIdentity& identity, std::string& error);

class GadgetBridge {
public:
    // configRoot: the configfs gadget folder ("/sys/kernel/config/usb_gadget").
    GadgetBridge(std::string socketPath, std::string gadgetName, GadgetFiller filler,
                 std::string configRoot = "/sys/kernel/config/usb_gadget");
    ~GadgetBridge();
    GadgetBridge(const GadgetBridge&) = delete;
    GadgetBridge& operator=(const GadgetBridge&) = delete;

    // Before Start: shows the product on the bus under other USB ids (another product with the
    // same interfaces, to check what matches only the real ones).
    void PresentAs(uint16_t vendorId, uint16_t productId) { presentedIds_ = {vendorId, productId}; }
    // Builds the gadget, binds it and starts relaying; false with the reason.
    bool Start(std::string& error);
    // Unbinds and removes the gadget.
    void Stop();

    bool Bound() const { return bound_.load(); }
    // The controller the gadget is bound to ("dummy_udc.0"), once started.
    const std::string& Controller() const { return controller_; }
    const GadgetIdentity& Identity() const { return identity_; }

private:
    bool ConnectDevice(std::string& error);
    bool Build(std::string& error);
    // Adds a function to the configuration: a HID one with its shape, any other without.
    bool AddFunction(const std::string& function, const std::optional<FunctionShape>& hid, std::string& error);
    bool Bind(std::string& error);
    void Unbind();
    void Remove();
    bool OpenFunctionNode(std::string& error);
    void CloseNodes();
    void Loop(const WorkerArgs& args);
    void Relay(const WorkerArgs& args);

    const std::string socketPath_;
    const std::string gadgetName_;
    const GadgetFiller filler_;
    const std::string gadgetDir_;

    GadgetIdentity identity_;
    std::optional<std::pair<uint16_t, uint16_t>> presentedIds_;
    std::string controller_;
    std::vector<std::string> functions_;  // configfs function folders, in interface order; the product's last
    bool built_ = false;
    int socketFd_ = -1;  // worker-owned once started
    int hidgFd_ = -1;
    std::atomic<bool> bound_{false};
    WorkerThread worker_;
};

// "run --gadget": the bridge of the product served at socketPath, started, with a line on stdout
// naming the controller; null with the reason in error when it could not be plugged in.
std::unique_ptr<GadgetBridge> PlugInGadget(const std::string& socketPath, const std::string& emulatorName,
                                           GadgetFiller filler, std::string& error);

}  // namespace emu
