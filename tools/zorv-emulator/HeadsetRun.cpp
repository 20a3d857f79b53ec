/*
 * Turns a --product value into an accessory model and serves that accessory.
 * AccessoryOfProductOption maps the number to the headset or mouse pad model. RunAccessory blocks
 * the stop signals, starts the emulated accessory, and can also put it on USB through a
 * GadgetBridge with vendor filler interfaces. It then waits for SIGINT or SIGTERM and takes the
 * bridge down before the accessory.
 */
#include "tools/zorv-emulator/HeadsetRun.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "tools/zorv-emulator/ControlCommand.h"
#include "tools/zorv-emulator/GadgetBridge.h"
#include "tools/zorv-emulator/HeadsetEmulator.h"
#include "tools/zorv-emulator/MousePadProduct.h"

namespace emu {

const AccessoryModel* AccessoryOfProductOption(const std::string& product) {
    if (product.empty()) return nullptr;
    char* end = nullptr;
    // Base 0 takes "0x1630", decimal "5680" and leading-zero octal alike; end must reach the
    // terminator, so "0x16z" gives null.
    const long id = std::strtol(product.c_str(), &end, 0);
    if (!end || *end != '\0' || id <= 0 || id > 0xFFFF) return nullptr;
    for (const AccessoryModel* model : {&HeadsetModel(), &MousePadModel()})
        if (model->productId == id) return model;
    return nullptr;
}

int RunAccessory(const AccessoryModel& model, const std::string& name, const std::string& dir, bool gadget) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before the accessory starts, so any threads it starts inherit the mask and the
    // signals stay pending for sigtimedwait below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    AccessoryOptions options;
    options.vendorId = model.vendorId;
    options.productId = model.productId;
    options.name = name;
    options.dir = dir;
    EmulatedHeadset accessory(options);
    std::string error;
    if (!accessory.Start(error)) {
        std::fprintf(stderr, "zorv-emulator: %s\n", error.c_str());
        return kExitFailed;
    }
    std::printf("%s (%04x:%04x) plugged in at %s\n", model.name, model.vendorId, model.productId,
                accessory.SocketPath().c_str());
    std::fflush(stdout);
    std::unique_ptr<GadgetBridge> bridge;
    if (gadget && !(bridge = PlugInGadget(accessory.SocketPath(), name, GadgetFiller::Vendor, error))) {
        std::fprintf(stderr, "zorv-emulator: %s\n", error.c_str());
        accessory.Stop();
        return kExitFailed;
    }
    timespec tick{0, 100 * 1000 * 1000};
    // sigtimedwait returns the signal number once one is pending, and -1 on each 100 ms timeout or
    // interruption, so only a real stop ends the loop.
    while (sigtimedwait(&stopSignals, nullptr, &tick) <= 0) {
    }
    // The bridge is a client of the accessory's socket, so it is torn down while that socket still
    // exists.
    bridge.reset();
    accessory.Stop();
    std::printf("stopped\n");
    return kExitOk;
}

}  // namespace emu
