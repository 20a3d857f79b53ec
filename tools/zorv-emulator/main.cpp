// zorv-emulator: an emulated Zorv keyboard on a Unix socket, and its remote control.
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "tools/zorv-emulator/ControlCommand.h"
#include "tools/zorv-emulator/ControlSocket.h"
#include "tools/zorv-emulator/EmulatedKeyboard.h"
#include "tools/zorv-emulator/EmulatedMouse.h"
#include "tools/zorv-emulator/EmulatorPaths.h"
#include "tools/zorv-emulator/GadgetBridge.h"
#include "tools/zorv-emulator/HeadsetRun.h"
#include "tools/zorv-emulator/SoakDriver.h"

using namespace emu;

namespace {
void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "usage: zorv-emulator run [--product 0x5062|0x5085|0x5086|0x6001|0x6002|0x1630|0x6110] [--name NAME] [--dir DIR] [--state FILE]\n"
                 "                         [--soak SECONDS [--seed N]] [--gadget]\n"
                 "       zorv-emulator ctl [--name NAME] [--dir DIR] [--gadget] COMMAND...\n"
                 "\n"
                 "run   serves an emulated keyboard at DIR/NAME.sock until SIGINT or SIGTERM\n"
                 "      (0x6001 a mouse on its cable, 0x6002 the mouse through its receiver, 0x1630 the headset,\n"
                 "      0x6110 the mouse pad: no ctl, no soak)\n"
                 "ctl   talks to the running emulator through DIR/NAME.ctl\n"
                 "\n"
                 "NAME defaults to %s; DIR to $ZORV_HID_EMULATOR_DIR, else $XDG_RUNTIME_DIR/zorv-hid,\n"
                 "else /tmp/zorv-hid-<uid>. --state keeps the keyboard's memory in FILE across runs.\n"
                 "--gadget serves the product as a USB HID gadget (configfs, usb_f_hid) on a free USB device\n"
                 "controller, e.g. dummy_hcd's, as well: the host sees it through usbhid and hidraw. Unplug and\n"
                 "replug unbind and bind the gadget. Its socket then lives in DIR/gadget unless --dir is given\n"
                 "(give ctl --gadget too).\n"
                 "--soak makes the keyboard misbehave at random for SECONDS (no reply, wrong code, status\n"
                 "0xFF/0xFE, slow replies, unplug mid-command, garbage reports), each fault followed by a\n"
                 "spell of good behaviour; then it behaves and prints a line \"soak: ...\" with the figures.\n"
                 "\n"
                 "ctl commands:\n%s",
                 kDefaultEmulatorName, ControlCommandUsage().c_str());
}

// Every argument error prints its message with a pointer to --help and exits with the usage
// status.
int BadArguments(const std::string& message) {
    std::fprintf(stderr, "zorv-emulator: %s\n(zorv-emulator --help lists the commands)\n", message.c_str());
    return kExitBadArguments;
}

// Raw option texts as given; Run and Control check and convert them afterwards, so an empty string
// means "not given".
struct CommonOptions {
    std::string name = kDefaultEmulatorName;
    std::string dir;
    std::string product;
    std::string state;
    std::string soak;
    std::string seed;
    bool gadget = false;
};

// Takes the leading --options; the rest (ctl's command) stays in rest.
bool ParseOptions(const std::vector<std::string>& args, bool forRun, CommonOptions& options,
                  std::vector<std::string>& rest, std::string& error) {
    // Options are read only up to the first argument not starting with "--". For example, "--name
    // kb status on" sets name to "kb" and leaves ["status", "on"] in rest.
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string* target = nullptr;
        // --gadget is the only flag without a value, and both run and ctl accept it.
        if (arg == "--gadget") {
            options.gadget = true;
            continue;
        }
        // With forRun false, the run-only options fall through to the "--" test and are reported
        // as unknown for ctl.
        if (arg == "--name") target = &options.name;
        else if (arg == "--dir") target = &options.dir;
        else if (forRun && arg == "--product") target = &options.product;
        else if (forRun && arg == "--state") target = &options.state;
        else if (forRun && arg == "--soak") target = &options.soak;
        else if (forRun && arg == "--seed") target = &options.seed;
        else if (arg.rfind("--", 0) == 0) {
            error = "unknown option " + arg;
            return false;
        } else break;
        // The value is the next argument whatever it looks like, so "--name --dir" takes "--dir"
        // as the name and leaves it to the name check. An empty value, or no next argument, is
        // refused.
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = arg + " needs a value";
            return false;
        }
        *target = args[++i];
    }
    // i is the index of the first argument that is not an option, or args.size() when every
    // argument was one.
    rest.assign(args.begin() + static_cast<long>(i), args.end());
    // A gadget's socket stays out of the folder the manager watches, or it would see the product
    // twice: once on USB and once on its socket.
    if (options.gadget && options.dir.empty()) options.dir = DefaultEmulatorDir() + "/gadget";
    // This also checks the default name and the case where --name was left out.
    if (!IsValidEmulatorName(options.name)) {
        error = "invalid name \"" + options.name + "\" (letters, digits, '.', '_', '-')";
        return false;
    }
    return true;
}

