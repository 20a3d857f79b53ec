/*
 * Serves one emulated product on USB and waits for the kernel's view of it. The constructor picks
 * the emulator family from the product id and gives it a socket in a folder private to the
 * process. Plug starts that emulator and then a GadgetBridge on its socket, and records the USB
 * ids the bridge shows. The remaining members forward to whichever emulator exists. The destructor
 * drops the bridge, waits for the hidraw nodes to go, and only then stops the emulator.
 * NodesOfProduct finds sysfs nodes by their HID device name. WaitForListing polls the manager's
 * listing until a wanted count is reached.
 */
#include "KernelTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tools/zorv-emulator/EmulatedKeyboard.h"
#include "tools/zorv-emulator/EmulatedMouse.h"
#include "tools/zorv-emulator/HeadsetEmulator.h"
#include "tools/zorv-emulator/HeadsetRun.h"
#include "tools/zorv-emulator/MouseFirmware.h"

namespace fs = std::filesystem;

namespace kerneltest {

namespace {
constexpr char kGadgetRoot[] = "/sys/kernel/config/usb_gadget";

// The emulators' sockets: a folder of their own, which the manager's emulator backend does not
// watch, so that every product is seen once, on USB.
std::string SocketFolder() {
    // The static initialiser runs once per process. The pid in the name keeps test processes that
    // run at the same time apart, and owner-only permissions keep other users out.
    static const std::string folder = [] {
        std::string dir = (fs::temp_directory_path() / ("zorv-gadget-" + std::to_string(getpid()))).string();
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::owner_all);
        return dir;
    }();
    return folder;
}
}  // namespace

// The checks run in order, and the first one that fails gives the reason. A missing /sys/class/udc
// sets `ec` and counts as no controller. The result is empty only when all three checks pass.
std::string MissingUsbGadgetSupport() {
    std::error_code ec;
    if (fs::is_empty("/sys/class/udc", ec) || ec)
        return "no USB device controller (/sys/class/udc): these tests run inside the virtual machine of "
               "scripts/vm-run.sh (ctest -L kernel), where dummy_hcd provides one";
    if (!fs::is_directory(kGadgetRoot, ec)) return std::string("no configfs gadget folder ") + kGadgetRoot;
    if (geteuid() != 0) return "USB gadgets are made as root";
    return {};
}

// The constructor sets at most one of these members. None is set when the product id matches no
// family, and then Plug fails.
struct GadgetProduct::Device {
    std::unique_ptr<emu::EmulatedKeyboard> keyboard;
    std::unique_ptr<emu::EmulatedMouse> mouse;
    std::unique_ptr<emu::EmulatedHeadset> accessory;
};

// Keyboard models are tried before mouse names. Accessories are looked up by the id written in
// decimal, for example 0x1630 as "5680". Accessories take their vendor id from the model.
GadgetProduct::GadgetProduct(uint16_t productId, const std::string& name)
    : device_(std::make_unique<Device>()), name_(name), productId_(productId) {
    if (emu::FindProductModel(productId)) {
        emu::EmulatorOptions options;
        options.productId = productId;
        options.name = name;
        options.dir = SocketFolder();
        device_->keyboard = std::make_unique<emu::EmulatedKeyboard>(options);
    } else if (emu::MouseProductName(productId)) {
        emu::MouseOptions options;
        options.productId = productId;
        options.name = name;
        options.dir = SocketFolder();
        device_->mouse = std::make_unique<emu::EmulatedMouse>(options);
    } else if (const emu::AccessoryModel* model = emu::AccessoryOfProductOption(std::to_string(productId))) {
        emu::AccessoryOptions options;
        options.vendorId = model->vendorId;
        options.productId = model->productId;
        options.name = name;
        options.dir = SocketFolder();
        device_->accessory = std::make_unique<emu::EmulatedHeadset>(options);
    }
}

// The bridge goes first. The loop then waits up to 10 s, in 20 ms steps, until no hidraw node of
// the ids that Plug recorded is left. Only after that are the emulators stopped.
GadgetProduct::~GadgetProduct() {
    bridge_.reset();
    for (int waited = 0; waited < 10000 && !NodesOfProduct("hidraw", "hidraw", vendorId_, productId_).empty(); waited += 20)
        usleep(20 * 1000);
    if (device_->keyboard) device_->keyboard->Stop();
    if (device_->mouse) device_->mouse->Stop();
    if (device_->accessory) device_->accessory->Stop();
}

