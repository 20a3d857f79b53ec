/*
 * Puts an emulated product on the USB bus as a Linux configfs gadget and relays its HID reports.
 * ConnectDevice reads the product's JSON hello from a Unix seqpacket socket. Build creates the
 * gadget folder, fills the interfaces below the product's interface number with filler functions,
 * and adds the product's HID function last. Bind attaches the gadget to a free device controller,
 * and OpenFunctionNode opens its /dev/hidg node. A worker thread then runs Loop, which relays
 * reports both ways until the socket closes, unbinds, and binds again once the same product
 * reconnects; Stop undoes every step in reverse.
 */
#include "tools/zorv-emulator/GadgetBridge.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <tuple>

#include <json/json.h>

#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "tools/zorv-emulator/HexText.h"
#include "tools/zorv-emulator/UnixSocket.h"

namespace fs = std::filesystem;

namespace emu {

namespace {
// How long ConnectDevice waits for the first packet after connecting before it gives up on the
// device.
constexpr int kHelloTimeoutMs = 1000;
// Serves twice: as the relay's poll timeout, so a stop request is seen within 50 ms, and as the
// pause between reconnect attempts in Loop.
constexpr int kIdlePollMs = 50;
// Upper bound for OpenFunctionNode's retries, taken in 10 ms steps: at most 300 attempts.
constexpr int kNodeWaitMs = 3000;
// Read and receive buffer for one report in either direction; it is larger than the 64-byte
// product reports.
constexpr size_t kReportBuffer = 1024;
// Every vendor and event report of the emulated products fits one full-speed packet.
constexpr int kProductReportLength = 64;

// The boot keyboard and boot mouse of a real keyboard's and mouse's interface 0.
constexpr uint8_t kBootKeyboardDescriptor[] = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0,
};
constexpr uint8_t kBootMouseDescriptor[] = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01, 0x29, 0x03,
    0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81, 0x01,
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x03,
    0x81, 0x06, 0xC0, 0xC0,
};
// Gives the HID attributes for a boot filler function. The mouse differs from the keyboard in its
// first string, its report length (4 bytes against 8) and its descriptor. Vendor fillers get no
// shape, because Build passes nullopt for them.
FunctionShape FillerShape(GadgetFiller filler) {
    if (filler == GadgetFiller::Mouse)
        return {"2", "1", 4, {std::begin(kBootMouseDescriptor), std::end(kBootMouseDescriptor)}};
    return {"1", "1", 8, {std::begin(kBootKeyboardDescriptor), std::end(kBootKeyboardDescriptor)}};
}

// configfs function folder "<kind>.<instance>" of the filler at an interface number.
std::string FillerFunctionName(GadgetFiller filler, int number) {
    // Keyboard and mouse fillers are HID functions. A vendor filler is a loopback function, which
    // needs the usb_f_ss_lb module named in AddFunction's error.
    switch (filler) {
        case GadgetFiller::Keyboard:
        case GadgetFiller::Mouse:
            return "hid.boot" + std::to_string(number);
        case GadgetFiller::Vendor:
            break;
    }
    return "Loopback.if" + std::to_string(number);
}

