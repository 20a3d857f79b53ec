/*
 * Follows which program owns the focused window by asking the X server. Open connects, interns the
 * atoms once and subscribes to property changes on the root window; the caller then waits on
 * Descriptor and calls TakeChanges to drain events. When TakeChanges reports a change, Active
 * reads _NET_ACTIVE_WINDOW from the root, and Describe turns that window into a pid, an executable
 * from /proc, a WM_CLASS class name and a title. RunningPrograms runs Describe on each window in
 * _NET_CLIENT_LIST and keeps one entry per program. All of them share the one connection in Impl
 * and return empty results while it is closed.
 */
#include "platform/desktop/ActiveWindowX11.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/DebugOutput.h"

namespace {

// 4096 units of 32 bits let a property be read up to 16 KiB; a longer value comes back cut at that
// length.
constexpr uint32_t kLongsAtMost = 4096;  // property lengths are read in 32-bit units

// An empty variable counts as unset, so "DISPLAY=" does not make the session look like X11.
bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The property's bytes, empty when the window has none or is gone (a crashed program's window
// vanishes between the two reads: that is an error reply, not a failure of the watch).
std::string ReadProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, kLongsAtMost);
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, &error);
    // The error is only filled when there is no reply, and freeing a null pointer does nothing, so
    // it is freed in every case.
    std::free(error);
    if (!reply) return {};
    std::string bytes;
    // Type NONE means the window lacks the property. When the requested type does not match the
    // stored one, the server sends no value bytes. Both cases give an empty string.
    if (reply->type != XCB_NONE) {
        const int length = xcb_get_property_value_length(reply);
        bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)), static_cast<size_t>(length > 0 ? length : 0));
    }
    std::free(reply);
    return bytes;
}

std::vector<uint32_t> ReadCardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    const std::string bytes = ReadProperty(connection, window, property, type);
    // Division drops a trailing partial word, so 10 bytes give two values. The words arrive in the
    // client's byte order, which lets memcpy read them directly.
    std::vector<uint32_t> values(bytes.size() / 4);
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace

bool WindowProgram::SameProgram(const WindowProgram& other) const {
    // When both executables are known, the path alone decides, so windows of one binary with
    // different classes count as one program.
    if (!executable.empty() && !other.executable.empty()) return executable == other.executable;
    // With an empty class on both sides, only the same window matches, so unnamed windows are
    // never merged with each other.
    return windowClass == other.windowClass && (!windowClass.empty() || window == other.window);
}

ActiveWindowSource DetectActiveWindowSource() {
    // DISPLAY is checked first, so a Wayland session that runs XWayland is treated as X11.
    if (EnvSet("DISPLAY")) return ActiveWindowSource::X11;
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if (EnvSet("WAYLAND_DISPLAY") || (session && std::strcmp(session, "wayland") == 0))
        return ActiveWindowSource::WaylandWithoutX;
    return ActiveWindowSource::NoDisplay;
}

std::string ExecutableOfProcess(int pid) {
    // Pid 0 is what Describe leaves when the window has no _NET_WM_PID; it gives "" without
    // touching /proc.
    if (pid <= 0) return {};
    char target[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink does not append a zero byte, so length gives the size. A failed read, such as
    // another user's process or one that is gone, returns "".
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) return {};
    std::string path(target, static_cast<size_t>(length));
    // An executable replaced by an update while the program runs is still that program.
    static constexpr char kDeleted[] = " (deleted)";
    // "/usr/bin/app (deleted)" becomes "/usr/bin/app", so SameProgram still matches the program
    // after its file was replaced.
    if (path.size() > sizeof kDeleted - 1 && path.compare(path.size() - (sizeof kDeleted - 1), std::string::npos, kDeleted) == 0)
        path.resize(path.size() - (sizeof kDeleted - 1));
    return path;
}

struct X11ActiveWindow::Impl {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeWindow = XCB_ATOM_NONE, clientList = XCB_ATOM_NONE, wmPid = XCB_ATOM_NONE;
    xcb_atom_t wmName = XCB_ATOM_NONE, utf8 = XCB_ATOM_NONE;

    void Close() {
        if (connection) xcb_disconnect(connection);
        connection = nullptr;
    }

