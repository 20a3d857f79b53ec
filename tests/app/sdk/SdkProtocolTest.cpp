// The protocol core against a client written from the protocol's description: negotiation, the
// controller block at every version, and hostile input.
#include <gtest/gtest.h>

#include <optional>

#include "app/sdk/SdkProtocol.h"
#include "app/sdk/SdkSession.h"
#include "tests/app/sdk/SdkTestClient.h"

using namespace sdk_test;

namespace {

// The reference controller has two modes: Direct at index 0 with value -1, and Wave, which is
// active. It has one 2×2 matrix zone with a kNoLed hole, and three LEDs with one colour each. The
// parse-back tests compare against these values field by field.
sdk::ControllerDesc SampleKeyboard() {
    sdk::ControllerDesc c;
    c.type = sdk::kTypeKeyboard;
    c.name = "T3N9";
    c.vendor = "Zorv";
    c.description = "Zorv T3N9 keyboard";
    c.version = "1.02";
    c.serial = "";
    c.location = "HID: emu:/tmp/x.sock#1";
    sdk::ModeDesc direct;
    direct.name = "Direct";
    direct.value = -1;
    direct.flags = sdk::kFlagPerLedColour;
    direct.colourMode = sdk::kColourPerLed;
    sdk::ModeDesc wave;
    wave.name = "Wave";
    wave.value = 3;
    wave.flags = sdk::kFlagSpeed | sdk::kFlagDirectionLR | sdk::kFlagBrightness | sdk::kFlagModeColour |
                 sdk::kFlagRandomColour | sdk::kFlagManualSave;
    wave.speedMax = 4;
    wave.brightnessMax = 4;
    wave.coloursMin = 1;
    wave.coloursMax = 1;
    wave.speed = 2;
    wave.brightness = 3;
    wave.direction = sdk::kDirectionRight;
    wave.colourMode = sdk::kColourModeSpecific;
    // These bytes parse back as 0x563412, so a colour travels as a u32 with red in the lowest
    // byte.
    wave.colours = {{0x12, 0x34, 0x56}};
    c.modes = {direct, wave};
    c.activeMode = 1;
    sdk::ZoneDesc zone;
    zone.name = "Keyboard";
    zone.type = sdk::kZoneMatrix;
    zone.ledsCount = 3;
    zone.matrixHeight = 2;
    zone.matrixWidth = 2;
    // The kNoLed cell is serialised as 0xFFFFFFFF, as the matrix check in the parse test shows.
    zone.matrix = {0, 1, sdk::kNoLed, 2};
    c.zones = {zone};
    c.leds = {{"Key: Escape", 21}, {"Key: A", 40}, {"Key: Left Shift", 60}};
    c.colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    return c;
}

struct SetColoursCall {
    size_t index;
    size_t first;
    std::vector<sdk::Colour> colours;
};
struct SelectModeCall {
    size_t index;
    sdk::ModeUpdate update;
    bool save;
};

// Two controllers; records what the session asks of the devices.
class RecordingHost : public sdk::IControllerHost {
public:
    // Two copies make device indices 0 and 1 valid; index 2 and above are out of range for the
    // malformed-input cases.
    std::vector<sdk::ControllerDesc> controllers{SampleKeyboard(), SampleKeyboard()};
    std::vector<SetColoursCall> colourCalls;
    std::vector<SelectModeCall> modeCalls;

    size_t ControllerCount() override { return controllers.size(); }
    // at() throws std::out_of_range on a bad index instead of returning nullopt.
    std::optional<sdk::ControllerDesc> Controller(size_t index) override { return controllers.at(index); }
    void SetColours(sdk::ISession&, size_t index, size_t first, const std::vector<sdk::Colour>& colours) override {
        colourCalls.push_back({index, first, colours});
    }
    void SelectMode(sdk::ISession&, size_t index, const sdk::ModeUpdate& update, bool save) override {
        modeCalls.push_back({index, update, save});
    }
};

class SessionTest : public ::testing::Test {
protected:
    RecordingHost host;
    Bytes sent;
    // Every reply the session sends is appended to sent; TakeReplies splits the accumulated bytes
    // into packets and clears them.
    sdk::CSession session{host, [this](std::vector<uint8_t> bytes) { sent.insert(sent.end(), bytes.begin(), bytes.end()); }};

