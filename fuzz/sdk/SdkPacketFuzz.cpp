// The lighting SDK server's packet reader, request readers and controller serialiser: any byte
// stream a client may send, cut at any point, against a session with two controllers; every
// controller block it makes must parse back with its own length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "app/sdk/SdkProtocol.h"
#include "app/sdk/SdkSession.h"

namespace {

sdk::ControllerDesc Controller(const uint8_t* data, size_t size) {
    sdk::ControllerDesc c;
    c.type = sdk::kTypeKeyboard;
    c.name = std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 40));
    sdk::ModeDesc direct;
    direct.name = sdk::kDirectModeName;
    direct.flags = sdk::kFlagPerLedColour;
    direct.colourMode = sdk::kColourPerLed;
    c.modes = {direct, direct};
    c.modes[1].name = "Static";
    c.modes[1].colours = {{1, 2, 3}};
    sdk::ZoneDesc zone;
    zone.type = sdk::kZoneMatrix;
    zone.ledsCount = static_cast<uint32_t>(size % 9);
    zone.matrixHeight = 3;
    zone.matrixWidth = 3;
    for (uint32_t i = 0; i < 9; ++i) zone.matrix.push_back(i < zone.ledsCount ? i : sdk::kNoLed);
    c.zones = {zone};
    c.leds.resize(zone.ledsCount);
    c.colours.resize(zone.ledsCount);
    return c;
}

class Host : public sdk::IControllerHost {
public:
    explicit Host(sdk::ControllerDesc c) : controller_(std::move(c)) {}
    size_t ControllerCount() override { return 2; }
    std::optional<sdk::ControllerDesc> Controller(size_t) override { return controller_; }
    void SetColours(sdk::ISession&, size_t index, size_t first, const std::vector<sdk::Colour>& colours) override {
        if (index >= 2 || first + colours.size() > controller_.leds.size()) std::abort();
    }
    void SelectMode(sdk::ISession&, size_t index, const sdk::ModeUpdate& update, bool) override {
        if (index >= 2 || update.modeIndex < 0 || static_cast<size_t>(update.modeIndex) >= controller_.modes.size())
            std::abort();
    }

private:
    sdk::ControllerDesc controller_;
};

void CheckBlock(const std::vector<uint8_t>& packet) {
    if (packet.size() < sdk::kHeaderBytes) std::abort();
    const uint32_t size = packet[12] | packet[13] << 8 | packet[14] << 16 | uint32_t(packet[15]) << 24;
    if (size != packet.size() - sdk::kHeaderBytes) std::abort();
    if (packet[8] == 1 && packet[9] == 0) {
        const uint32_t dataSize = packet[16] | packet[17] << 8 | packet[18] << 16 | uint32_t(packet[19]) << 24;
        if (dataSize != size) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Host host(Controller(data, size));
    sdk::CSession session(host, CheckBlock);
    // The first byte cuts the stream in two feeds, as a half-sent packet would arrive.
    const size_t cut = size ? data[0] % (size + 1) : 0;
    session.Receive(std::span<const uint8_t>(data, cut));
    session.Receive(std::span<const uint8_t>(data + cut, size - cut));
    session.NotifyDeviceListUpdated();
    for (uint32_t version = 0; version <= sdk::kServerVersion + 1; ++version)
        CheckBlock(sdk::BuildPacket(0, 1, sdk::SerialiseController(Controller(data, size), version)));
    return 0;
}