    WindowProgram Describe(xcb_window_t window) {
        WindowProgram program;
        program.window = window;
        const std::vector<uint32_t> pid = ReadCardinals(connection, window, wmPid, XCB_ATOM_CARDINAL);
        // A pid above INT_MAX does not fit an int; pid then stays 0, and the executable stays
        // empty.
        if (!pid.empty() && pid[0] <= INT_MAX) program.pid = static_cast<int>(pid[0]);
        program.executable = ExecutableOfProcess(program.pid);
        // WM_CLASS holds the instance name and the class name, each ending in a zero byte.
        const std::string wmClass = ReadProperty(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        const size_t split = wmClass.find('\0');
        // For "xterm\0XTerm\0", split is 5 and the class is "XTerm". Without a second zero byte,
        // substr takes everything after the first.
        if (split != std::string::npos) program.windowClass = wmClass.substr(split + 1, wmClass.find('\0', split + 1) - split - 1);
        program.title = ReadProperty(connection, window, wmName, utf8);
        // The older WM_NAME is read only when the UTF-8 _NET_WM_NAME is missing or empty.
        if (program.title.empty()) program.title = ReadProperty(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        return program;
    }
};

X11ActiveWindow::X11ActiveWindow() : impl_(std::make_unique<Impl>()) {}

X11ActiveWindow::~X11ActiveWindow() { impl_->Close(); }

bool X11ActiveWindow::Open() {
    // Reopening drops any earlier connection first, so one object never holds two.
    impl_->Close();
    if (!EnvSet("DISPLAY")) return false;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an error object rather than null on failure, and that object still has
    // to be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        DebugOutput("active window: no X display");
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks the roots to the screen named by the display string; too few screens means that screen
    // is missing.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return false;
    }
    impl_->connection = connection;
    impl_->root = screens.data->root;
    impl_->activeWindow = Intern(connection, "_NET_ACTIVE_WINDOW");
    impl_->clientList = Intern(connection, "_NET_CLIENT_LIST");
    impl_->wmPid = Intern(connection, "_NET_WM_PID");
    impl_->wmName = Intern(connection, "_NET_WM_NAME");
    impl_->utf8 = Intern(connection, "UTF8_STRING");
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Without PropertyChange on the root, the server sends no event when _NET_ACTIVE_WINDOW
    // changes, and TakeChanges would never report one.
    xcb_change_window_attributes(connection, impl_->root, XCB_CW_EVENT_MASK, &mask);
    // The subscription is only queued until flushed, so waiting on the descriptor before this
    // would miss it.
    xcb_flush(connection);
    return true;
}

bool X11ActiveWindow::IsOpen() const { return impl_->connection != nullptr; }

int X11ActiveWindow::Descriptor() const { return impl_->connection ? xcb_get_file_descriptor(impl_->connection) : -1; }

bool X11ActiveWindow::TakeChanges() {
    if (!impl_->connection) return false;
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(impl_->connection)) {
        // The high bit marks events sent by another client; masking it lets those PropertyNotify
        // events count too.
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == impl_->root && notify->atom == impl_->activeWindow) changed = true;
        }
        std::free(event);
    }
    // A broken connection shows only after polling. Closing it here makes IsOpen false and
    // Descriptor -1, so the caller can call Open again.
    if (xcb_connection_has_error(impl_->connection)) {
        DebugOutput("active window: the X display went away");
        impl_->Close();
        return false;
    }
    return changed;
}

WindowProgram X11ActiveWindow::Active() {
    if (!impl_->connection) return {};
    const std::vector<uint32_t> active = ReadCardinals(impl_->connection, impl_->root, impl_->activeWindow, XCB_ATOM_WINDOW);
    // A missing property or window 0 means nothing has focus, and the result is the default record
    // with window 0.
    if (active.empty() || active[0] == 0) return {};
    return impl_->Describe(active[0]);
}

std::vector<WindowProgram> X11ActiveWindow::RunningPrograms() {
    std::vector<WindowProgram> programs;
    if (!impl_->connection) return programs;
    for (uint32_t window : ReadCardinals(impl_->connection, impl_->root, impl_->clientList, XCB_ATOM_WINDOW)) {
        WindowProgram program = impl_->Describe(window);
        if (program.executable.empty() && program.windowClass.empty()) continue;
        bool known = false;
        // Each candidate is compared with every kept entry, so the first window of a program in
        // list order is the one kept.
        for (const WindowProgram& other : programs) known = known || other.SameProgram(program);
        if (!known) programs.push_back(std::move(program));
    }
    return programs;
}