// Serves an emulated mouse until SIGINT or SIGTERM (signals already blocked by the caller).
int RunMouse(const CommonOptions& common, uint16_t productId, const sigset_t& stopSignals) {
    // The mouse's options start from MouseOptions' own defaults. Only a --name that differs from
    // the keyboard default replaces the name, while the gadget below always takes common.name.
    MouseOptions options;
    options.productId = productId;
    if (common.name != kDefaultEmulatorName) options.name = common.name;
    options.dir = common.dir;
    options.statePath = common.state;
    EmulatedMouse mouse(options);
    std::string error;
    if (!mouse.Start(error)) {
        std::fprintf(stderr, "zorv-emulator: %s\n", error.c_str());
        return kExitFailed;
    }
    std::printf("%s (%04x:%04x) plugged in at %s\n", MouseProductName(productId), kZorvVendorId, productId,
                mouse.SocketPath().c_str());
    std::fflush(stdout);
    std::unique_ptr<GadgetBridge> bridge;
    if (common.gadget && !(bridge = PlugInGadget(mouse.SocketPath(), common.name, GadgetFiller::Mouse, error))) {
        std::fprintf(stderr, "zorv-emulator: %s\n", error.c_str());
        mouse.Stop();
        return kExitFailed;
    }
    // Blocks with no timeout until SIGINT or SIGTERM is pending; a negative return (interrupted)
    // just waits again.
    while (sigwaitinfo(&stopSignals, nullptr) < 0) {
    }
    bridge.reset();
    mouse.Stop();
    std::printf("stopped\n");
    return kExitOk;
}

