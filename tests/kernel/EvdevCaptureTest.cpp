// Macro recording and key capture in a session without X (as under Wayland): the manager's window
// (offscreen) takes the keys and buttons of a uinput keyboard and mouse through the evdev backend.
// A recording holds exactly the injected events with their delays; key capture in the key
// assignment panel takes an injected key; while either runs no other program can grab the
// keyboard, and once they stop it can.
#include <gtest/gtest.h>

#include <linux/input.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "KernelTestSupport.h"
#include "input/InputCapture.h"
#include "panels/keyset/KeySetTables.h"
#include "panels/profile/ProfileDialogs.h"
#include "tests/e2e/keys/KeysFixture.h"
#include "tests/input/UinputDevice.h"

using namespace keystest;
using testsupport::UinputDevice;

namespace {

// How far a recorded delay may lie from the injected one: the window times each event when it
// handles it, which on a machine emulated without KVM and shared with other work lags the kernel's
// delivery by up to about 120 ms (seen while the keyboard's page renders its lighting). On a real
// machine the lag is a few milliseconds.
constexpr int kDelayToleranceMs = 200;

// One injected event and the pause before the next one.
struct Injected {
    bool mouse;
    unsigned code;
    int value;
    int pauseMs;
    const char* recorded;  // what the macro file shows of it, delay left out; null: nothing
};

constexpr int kAutoRepeat = 2;

// A held long enough to repeat, a left click, then B: keys and a button in one recording.
const Injected kTyping[] = {
    {false, KEY_A, 1, 150, "down 10:4"},          {false, KEY_A, kAutoRepeat, 30, nullptr},
    {false, KEY_A, kAutoRepeat, 200, nullptr},    {false, KEY_A, 0, 300, "up 10:4"},
    {true, BTN_LEFT, 1, 250, "down 1:1"},         {true, BTN_LEFT, 0, 450, "up 1:1"},
    {false, KEY_B, 1, 300, "down 10:5"},          {false, KEY_B, 0, 0, "up 10:5"},
};

class EvdevCapture : public KeysTest {
protected:
    void SetUp() override {
        journey::JourneyTest::SetUp();
        if (getenv("DISPLAY") && *getenv("DISPLAY"))
            GTEST_SKIP() << "an X display is set: the X11 backend would capture (these tests run in the virtual "
                            "machine of scripts/vm-run.sh, ctest -L kernel)";
        if (keyboard_.Node().empty()) GTEST_SKIP() << keyboard_.Why();
        ASSERT_FALSE(mouse_.Node().empty()) << mouse_.Why();
        // The default choice: no X display, so the evdev backend.
        unsetenv("ZORV_INPUT_BACKEND");
        SetProfileDialogHooks({[this](DuiLib::HWND, int, const std::string& text, bool, int) {
                                   messages_.push_back(text);
                                   return 1;
                               },
                               {}});
    }

    void TearDown() override {
        KeysTest::TearDown();
        CInputCapture::Instance().SetPointerPosition({});
    }

    // As OpenWithKeyboard, with the time a window and a keyboard take on an emulated machine.
    void OpenWithKeyboardHere() {
        CMainWnd& w = Open();
        ASSERT_TRUE(journey::PumpUntil([&] { return w.IsWindowVisible(); }, kerneltest::kWindowWaitMs));
        Plug(kProduct, "evdev-kb");
        ASSERT_TRUE(journey::PumpUntil([&] {
            CTorvanelKeyboardDevice* engine = Engine(kProduct);
            return engine && EntryShown(kProduct) && engine->CommandChannel().IsConnected() && engine->DeviceKeyCount() > 0;
        }, kerneltest::kWindowWaitMs));
    }

    // The events written from another thread, as a user types while the window runs; the real
    // pause after each one (the written delay) in milliseconds.
    std::vector<int> Inject(const std::vector<Injected>& events) {
        std::vector<int> pauses(events.size(), 0);
        std::atomic<bool> done{false};
        std::thread typist([&] {
            using Clock = std::chrono::steady_clock;
            Clock::time_point last = Clock::now();
            for (size_t i = 0; i < events.size(); ++i) {
                (events[i].mouse ? mouse_ : keyboard_).Send(EV_KEY, events[i].code, events[i].value);
                const Clock::time_point now = Clock::now();
                if (i > 0)
                    pauses[i - 1] = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
                last = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(events[i].pauseMs));
            }
            done = true;
        });
        journey::PumpUntil([&] { return done.load(); }, 10000);
        typist.join();
        return pauses;
    }

    void RecordMacro();
    void CaptureKey();

    std::atomic<int> pointerAsks_{0};
    std::atomic<bool> pointerAskedElsewhere_{false};
    UinputDevice keyboard_{"zorv uinput keyboard", {{EV_KEY, KEY_A}, {EV_KEY, KEY_B}, {EV_KEY, KEY_Z}, {EV_KEY, KEY_SPACE},
                                                   {EV_KEY, KEY_LEFTSHIFT}, {EV_KEY, KEY_F2}}};
    UinputDevice mouse_{"zorv uinput mouse", {{EV_KEY, BTN_LEFT}, {EV_KEY, BTN_RIGHT}, {EV_REL, REL_X}, {EV_REL, REL_Y}}};
};

