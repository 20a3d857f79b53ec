// The evdev backend's decoding and grab choice on recorded event streams and in-memory devices;
// the backend itself against uinput nodes where the machine lets us create them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "input/EvdevDecoder.h"
#include "input/InputBackend.h"
#include "platform/Time.h"
#include "tests/input/UinputDevice.h"

namespace {

// Builds one event with its time split from milliseconds: 533 becomes 0 s and 533000 µs, and 1500
// becomes 1 s and 500000 µs.
input_event Ev(uint16_t type, uint16_t code, int32_t value, long ms = 0) {
    input_event e{};
    e.input_event_sec = ms / 1000;
    e.input_event_usec = (ms % 1000) * 1000;
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

// Recorded from a keyboard: A held long enough to repeat, then Shift+B; scan code events (EV_MSC)
// and reports (EV_SYN) between them.
const std::vector<input_event> kTypingStream = {
    Ev(EV_MSC, MSC_SCAN, 0x70004, 0), Ev(EV_KEY, KEY_A, 1, 0),       Ev(EV_SYN, SYN_REPORT, 0, 0),
    Ev(EV_KEY, KEY_A, 2, 500),        Ev(EV_SYN, SYN_REPORT, 0, 500), Ev(EV_KEY, KEY_A, 2, 533),
    Ev(EV_MSC, MSC_SCAN, 0x70004, 610), Ev(EV_KEY, KEY_A, 0, 610),   Ev(EV_SYN, SYN_REPORT, 0, 610),
    Ev(EV_KEY, KEY_LEFTSHIFT, 1, 700), Ev(EV_KEY, KEY_B, 1, 720),     Ev(EV_KEY, KEY_B, 0, 790),
    Ev(EV_KEY, KEY_LEFTSHIFT, 0, 800), Ev(EV_LED, LED_CAPSL, 1, 810),
};

// Recorded from a mouse: motion, a left click, the side buttons, a wheel step.
const std::vector<input_event> kPointerStream = {
    Ev(EV_REL, REL_X, 5, 0),       Ev(EV_SYN, SYN_REPORT, 0, 0), Ev(EV_KEY, BTN_LEFT, 1, 10),
    Ev(EV_KEY, BTN_LEFT, 0, 90),   Ev(EV_KEY, BTN_SIDE, 1, 200), Ev(EV_KEY, BTN_SIDE, 0, 260),
    Ev(EV_KEY, BTN_EXTRA, 1, 300), Ev(EV_KEY, BTN_EXTRA, 0, 340), Ev(EV_REL, REL_WHEEL, -1, 400),
    Ev(EV_KEY, BTN_TOUCH, 1, 500),
};

// Only EV_KEY events yield keys; scan codes, reports and the Caps Lock LED yield none. A value of
// 2 comes out as a repeat that is still down, timed in milliseconds from the event. Linux codes
// 30, 42 and 48 are A, left Shift and B.
TEST(EvdevDecoder, KeysOfARecordedStream) {
    CEvdevDecoder decoder;
    std::vector<std::string> got;
    for (const input_event& e : kTypingStream) {
        const DecodedInput decoded = decoder.Decode(e);
        if (const auto* key = std::get_if<CapturedKey>(&decoded))
            got.push_back(std::to_string(key->linuxKey) + (key->down ? (key->repeat ? " repeat" : " down") : " up") + " @" +
                          std::to_string(key->timeMs));
        EXPECT_FALSE(std::holds_alternative<CapturedButton>(decoded));
    }
    const std::vector<std::string> expected{
        "30 down @0",  "30 repeat @500", "30 repeat @533", "30 up @610",
        "42 down @700", "48 down @720",  "48 up @790",     "42 up @800",
    };
    EXPECT_EQ(got, expected);
}

// The decoder takes the pointer position from the callback it is given, here fixed at 640, 360.
// Left, side and extra buttons come out as 0, 3 and 4, while motion, the wheel and BTN_TOUCH yield
// no button.
TEST(EvdevDecoder, ButtonsOfARecordedStreamAtThePointer) {
    CEvdevDecoder decoder([] { return DuiLib::POINT{640, 360}; });
    std::vector<std::string> got;
    for (const input_event& e : kPointerStream) {
        const DecodedInput decoded = decoder.Decode(e);
        if (const auto* button = std::get_if<CapturedButton>(&decoded)) {
            got.push_back(std::to_string(static_cast<int>(button->button)) + (button->down ? " down" : " up"));
            EXPECT_EQ(button->pt.x, 640);
            EXPECT_EQ(button->pt.y, 360);
        }
        EXPECT_FALSE(std::holds_alternative<CapturedKey>(decoded)) << e.code;
    }
    const std::vector<std::string> expected{"0 down", "0 up", "3 down", "3 up", "4 down", "4 up"};
    EXPECT_EQ(got, expected);
}

// A device made only of the listed event codes, with the answers the keyboard and pointer probes
// must give for it.
struct NodeCase {
    const char* name;
    std::vector<std::pair<unsigned, unsigned>> codes;
    bool keyboard;
    bool pointer;
};

// A node counts as a keyboard only with letter keys, so the power button and consumer keys alone
// are neither. A keyboard that also has a left button counts as both.
TEST(EvdevDecoder, OnlyKeyboardsAreGrabbed) {
    const NodeCase cases[] = {
        {"full keyboard", {{EV_KEY, KEY_A}, {EV_KEY, KEY_Z}, {EV_KEY, KEY_SPACE}, {EV_KEY, KEY_LEFTSHIFT}}, true, false},
        {"mouse", {{EV_KEY, BTN_LEFT}, {EV_KEY, BTN_RIGHT}, {EV_REL, REL_X}}, false, true},
        {"power button", {{EV_KEY, KEY_POWER}}, false, false},
        {"consumer keys", {{EV_KEY, KEY_VOLUMEUP}, {EV_KEY, KEY_MUTE}}, false, false},
        {"keyboard with touchpad", {{EV_KEY, KEY_A}, {EV_KEY, KEY_Z}, {EV_KEY, KEY_SPACE}, {EV_KEY, BTN_LEFT}}, true, true},
    };
    for (const NodeCase& c : cases) {
        // A fresh libevdev per case, so codes enabled for one case are not seen by the next.
        libevdev* device = libevdev_new();
        for (const auto& [type, code] : c.codes) libevdev_enable_event_code(device, type, code, nullptr);
        EXPECT_EQ(IsKeyboardNode(device), c.keyboard) << c.name;
        EXPECT_EQ(IsPointerNode(device), c.pointer) << c.name;
        libevdev_free(device);
    }
}

// Records what the backend delivers. The callbacks may arrive on another thread while the test
// polls the counts, hence the mutex.
class Sink : public IInputSink {
public:
    void OnKey(const CapturedKey& key) override {
        std::lock_guard<std::mutex> guard(lock);
        keys.push_back(key);
    }
    void OnButton(const CapturedButton& button) override {
        std::lock_guard<std::mutex> guard(lock);
        buttons.push_back(button);
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock);
        return keys.size();
    }
    size_t ButtonCount() {
        std::lock_guard<std::mutex> guard(lock);
        return buttons.size();
    }
    std::mutex lock;
    std::vector<CapturedKey> keys;
    std::vector<CapturedButton> buttons;
};

using testsupport::UinputDevice;

// Tries a non-blocking read every 10 ms, up to 100 times, about one second in all, and returns
// true as soon as a whole input_event is read.
bool ReadsAnEvent(int fd) {
    input_event e{};
    for (int i = 0; i < 100; ++i) {
        if (read(fd, &e, sizeof e) == static_cast<ssize_t>(sizeof e)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A keyboard made with uinput: its events reach the backend, and while the backend grabs it no
// other reader of the node sees them.
TEST(EvdevBackend, UinputKeyboardIsReadAndGrabbed) {
    // Without access to /dev/uinput the test is skipped rather than failed.
    const int uinputFd = open("/dev/uinput", O_RDWR | O_CLOEXEC);
    if (uinputFd < 0) GTEST_SKIP() << "/dev/uinput cannot be opened here (" << strerror(errno) << "); the backend is covered by the recorded streams";
    libevdev* prototype = libevdev_new();
    libevdev_set_name(prototype, "zorv test keyboard");
    // Letter keys and space, as in the full keyboard case above, so the node passes the keyboard
    // probe and can be grabbed.
    for (unsigned code : {KEY_A, KEY_Z, KEY_SPACE, KEY_B}) libevdev_enable_event_code(prototype, EV_KEY, code, nullptr);
    libevdev_uinput* uinput = nullptr;
    ASSERT_EQ(libevdev_uinput_create_from_device(prototype, uinputFd, &uinput), 0);
    const char* node = libevdev_uinput_get_devnode(uinput);
    ASSERT_NE(node, nullptr);
    const std::string path(node);
    // The backend is given the node's folder, so it finds the new node among that folder's
    // devices.
    const std::string folder = path.substr(0, path.rfind('/'));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // udev makes the node readable

    Sink sink;
    auto backend = MakeEvdevInputBackend({}, folder);
    std::string error;
    // If the backend cannot open the node, the uinput device and descriptor are released before
    // skipping.
    if (!backend->Open(sink, error)) {
        libevdev_uinput_destroy(uinput);
        libevdev_free(prototype);
        close(uinputFd);
        GTEST_SKIP() << "the uinput node is not readable by this user: " << error;
    }
    ASSERT_TRUE(backend->SetKeyGrab(true, error)) << error;
    // Opened while the grab is on, and non-blocking, so its read fails at once when no event was
    // queued for it.
    const int other = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    const uint32_t sentAt = GetTickCount();
    libevdev_uinput_write_event(uinput, EV_KEY, KEY_B, 1);
    libevdev_uinput_write_event(uinput, EV_SYN, SYN_REPORT, 0);
    libevdev_uinput_write_event(uinput, EV_KEY, KEY_B, 0);
    libevdev_uinput_write_event(uinput, EV_SYN, SYN_REPORT, 0);
    // Waits up to about one second for both the down and the up.
    for (int i = 0; i < 100 && sink.Count() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(sink.Count(), 2u);
    EXPECT_EQ(sink.keys[0].linuxKey, KEY_B);
    // Timed on the tick count's clock, as a hook record is.
    EXPECT_GE(sink.keys[0].timeMs, sentAt);
    EXPECT_LE(sink.keys[0].timeMs, GetTickCount());
    if (other >= 0) {
        input_event e{};
        EXPECT_LT(read(other, &e, sizeof e), 0) << "a grabbed keyboard's key reached another reader";
        close(other);
    }
    backend->Close();
    libevdev_uinput_destroy(uinput);
    libevdev_free(prototype);
    close(uinputFd);
}

// A uinput mouse's buttons reach the backend; a uinput keyboard grabbed for key capture is free
// again for every other reader once the grab is switched off and once the backend closes.
TEST(EvdevBackend, UinputMouseIsReadAndTheKeyGrabIsReleasedOnStop) {
    // Buttons and relative axes but no letter keys, so the probes treat this node as a pointer and
    // not as a keyboard.
    UinputDevice mouse("zorv test mouse", {{EV_KEY, BTN_LEFT}, {EV_KEY, BTN_RIGHT}, {EV_REL, REL_X}, {EV_REL, REL_Y}});
    if (mouse.Node().empty()) GTEST_SKIP() << mouse.Why() << "; the backend is covered by the recorded streams";
    UinputDevice keyboard("zorv test keyboard", {{EV_KEY, KEY_A}, {EV_KEY, KEY_Z}, {EV_KEY, KEY_B}, {EV_KEY, KEY_SPACE}});
    ASSERT_FALSE(keyboard.Node().empty()) << keyboard.Why();
    // Both nodes must sit in one folder, since the backend is given just the mouse's folder.
    ASSERT_EQ(mouse.Folder(), keyboard.Folder());

    Sink sink;
    auto backend = MakeEvdevInputBackend({}, mouse.Folder());
    std::string error;
    if (!backend->Open(sink, error)) GTEST_SKIP() << "the uinput nodes are not readable by this user: " << error;
    mouse.Send(EV_KEY, BTN_RIGHT, 1);
    mouse.Send(EV_KEY, BTN_RIGHT, 0);
    for (int i = 0; i < 100 && sink.ButtonCount() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(sink.ButtonCount(), 2u);
    EXPECT_EQ(sink.buttons[0].button, MouseButton::Right);
    EXPECT_TRUE(sink.buttons[0].down);
    EXPECT_FALSE(sink.buttons[1].down);

    // The second reader opens before the grab and must see nothing while the grab is on, then
    // events again once it is off.
    const int other = open(keyboard.Node().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_TRUE(backend->SetKeyGrab(true, error)) << error;
    keyboard.Send(EV_KEY, KEY_A, 1);
    keyboard.Send(EV_KEY, KEY_A, 0);
    EXPECT_FALSE(ReadsAnEvent(other)) << "a grabbed keyboard's key reached another reader";
    ASSERT_TRUE(backend->SetKeyGrab(false, error)) << error;
    keyboard.Send(EV_KEY, KEY_B, 1);
    EXPECT_TRUE(ReadsAnEvent(other)) << "the keyboard stayed grabbed after the grab was switched off";

    // The grab is switched back on and then the backend is closed, to check that Close itself
    // releases it.
    ASSERT_TRUE(backend->SetKeyGrab(true, error)) << error;
    backend->Close();
    input_event drain{};
    // Drains whatever was queued since the KEY_B press, so the next read can only be the space key
    // sent after Close.
    while (read(other, &drain, sizeof drain) > 0) {
    }
    keyboard.Send(EV_KEY, KEY_SPACE, 1);
    EXPECT_TRUE(ReadsAnEvent(other)) << "the keyboard stayed grabbed after the capture stopped";
    close(other);
}

}  // namespace
