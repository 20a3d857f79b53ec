// X11: XInput2 raw events on the root window for every key and button of the desktop, and passive
// grabs of every key but the lock keys while keys are to be swallowed. The grabs keep the keys from
// every other client, the focused one included, and hand them to us as core events. A passive grab
// ends when the key that started it is released; a key still held then (Ctrl down, V down, Ctrl up,
// V up) is released outside any grab, so its release reaches us only as a raw event, while the
// server sends no raw events of keys our own grab delivers. So while grabbing, presses come from the
// core events, releases from whichever of the two tells first, and the lock keys from the raw ones.
// Auto-repeat is made detectable: a held key repeats as presses without releases in between.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>

#include "input/InputBackend.h"
#include "input/KeyCaptureTable.h"
#include "platform/DebugOutput.h"
#include "platform/WorkerThread.h"

namespace {

// X key codes are Linux key numbers + 8 on every evdev-based server.
constexpr int kKeycodeOffset = 8;
constexpr uint32_t kStopTimeoutMs = 1000;

std::atomic<int> g_grabErrors{0};

int CountGrabError(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) g_grabErrors.fetch_add(1);
    return 0;
}

std::optional<MouseButton> ButtonOfX(int detail) {
    switch (detail) {
    case 1: return MouseButton::Left;
    case 2: return MouseButton::Middle;
    case 3: return MouseButton::Right;
    case 8: return MouseButton::Back;
    case 9: return MouseButton::Forward;
    default: return std::nullopt;
    }
}

class CX11InputBackend : public IInputBackend {
public:
    ~CX11InputBackend() override { Close(); }
    const char* Name() const override { return "X11"; }
    bool KnowsPointer() const override { return true; }

    bool Open(IInputSink& sink, std::string& error) override {
        if (display_) return true;
        XInitThreads();
        display_ = XOpenDisplay(nullptr);
        if (!display_) {
            error = "no X display";
            return false;
        }
        int opcode = 0, event = 0, err = 0;
        int major = 2, minor = 2;
        if (!XQueryExtension(display_, "XInputExtension", &opcode, &event, &err) ||
            XIQueryVersion(display_, &major, &minor) != Success) {
            error = "the X server has no XInput 2.2";
            XCloseDisplay(display_);
            display_ = nullptr;
            return false;
        }
        xiOpcode_ = opcode;
        root_ = DefaultRootWindow(display_);
        // Without it the server sends a held key's repeats as release and press pairs, which a
        // recording would take for real ones.
        Bool detectable = False;
        XkbSetDetectableAutoRepeat(display_, True, &detectable);
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XIEventMask mask{XIAllMasterDevices, sizeof(bits), bits};
        XISelectEvents(display_, root_, &mask, 1);
        XSync(display_, False);
        sink_ = &sink;
        worker_.Start(this, [this](const WorkerArgs& args) { Run(args); }, kStopTimeoutMs);
        return true;
    }

    void Close() override {
        if (!display_) return;
        std::string ignored;
        SetKeyGrab(false, ignored);
        worker_.Stop(kStopTimeoutMs);
        XCloseDisplay(display_);
        display_ = nullptr;
        sink_ = nullptr;
    }

