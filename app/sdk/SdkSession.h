#pragma once
// One client connection's protocol: the negotiated version, the client's name, and the answer to
// every request. It knows nothing of sockets or devices: bytes come in through Receive, replies go
// out through the send function, and what concerns devices goes to the host.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/sdk/SdkController.h"
#include "app/sdk/SdkPacketReader.h"
#include "app/sdk/SdkRequests.h"

namespace sdk {

class ISession;

// What LED updates are checked against: the LED count of each zone, in zone order.
struct ControllerShape {
    std::vector<uint32_t> zoneLeds;
    size_t LedCount() const {
        size_t count = 0;
        for (uint32_t leds : zoneLeds) count += leds;
        return count;
    }
};
ControllerShape ShapeOf(const ControllerDesc& controller);

// The devices behind the server. Indexes are the controller indexes clients use.
class IControllerHost {
public:
    virtual ~IControllerHost() = default;
    virtual size_t ControllerCount() = 0;
    virtual std::optional<ControllerDesc> Controller(size_t index) = 0;
    // The zones' LED counts without describing the whole controller (LED updates come many
    // times a second); null for no such controller. Valid until the next call.
    virtual const ControllerShape* Shape(size_t index) {
        const std::optional<ControllerDesc> controller = Controller(index);
        if (!controller) return nullptr;
        lastShape_ = ShapeOf(*controller);
        return &lastShape_;
    }

private:
    ControllerShape lastShape_;

public:
    // Colours from firstLed on (device-wide LED indexes, already checked against the LED count).
    virtual void SetColours(ISession& client, size_t index, size_t firstLed, const std::vector<Colour>& colours) = 0;
    // A mode index already checked against the mode count.
    virtual void SelectMode(ISession& client, size_t index, const ModeUpdate& update, bool save) = 0;
};

class ISession {
public:
    virtual ~ISession() = default;
    virtual const std::string& ClientName() const = 0;
    virtual uint32_t Version() const = 0;
};

class CSession : public ISession {
public:
    using SendFunction = std::function<void(std::vector<uint8_t>)>;
    CSession(IControllerHost& host, SendFunction send) : host_(host), send_(std::move(send)) {}

    // Handles every whole packet the bytes complete. False once the connection must be closed.
    bool Receive(std::span<const uint8_t> bytes);
    // Takes bytes to be handled at the next Receive (with all that came before them).
    void Feed(std::span<const uint8_t> bytes) {
        if (!closed_) reader_.Feed(bytes);
    }
    // Runs one packet (the reader's output).
    void Handle(const Packet& packet) { Handle(PacketView{packet.deviceIndex, packet.id, packet.payload}); }
    void Handle(const PacketView& packet);
    // Tells a client that understands it that the controllers changed.
    void NotifyDeviceListUpdated();
    // The connection is being closed: nothing more it sent is run, also not the rest of a batch.
    void Close() { closed_ = true; }

    const std::string& ClientName() const override { return name_; }
    uint32_t Version() const override { return version_; }
    // Packets dropped because they were malformed or named something that does not exist.
    uint64_t Dropped() const { return dropped_; }
    // LED updates (1050, 1051, 1052) received, and those of them left unrun because a later one of
    // the same batch sets every LED of the device anyway.
    uint64_t LedUpdates() const { return ledUpdates_; }
    uint64_t Superseded() const { return superseded_; }

private:
    void Reply(uint32_t deviceIndex, uint32_t id, std::span<const uint8_t> payload);
    void ReplyEmptyList(uint32_t id);
    std::optional<ControllerDesc> ControllerAt(uint32_t index);
    const ControllerShape* ShapeAt(uint32_t index);
    std::vector<bool> FindSuperseded(const std::vector<PacketView>& batch);
    bool SetsEveryLed(const PacketView& packet);
    void UpdateLeds(const PacketView& packet);
    void UpdateZoneLeds(const PacketView& packet);
    void UpdateSingleLed(const PacketView& packet);
    void SetCustomMode(const PacketView& packet);
    void UpdateMode(const PacketView& packet, bool save);
    void Drop() { ++dropped_; }

    IControllerHost& host_;
    SendFunction send_;
    CPacketReader reader_;
    std::string name_;
    uint32_t version_ = 0;
    uint64_t dropped_ = 0;
    uint64_t ledUpdates_ = 0;
    uint64_t superseded_ = 0;
    std::vector<PacketView> batch_;
    bool closed_ = false;
};

// The first mode named "Direct", else "Custom", else "Static", whose colours are per LED or the
// mode's own; -1 when there is none.
int CustomModeIndex(const ControllerDesc& controller);

}  // namespace sdk
