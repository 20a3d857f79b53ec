#pragma once
// The emulated mouse pad ("pad") in a test's emulator folder, as the journeys plug it.
#include <filesystem>
#include <memory>
#include <string>

#include "tools/zorv-emulator/HeadsetEmulator.h"
#include "tools/zorv-emulator/MousePadProduct.h"

namespace testsupport {

// Null, with the reason in error, when it could not start.
inline std::unique_ptr<emu::EmulatedHeadset> StartEmulatedPad(const std::filesystem::path& dir, std::string& error) {
    emu::AccessoryOptions options;
    options.vendorId = emu::kMousePadVendorId;
    options.productId = emu::kMousePadProductId;
    options.name = "pad";
    options.dir = dir.string();
    auto pad = std::make_unique<emu::EmulatedHeadset>(options);
    if (!pad->Start(error)) return nullptr;
    return pad;
}

}  // namespace testsupport
