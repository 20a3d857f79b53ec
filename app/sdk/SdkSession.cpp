/*
 * Runs one client connection's protocol. Receive feeds bytes to the packet reader and collects
 * every whole packet as views into the reader's buffer. It marks the LED updates that a later one
 * in the same batch overwrites, then hands the rest to Handle. Handle replies through the send
 * function, or passes colour and mode changes to the host. Malformed requests, and requests naming
 * a controller, zone, LED or mode that does not exist, are counted as dropped and get no reply.
 * After Close, nothing more is run.
 */
#include "app/sdk/SdkSession.h"

#include <algorithm>

#include "app/sdk/SdkProtocol.h"

namespace sdk {
namespace {

constexpr size_t kMaxClientNameBytes = 64;

bool IsLedUpdate(uint32_t id) { return id == kUpdateLeds || id == kUpdateZoneLeds || id == kUpdateSingleLed; }

}  // namespace

int CustomModeIndex(const ControllerDesc& controller) {
    // The name order is the outer loop, so a "Static" at index 0 loses to a "Direct" at index 5. A
    // mode with either name but no colour mode is passed over.
    for (const char* wanted : {"Direct", "Custom", "Static"}) {
        for (size_t i = 0; i < controller.modes.size(); ++i) {
            const ModeDesc& mode = controller.modes[i];
            if (mode.name == wanted && (mode.colourMode == kColourPerLed || mode.colourMode == kColourModeSpecific))
                return static_cast<int>(i);
        }
    }
    return -1;
}

ControllerShape ShapeOf(const ControllerDesc& controller) {
    ControllerShape shape;
    for (const ZoneDesc& zone : controller.zones) shape.zoneLeds.push_back(zone.ledsCount);
    return shape;
}

bool CSession::Receive(std::span<const uint8_t> bytes) {
    if (closed_) return false;
    reader_.Feed(bytes);
    // Every whole packet the bytes complete, in place (nothing is fed until they have run).
    batch_.clear();
    while (const std::optional<PacketView> packet = reader_.NextView()) batch_.push_back(*packet);
    // The flags are worked out once, before any packet of the batch runs.
    const std::vector<bool> superseded = FindSuperseded(batch_);
    // The send function may close the session partway through a batch, since the server drops a
    // client whose queued replies grow too large. So closed_ is checked before each packet.
    for (size_t i = 0; i < batch_.size() && !closed_; ++i) {
        // Superseded updates count too: the server compares this count before and after a read to
        // decide whether to pace the client.
        if (IsLedUpdate(batch_[i].id)) ++ledUpdates_;
        if (superseded[i]) ++superseded_;
        else Handle(batch_[i]);
    }
    batch_.clear();
    return !reader_.Failed() && !closed_;
}

// A client streaming frames faster than the device shows them leaves many in one batch: only the
// colours the last of them leaves matter. An LED update is left unrun when a later full-device
// 1050 of the same batch sets every LED it sets, with nothing but LED updates in between (so a mode
// change or a take-over still sees the colours sent before it). Only headers and the colour count
// are looked at; whatever is unrun would have been overwritten before any frame went out.
std::vector<bool> CSession::FindSuperseded(const std::vector<PacketView>& batch) {
    std::vector<bool> superseded(batch.size(), false);
    std::vector<uint32_t> fullyCovered;
    // The walk runs backwards, so fullyCovered holds the devices a later full 1050 covers. Take
    // the batch [full 1050, 1052, full 1050], all for device 0: the last packet covers device 0,
    // so the two before it are superseded. With a 1100 in the middle, the first 1050 still runs.
    for (size_t i = batch.size(); i-- > 0;) {
        const PacketView& packet = batch[i];
        if (!IsLedUpdate(packet.id)) {
            fullyCovered.clear();
            continue;
        }
        if (std::find(fullyCovered.begin(), fullyCovered.end(), packet.deviceIndex) != fullyCovered.end())
            superseded[i] = true;
        else if (SetsEveryLed(packet))
            fullyCovered.push_back(packet.deviceIndex);
    }
    return superseded;
}

// A well-formed 1050 with exactly as many colours as the device has LEDs.
bool CSession::SetsEveryLed(const PacketView& packet) {
    constexpr size_t kCountOffset = 4, kColoursOffset = 6, kColourBytes = 4;
    if (packet.id != kUpdateLeds || packet.payload.size() < kColoursOffset) return false;
    // The colour count is a little-endian u16 after the 4-byte data_size. The bytes 0x2C 0x01 give
    // 300 colours, which need 1200 bytes after offset 6.
    const size_t count = size_t{packet.payload[kCountOffset]} | size_t{packet.payload[kCountOffset + 1]} << 8;
    if (count * kColourBytes > packet.payload.size() - kColoursOffset) return false;
    const ControllerShape* shape = ShapeAt(packet.deviceIndex);
    // Only an exact match counts: a 1050 with fewer colours sets just the first LEDs, so it cannot
    // make earlier updates redundant.
    return shape && count == shape->LedCount();
}

void CSession::Reply(uint32_t deviceIndex, uint32_t id, std::span<const uint8_t> payload) {
    send_(BuildPacket(deviceIndex, id, payload));
}

void CSession::ReplyEmptyList(uint32_t id) {
    // data_size (6, counting itself) and a list count of 0.
    static constexpr uint8_t kEmpty[] = {6, 0, 0, 0, 0, 0};
    Reply(0, id, kEmpty);
}

void CSession::NotifyDeviceListUpdated() {
    // Version 0 clients never get packet 100. The notice has an empty payload.
    if (version_ >= 1 && !closed_) Reply(0, kDeviceListUpdated, {});
}

std::optional<ControllerDesc> CSession::ControllerAt(uint32_t index) {
    if (index >= host_.ControllerCount()) return std::nullopt;
    return host_.Controller(index);
}

const ControllerShape* CSession::ShapeAt(uint32_t index) {
    return index < host_.ControllerCount() ? host_.Shape(index) : nullptr;
}

void CSession::Handle(const PacketView& packet) {
    if (closed_) return;
    switch (packet.id) {
    case kRequestControllerCount: {
        ByteWriter out;
        out.U32(static_cast<uint32_t>(host_.ControllerCount()));
        Reply(0, kRequestControllerCount, out.Data());
        break;
    }
    case kRequestControllerData: {
        const std::optional<ControllerDesc> controller = ControllerAt(packet.deviceIndex);
        // An unknown index gets no reply at all, only a count in Dropped.
        if (!controller) {
            Drop();
            break;
        }
        // The version asked for in this request is used, capped at kServerVersion, or 0 when the
        // payload is too short. It does not change version_.
        const uint32_t version = std::min(ReadVersion(packet.payload).value_or(0), kServerVersion);
        Reply(packet.deviceIndex, kRequestControllerData, SerialiseController(*controller, version));
        break;
    }
    case kRequestProtocolVersion: {
        // The client's version is kept, capped at ours, while the reply always carries
        // kServerVersion.
        version_ = std::min(ReadVersion(packet.payload).value_or(0), kServerVersion);
        ByteWriter out;
        out.U32(kServerVersion);
        Reply(0, kRequestProtocolVersion, out.Data());
        break;
    }
    case kSetClientName:
        name_ = ReadName(packet.payload, kMaxClientNameBytes);
        break;
    case kRequestProfileList:
    case kRequestPluginList:
        ReplyEmptyList(packet.id);
        break;
    case kUpdateLeds:
        UpdateLeds(packet);
        break;
    case kUpdateZoneLeds:
        UpdateZoneLeds(packet);
        break;
    case kUpdateSingleLed:
        UpdateSingleLed(packet);
        break;
    case kSetCustomMode:
        SetCustomMode(packet);
        break;
    case kUpdateMode:
    case kSaveMode:
        UpdateMode(packet, packet.id == kSaveMode);
        break;
    default:
        // Zone resizing (our zones are fixed), profiles, plugins and unknown ids: read and let go.
        break;
    }
}

void CSession::UpdateLeds(const PacketView& packet) {
    const ControllerShape* shape = ShapeAt(packet.deviceIndex);
    const std::optional<LedUpdate> update = ReadLedUpdate(packet.payload);
    // Fewer colours than LEDs is accepted and sets LEDs from 0 on; more is dropped.
    if (!shape || !update || update->colours.size() > shape->LedCount()) return Drop();
    host_.SetColours(*this, packet.deviceIndex, 0, update->colours);
}

void CSession::UpdateZoneLeds(const PacketView& packet) {
    const ControllerShape* shape = ShapeAt(packet.deviceIndex);
    const std::optional<ZoneLedUpdate> update = ReadZoneLedUpdate(packet.payload);
    if (!shape || !update || update->zone >= shape->zoneLeds.size()) return Drop();
    if (update->colours.size() > shape->zoneLeds[update->zone]) return Drop();
    size_t first = 0;
    // The first LED is the sum of the earlier zones' counts. With zones {10, 20, 5}, zone 2 starts
    // at LED 30.
    for (uint32_t z = 0; z < update->zone; ++z) first += shape->zoneLeds[z];
    host_.SetColours(*this, packet.deviceIndex, first, update->colours);
}

void CSession::UpdateSingleLed(const PacketView& packet) {
    const ControllerShape* shape = ShapeAt(packet.deviceIndex);
    const std::optional<SingleLedUpdate> update = ReadSingleLedUpdate(packet.payload);
    if (!shape || !update || update->led < 0 || static_cast<size_t>(update->led) >= shape->LedCount())
        return Drop();
    host_.SetColours(*this, packet.deviceIndex, static_cast<size_t>(update->led), {update->colour});
}

void CSession::SetCustomMode(const PacketView& packet) {
    const std::optional<ControllerDesc> controller = ControllerAt(packet.deviceIndex);
    const int mode = controller ? CustomModeIndex(*controller) : -1;
    if (mode < 0) return Drop();
    // The mode's own description from the controller is what is selected, not anything from the
    // payload.
    ModeUpdate update{mode, controller->modes[static_cast<size_t>(mode)]};
    host_.SelectMode(*this, packet.deviceIndex, update, false);
}

void CSession::UpdateMode(const PacketView& packet, bool save) {
    const std::optional<ControllerDesc> controller = ControllerAt(packet.deviceIndex);
    // The mode entry is read in the negotiated version_, which stays 0 until packet 40 arrives.
    const std::optional<ModeUpdate> update = ReadModeUpdate(packet.payload, version_);
    if (!controller || !update || update->modeIndex < 0 ||
        static_cast<size_t>(update->modeIndex) >= controller->modes.size())
        return Drop();
    host_.SelectMode(*this, packet.deviceIndex, *update, save);
}

}  // namespace sdk
