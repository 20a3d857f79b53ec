#pragma once
// A keyboard or mouse made with uinput, for tests of the evdev paths on a real kernel. Node() is
// empty when uinput is not available here (Why() says so).
#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

class UinputDevice {
public:
    UinputDevice(const char* name, const std::vector<std::pair<unsigned, unsigned>>& codes) {
        fd_ = open("/dev/uinput", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            why_ = std::string("/dev/uinput cannot be opened here (") + strerror(errno) + ")";
            return;
        }
        prototype_ = libevdev_new();
        libevdev_set_name(prototype_, name);
        for (auto [type, code] : codes) libevdev_enable_event_code(prototype_, type, code, nullptr);
        if (libevdev_uinput_create_from_device(prototype_, fd_, &uinput_) != 0 || !libevdev_uinput_get_devnode(uinput_)) {
            why_ = "uinput refused the device";
            return;
        }
        node_ = libevdev_uinput_get_devnode(uinput_);
        // The node appears (devtmpfs, then udev's permissions) a little after the device.
        for (int waited = 0; waited < 5000; waited += 10) {
            const int probe = open(node_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (probe >= 0) {
                close(probe);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~UinputDevice() {
        if (uinput_) libevdev_uinput_destroy(uinput_);
        if (prototype_) libevdev_free(prototype_);
        if (fd_ >= 0) close(fd_);
    }
    UinputDevice(const UinputDevice&) = delete;
    UinputDevice& operator=(const UinputDevice&) = delete;

    const std::string& Node() const { return node_; }
    std::string Folder() const { return node_.substr(0, node_.rfind('/')); }
    const std::string& Why() const { return why_; }
    // One event and its SYN_REPORT.
    void Send(unsigned type, unsigned code, int value) {
        libevdev_uinput_write_event(uinput_, type, code, value);
        libevdev_uinput_write_event(uinput_, EV_SYN, SYN_REPORT, 0);
    }
    // Whether another program could take the device for itself now (EVIOCGRAB from a second
    // opener); a grab that succeeds is given back at once.
    bool OthersCanGrab() const {
        const int other = open(node_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (other < 0) return false;
        const bool grabbed = ioctl(other, EVIOCGRAB, 1) == 0;
        if (grabbed) ioctl(other, EVIOCGRAB, 0);
        close(other);
        return grabbed;
    }

private:
    int fd_ = -1;
    libevdev* prototype_ = nullptr;
    libevdev_uinput* uinput_ = nullptr;
    std::string node_, why_;
};

}  // namespace testsupport