// Validates the run options, then dispatches on the product: an accessory goes to RunAccessory and
// a mouse to RunMouse. Anything else is a keyboard served with its control socket, an optional
// gadget bridge and an optional soak driver until a stop signal or a ctl quit.
int Run(const std::vector<std::string>& args) {
    CommonOptions common;
    std::vector<std::string> rest;
    std::string error;
    if (!ParseOptions(args, true, common, rest, error)) return BadArguments(error);
    if (!rest.empty()) return BadArguments("unexpected argument " + rest[0]);
    EmulatorOptions options;
    options.name = common.name;
    options.dir = common.dir;
    options.statePath = common.state;
    // The headset (0x1630) and the mouse pad (0x6110).
    if (const AccessoryModel* accessory = AccessoryOfProductOption(common.product)) {
        if (!common.state.empty() || !common.soak.empty()) return BadArguments("--state and --soak are for the keyboards");
        return RunAccessory(*accessory, common.name, common.dir, common.gadget);
    }
    if (!common.product.empty()) {
        // The id must fit 16 bits and name either a keyboard model or a mouse. For example,
        // "0x5062" passes if FindProductModel knows it, while "0x10000" fails the range test
        // before any lookup.
        auto id = ParseNumber(common.product);
        if (!id || *id > 0xFFFF ||
            (!FindProductModel(static_cast<uint16_t>(*id)) && !MouseProductName(static_cast<uint16_t>(*id))))
            return BadArguments("--product must be 0x5062, 0x5085, 0x5086, 0x6001, 0x6002, 0x1630 or 0x6110, not " + common.product);
        options.productId = static_cast<uint16_t>(*id);
    }

    std::optional<SoakOptions> soak;
    if (!common.soak.empty()) {
        auto seconds = ParseNumber(common.soak);
        // Accepts 1 to 604800 seconds (seven days); zero and negatives are refused.
        if (!seconds || *seconds <= 0 || *seconds > 7 * 24 * 3600)
            return BadArguments("--soak must be a number of seconds, not " + common.soak);
        soak = SoakOptions{};
        soak->seconds = static_cast<uint32_t>(*seconds);
        if (!common.seed.empty()) {
            auto seed = ParseNumber(common.seed);
            // Without --seed, the seed stays at SoakOptions' default, which is still printed when
            // the soak starts.
            if (!seed || *seed < 0 || *seed > UINT32_MAX) return BadArguments("--seed must be a number, not " + common.seed);
            soak->seed = static_cast<uint32_t>(*seed);
        }
    } else if (!common.seed.empty()) {
        return BadArguments("--seed goes with --soak");
    }

    // Signals are taken synchronously below; the workers started next inherit the mask.
    sigset_t stopSignals;
    // This happens before any emulator starts, so the keyboard's or mouse's threads inherit the
    // block, and SIGINT and SIGTERM are taken only by sigwaitinfo or sigtimedwait on this thread.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A product id with a mouse name is served as a mouse. --soak is refused here, after the
    // signals are already blocked.
    if (MouseProductName(options.productId)) {
        if (soak) return BadArguments("--soak is for the keyboards");
        return RunMouse(common, options.productId, stopSignals);
    }

    EmulatedKeyboard keyboard(options);
    if (!keyboard.Start(error)) {
        std::fprintf(stderr, "zorv-emulator: %s\n", error.c_str());
        return kExitFailed;
    }
    Event quit(true, false);
    // The callback lets a ctl command end the run by setting quit, which the wait loop below
    // polls.
    ControlServer control(keyboard, keyboard.ControlPath(), [&quit] { quit.Set(); });
    if (!control.Start(error)) {
        std::fprintf(stderr, "zorv-emulator: %s\n", error.c_str());
        keyboard.Stop();
        return kExitFailed;
    }
    // The outcome of loading the state file is reported only when --state was given.
    if (!options.statePath.empty()) std::printf("%s\n", keyboard.StateLoadOutcome().message.c_str());
    std::printf("%s (%04x:%04x) plugged in at %s\ncontrol socket %s\n", ProductDisplayName(*keyboard.Model()).c_str(),
                kZorvVendorId, options.productId, keyboard.SocketPath().c_str(), control.Path().c_str());
    std::fflush(stdout);

    std::unique_ptr<GadgetBridge> bridge;
    // If the gadget fails, what was started is stopped in reverse order: control socket, then
    // keyboard.
    if (common.gadget && !(bridge = PlugInGadget(keyboard.SocketPath(), common.name, GadgetFiller::Keyboard, error))) {
        std::fprintf(stderr, "zorv-emulator: %s\n", error.c_str());
        control.Stop();
        keyboard.Stop();
        return kExitFailed;
    }

    std::unique_ptr<SoakDriver> soakDriver;
    if (soak) {
        soakDriver = std::make_unique<SoakDriver>(keyboard, *soak);
        soakDriver->Start();
        std::printf("soak for %u s, seed %u\n", soak->seconds, soak->seed);
        std::fflush(stdout);
    }
    bool soakReported = false;
    // The soak figures are printed at most once: when the driver reports finished, or at shutdown
    // if it never did.
    auto reportSoak = [&] {
        if (!soakDriver || soakReported) return;
        soakReported = true;
        std::printf("%s\n", FormatSoakFigures(soakDriver->Figures()).c_str());
        std::fflush(stdout);
    };

    timespec tick{0, 100 * 1000 * 1000};
    // quit is polled without waiting, then a stop signal is awaited for up to 100 ms. So a ctl
    // quit is noticed within about one tick, and a finished soak is reported within one tick too.
    while (quit.Wait(0) != WaitResult::Signaled) {
        if (sigtimedwait(&stopSignals, nullptr, &tick) > 0) break;
        if (soakDriver && soakDriver->Figures().finished) reportSoak();
    }
    // Shutdown runs in reverse start order: soak driver, its report, bridge, control server,
    // keyboard.
    if (soakDriver) soakDriver->Stop();
    reportSoak();
    bridge.reset();
    control.Stop();
    keyboard.Stop();
    std::printf("stopped\n");
    return kExitOk;
}

// Talks to a running keyboard: the command is validated locally before connecting to DIR/NAME.ctl.
// With --gadget and no --dir, ParseOptions has already pointed dir at the gadget folder, matching
// run.
int Control(const std::vector<std::string>& args) {
    CommonOptions common;
    std::vector<std::string> command;
    std::string error;
    if (!ParseOptions(args, false, common, command, error)) return BadArguments(error);
    if (!ParseControlCommand(command, error)) return BadArguments(error);
    std::string dir = common.dir.empty() ? DefaultEmulatorDir() : common.dir;
    ControlResult result = RunControlClient(ControlSocketPath(dir, common.name), command);
    // The client's output goes to stdout on success and to stderr otherwise; its exit code becomes
    // the process's.
    std::fputs(result.output.c_str(), result.exitCode == kExitOk ? stdout : stderr);
    return result.exitCode;
}
}  // namespace

int main(int argc, char** argv) {
    // The mode must be the first argument; everything after it is handed to Run or Control.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(stderr);
        return kExitBadArguments;
    }
    const std::string mode = args[0];
    args.erase(args.begin());
    if (mode == "--help" || mode == "-h" || mode == "help") {
        PrintUsage(stdout);
        return kExitOk;
    }
    // -h or --help anywhere after the mode wins, even inside a ctl command, e.g. "ctl status -h"
    // prints the usage.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return kExitOk;
        }
    }
    if (mode == "run") return Run(args);
    if (mode == "ctl") return Control(args);
    return BadArguments("unknown mode " + mode);
}
