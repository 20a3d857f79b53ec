#pragma once
// Which program owns the active window, read from the window manager over X11: the root window's
// _NET_ACTIVE_WINDOW, the window's _NET_WM_PID and WM_CLASS, and the process's executable. Works
// for XWayland windows too; a Wayland session without an X display has no such source.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct WindowProgram {
    uint32_t window = 0;     // 0: no active window
    int pid = 0;             // 0 when the window does not say
    std::string executable;  // the process's executable, "" when unknown
    std::string windowClass; // WM_CLASS class name
    std::string title;

    // Same program: same executable when both are known, else the same window class.
    bool SameProgram(const WindowProgram& other) const;
};

// What the session offers for following the active window.
enum class ActiveWindowSource {
    X11,              // an X display with a window manager (X11 or XWayland)
    WaylandWithoutX,  // a Wayland session without an X display: no way without the compositor
    NoDisplay,        // no graphical session at all
};
ActiveWindowSource DetectActiveWindowSource();

// The executable of a process, "" when it cannot be read (another user's process, gone).
std::string ExecutableOfProcess(int pid);

class X11ActiveWindow {
public:
    X11ActiveWindow();
    ~X11ActiveWindow();
    X11ActiveWindow(const X11ActiveWindow&) = delete;
    X11ActiveWindow& operator=(const X11ActiveWindow&) = delete;

    // Connects to $DISPLAY and watches the root window; false without a display.
    bool Open();
    bool IsOpen() const;
    // The connection's descriptor, readable when events wait; -1 when not open.
    int Descriptor() const;
    // Reads every waiting event; true when the active window may have changed. False also when
    // the display went away (IsOpen is then false).
    bool TakeChanges();
    WindowProgram Active();
    // One entry per program with a window in the window manager's client list, in list order.
    std::vector<WindowProgram> RunningPrograms();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