// The explicit flush makes a failed write show in the stream state before the check. Otherwise the
// destructor would flush after the function had already returned true.
bool WriteAttribute(const fs::path& file, const std::string& value, std::string& error) {
    std::ofstream out(file, std::ios::binary);
    out << value;
    out.flush();
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

bool WriteAttribute(const fs::path& file, const std::vector<uint8_t>& bytes, std::string& error) {
    return WriteAttribute(file, std::string(bytes.begin(), bytes.end()), error);
}

// Formats an ID as four zero-padded hex digits, such as 0x2a giving "0x002a". The buffer holds the
// 6 characters plus the terminator.
std::string HexId(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

// Strips the trailing newline that sysfs and configfs values carry, so that "dummy_udc.0\n"
// compares equal to a controller's folder name.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Controllers some gadget already holds.
std::vector<std::string> ControllersInUse(const fs::path& configRoot) {
    std::vector<std::string> used;
    std::error_code ec;
    for (fs::directory_iterator it(configRoot, ec), end; !ec && it != end; it.increment(ec)) {
        std::string udc;
        if (ReadWholeFile((it->path() / "UDC").string(), udc) && !Trimmed(udc).empty()) used.push_back(Trimmed(udc));
    }
    return used;
}

// Sorted so that Bind picks free controllers in a stable name order. A missing /sys/class/udc
// yields an empty list, and Bind then fails.
std::vector<std::string> Controllers() {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it("/sys/class/udc", ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Missing or non-integral fields fall back, so callers can tell "absent" apart only by picking an
// out-of-range fallback.
int ReadIntField(const Json::Value& root, const char* key, int fallback) {
    const Json::Value& value = root[key];
    return value.isIntegral() ? value.asInt() : fallback;
}
}  // namespace

// Vendor and product fall back to -1, so the hello must contain both. Version and interface
// default to 0, and a missing name becomes empty. For example,
// {"vid":4660,"pid":22136,"interface":2,"descriptor":"…"} gives interface 2 and version 0. Every
// number must fit 16 bits, the interface must lie in 0–15, and the descriptor must be non-empty
// valid hex.
bool ParseGadgetIdentity(const std::string& hello, GadgetIdentity& identity, std::string& error) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(hello.data(), hello.data() + hello.size(), &root, &errors) || !root.isObject()) {
        error = "the device's hello is not JSON";
        return false;
    }
    const int vid = ReadIntField(root, "vid", -1), pid = ReadIntField(root, "pid", -1);
    const int version = ReadIntField(root, "version", 0), interface = ReadIntField(root, "interface", 0);
    auto descriptor = FromHex(root["descriptor"].asString());
    if (vid < 0 || vid > 0xFFFF || pid < 0 || pid > 0xFFFF || version < 0 || version > 0xFFFF || interface < 0 ||
        interface > 15 || !descriptor || descriptor->empty()) {
        error = "the device's hello lacks a vendor, product, interface or descriptor";
        return false;
    }
    identity.vendorId = static_cast<uint16_t>(vid);
    identity.productId = static_cast<uint16_t>(pid);
    identity.version = static_cast<uint16_t>(version);
    identity.interfaceNumber = static_cast<uint8_t>(interface);
    identity.name = root["name"].asString();
    identity.reportDescriptor = std::move(*descriptor);
    return true;
}

GadgetBridge::GadgetBridge(std::string socketPath, std::string gadgetName, GadgetFiller filler, std::string configRoot)
    : socketPath_(std::move(socketPath)),
      gadgetName_(std::move(gadgetName)),
      filler_(filler),
      gadgetDir_((fs::path(configRoot) / gadgetName_).string()) {}

GadgetBridge::~GadgetBridge() { Stop(); }

// One recv takes one whole seqpacket message as the hello. If poll times out or fails, n becomes
// -1 and the "sent no hello" error replaces any parse error. Any other failure keeps the parser's
// message.
bool GadgetBridge::ConnectDevice(std::string& error) {
    int fd = ConnectUnixSocket(socketPath_, SOCK_SEQPACKET, error);
    if (fd < 0) return false;
    pollfd ready{fd, POLLIN, 0};
    char hello[8192];
    ssize_t n = poll(&ready, 1, kHelloTimeoutMs) == 1 ? recv(fd, hello, sizeof hello, 0) : -1;
    GadgetIdentity identity;
    if (n <= 0 || !ParseGadgetIdentity(std::string(hello, static_cast<size_t>(n)), identity, error)) {
        if (n <= 0) error = "the device at " + socketPath_ + " sent no hello";
        CloseSocket(fd);
        return false;
    }
    // Configured vendor and product IDs, when set, override those from the hello. The comparison
    // below therefore uses the presented IDs.
    if (presentedIds_) std::tie(identity.vendorId, identity.productId) = *presentedIds_;
    // A product that came back as another one would need another gadget.
    if (built_ && (identity.vendorId != identity_.vendorId || identity.productId != identity_.productId)) {
        error = "the device came back as another product";
        CloseSocket(fd);
        return false;
    }
    identity_ = std::move(identity);
    socketFd_ = fd;
    return true;
}

// Refuses an existing folder rather than taking over another gadget. built_ is set as soon as the
// root exists, so Remove cleans up even when a later write fails.
bool GadgetBridge::Build(std::string& error) {
    std::error_code ec;
    const fs::path root(gadgetDir_);
    if (fs::exists(root, ec)) {
        error = "a gadget " + gadgetName_ + " exists already";
        return false;
    }
    if (!fs::create_directory(root, ec)) {
        error = "cannot create " + gadgetDir_ + " (is configfs mounted and libcomposite loaded?)";
        return false;
    }
    built_ = true;
    const fs::path strings = root / "strings" / "0x409";
    const fs::path config = root / "configs" / "c.1";
    // Errors from these two calls are not checked here; a missing folder makes the attribute
    // writes below fail instead.
    fs::create_directory(strings, ec);
    fs::create_directories(config / "strings" / "0x409", ec);
    if (!WriteAttribute(root / "idVendor", HexId(identity_.vendorId), error) ||
        !WriteAttribute(root / "idProduct", HexId(identity_.productId), error) ||
        !WriteAttribute(root / "bcdDevice", HexId(identity_.version), error) ||
        !WriteAttribute(root / "bcdUSB", "0x0200", error) ||
        !WriteAttribute(strings / "manufacturer", "Zorv", error) ||
        !WriteAttribute(strings / "product", identity_.name, error) ||
        !WriteAttribute(strings / "serialnumber", gadgetName_, error) ||
        !WriteAttribute(config / "strings" / "0x409" / "configuration", "HID", error) ||
        !WriteAttribute(config / "MaxPower", "100", error)) {
        return false;
    }
    // Interface numbers follow the order the functions join the configuration.
    int number = 0;
    // Fillers occupy interfaces 0 to interfaceNumber-1, so the product lands at its own number.
    // For example, interface 2 with the keyboard filler adds hid.boot0, hid.boot1 and then
    // hid.product.
    while (number < identity_.interfaceNumber) {
        const std::string function = FillerFunctionName(filler_, number);
        if (!AddFunction(function, filler_ == GadgetFiller::Keyboard || filler_ == GadgetFiller::Mouse
                                       ? std::optional<FunctionShape>(FillerShape(filler_))
                                       : std::nullopt,
                         error)) {
            return false;
        }
        ++number;
    }
    return AddFunction("hid.product", FunctionShape{"0", "0", kProductReportLength, identity_.reportDescriptor}, error);
}

bool GadgetBridge::AddFunction(const std::string& function, const std::optional<FunctionShape>& hid, std::string& error) {
    std::error_code ec;
    const fs::path root(gadgetDir_);
    const fs::path dir = root / "functions" / function;
    if (!fs::create_directory(dir, ec)) {
        error = "cannot create the USB function " + dir.string() + " (are usb_f_hid and usb_f_ss_lb loaded?)";
        return false;
    }
    // The function is recorded before its attributes and link exist, so Remove deletes its folder
    // even if a later step here fails.
    functions_.push_back(function);
    if (hid && (!WriteAttribute(dir / "protocol", hid->protocol, error) ||
                !WriteAttribute(dir / "subclass", hid->subclass, error) ||
                !WriteAttribute(dir / "report_length", std::to_string(hid->reportLength), error) ||
                !WriteAttribute(dir / "report_desc", hid->descriptor, error))) {
        return false;
    }
    // Linking the function into configuration c.1 is what makes it an interface, so interfaces are
    // numbered in call order.
    fs::create_symlink(dir, root / "configs" / "c.1" / function, ec);
    if (ec) {
        error = "cannot add " + function + " to the configuration: " + ec.message();
        return false;
    }
    return true;
}

// Tries each free controller in name order. A failed write, for example because another gadget
// took the controller meanwhile, moves on to the next one instead of failing.
bool GadgetBridge::Bind(std::string& error) {
    const std::vector<std::string> used = ControllersInUse(fs::path(gadgetDir_).parent_path());
    for (const std::string& controller : Controllers()) {
        if (std::find(used.begin(), used.end(), controller) != used.end()) continue;
        std::string ignored;
        if (WriteAttribute(fs::path(gadgetDir_) / "UDC", controller, ignored)) {
            controller_ = controller;
            bound_ = true;
            return true;
        }
    }
    error = "no free USB device controller (load dummy_hcd with num= one per product)";
    return false;
}

void GadgetBridge::Unbind() {
    if (!bound_) return;
    std::string ignored;
    // Writing a lone newline empties UDC, which detaches the gadget but keeps its folders for a
    // later Bind.
    WriteAttribute(fs::path(gadgetDir_) / "UDC", "\n", ignored);
    bound_ = false;
}

bool GadgetBridge::OpenFunctionNode(std::string& error) {
    // "major:minor" of the function's character device; the node is /dev/hidg<minor>.
    std::string dev;
    // The product function is always the last one added, so back() names it. This requires Build
    // to have succeeded. For example, "239:3\n" gives /dev/hidg3.
    const fs::path attribute = fs::path(gadgetDir_) / "functions" / functions_.back() / "dev";
    if (!ReadWholeFile(attribute.string(), dev) || dev.find(':') == std::string::npos) {
        error = "cannot read " + attribute.string();
        return false;
    }
    const std::string node = "/dev/hidg" + Trimmed(dev.substr(dev.find(':') + 1));
    for (int waited = 0; waited < kNodeWaitMs; waited += 10) {
        // Non-blocking, so Relay's read and write calls never stall the worker. The retries cover
        // a node that does not exist yet when binding returns.
        hidgFd_ = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (hidgFd_ >= 0) return true;
        usleep(10 * 1000);
    }
    error = "cannot open " + node;
    return false;
}

void GadgetBridge::CloseNodes() {
    if (hidgFd_ >= 0) close(hidgFd_);
    hidgFd_ = -1;
    CloseSocket(socketFd_);
}

bool GadgetBridge::Start(std::string& error) {
    // Calling Start again while the worker runs does nothing. A failed ConnectDevice has built
    // nothing, so it needs no Stop.
    if (worker_.Running()) return true;
    if (!ConnectDevice(error)) return false;
    if (!Build(error) || !Bind(error) || !OpenFunctionNode(error)) {
        Stop();
        return false;
    }
    worker_.Start(this, [this](const WorkerArgs& args) { Loop(args); });
    return true;
}

void GadgetBridge::Stop() {
    // The worker stops before the descriptors close, so it never uses a closed fd. Unbinding
    // precedes Remove so the gadget is detached before its folders go.
    if (worker_.Running()) worker_.Stop(1000);
    CloseNodes();
    Unbind();
    Remove();
}

void GadgetBridge::Remove() {
    // Clearing functions_ and built_ makes a second Stop, including the one in the destructor, a
    // no-op. rmdir and unlink results are ignored.
    if (!built_) return;
    const fs::path root(gadgetDir_);
    const fs::path config = root / "configs" / "c.1";
    // configfs folders go one by one, innermost first; the links before the functions.
    for (auto it = functions_.rbegin(); it != functions_.rend(); ++it) unlink((config / *it).c_str());
    rmdir((config / "strings" / "0x409").c_str());
    rmdir(config.c_str());
    for (auto it = functions_.rbegin(); it != functions_.rend(); ++it)
        rmdir((root / "functions" / *it).c_str());
    rmdir((root / "strings" / "0x409").c_str());
    rmdir(root.c_str());
    functions_.clear();
    built_ = false;
}

void GadgetBridge::Relay(const WorkerArgs& args) {
    uint8_t buffer[kReportBuffer];
    while (WorkerKeepRunning(args)) {
        // The stop event's fd wakes poll at once on Stop; otherwise each round ends after
        // kIdlePollMs.
        pollfd fds[3] = {{args.stopEvent->Fd(), POLLIN, 0}, {socketFd_, POLLIN, 0}, {hidgFd_, POLLIN, 0}};
        if (poll(fds, 3, kIdlePollMs) < 0 && errno != EINTR) return;
        if (fds[2].revents & POLLIN) {
            ssize_t n = read(hidgFd_, buffer, sizeof buffer);
            // Output reports from the host go to the device without blocking. MSG_NOSIGNAL avoids
            // SIGPIPE if the device has gone, and a report that does not fit is dropped.
            if (n > 0) send(socketFd_, buffer, static_cast<size_t>(n), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        // POLLHUP and POLLERR are included so that a hang-up leads to the recv below, which then
        // returns 0 or an error and ends the relay.
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = recv(socketFd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;  // unplugged
            // A host that does not poll the interface loses the report, as with a real device.
            if (n > 0 && write(hidgFd_, buffer, static_cast<size_t>(n)) < 0 && errno != EAGAIN)
                DebugOutput("zorv-emulator: an input report did not reach the gadget");
        }
    }
}

void GadgetBridge::Loop(const WorkerArgs& args) {
    while (WorkerKeepRunning(args)) {
        // Relay returns on unplug, on a poll failure or on stop. The gadget stays built, so a
        // reconnect only needs the socket, a controller and the node.
        Relay(args);
        CloseNodes();
        Unbind();
        // Waits for the product to come back, then plugs the gadget in again.
        std::string error;
        // The loop continues only while WorkerPause returns true, pausing kIdlePollMs before each
        // attempt. A failed ConnectDevice is not logged, because the device may simply not be back
        // yet; a product with other IDs is turned away there too.
        while (WorkerPause(args, kIdlePollMs)) {
            if (!ConnectDevice(error)) continue;
            if (Bind(error) && OpenFunctionNode(error)) break;
            DebugOutput("zorv-emulator: " + error);
            CloseNodes();
            Unbind();
        }
    }
}

std::unique_ptr<GadgetBridge> PlugInGadget(const std::string& socketPath, const std::string& emulatorName,
                                           GadgetFiller filler, std::string& error) {
    // The gadget name, "zorv-" plus the emulator name, is also the folder name and the USB serial
    // number.
    auto bridge = std::make_unique<GadgetBridge>(socketPath, "zorv-" + emulatorName, filler);
    if (!bridge->Start(error)) return nullptr;
    std::printf("USB gadget on %s, interface %u\n", bridge->Controller().c_str(), bridge->Identity().interfaceNumber);
    std::fflush(stdout);
    return bridge;
}

}  // namespace emu