// A macro recorded without X holds exactly the injected events with their delays.
void EvdevCapture::RecordMacro() {
    // The desktop is asked where the pointer is (away from the stop button), on the UI thread
    // only: its toolkit is not to be used from the capture's thread.
    const std::thread::id uiThread = std::this_thread::get_id();
    CInputCapture::Instance().SetPointerPosition([this, uiThread] {
        ++pointerAsks_;
        if (std::this_thread::get_id() != uiThread) pointerAskedElsewhere_ = true;
        return DuiLib::POINT{5, 5};
    });
    AddMacro();
    EXPECT_TRUE(keyboard_.OthersCanGrab());
    StartRecording();
    EXPECT_EQ(CInputCapture::Instance().BackendName(), "evdev");
    EXPECT_FALSE(keyboard_.OthersCanGrab()) << "the keyboard is not grabbed while recording";
    EXPECT_TRUE(mouse_.OthersCanGrab()) << "a pointer is never grabbed";

    const std::vector<Injected> typing(std::begin(kTyping), std::end(kTyping));
    const std::vector<int> pauses = Inject(typing);
    // What the file must show: every event but the repeats, each delay the time to the next one.
    std::vector<std::string> wanted;
    std::vector<int> wantedDelays;
    for (size_t i = 0; i < typing.size(); ++i) {
        if (!typing[i].recorded) {
            wantedDelays.back() += pauses[i];
            continue;
        }
        wanted.push_back(typing[i].recorded);
        wantedDelays.push_back(pauses[i]);
    }
    ASSERT_TRUE(WaitRows(static_cast<int>(wanted.size())));
    StopRecording();
    EXPECT_TRUE(keyboard_.OthersCanGrab()) << "the keyboard stayed grabbed after the recording stopped";

    const std::vector<std::string> events = FileEvents();
    std::cout << "recorded " << ::testing::PrintToString(events) << ", injected delays (ms) "
              << ::testing::PrintToString(wantedDelays) << std::endl;
    ASSERT_EQ(events.size(), wanted.size()) << ::testing::PrintToString(events);
    for (size_t i = 0; i < wanted.size(); ++i) {
        SCOPED_TRACE(events[i]);
        const size_t space = events[i].rfind(' ');
        EXPECT_EQ(events[i].substr(0, space), wanted[i]);
        const int delay = std::atoi(events[i].substr(space + 1).c_str());
        if (i + 1 == wanted.size()) {
            EXPECT_EQ(delay, 0);  // the last event has no successor
        } else {
            EXPECT_NEAR(delay, wantedDelays[i], kDelayToleranceMs);
        }
    }
    EXPECT_GT(pointerAsks_.load(), 0);
    EXPECT_FALSE(pointerAskedElsewhere_.load()) << "the pointer's place was asked on another thread than the UI's";
}

// Key capture in the key assignment panel takes an injected key.
void EvdevCapture::CaptureKey() {
    SelectKeyAndFunction(kKeyF1, kFunctionKeyboard);
    DuiLib::CControlUI* edit = Control("keyset_keyboard_text_edit");
    Click(edit);  // the focus starts the capture
    ASSERT_TRUE(journey::PumpUntil([] { return CInputCapture::Instance().KeyboardHookInstalled(); }))
        << CInputCapture::Instance().LastError();
    EXPECT_EQ(CInputCapture::Instance().BackendName(), "evdev");
    EXPECT_FALSE(keyboard_.OthersCanGrab()) << "the keyboard is not grabbed while a key is captured";

    Inject({{false, KEY_LEFTSHIFT, 1, 0, ""}, {false, KEY_LEFTSHIFT, 0, 0, ""}});
    EXPECT_TRUE(journey::PumpUntil([&] { return Keys().GetModifier() == 2; }));
    Inject({{false, KEY_A, 1, 0, ""}, {false, KEY_A, 0, 0, ""}});
    ASSERT_TRUE(journey::PumpUntil([&] { return DeviceKey(kKeyF1) == std::vector<uint8_t>{0x20, 0x02, 0x04}; }))
        << "the keyboard did not get Shift+A";
    EXPECT_EQ(edit->GetText(), "A");

    // Leaving the field ends the capture and gives the keyboard back.
    Raise(edit, DuiLib::DUI_MSGTYPE_KILLFOCUS);
    EXPECT_FALSE(CInputCapture::Instance().KeyboardHookInstalled());
    EXPECT_TRUE(keyboard_.OthersCanGrab()) << "the keyboard stayed grabbed after the capture stopped";

    // So does closing the window in the middle of a capture (the field, still focused, is given
    // the focus again: that starts the capture).
    Raise(edit, DuiLib::DUI_MSGTYPE_SETFOCUS);
    ASSERT_TRUE(journey::PumpUntil([] { return CInputCapture::Instance().KeyboardHookInstalled(); }));
    EXPECT_FALSE(keyboard_.OthersCanGrab());
    window_->Close(DuiLib::IDOK);
    journey::Pump(50);
    EXPECT_TRUE(keyboard_.OthersCanGrab()) << "the keyboard stayed grabbed after the window closed";
}

// One window and keyboard for both, as a user records a macro and then assigns a key (a window
// takes long to come up on the emulated machine).
TEST_F(EvdevCapture, MacroRecordingAndKeyCaptureWithoutX) {
    OpenWithKeyboardHere();
    RecordMacro();
    if (HasFatalFailure()) return;
    CaptureKey();
}

}  // namespace