    bool Send(const Bytes& bytes) { return session.Receive(bytes); }
    std::vector<Reply> TakeReplies() {
        std::vector<Reply> replies = SplitReplies(sent);
        sent.clear();
        return replies;
    }
    // Sends request id 40 with the client's maximum on device 0 and discards the answer, so a
    // test's later TakeReplies sees only its own replies.
    void Negotiate(uint32_t clientMax) { Send(Packet(0, 40, U32Payload(clientMax))); TakeReplies(); }
};

// The server's answer is always 4, whatever the client offers. The session keeps the lower of the
// two versions: 5 is stored as 4, 3 as 3. An empty payload leaves the version at 0.
TEST_F(SessionTest, NegotiationAnswersFourAndKeepsTheLowerVersion) {
    struct Case {
        std::optional<uint32_t> clientMax;
        uint32_t stored;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{4, 4}, Case{5, 4}, Case{std::nullopt, 0}}) {
        RecordingHost host;
        Bytes out;
        sdk::CSession session(host, [&](std::vector<uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); });
        session.Receive(Packet(0, 40, c.clientMax ? U32Payload(*c.clientMax) : Bytes{}));
        const std::vector<Reply> replies = SplitReplies(out);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].id, 40u);
        EXPECT_EQ(replies[0].device, 0u);
        EXPECT_EQ(replies[0].payload, U32Payload(4));
        EXPECT_EQ(session.Version(), c.stored) << "client max " << c.clientMax.value_or(999);
    }
}

TEST_F(SessionTest, WithoutNegotiationTheConnectionIsVersionZero) {
    // Id 50 carries a NUL-terminated client name. It is stored without a reply, and with no id 40
    // first the version stays 0.
    Send(Packet(0, 50, Bytes{'A', 'r', 't', 'e', 'm', 'i', 's', 0}));
    EXPECT_EQ(session.Version(), 0u);
    EXPECT_EQ(session.ClientName(), "Artemis");
    EXPECT_TRUE(sent.empty()) << "the name gets no reply";
}

// Id 0 answers the controller count, 2 here. Ids 150 and 200 are answered with six bytes: a u32 of
// 6, equal to the payload's own length, then two zero bytes.
TEST_F(SessionTest, CountIsExactlyFourBytesAndListsAreAnsweredEmpty) {
    Negotiate(4);
    Send(Packet(0, 0));
    Send(Packet(0, 150));
    Send(Packet(0, 200));
    const std::vector<Reply> replies = TakeReplies();
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].id, 0u);
    EXPECT_EQ(replies[0].payload, U32Payload(2));
    for (size_t i : {1u, 2u}) EXPECT_EQ(replies[i].payload, (Bytes{6, 0, 0, 0, 0, 0})) << replies[i].id;
    EXPECT_EQ(replies[1].id, 150u);
    EXPECT_EQ(replies[2].id, 200u);
}