// The accessory keeps the Vendor filler. PresentAs ids are applied before the bridge starts. After
// a successful start, vendorId_ and productId_ take the ids the bridge shows, which the destructor
// then waits on.
bool GadgetProduct::Plug(std::string& error) {
    std::string socketPath;
    emu::GadgetFiller filler = emu::GadgetFiller::Vendor;
    bool started = false;
    if (device_->keyboard) {
        started = device_->keyboard->Start(error);
        socketPath = device_->keyboard->SocketPath();
        filler = emu::GadgetFiller::Keyboard;
    } else if (device_->mouse) {
        started = device_->mouse->Start(error);
        socketPath = device_->mouse->SocketPath();
        filler = emu::GadgetFiller::Mouse;
    } else if (device_->accessory) {
        started = device_->accessory->Start(error);
        socketPath = device_->accessory->SocketPath();
    } else {
        error = "product is not emulated";
    }
    if (!started) return false;
    bridge_ = std::make_unique<emu::GadgetBridge>(socketPath, "zorv-" + name_, filler);
    if (presentedIds_) bridge_->PresentAs(presentedIds_->first, presentedIds_->second);
    if (!bridge_->Start(error)) return false;
    vendorId_ = bridge_->Identity().vendorId;
    productId_ = bridge_->Identity().productId;
    return true;
}

emu::EmulatedKeyboard* GadgetProduct::Keyboard() const { return device_->keyboard.get(); }

// Returns false when no emulator exists.
bool GadgetProduct::SendEvent(uint16_t code) {
    if (device_->keyboard) return device_->keyboard->SendEvent(code);
    if (device_->mouse) return device_->mouse->SendEvent(code);
    return device_->accessory && device_->accessory->SendEvent(code);
}

std::vector<emu::PacketLogEntry> GadgetProduct::PacketLog() const {
    if (device_->keyboard) return device_->keyboard->PacketLogEntries();
    if (device_->mouse) return device_->mouse->PacketLogEntries();
    if (device_->accessory) return device_->accessory->PacketLogEntries();
    return {};
}

std::vector<std::vector<uint8_t>> GadgetProduct::ZoneReports() const {
    return device_->accessory ? device_->accessory->Snapshot().zoneReports : std::vector<std::vector<uint8_t>>{};
}

// Only keyboards and mice can be unplugged. For any other product this returns false.
bool GadgetProduct::Unplug() {
    if (device_->keyboard) return device_->keyboard->Unplug();
    return device_->mouse && device_->mouse->Unplug();
}

bool GadgetProduct::Replug(std::string& error) {
    if (device_->keyboard) return device_->keyboard->Replug(error);
    if (device_->mouse) return device_->mouse->Replug(error);
    error = "this product cannot be unplugged";
    return false;
}

// For example, 0x7A61 and 0x5062 give "/0003:7A61:5062.", where 0003 is the kernel's HID bus
// number for USB. Each class entry is a link, and its resolved path holds the HID device folder
// named bus:vendor:product.instance. An error while iterating ends the scan quietly, and an entry
// whose link fails to resolve is skipped.
std::vector<std::string> NodesOfProduct(const char* cls, const char* prefix, uint16_t vendorId, uint16_t productId) {
    char hidName[32];
    std::snprintf(hidName, sizeof hidName, "/0003:%04X:%04X.", vendorId, productId);
    std::vector<std::string> nodes;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path("/sys/class") / cls, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind(prefix, 0) != 0) continue;
        std::error_code linkError;
        const std::string real = fs::canonical(it->path(), linkError).string();
        if (!linkError && real.find(hidName) != std::string::npos) nodes.push_back(it->path().string());
    }
    return nodes;
}

// The list is rebuilt every 50 ms. all_of is true on an empty list, so a count of 0 returns as
// soon as nothing of the product is listed, which is how unplugs are awaited. On timeout the last
// listing is returned as it is, and callers compare its size.
std::vector<ListedInterface> WaitForListing(uint16_t vendorId, uint16_t productId, size_t count, int timeoutMs) {
    std::vector<ListedInterface> mine;
    for (int waited = 0;; waited += 50) {
        mine.clear();
        for (const ListedInterface& item : ListInterfaces())
            if (item.vendorId == vendorId && item.productId == productId) mine.push_back(item);
        const bool allOpen = std::all_of(mine.begin(), mine.end(), [](const ListedInterface& i) { return i.opened; });
        if ((mine.size() == count && allOpen) || waited >= timeoutMs) return mine;
        usleep(50 * 1000);
    }
}

}  // namespace kerneltest
