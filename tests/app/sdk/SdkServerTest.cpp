// The SDK server of the running window against emulated keyboards through the real HID layer,
// with clients that speak TCP as lighting programs do.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "app/dbus/DeviceState.h"
#include "app/devicelist/DeviceList.h"
#include "app/sdk/SdkService.h"
#include "engines/device/DeviceKeyButton.h"
#include "engines/headset/LitAccessoryDevice.h"
#include "engines/lighting/LightFramePush.h"
#include "panels/lighting/LightingActions.h"
#include "tests/support/EmulatedPad.h"
#include "tests/app/sdk/SdkWireClient.h"
#include "device/registry/ModelRegistry.h"
#include "tests/e2e/journey/JourneyFixture.h"
#include "tools/zorv-emulator/HeadsetEmulator.h"

using namespace sdk_test;
using journey::Pump;
using journey::PumpUntil;

namespace {

// Product ids handed to Plug, WaitConnected and Engine. Most tests drive the T3N9 alone; the
// shared-lighting test also plugs the T5K1 so that lighting can be shared from another keyboard.
constexpr uint16_t kT3N9 = 0x5086;
constexpr uint16_t kT5K1 = 0x5062;
// Byte 1 of the device record must hold this value once a client holds the lights in Direct. The
// Direct test reads it back through DeviceRecord.
constexpr uint8_t kStreamedEffectCode = 0xFE;

// SetUp opens the window. A test then calls StartServer to run an SDK service on a free port, and
// Connect to open TCP clients against it. The service and the clients live in members so that
// TearDown can close them in a fixed order.
class SdkServerTest : public journey::JourneyTest {
protected:
    // Open runs after the journey fixture's own SetUp. SdkPadTest overrides this method so it can
    // reset the model registry and load device files between the two steps.
    void SetUp() override {
        journey::JourneyTest::SetUp();
        Open();
    }
    // The clients close first and the service second, and both go before the base TearDown. This
    // way no socket or service callback is left to reach the window through window_ after it is
    // gone.
    void TearDown() override {
        clients_.clear();
        service_.reset();
        journey::JourneyTest::TearDown();
    }
    // If the engine for the product does not connect in WaitConnected's time, the test is marked
    // failed, but the keyboard reference is still returned.
    emu::EmulatedKeyboard& PlugAndWait(uint16_t product, const std::string& name) {
        emu::EmulatedKeyboard& keyboard = Plug(product, name);
        EXPECT_TRUE(WaitConnected(product));
        return keyboard;
    }
    // Port 0 lets the server pick a free port, which Connect reads back through Server().Port().
    // Both callbacks read window_ each time they are called, so the service always sees the
    // current device list and screen size. If Start fails, the assertion leaves only this helper,
    // with service_ already set.
    void StartServer() {
        service_ = std::make_unique<sdk::CService>([this] { return window_->DeviceList(); },
                                                   [this] { return ScreenSize{window_->ScreenWidth(), window_->ScreenHeight()}; });
        std::string error;
        ASSERT_TRUE(service_->Start(0, error)) << error;
    }
    // The client waits by pumping the window's event loop through PumpUntil, so the server can
    // answer on that loop while the test blocks. Clients are held as unique_ptrs, so the reference
    // returned here stays valid when clients_ grows. The ipv6 flag goes to the client's Connect,
    // which the IPv6 test uses to reach the loopback.
    WireClient& Connect(bool ipv6 = false) {
        clients_.push_back(std::make_unique<WireClient>([](const std::function<bool()>& c, int ms) { return PumpUntil(c, ms); }));
        EXPECT_TRUE(clients_.back()->Connect(service_->Server().Port(), ipv6));
        return *clients_.back();
    }
    // Selects Direct (mode 0) on controller 0 the way RGB.NET does: controller data, then 1101.
    void SelectDirect(WireClient& client, uint32_t version) {
        // The block is read first so that the mode sent back carries the value, flags and limits
        // the server listed. The test stops here if mode 0 is not Direct.
        const ParsedController c = client.Controller(0, version);
        ASSERT_EQ(c.modes.at(0).name, "Direct");
        client.Send(Packet(0, 1101, ModeBody(0, c.modes[0], version)));
    }
    // Builds a mode update body: a u32 size, the mode index, then the mode's fields in the order
    // ParseMode reads them. The brightness fields are written only from version 3 on. The size
    // starts as 0 and is patched at the end with the whole body length, itself included. Example:
    // "Direct" with no colours at version 4 gives 4 + 4 + 9 + 48 + 2 = 67 bytes; below version 3
    // three u32s drop out, giving 55.
    static Bytes ModeBody(int32_t index, const ParsedMode& m, uint32_t version) {
        Bytes b;
        PutU32(b, 0);
        PutU32(b, uint32_t(index));
        PutStr(b, m.name);
        PutU32(b, uint32_t(m.value));
        PutU32(b, m.flags);
        PutU32(b, m.speedMin);
        PutU32(b, m.speedMax);
        if (version >= 3) {
            PutU32(b, m.brightnessMin);
            PutU32(b, m.brightnessMax);
        }
        PutU32(b, m.coloursMin);
        PutU32(b, m.coloursMax);
        PutU32(b, m.speed);
        if (version >= 3) PutU32(b, m.brightness);
        PutU32(b, m.direction);
        PutU32(b, m.colourMode);
        PutU16(b, uint16_t(m.colours.size()));
        // Each colour is held as R | G << 8 | B << 16, the layout Cursor::Colour reads back. So
        // the low byte goes out first, as red.
        for (uint32_t c : m.colours) PutColour(b, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
        const uint32_t size = uint32_t(b.size());
        for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(size >> (8 * i));
        return b;
    }
    // Builds the body of a full LED update: a u32 size that counts itself, a u16 count, then four
    // bytes per colour. For 100 LEDs the size is 4 + 2 + 400 = 406.
    static Bytes LedBody(const std::vector<std::array<uint8_t, 3>>& colours) {
        Bytes b;
        PutU32(b, uint32_t(4 + 2 + 4 * colours.size()));
        PutU16(b, uint16_t(colours.size()));
        for (const auto& c : colours) PutColour(b, c[0], c[1], c[2]);
        return b;
    }
    // Distinct colours for every LED.
    static std::vector<std::array<uint8_t, 3>> Pattern(size_t count, uint8_t seed) {
        std::vector<std::array<uint8_t, 3>> colours;
        // The seed shifts red and sets blue, so two seeds give two different frames. With seed 7,
        // LED 2 gets {13, 253, 5}.
        for (size_t i = 0; i < count; ++i) colours.push_back({uint8_t(i * 3 + seed), uint8_t(255 - i), uint8_t(seed ^ i)});
        return colours;
    }
    // The frame the device must get for these colours: each LED's light point sits at three
    // times the device light position of that key, as the device's own key table says.
    std::vector<uint8_t> ExpectedFrame(uint16_t product, const ParsedController& c,
                                       const std::vector<std::array<uint8_t, 3>>& colours) {
        // The frame starts as zeros, three bytes for each device key, so any key that no LED
        // reaches stays black.
        CTorvanelKeyboardDevice* engine = Engine(product);
        const size_t keys = static_cast<size_t>(engine->DeviceKeyCount());
        std::vector<uint8_t> frame(keys * 3, 0);
        for (size_t i = 0; i < c.leds.size(); ++i) {
            const auto found = engine->KeyToLight().find(int(c.leds[i].second));
            // An LED is skipped when its key has no light entry, when the entry is 255, or when
            // the key index is not below the device's key count.
            if (found == engine->KeyToLight().end() || found->second == 255 || c.leds[i].second >= keys) continue;
            const size_t at = 3 * size_t(found->second);
            // A light point whose three bytes would run past the end is also dropped. With a
            // 104-key frame of 312 bytes, position 103 writes bytes 309 to 311, and position 104
            // (at 312) is skipped.
            if (at + 2 >= frame.size()) continue;
            frame[at] = colours[i][0];
            frame[at + 1] = colours[i][1];
            frame[at + 2] = colours[i][2];
        }
        return frame;
    }
    // Pumps for up to 5000 ms until the emulator's last frame equals the given frame. On failure
    // it reports the frame count, both sizes, and how many bytes differ over the shorter length,
    // along with the light-control state read from the T3N9 engine.
    bool AwaitFrame(const emu::EmulatedKeyboard& keyboard, const std::vector<uint8_t>& frame) {
        const bool ok = PumpUntil([&] { return keyboard.Snapshot().lastFrame == frame; }, 5000);
        if (!ok) {
            const emu::KeyboardSnapshot s = keyboard.Snapshot();
            size_t diff = 0;
            for (size_t i = 0; i < std::min(s.lastFrame.size(), frame.size()); ++i) diff += s.lastFrame[i] != frame[i];
            ADD_FAILURE() << "frames " << s.frameCount << " size " << s.lastFrame.size() << " expected " << frame.size()
                          << " differing bytes " << diff << " light control " << Engine(kT3N9)->GetLightControl();
        }
        return ok;
    }
    // True while the service's Direct host holds this product's engine for some client.
    bool Holds(uint16_t product) { return service_->Host().Direct().Holds(*Engine(product)); }

    std::unique_ptr<sdk::CService> service_;
    // Owned here, so each client lives until TearDown clears the vector before the service is
    // reset.
    std::vector<std::unique_ptr<WireClient>> clients_;
};

// Runs one client per version cap and expects the negotiated version to be the cap, limited to 4.
// A cap of 5 therefore gets 4, and a cap of 0 skips Hello and parses the block as version 0.
TEST_F(SdkServerTest, ClientsOfEveryVersionListTheKeyboardAndParseItsBlock) {
    PlugAndWait(kT3N9, "kb");
    StartServer();
    for (uint32_t clientMax : {0u, 1u, 3u, 4u, 5u}) {
        SCOPED_TRACE(clientMax);
        WireClient& client = Connect();
        // A v0 client asks no version; the others negotiate first, as their libraries do.
        const uint32_t version = clientMax == 0 ? 0 : client.Hello(clientMax, "test client");
        EXPECT_EQ(version, std::min(clientMax, 4u));
        ASSERT_EQ(client.Count(), 1u);
        ParsedController c;
        ASSERT_NO_THROW(c = client.Controller(0, version));
        EXPECT_EQ(c.type, 5);
        EXPECT_EQ(c.name, "T3N9");
        // The vendor string is in the block only from version 1 on, so ParseController leaves it
        // empty for a version 0 client.
        EXPECT_EQ(c.vendor, version >= 1 ? "Zorv" : "");
        EXPECT_TRUE(c.location.starts_with("HID: ")) << c.location;
        EXPECT_TRUE(c.version.starts_with("V")) << c.version;
        ASSERT_FALSE(c.modes.empty());
        EXPECT_EQ(c.modes[0].name, "Direct");
        EXPECT_EQ(c.modes[0].flags, 1u << 5);
        EXPECT_EQ(c.modes[0].colourMode, 1u);
        std::set<std::string> names;
        for (const ParsedMode& m : c.modes) {
            names.insert(m.name);
            // Checks every listed mode. Its flags stay below bit 10. A mode with bit 6 set lists
            // at least one colour, a mode with none of bits 5, 6 and 7 set lists none, and with
            // bit 0 set its speed is within speedMax.
            EXPECT_LT(m.flags, 1u << 10) << m.name;
            if (m.flags & (1u << 6)) {
                EXPECT_GE(m.colours.size(), 1u) << m.name;
            }
            if (!(m.flags & ((1u << 5) | (1u << 6) | (1u << 7)))) {
                EXPECT_TRUE(m.colours.empty()) << m.name;
            }
            if (m.flags & 1u) {
                EXPECT_LE(m.speed, m.speedMax) << m.name;
            }
        }
        EXPECT_TRUE(names.count("Static")) << "Home Assistant looks for Static";
        ASSERT_EQ(c.zones.size(), 1u);
        const ParsedZone& zone = c.zones[0];
        EXPECT_EQ(zone.type, 2);
        EXPECT_EQ(zone.ledsCount, c.leds.size());
        EXPECT_EQ(c.colours.size(), c.leds.size());
        EXPECT_GT(zone.height, 3u) << "a keyboard has several rows";
        EXPECT_GT(zone.width, 10u);
        // Every LED sits in exactly one cell.
        std::vector<int> seen(c.leds.size(), 0);
        // Cells holding 0xFFFFFFFF are skipped as empty. Every other cell must be a valid LED
        // index, and the count that follows requires each index to appear exactly once.
        for (uint32_t cell : zone.matrix) {
            if (cell == 0xFFFFFFFF) continue;
            ASSERT_LT(cell, c.leds.size());
            ++seen[cell];
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), long(c.leds.size()));
        std::set<std::string> leds;
        for (const auto& led : c.leds) {
            EXPECT_TRUE(led.first.starts_with("Key: ")) << led.first;
            leds.insert(led.first);
        }
        EXPECT_EQ(leds.size(), c.leds.size()) << "every LED has a name of its own";
        for (const char* name : {"Key: Escape", "Key: A", "Key: F1", "Key: Left Shift", "Key: Space", "Key: Enter",
                                 "Key: 5", "Key: Number Pad 5", "Key: Right Arrow", "Key: Right Fn"})
            EXPECT_TRUE(leds.count(name)) << name;
        // Profiles and plugins answer an empty list at the versions that ask for them.
        client.Send(Packet(0, 150));
        client.Send(Packet(0, 200));
        const std::vector<Reply> lists = client.Await(2);
        ASSERT_EQ(lists.size(), 2u);
        EXPECT_EQ(lists[0].payload, (Bytes{6, 0, 0, 0, 0, 0}));
        EXPECT_EQ(lists[1].payload, (Bytes{6, 0, 0, 0, 0, 0}));
    }
}

TEST_F(SdkServerTest, TheServerAnswersOnIpv6LoopbackToo) {
    PlugAndWait(kT3N9, "kb");
    StartServer();
    WireClient& client = Connect(true);
    // A machine without IPv6 has no ::1 to listen on.
    if (!client.Send(Packet(0, 0))) GTEST_SKIP() << "no IPv6 loopback on this machine";
    EXPECT_EQ(client.AwaitOne(0).payload, U32Payload(1));
}

TEST_F(SdkServerTest, DirectFramesReachTheKeyboardByteExactAndTheDisconnectRestoresItsLighting) {
    emu::EmulatedKeyboard& keyboard = PlugAndWait(kT3N9, "kb");
    StartServer();
    // The profile's lighting as the window writes it (the emulator starts from its factory record).
    Engine(kT3N9)->WriteLightParams(0, 0, 1, 1920, 1080);
    // Both snapshots are taken before any client connects. After the client closes, the device
    // record must return to the first one, and the stored profile's selected item must match the
    // second.
    const std::vector<uint8_t> before = DeviceRecord(keyboard);
    const LightInfoRecord storedBefore = StoredLight(kT3N9);
    WireClient& client = Connect();
    // The name given in Hello becomes the holder name checked below.
    const uint32_t version = client.Hello(4, "Artemis");
    SelectDirect(client, version);
    ASSERT_TRUE(PumpUntil([&] { return Holds(kT3N9); }));
    EXPECT_EQ(service_->Host().Direct().HolderName(*Engine(kT3N9)), "Artemis");
    EXPECT_EQ(DeviceRecord(keyboard)[1], kStreamedEffectCode) << "the keyboard is told to show streamed frames";
    const ParsedController c = client.Controller(0, version);
    EXPECT_EQ(c.activeMode, 0) << "Direct is the active mode while the client holds the lights";

    auto colours = Pattern(c.leds.size(), 7);
    client.Send(Packet(0, 1050, LedBody(colours)));
    EXPECT_TRUE(AwaitFrame(keyboard, ExpectedFrame(kT3N9, c, colours)));
    // Zone update and single LED update, device-wide index.
    colours[3] = {1, 2, 3};
    Bytes single;
    // The single update names LED 3 by its index over the whole device. colours[3] is changed
    // first so the expected frame matches.
    PutU32(single, 3);
    PutColour(single, 1, 2, 3);
    client.Send(Packet(0, 1052, single));
    EXPECT_TRUE(AwaitFrame(keyboard, ExpectedFrame(kT3N9, c, colours)));
    auto zoneColours = Pattern(c.leds.size(), 99);
    Bytes zone;
    PutU32(zone, 0);
    PutU32(zone, 0);
    PutU16(zone, uint16_t(zoneColours.size()));
    for (const auto& z : zoneColours) PutColour(zone, z[0], z[1], z[2]);
    client.Send(Packet(0, 1051, zone));
    EXPECT_TRUE(AwaitFrame(keyboard, ExpectedFrame(kT3N9, c, zoneColours)));
    // The page's picture shows the client's colours (buttons take red + blue × 256 + green × 65536).
    CDeviceKeyButtonUI* light = Engine(kT3N9)->LightButton(int(c.leds[0].second));
    ASSERT_NE(light, nullptr);
    // For the first LED with seed 99, the colour is {99, 255, 99}, so shown is 99 + 99 × 256 + 255
    // × 65536 = 16737123.
    const uint32_t shown = zoneColours[0][0] + zoneColours[0][2] * 256u + zoneColours[0][1] * 65536u;
    EXPECT_TRUE(PumpUntil([&] { return light->GetLightColor() == shown; }));

    // Closing the socket is all it takes to end the hold. The lighting written back is then
    // compared with the snapshots taken before the client connected.
    client.Close();
    EXPECT_TRUE(PumpUntil([&] { return !Holds(kT3N9); }));
    EXPECT_TRUE(PumpUntil([&] { return DeviceRecord(keyboard) == before; })) << "the profile's lighting is written back";
    const LightInfoRecord storedAfter = StoredLight(kT3N9);
    EXPECT_EQ(storedAfter.SelectItem, storedBefore.SelectItem) << "Direct changed nothing in the profile";
}

// A client that sends frames as fast as it can: far more bytes than the socket's own buffer holds
// come in one go, read past it in chunks that cut packets anywhere; the device ends on the last
// frame, byte-exact, and a request sent after the flood is answered in order.
TEST_F(SdkServerTest, AFloodOfFramesEndsOnTheLastOneAndLaterRequestsAreAnswered) {
    emu::EmulatedKeyboard& keyboard = PlugAndWait(kT3N9, "kb");
    StartServer();
    WireClient& client = Connect();
    const uint32_t version = client.Hello(4, "flood");
    SelectDirect(client, version);
    ASSERT_TRUE(PumpUntil([&] { return Holds(kT3N9); }));
    const ParsedController c = client.Controller(0, version);
    // Each packet is 16 header bytes plus 6 + 4 × the LED count. With 100 LEDs, the 2001 packets
    // make one send of 2001 × 422 = 844422 bytes.
    constexpr int kFrames = 2000;
    Bytes flood;
    for (int frame = 0; frame < kFrames; ++frame) {
        const Bytes packet = Packet(0, 1050, LedBody(Pattern(c.leds.size(), uint8_t(frame))));
        flood.insert(flood.end(), packet.begin(), packet.end());
    }
    const auto last = Pattern(c.leds.size(), 201);
    const Bytes lastPacket = Packet(0, 1050, LedBody(last));
    flood.insert(flood.end(), lastPacket.begin(), lastPacket.end());
    ASSERT_TRUE(client.Send(flood));
    // Count goes out behind the flood on the same socket. Getting 1 back means the server read
    // past every frame and still serves this client.
    EXPECT_EQ(client.Count(), 1u);
    EXPECT_TRUE(AwaitFrame(keyboard, ExpectedFrame(kT3N9, c, last)));
    EXPECT_TRUE(Holds(kT3N9));
}

TEST_F(SdkServerTest, LedUpdatesOfAClientThatDoesNotHoldTheLightsChangeNothing) {
    emu::EmulatedKeyboard& keyboard = PlugAndWait(kT3N9, "kb");
    StartServer();
    WireClient& first = Connect();
    WireClient& second = Connect();
    const uint32_t version = first.Hello(4, "first");
    // The second client negotiates version 3 and reuses that version when it selects Direct below.
    second.Hello(3, "second");
    const ParsedController c = first.Controller(0, version);
    SelectDirect(first, version);
    const auto mine = Pattern(c.leds.size(), 1);
    first.Send(Packet(0, 1050, LedBody(mine)));
    ASSERT_TRUE(AwaitFrame(keyboard, ExpectedFrame(kT3N9, c, mine)));
    const uint32_t frames = keyboard.Snapshot().frameCount;
    second.Send(Packet(0, 1050, LedBody(Pattern(c.leds.size(), 2))));
    second.Count();  // the server has read the update by the time it answers this
    EXPECT_EQ(keyboard.Snapshot().frameCount, frames);
    // The second client takes the lights over; now its colours win and the first's do not.
    SelectDirect(second, 3);
    ASSERT_TRUE(PumpUntil([&] { return service_->Host().Direct().HolderName(*Engine(kT3N9)) == "second"; }));
    const auto theirs = Pattern(c.leds.size(), 3);
    second.Send(Packet(0, 1050, LedBody(theirs)));
    EXPECT_TRUE(AwaitFrame(keyboard, ExpectedFrame(kT3N9, c, theirs)));
    // These frames come from a client that has lost the hold. Its Count reply arrives only after
    // they are read, so an unchanged last frame shows they were ignored.
    first.Send(Packet(0, 1050, LedBody(mine)));
    first.Count();
    EXPECT_EQ(keyboard.Snapshot().lastFrame, ExpectedFrame(kT3N9, c, theirs));
    // The first client leaving does not end the second one's hold.
    first.Close();
    // Gives the server 200 ms to see the first client's close before the hold is checked.
    Pump(200);
    EXPECT_TRUE(Holds(kT3N9));
}

TEST_F(SdkServerTest, ModeUpdatesRunThePanelsSequence) {
    emu::EmulatedKeyboard& keyboard = PlugAndWait(kT3N9, "kb");
    StartServer();
    WireClient& client = Connect();
    const uint32_t version = client.Hello(4, "Home Assistant");
    const ParsedController c = client.Controller(0, version);
    int staticIndex = -1;
    for (size_t i = 0; i < c.modes.size(); ++i)
        if (c.modes[i].name == "Static") staticIndex = int(i);
    ASSERT_GE(staticIndex, 0);
    ParsedMode mode = c.modes[size_t(staticIndex)];
    ASSERT_TRUE(mode.flags & (1u << 6)) << "Static takes a colour";
    mode.colours = {0x2040C0};  // R C0, G 40, B 20 as R | G << 8 | B << 16 reads back
    // The request asks for colour mode 2 and a brightness capped at the mode's maximum. The stored
    // record is then checked against these values.
    mode.colourMode = 2;
    mode.brightness = std::min(2u, mode.brightnessMax);
    client.Send(Packet(0, 1102, ModeBody(staticIndex, mode, version)));
    // Pumps until the stored red reads 0xC0. It then checks the rest of the stored record, and
    // bytes 1 and 6 to 8 of the device record, against the requested mode.
    ASSERT_TRUE(PumpUntil([&] { return StoredLight(kT3N9).Red == 0xC0; }));
    const LightInfoRecord stored = StoredLight(kT3N9);
    EXPECT_EQ(stored.SelectItem, uint32_t(mode.value));
    EXPECT_EQ(stored.Green, 0x40);
    EXPECT_EQ(stored.Blue, 0x20);
    EXPECT_EQ(stored.MultiColor, 0);
    if (mode.flags & (1u << 4)) {
        EXPECT_EQ(stored.Light, mode.brightness);
    }
    const std::vector<uint8_t> record = DeviceRecord(keyboard);
    // Byte 1 of the device record must be the effect code the engine lists at the mode's value.
    EXPECT_EQ(record[1], Engine(kT3N9)->EffectCodes().at(size_t(mode.value))) << "the device runs the effect";
    EXPECT_EQ(record[6], 0xC0);
    EXPECT_EQ(record[7], 0x40);
    EXPECT_EQ(record[8], 0x20);
    // The block reports the new state.
    const ParsedController after = client.Controller(0, version);
    EXPECT_EQ(after.activeMode, staticIndex);
    EXPECT_EQ(after.modes[size_t(staticIndex)].colours, (std::vector<uint32_t>{0x2040C0}));
}

TEST_F(SdkServerTest, AnEditInTheWindowEndsTheClientsHold) {
    PlugAndWait(kT3N9, "kb");
    StartServer();
    WireClient& client = Connect();
    const uint32_t version = client.Hello(4, "OpenRGB");
    SelectDirect(client, version);
    ASSERT_TRUE(PumpUntil([&] { return Holds(kT3N9); }));
    // Any change of the device's lighting (here the bus API's path: the panel's sequence).
    LightingEdit edit;
    edit.brightness = 1;
    ApplyLightingEdit(*Engine(kT3N9), *FindLightingPanel(*Engine(kT3N9)), edit, 1920, 1080);
    // Holds is polled, not checked once: the test expects the hold to end some time after the edit
    // is applied.
    EXPECT_TRUE(PumpUntil([&] { return !Holds(kT3N9); }));
    EXPECT_EQ(StoredLight(kT3N9).Light, 1) << "the edit stays";
}

TEST_F(SdkServerTest, SharedLightingEndsTheClientsHold) {
    PlugAndWait(kT3N9, "kb");
    PlugAndWait(kT5K1, "kb2");
    StartServer();
    WireClient& client = Connect();
    const uint32_t version = client.Hello(4, "OpenRGB");
    ASSERT_EQ(client.Count(), 2u);
    // The T3N9's controller: the one whose name says so.
    uint32_t index = 0;
    while (index < 2 && client.Controller(index, version).name != "T3N9") ++index;
    ASSERT_LT(index, 2u);
    // Packet 1100 on that index is followed by polling Holds, with no mode update sent.
    client.Send(Packet(index, 1100));
    ASSERT_TRUE(PumpUntil([&] { return Holds(kT3N9); }));
    // The shown keyboard's static lighting shared with every device, as its panel's button does.
    CTorvanelUSBDevice* active = window_->ActiveDevice();
    ASSERT_NE(active, nullptr);
    const std::vector<DevicePageRecord>& pages = window_->DeviceList()->Pages();
    // Switches the shown page to the T5K1 through the device list, so ShareActiveLighting shares
    // from that keyboard and not from the held one.
    for (size_t i = 0; i < pages.size() && active != Engine(kT5K1); ++i)
        if (pages[i].engine == Engine(kT5K1)) {
            window_->DeviceList()->ShowSelectBind(int(i), true, true);
            active = window_->ActiveDevice();
        }
    ASSERT_EQ(active, Engine(kT5K1));
    LightingEdit staticLight;
    staticLight.effect = FindEffect(*active, "static");
    ApplyLightingEdit(*active, *FindLightingPanel(*active), staticLight, 1920, 1080);
    // The hold must survive the edit on the T5K1, so only the share that follows may end it.
    ASSERT_TRUE(Holds(kT3N9));
    window_->ShareActiveLighting();
    EXPECT_TRUE(Engine(kT3N9)->CommandChannel().IsStreamPaused()) << "the held keyboard shares now";
    EXPECT_TRUE(PumpUntil([&] { return !Holds(kT3N9); })) << "sharing ends the hold as it ends a manual edit";
}

TEST_F(SdkServerTest, WhileAnotherProgramHasTheLightsNothingIsStreamed) {
    emu::EmulatedKeyboard& keyboard = PlugAndWait(kT3N9, "kb");
    StartServer();
    WireClient& client = Connect();
    const uint32_t version = client.Hello(4, "Artemis");
    const ParsedController c = client.Controller(0, version);
    SelectDirect(client, version);
    const auto first = Pattern(c.leds.size(), 5);
    client.Send(Packet(0, 1050, LedBody(first)));
    ASSERT_TRUE(AwaitFrame(keyboard, ExpectedFrame(kT3N9, c, first)));
    // The caption's switch off: another lighting program has the lights now.
    Click(window_->FindControl("control_light_status"));
    ASSERT_TRUE(PumpUntil([&] { return Engine(kT3N9)->GetLightControl() == 0; }));
    Pump(150);  // the hold sees the switch within its 100 ms check
    const uint32_t frames = keyboard.Snapshot().frameCount;
    const auto second = Pattern(c.leds.size(), 6);
    client.Send(Packet(0, 1050, LedBody(second)));
    // Count makes sure the server has read the frame, and 50 ms more gives any resulting send time
    // to go out. The frame count must stay the same.
    client.Count();
    Pump(50);
    EXPECT_EQ(keyboard.Snapshot().frameCount, frames);
    // Back on: the latest colours go out.
    Click(window_->FindControl("control_light_status"));
    EXPECT_TRUE(AwaitFrame(keyboard, ExpectedFrame(kT3N9, c, second)));
}

TEST_F(SdkServerTest, UnplugAndReplugSendTheListUpdateToClientsThatKnowIt) {
    emu::EmulatedKeyboard& keyboard = PlugAndWait(kT3N9, "kb");
    StartServer();
    WireClient& modern = Connect();
    WireClient& old = Connect();
    // Only the modern client negotiates, so the old one stays at version 0 throughout.
    modern.Hello(1, "modern");
    ASSERT_EQ(old.Count(), 1u);
    ASSERT_TRUE(keyboard.Unplug());
    // Within 10 s of the unplug, the modern client must receive packet 100 with an empty payload,
    // and then count no controllers.
    EXPECT_EQ(modern.AwaitOne(100, 10000).payload.size(), 0u);
    EXPECT_EQ(modern.Count(), 0u);
    std::string error;
    ASSERT_TRUE(keyboard.Replug(error)) << error;
    // After the replug the same packet arrives within 15 s, and the count is back to 1.
    EXPECT_EQ(modern.AwaitOne(100, 15000).device, 0u);
    EXPECT_EQ(modern.Count(), 1u);
    EXPECT_TRUE(old.Quiet(50)) << "a version 0 client is never sent 100";
    EXPECT_EQ(old.Count(), 1u);
}

TEST_F(SdkServerTest, HostileClientsAreDroppedWithoutHarmToOthers) {
    PlugAndWait(kT3N9, "kb");
    StartServer();
    WireClient& good = Connect();
    good.Hello(4, "good");
    // Over the size limit: closed.
    WireClient& huge = Connect();
    Bytes header = {'O', 'R', 'G', 'B'};
    PutU32(header, 0);
    PutU32(header, 1050);
    PutU32(header, 0x7FFFFFFF);
    huge.Send(header);
    EXPECT_TRUE(huge.AwaitClosed());
    // Half a packet, then nothing: the connection stays and nothing happens.
    WireClient& half = Connect();
    half.Send(Bytes{'O', 'R', 'G', 'B', 0, 0});
    // Never reads: thousands of controller data requests fill its queue, then it is dropped.
    WireClient& deaf = Connect();
    // A 4096-byte receive buffer makes the server's replies back up after only a few blocks.
    deaf.SetReceiveBuffer(4096);
    Bytes flood;
    for (int i = 0; i < 800; ++i) {
        const Bytes request = Packet(0, 1, U32Payload(4));
        flood.insert(flood.end(), request.begin(), request.end());
    }
    // Sends up to 20 floods of 800 requests each, stopping early once the server has closed the
    // socket.
    for (int round = 0; round < 20 && !deaf.AwaitClosed(1); ++round) deaf.Send(flood);
    EXPECT_TRUE(deaf.AwaitClosed(10000)) << "a client that never reads is dropped";
    // The good client's answer and the half-packet client's open socket show that dropping the
    // others touched neither.
    EXPECT_EQ(good.Count(), 1u) << "the others are still served";
    EXPECT_FALSE(half.AwaitClosed(50));
}

TEST_F(SdkServerTest, TheSeventeenthClientIsTurnedAway) {
    PlugAndWait(kT3N9, "kb");
    StartServer();
    // Sixteen clients are each served, which fills every slot before the extra one connects.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Connect().Count(), 1u) << i;
    WireClient& extra = Connect();
    extra.Send(Packet(0, 0));
    EXPECT_TRUE(extra.AwaitClosed());
    // The count staying at 16 shows the refused socket never took a slot.
    EXPECT_EQ(service_->Server().ClientCount(), 16u);
}

// The mouse pad, a product of the shipped device files, as the application loads them at start.
class SdkPadTest : public SdkServerTest {
protected:
    // Calls the journey fixture's SetUp directly, skipping SdkServerTest::SetUp. This way the
    // registry is reset and the device files are loaded before Open.
    void SetUp() override {
        journey::JourneyTest::SetUp();
        ResetModelRegistry();
        LoadDeviceFiles(DeviceFileFolders());
        Open();
    }
    // Service and clients go first through SdkServerTest::TearDown, then the pad emulator. The
    // registry is reset last so that later tests start from it empty.
    void TearDown() override {
        SdkServerTest::TearDown();
        pad_.reset();
        ResetModelRegistry();
    }
    void PlugPad() {
        std::string error;
        // The pad emulator starts in dir_. On a null result, error says why.
        pad_ = testsupport::StartEmulatedPad(dir_, error);
        ASSERT_NE(pad_, nullptr) << error;
    }
    std::unique_ptr<emu::EmulatedHeadset> pad_;
};

// Listed with its light zones and its effects, without Direct; an effect chosen by a client runs.
TEST_F(SdkPadTest, TheMousePadIsListedWithItsZonesAndTakesItsEffects) {
    PlugPad();
    StartServer();
    WireClient& client = Connect();
    const uint32_t version = client.Hello(4, "Home Assistant");
    ASSERT_TRUE(PumpUntil([&] { return client.Count() == 1; }, 10000)) << "the pad's page did not connect";
    const ParsedController c = client.Controller(0, version);
    EXPECT_EQ(c.type, 7);
    ASSERT_EQ(c.zones.size(), 1u);
    EXPECT_EQ(c.zones[0].type, 1);
    EXPECT_EQ(c.zones[0].ledsCount, 15u);
    EXPECT_EQ(c.leds.size(), 15u);
    EXPECT_EQ(c.leds[0].first, "LED 1");
    ASSERT_GE(c.modes.size(), 2u);
    EXPECT_EQ(c.modes[0].name, "Direct") << "the pad streams a client's colours";
    // Another effect than the one it runs, through the panel's sequence.
    const size_t other = c.activeMode == 1 && c.modes.size() > 2 ? 2 : 1;
    client.Send(Packet(0, 1101, ModeBody(int32_t(other), c.modes[other], version)));
    // Fetches a fresh block on each poll until the active mode reads the requested index.
    EXPECT_TRUE(PumpUntil([&] { return client.Controller(0, version).activeMode == int32_t(other); }));
}

TEST_F(SdkPadTest, DirectFramesReachThePadByteExactAndTheDisconnectRestoresItsLighting) {
    PlugPad();
    StartServer();
    WireClient& client = Connect();
    const uint32_t version = client.Hello(4, "OpenRGB");
    ASSERT_TRUE(PumpUntil([&] { return client.Count() == 1; }, 10000)) << "the pad's page did not connect";
    const ParsedController c = client.Controller(0, version);
    CTorvanelLitAccessoryDevice* pad = nullptr;
    // The last page whose engine is a lit accessory is taken as the pad.
    for (const DevicePageRecord& page : window_->DeviceList()->Pages())
        if (auto* accessory = dynamic_cast<CTorvanelLitAccessoryDevice*>(page.engine)) pad = accessory;
    ASSERT_NE(pad, nullptr);
    // The pad's own frame as it streams it (its effect's brightness applied).
    const auto ownFrame = [&] {
        const DeviceLightFrame frame = BuildPointFrame(pad->Renderer().Frame());
        return std::vector<uint8_t>(frame.bytes.begin(), frame.bytes.begin() + static_cast<std::ptrdiff_t>(frame.length));
    };
    // The page has read the pad and loaded its profile: its effect streams.
    ASSERT_TRUE(PumpUntil([&] {
        // Waits until the pad reports a non-zero light state and the emulator's last frame equals
        // the frame the pad renders.
        return pad->GetLightState() != std::array<uint32_t, 4>{} && pad_->Snapshot().lastFrame == ownFrame();
    }, 5000));
    // Both values are kept for the end of the test. The light state is compared after the client
    // leaves, and frameBytes sizes the expected Direct frames.
    const std::array<uint32_t, 4> profileState = pad->GetLightState();
    const size_t frameBytes = pad_->Snapshot().lastFrame.size();

    client.Send(Packet(0, 1100));
    ASSERT_TRUE(PumpUntil([&] { return service_->Host().Direct().Holds(*pad); }));
    EXPECT_EQ(client.Controller(0, version).activeMode, 0);
    for (uint8_t seed : {5, 77}) {
        const auto colours = Pattern(c.leds.size(), seed);
        client.Send(Packet(0, 1050, LedBody(colours)));
        // The expected frame is zeros of the profile frame's length, with each LED's three bytes
        // placed at three times that LED's value from the block. No key table is used here, unlike
        // the keyboard.
        std::vector<uint8_t> expected(frameBytes, 0);
        for (size_t i = 0; i < c.leds.size(); ++i) {
            const size_t at = 3 * size_t(c.leds[i].second);
            ASSERT_LE(at + 3, expected.size());
            std::copy(colours[i].begin(), colours[i].end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
        }
        EXPECT_TRUE(PumpUntil([&] { return pad_->Snapshot().lastFrame == expected; }, 5000)) << "frame of seed " << int(seed) << ": " << ::testing::PrintToString(pad_->Snapshot().lastFrame) << " expected " << ::testing::PrintToString(expected) << " frames " << pad_->Snapshot().frameCount;
    }

    // Kept so the final check can demand a frame different from the client's last one.
    const std::vector<uint8_t> clientFrame = pad_->Snapshot().lastFrame;

    client.Close();
    EXPECT_TRUE(PumpUntil([&] { return !service_->Host().Direct().Holds(*pad); }));
    // Once the hold ends, the renderer must stop taking external frames and the light state must
    // equal the profile's.
    EXPECT_FALSE(pad->AccessoryRenderer().ExternalFrames());
    EXPECT_EQ(pad->GetLightState(), profileState);
    EXPECT_TRUE(PumpUntil([&] {
        const std::vector<uint8_t> shown = pad_->Snapshot().lastFrame;
        return shown != clientFrame && shown == ownFrame();
    }, 5000)) << "the profile's effect streams again";
}

TEST_F(SdkServerTest, ATakenPortIsReportedAndTheWindowRunsOn) {
    PlugAndWait(kT3N9, "kb");
    StartServer();
    // A second service on the first one's port must fail Start with an error containing "already
    // in use". Meanwhile the keyboard must stay connected to the running window.
    sdk::CService second([this] { return window_->DeviceList(); }, [] { return ScreenSize{}; });
    std::string error;
    EXPECT_FALSE(second.Start(service_->Server().Port(), error));
    EXPECT_NE(error.find("already in use"), std::string::npos) << error;
    EXPECT_TRUE(WaitConnected(kT3N9));
}

}  // namespace