// This session was never negotiated; the version in each id 1 request alone decides the layout,
// capped at 4. The vendor appears from version 1 and the brightness fields from version 3; below
// those they parse as empty or zero.
TEST_F(SessionTest, ControllerBlockParsesBackFieldByFieldAtEveryVersion) {
    const sdk::ControllerDesc expected = SampleKeyboard();
    for (uint32_t version : {0u, 1u, 2u, 3u, 4u, 5u, 77u}) {
        SCOPED_TRACE(version);
        Send(Packet(1, 1, U32Payload(version)));
        const std::vector<Reply> replies = TakeReplies();
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].id, 1u);
        EXPECT_EQ(replies[0].device, 1u) << "the reply names the requested index";
        // For example, 77 and 5 are served as 4, while 2 is served as 2.
        const uint32_t served = std::min(version, 4u);
        ParsedController p;
        ASSERT_NO_THROW(p = ParseController(replies[0].payload, served));
        EXPECT_EQ(p.type, 5);
        EXPECT_EQ(p.name, "T3N9");
        EXPECT_EQ(p.vendor, served >= 1 ? "Zorv" : "");
        EXPECT_EQ(p.description, "Zorv T3N9 keyboard");
        EXPECT_EQ(p.version, "1.02");
        EXPECT_EQ(p.serial, "");
        EXPECT_EQ(p.location, "HID: emu:/tmp/x.sock#1");
        EXPECT_EQ(p.activeMode, 1);
        ASSERT_EQ(p.modes.size(), 2u);
        EXPECT_EQ(p.modes[0].name, "Direct");
        EXPECT_EQ(p.modes[0].flags, 1u << 5);
        EXPECT_EQ(p.modes[0].colourMode, 1u);
        EXPECT_TRUE(p.modes[0].colours.empty());
        const ParsedMode& wave = p.modes[1];
        EXPECT_EQ(wave.name, "Wave");
        EXPECT_EQ(wave.value, 3);
        EXPECT_EQ(wave.flags, expected.modes[1].flags);
        EXPECT_EQ(wave.speedMax, 4u);
        // Below version 3 the brightness fields are not on the wire, so the parser leaves them at
        // 0.
        EXPECT_EQ(wave.brightnessMax, served >= 3 ? 4u : 0u);
        EXPECT_EQ(wave.brightness, served >= 3 ? 3u : 0u);
        EXPECT_EQ(wave.speed, 2u);
        EXPECT_EQ(wave.direction, 1u);
        EXPECT_EQ(wave.colourMode, 2u);
        EXPECT_EQ(wave.colours, (std::vector<uint32_t>{0x563412}));
        ASSERT_EQ(p.zones.size(), 1u);
        const ParsedZone& zone = p.zones[0];
        EXPECT_EQ(zone.type, 2);
        // A matrix zone reports ledsMin and ledsMax both equal to its ledsCount of 3.
        EXPECT_EQ(zone.ledsMin, 3u);
        EXPECT_EQ(zone.ledsMax, 3u);
        EXPECT_EQ(zone.ledsCount, 3u);
        EXPECT_EQ(zone.height, 2u);
        EXPECT_EQ(zone.width, 2u);
        EXPECT_EQ(zone.matrix, (std::vector<uint32_t>{0, 1, 0xFFFFFFFF, 2}));
        ASSERT_EQ(p.leds.size(), 3u);
        EXPECT_EQ(p.leds[0], (std::pair<std::string, uint32_t>{"Key: Escape", 21}));
        EXPECT_EQ(p.leds[2].first, "Key: Left Shift");
        // Red {255,0,0} reads as 0x0000FF: the same red-in-the-low-byte packing as the mode
        // colours.
        EXPECT_EQ(p.colours, (std::vector<uint32_t>{0x0000FF, 0x00FF00, 0xFF0000}));
    }
}

// An id 1 with no payload is served in the version-0 layout even after negotiating 4.
TEST_F(SessionTest, ControllerBlockWithoutVersionPayloadIsVersionZero) {
    Negotiate(4);
    Send(Packet(0, 1));
    const std::vector<Reply> replies = TakeReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_NO_THROW(ParseController(replies[0].payload, 0));
}

// A connection still at version 0 gets no id 100 notice. After negotiating 1, it gets one with
// device 0 and an empty payload.
TEST_F(SessionTest, DeviceListUpdateGoesOnlyToVersionOneAndAbove) {
    session.NotifyDeviceListUpdated();
    EXPECT_TRUE(sent.empty());
    Negotiate(1);
    session.NotifyDeviceListUpdated();
    const std::vector<Reply> replies = TakeReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, 100u);
    EXPECT_EQ(replies[0].device, 0u);
    EXPECT_TRUE(replies[0].payload.empty());
}