    bool SetKeyGrab(bool on, std::string& error) override {
        if (!display_) return !on;
        std::lock_guard<std::mutex> guard(lock_);
        if (on == grabbed_) return true;
        int minCode = 0, maxCode = 0;
        XDisplayKeycodes(display_, &minCode, &maxCode);
        XSync(display_, False);
        g_grabErrors = 0;
        XErrorHandler previous = XSetErrorHandler(CountGrabError);
        for (int code = minCode; code <= maxCode; ++code) {
            if (IsLockKey(static_cast<uint16_t>(code - kKeycodeOffset))) continue;
            if (on) XGrabKey(display_, code, AnyModifier, root_, False, GrabModeAsync, GrabModeAsync);
            else XUngrabKey(display_, code, AnyModifier, root_);
        }
        XSync(display_, False);
        XSetErrorHandler(previous);
        grabbed_ = on;
        keys_.Clear();
        // Another client holding some key combinations is not fatal: those few keys stay theirs.
        if (on && g_grabErrors > 0) {
            DebugOutput("input: " + std::to_string(g_grabErrors.load()) + " key grabs were refused by the X server");
            error = "some keys are grabbed by another program";
        }
        return true;
    }

private:
    void Run(const WorkerArgs& args) {
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {args.stopEvent->Fd(), POLLIN, 0}};
        for (;;) {
            DrainEvents();
            // Short waits: Xlib may have queued events that the socket no longer shows.
            if (poll(fds, 2, 1) < 0 && errno != EINTR) return;
            if (fds[1].revents & POLLIN) return;
        }
    }

    void DrainEvents() {
        std::unique_lock<std::mutex> guard(lock_);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == KeyPress || event.type == KeyRelease) {
                CapturedKey key;
                key.linuxKey = static_cast<uint16_t>(event.xkey.keycode - kKeycodeOffset);
                key.down = event.type == KeyPress;
                key.timeMs = static_cast<uint32_t>(event.xkey.time);
                if (!grabbed_ || IsLockKey(key.linuxKey)) continue;
                if (!keys_.TakeCore(event.xkey.keycode, key)) continue;
                guard.unlock();
                sink_->OnKey(key);
                guard.lock();
                continue;
            }
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != xiOpcode_ || !XGetEventData(display_, cookie))
                continue;
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            const int type = cookie->evtype;
            const uint32_t time = static_cast<uint32_t>(raw->time);
            if (type == XI_RawKeyPress || type == XI_RawKeyRelease) {
                const int keycode = raw->detail;
                CapturedKey key;
                key.linuxKey = static_cast<uint16_t>(keycode - kKeycodeOffset);
                key.down = type == XI_RawKeyPress;
                key.repeat = (raw->flags & XIKeyRepeat) != 0;
                key.timeMs = time;
                XFreeEventData(display_, cookie);  // raw points into it: read nothing of it after this
                if (grabbed_ && !IsLockKey(key.linuxKey) && !keys_.TakeRaw(keycode, key)) continue;
                guard.unlock();
                sink_->OnKey(key);
                guard.lock();
            } else if (type == XI_RawButtonPress || type == XI_RawButtonRelease) {
                const std::optional<MouseButton> button = ButtonOfX(raw->detail);
                XFreeEventData(display_, cookie);
                if (!button) continue;
                CapturedButton captured;
                captured.button = *button;
                captured.down = type == XI_RawButtonPress;
                captured.pt = PointerPosition();
                captured.timeMs = time;
                guard.unlock();
                sink_->OnButton(captured);
                guard.lock();
            } else {
                XFreeEventData(display_, cookie);
            }
        }
    }

    DuiLib::POINT PointerPosition() {
        Window rootReturn = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(display_, root_, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
        return {x, y};
    }

    // Which grabbed keys were pressed and not yet released, to take each release once from the core
    // and raw events. Guarded by lock_.
    class GrabbedKeys {
    public:
        void Clear() {
            held_.fill(false);
            releasedRaw_.fill(false);
        }
        // A core event of the grab: every press; a release unless the raw one came first.
        bool TakeCore(unsigned keycode, CapturedKey& key) {
            if (keycode >= held_.size()) return true;
            if (key.down) {
                key.repeat = held_[keycode];
                held_[keycode] = true;
                releasedRaw_[keycode] = false;
                return true;
            }
            if (releasedRaw_[keycode]) {
                releasedRaw_[keycode] = false;
                return false;
            }
            held_[keycode] = false;
            return true;
        }
        // A raw event while grabbing: only the release of a held key the grab did not deliver.
        bool TakeRaw(int keycode, const CapturedKey& key) {
            if (key.down || keycode < 0 || static_cast<size_t>(keycode) >= held_.size() || !held_[keycode]) return false;
            held_[keycode] = false;
            releasedRaw_[keycode] = true;
            return true;
        }

    private:
        std::array<bool, 256> held_{};
        std::array<bool, 256> releasedRaw_{};
    };

    Display* display_ = nullptr;
    Window root_ = 0;
    GrabbedKeys keys_;
    int xiOpcode_ = 0;
    IInputSink* sink_ = nullptr;
    bool grabbed_ = false;
    std::mutex lock_;
    WorkerThread worker_;
};

}  // namespace

std::unique_ptr<IInputBackend> MakeX11InputBackend() { return std::make_unique<CX11InputBackend>(); }