// Builds an id 1050 body: a u32 data size, a u16 colour count, then the colours.
Bytes LedPayload(uint32_t dataSize, const std::vector<std::array<uint8_t, 3>>& colours) {
    Bytes b;
    PutU32(b, dataSize);
    PutU16(b, uint16_t(colours.size()));
    for (const auto& c : colours) PutColour(b, c[0], c[1], c[2]);
    return b;
}

// Id 1050 sets all LEDs from 0. Id 1051 is a u32 size, a u32 zone index, a u16 count and the
// colours. Id 1052 is a u32 LED index and one colour, so the single call at index 2 reports first
// as 2.
TEST_F(SessionTest, LedUpdatesReachTheHostWhateverTheirDataSize) {
    // Older clients send 0 as data_size; the payload's size decides.
    Send(Packet(0, 1050, LedPayload(0, {{1, 2, 3}, {4, 5, 6}})));
    Bytes zone;
    PutU32(zone, 0);
    PutU32(zone, 0);
    PutU16(zone, 1);
    PutColour(zone, 9, 8, 7);
    Send(Packet(1, 1051, zone));
    Bytes single;
    PutU32(single, 2);
    PutColour(single, 7, 7, 7);
    Send(Packet(0, 1052, single));
    ASSERT_EQ(host.colourCalls.size(), 3u);
    EXPECT_EQ(host.colourCalls[0].index, 0u);
    EXPECT_EQ(host.colourCalls[0].colours, (std::vector<sdk::Colour>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(host.colourCalls[1].index, 1u);
    EXPECT_EQ(host.colourCalls[1].colours, (std::vector<sdk::Colour>{{9, 8, 7}}));
    EXPECT_EQ(host.colourCalls[2].first, 2u);
    EXPECT_TRUE(sent.empty()) << "LED updates get no reply";
}

// A client streaming frames faster than the device shows them leaves many LED updates in one
// read: those a later full frame of the same device overwrites are not run, the rest run in order.
TEST_F(SessionTest, LedUpdatesALaterFullFrameOverwritesAreNotRun) {
    // A full frame covers all three LEDs of the sample controller; a partial one covers only two,
    // so it cannot overwrite a full frame.
    const auto full = [](uint32_t device, uint8_t red) { return Packet(device, 1050, LedPayload(0, {{red, 0, 0}, {red, 0, 0}, {red, 0, 0}})); };
    const auto partial = [](uint32_t device, uint8_t red) { return Packet(device, 1050, LedPayload(0, {{red, 0, 0}, {red, 0, 0}})); };
    const auto zone = [](uint32_t device, uint8_t red) {
        Bytes b;
        PutU32(b, 0);
        PutU32(b, 0);
        PutU16(b, 1);
        PutColour(b, red, 0, 0);
        return Packet(device, 1051, b);
    };
    const auto single = [](uint32_t device, int32_t led, uint8_t red) {
        Bytes b;
        PutU32(b, uint32_t(led));
        PutColour(b, red, 0, 0);
        return Packet(device, 1052, b);
    };
    // Says three colours, carries two: dropped, so it overwrites nothing.
    Bytes shortPayload = LedPayload(0, {{9, 0, 0}, {9, 0, 0}});
    // Rewrites the first byte of the u16 count, so the packet claims three colours but carries
    // two.
    shortPayload[4] = 3;
    const Bytes malformed = Packet(0, 1050, shortPayload);
    struct Run {
        size_t index;
        size_t first;
        uint8_t red;
        bool operator==(const Run&) const = default;
    };
    struct Case {
        const char* what;
        std::vector<Bytes> batch;
        std::vector<Run> run;
        uint64_t superseded;
    };
    // superseded counts the updates skipped. In the second case the single, zone and partial
    // updates all precede full(0, 4), so 3 are skipped and only the red-4 frame runs. A 1100
    // request acts as a barrier: frames before it still run.
    const std::vector<Case> cases = {
        {"a flood of full frames: the last runs", {full(0, 1), full(0, 2), full(0, 3)}, {{0, 0, 3}}, 2},
        {"zone, single and shorter updates before a full frame", {single(0, 2, 1), zone(0, 2), partial(0, 3), full(0, 4)}, {{0, 0, 4}}, 3},
        {"updates after the last full frame still run", {full(0, 1), full(0, 2), single(0, 1, 3)}, {{0, 0, 2}, {0, 1, 3}}, 1},
        {"a frame of fewer LEDs overwrites nothing", {full(0, 1), partial(0, 2)}, {{0, 0, 1}, {0, 0, 2}}, 0},
        {"each device apart", {full(0, 1), full(1, 2), full(0, 3), full(1, 4)}, {{0, 0, 3}, {1, 0, 4}}, 2},
        {"another request between keeps what came before it", {full(0, 1), Packet(0, 1100), full(0, 2)}, {{0, 0, 1}, {0, 0, 2}}, 0},
        {"a malformed frame overwrites nothing", {full(0, 1), malformed}, {{0, 0, 1}}, 0},
        {"a frame for no such device overwrites nothing", {full(0, 1), full(7, 2)}, {{0, 0, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        sdk::CSession session(host, [](std::vector<uint8_t>) {});
        Bytes bytes;
        for (const Bytes& packet : c.batch) bytes.insert(bytes.end(), packet.begin(), packet.end());
        // Cut in two: what is whole in the first part runs at once, the rest with the second.
        session.Feed(std::span<const uint8_t>(bytes).first(3));
        EXPECT_TRUE(session.Receive(std::span<const uint8_t>(bytes).subspan(3)));
        std::vector<Run> run;
        for (const SetColoursCall& call : host.colourCalls) run.push_back({call.index, call.first, call.colours.at(0).red});
        EXPECT_EQ(run, c.run);
        EXPECT_EQ(session.Superseded(), c.superseded);
        // LedUpdates counts every 1050–1052 packet in the batch, including skipped, malformed and
        // unknown-device ones. Cursor at offset 8 reads the id that follows the magic and the
        // device index.
        EXPECT_EQ(session.LedUpdates(), uint64_t(std::count_if(c.batch.begin(), c.batch.end(), [](const Bytes& p) {
                      const uint32_t id = Cursor(p, 8).U32();
                      return id >= 1050 && id <= 1052;
                  })));
    }
}

// Writes a placeholder size and the mode index, then the mode in the given version's layout. It
// then patches the first u32 with the payload's total byte length.
Bytes ModePayload(int32_t index, const sdk::ModeDesc& mode, uint32_t version) {
    sdk::ByteWriter out;
    out.U32(0);
    out.I32(index);
    sdk::WriteMode(out, mode, version);
    out.PatchU32(0, uint32_t(out.Size()));
    return out.Data();
}

// The session reads 1101 and 1102 in the negotiated layout. 1101 selects without saving; 1102 also
// saves. At version 0 the layout has no brightness, so the brightness of 1 arrives as 0.
TEST_F(SessionTest, ModeUpdatesAreReadInTheNegotiatedLayout) {
    sdk::ModeDesc wave = SampleKeyboard().modes[1];
    wave.brightness = 1;
    for (uint32_t version : {0u, 3u, 4u}) {
        RecordingHost host;
        Bytes out;
        sdk::CSession session(host, [&](std::vector<uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); });
        session.Receive(Packet(0, 40, U32Payload(version)));
        session.Receive(Packet(0, 1101, ModePayload(1, wave, version)));
        session.Receive(Packet(0, 1102, ModePayload(1, wave, version)));
        ASSERT_EQ(host.modeCalls.size(), 2u) << version;
        EXPECT_FALSE(host.modeCalls[0].save);
        EXPECT_TRUE(host.modeCalls[1].save);
        EXPECT_EQ(host.modeCalls[0].update.modeIndex, 1);
        EXPECT_EQ(host.modeCalls[0].update.mode.speed, 2u);
        EXPECT_EQ(host.modeCalls[0].update.mode.brightness, version >= 3 ? 1u : 0u);
        EXPECT_EQ(host.modeCalls[0].update.mode.colours, (std::vector<sdk::Colour>{{0x12, 0x34, 0x56}}));
    }
}

// Id 1100 on device 1 selects that device's Direct mode, at index 0.
TEST_F(SessionTest, CustomModeChoosesDirect) {
    Send(Packet(1, 1100));
    ASSERT_EQ(host.modeCalls.size(), 1u);
    EXPECT_EQ(host.modeCalls[0].index, 1u);
    EXPECT_EQ(host.modeCalls[0].update.modeIndex, 0);
    EXPECT_EQ(host.modeCalls[0].update.mode.name, "Direct");
}

// A device without Direct (the mouse) takes Static for 1100, as the protocol's fallback says.
TEST_F(SessionTest, CustomModeFallsBackToStaticWithoutDirect) {
    // The modes become Wave, then Static. With no mode named Direct, 1100 picks Static at index 1.
    sdk::ModeDesc still = host.controllers[0].modes[1];
    still.name = "Static";
    host.controllers[0].modes = {host.controllers[0].modes[1], still};
    Send(Packet(0, 1100));
    ASSERT_EQ(host.modeCalls.size(), 1u);
    EXPECT_EQ(host.modeCalls[0].update.modeIndex, 1);
    EXPECT_EQ(host.modeCalls[0].update.mode.name, "Static");
}

// ---- hostile input ----

TEST_F(SessionTest, GarbageBeforeAHeaderIsSkipped) {
    // The leading bytes hold partial magics ("ORG" and "OR") that never complete a header. The
    // session must skip them and still find the real packet behind.
    Bytes stream = {'x', 'O', 'R', 'G', 0xFF, 'O', 'R'};
    const Bytes count = Packet(0, 0);
    stream.insert(stream.end(), count.begin(), count.end());
    EXPECT_TRUE(Send(stream));
    const std::vector<Reply> replies = TakeReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, 0u);
}

TEST_F(SessionTest, HalfSentPacketsWaitForTheirRest) {
    const Bytes count = Packet(0, 0);
    // The cuts fall inside the magic, just after it, and one byte short of the full 16-byte
    // header. No reply may come until the rest arrives.
    for (size_t cut : {1u, 4u, 15u}) {
        Send(Bytes(count.begin(), count.begin() + long(cut)));
        EXPECT_TRUE(sent.empty()) << cut;
        Send(Bytes(count.begin() + long(cut), count.end()));
        EXPECT_EQ(TakeReplies().size(), 1u) << cut;
    }
    // A payload cut in the middle, too.
    const Bytes leds = Packet(0, 1050, LedPayload(0, {{1, 1, 1}}));
    // Twenty bytes are the 16-byte header plus only the first 4 payload bytes, so the LED update
    // must wait.
    Send(Bytes(leds.begin(), leds.begin() + 20));
    EXPECT_TRUE(host.colourCalls.empty());
    Send(Bytes(leds.begin() + 20, leds.end()));
    EXPECT_EQ(host.colourCalls.size(), 1u);
}

// A declared payload of 1 MiB plus one byte makes Receive return false, and the session then
// refuses all further input. A payload of exactly 1 MiB under unknown id 4242 is consumed, and the
// count request behind it is still answered.
TEST_F(SessionTest, PayloadOverOneMebibyteClosesTheConnection) {
    Bytes header = {'O', 'R', 'G', 'B'};
    PutU32(header, 0);
    PutU32(header, 1050);
    PutU32(header, 1024 * 1024 + 1);
    EXPECT_FALSE(Send(header));
    EXPECT_FALSE(Send(Packet(0, 0))) << "nothing more is read from that client";
    EXPECT_TRUE(sent.empty());
    // Exactly the limit is still read (and let go, as an unknown id).
    RecordingHost host;
    Bytes out;
    sdk::CSession session(host, [&](std::vector<uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); });
    Bytes big = Packet(0, 4242, Bytes(1024 * 1024, 0));
    const Bytes count = Packet(0, 0);
    big.insert(big.end(), count.begin(), count.end());
    EXPECT_TRUE(session.Receive(big));
    EXPECT_EQ(SplitReplies(out).size(), 1u);
}

TEST_F(SessionTest, UnknownIdsAreConsumedAndTheConnectionKept) {
    // Each unknown id is skipped with its whole payload and gets no reply; the count request
    // afterwards proves the stream stayed aligned.
    for (uint32_t id : {2u, 99u, 140u, 151u, 152u, 153u, 201u, 1000u, 1001u, 1002u, 5000u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(Send(Packet(0, id, Bytes{'a', 'b', 'c', 0})));
    }
    EXPECT_TRUE(sent.empty());
    Send(Packet(0, 0));
    EXPECT_EQ(TakeReplies().size(), 1u);
}

// Each bad request must raise Dropped by exactly one and keep the connection. None may reach the
// host or produce a reply.
TEST_F(SessionTest, MalformedOrOutOfRangeRequestsAreDroppedWithoutReply) {
    Negotiate(4);
    sdk::ModeDesc wave = SampleKeyboard().modes[1];
    Bytes zoneTooMany;
    PutU32(zoneTooMany, 0);
    PutU32(zoneTooMany, 0);
    PutU16(zoneTooMany, 4);
    for (int i = 0; i < 4; ++i) PutColour(zoneTooMany, 1, 1, 1);
    Bytes zoneMissing;
    PutU32(zoneMissing, 0);
    PutU32(zoneMissing, 1);
    PutU16(zoneMissing, 1);
    PutColour(zoneMissing, 1, 1, 1);
    // Seven bytes are shorter than an LED index plus a colour.
    Bytes singleShort = {0, 0, 0, 0, 1, 2, 3};
    Bytes singleBeyond;
    // Index 3 is one past the sample's three LEDs (0 to 2).
    PutU32(singleBeyond, 3);
    PutColour(singleBeyond, 1, 1, 1);
    Bytes singleNegative;
    // Read as a signed index, 0xFFFFFFFF is -1.
    PutU32(singleNegative, 0xFFFFFFFF);
    PutColour(singleNegative, 1, 1, 1);
    Bytes countBeyondPayload;
    PutU32(countBeyondPayload, 0);
    PutU16(countBeyondPayload, 2);
    PutColour(countBeyondPayload, 1, 1, 1);
    Bytes modeTruncated = ModePayload(1, wave, 4);
    modeTruncated.resize(modeTruncated.size() - 3);
    Bytes modeStringBeyond = ModePayload(1, wave, 4);
    // Bytes 8 and 9 follow the u32 size and i32 index, so they are the mode name's u16 length;
    // 0xFFFF runs past the payload.
    modeStringBeyond[8] = 0xFF;  // the name's length
    modeStringBeyond[9] = 0xFF;
    Bytes modeOldLayout = ModePayload(1, wave, 0);  // shorter than the negotiated v4 layout
    struct Case {
        const char* what;
        Bytes packet;
    };
    const std::vector<Case> cases = {
        {"data for a controller that does not exist", Packet(2, 1, U32Payload(4))},
        {"LEDs of a controller that does not exist", Packet(7, 1050, LedPayload(0, {{1, 1, 1}}))},
        {"more LEDs than the device has", Packet(0, 1050, LedPayload(0, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}))},
        {"an LED count beyond the payload", Packet(0, 1050, countBeyondPayload)},
        {"an empty LED update", Packet(0, 1050, {})},
        {"more LEDs than the zone has", Packet(0, 1051, zoneTooMany)},
        {"a zone that does not exist", Packet(0, 1051, zoneMissing)},
        {"a single LED update of 7 bytes", Packet(0, 1052, singleShort)},
        {"a single LED beyond the last", Packet(0, 1052, singleBeyond)},
        {"a negative single LED", Packet(0, 1052, singleNegative)},
        {"a mode index equal to the mode count", Packet(0, 1101, ModePayload(2, wave, 4))},
        {"a negative mode index", Packet(0, 1102, ModePayload(-1, wave, 4))},
        {"a truncated mode", Packet(0, 1101, modeTruncated)},
        {"a mode name longer than the payload", Packet(0, 1101, modeStringBeyond)},
        {"a mode in an older layout than negotiated", Packet(0, 1101, modeOldLayout)},
        {"custom mode of a controller that does not exist", Packet(9, 1100)},
    };
    for (const Case& c : cases) {
        const uint64_t before = session.Dropped();
        EXPECT_TRUE(Send(c.packet)) << c.what;
        EXPECT_EQ(session.Dropped(), before + 1) << c.what;
    }
    EXPECT_TRUE(host.colourCalls.empty());
    EXPECT_TRUE(host.modeCalls.empty());
    EXPECT_TRUE(sent.empty());
    Send(Packet(0, 0));
    EXPECT_EQ(TakeReplies().size(), 1u) << "the connection still answers";
}

// The send callback closes the session while the first reply is being sent. Receive then returns
// false, the queued 1100 never reaches the host, and a later device-list notice sends nothing, so
// replies stays at 1.
TEST_F(SessionTest, AClosedSessionRunsNothingMoreOfItsBatch) {
    // The server closes a client in the middle of a batch (its send queue overflowed): the rest of
    // the batch must not reach the devices, or a closed client could take a device's lights.
    RecordingHost host;
    // Set after construction, because the callback needs the session it is passed to; the lambda
    // captures self by reference.
    sdk::CSession* self = nullptr;
    int replies = 0;
    sdk::CSession session(host, [&](std::vector<uint8_t>) {
        if (++replies == 1) self->Close();
    });
    self = &session;
    Bytes batch = Packet(0, 0);
    const Bytes direct = Packet(0, 1100);
    batch.insert(batch.end(), direct.begin(), direct.end());
    EXPECT_FALSE(session.Receive(batch));
    EXPECT_TRUE(host.modeCalls.empty());
    session.NotifyDeviceListUpdated();
    EXPECT_EQ(replies, 1);
}

TEST_F(SessionTest, ClientNamesAreCutAndCleaned) {
    // A 200-byte name is cut to 64 characters, and the newline at position 3 becomes '?'. The name
    // stops at the first NUL, so "HA\0x" gives "HA".
    Bytes name(200, 'n');
    name[3] = '\n';
    Send(Packet(0, 50, name));
    EXPECT_EQ(session.ClientName().size(), 64u);
    EXPECT_EQ(session.ClientName()[3], '?');
    Send(Packet(0, 50, Bytes{'H', 'A', 0, 'x'}));
    EXPECT_EQ(session.ClientName(), "HA");
}

TEST(SdkSerialiser, StringsCarryTheirNulAndOversizedMatricesAreLeftOut) {
    sdk::ByteWriter out;
    out.Str("Direct");
    // Str writes a u16 length that counts the trailing NUL (7 for "Direct"), then the characters
    // and the NUL.
    EXPECT_EQ(out.Data(), (Bytes{7, 0, 'D', 'i', 'r', 'e', 'c', 't', 0}));
    sdk::ControllerDesc c = SampleKeyboard();
    c.zones[0].matrixHeight = 200;
    // The matrix would need 8 + 4 × 20000 = 80008 bytes, more than a u16's 65535, so it is omitted
    // and parses back empty.
    c.zones[0].matrixWidth = 100;  // 8 + 4 × 20000 bytes do not fit matrix_len's u16
    c.zones[0].matrix.assign(20000, sdk::kNoLed);
    const ParsedController p = ParseController(sdk::SerialiseController(c, 4), 4);
    EXPECT_TRUE(p.zones[0].matrix.empty());
    // LEDs and colours always pair up.
    c.colours.pop_back();
    const ParsedController q = ParseController(sdk::SerialiseController(c, 4), 4);
    EXPECT_EQ(q.colours.size(), q.leds.size());
}

}  // namespace
