#pragma once
// The high-level API on the session bus ("org.zorv.WiredManager", docs/dbus-api.md): the manager
// object with its object manager, one object per shown device page, their properties, methods and
// change signals. It lives on the UI thread and serves its own bus connection there, so every
// request runs the panels' own sequences in between the window's work.
#include <systemd/sd-bus.h>

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/dbus/ActivityWatch.h"
#include "app/dbus/ApiResult.h"
#include "app/dbus/DeviceState.h"
#include "app/dbus/KeyCommands.h"
#include "app/dbus/LightingQueue.h"
#include "panels/profile/ScreenSize.h"

class CBusPump;
class CDeviceList;
struct DevicePageRecord;

// What the API reaches of the main window.
struct ApiWindow {
    std::function<CDeviceList*()> deviceList;
    std::function<bool()> lightControl;
    // As the caption's switch does it (the window tells other lighting programs too).
    std::function<void(bool)> setLightControl;
    std::function<ScreenSize()> screen;
    // The devices present at start have arrived.
    std::function<bool()> firstScanDone;
};

// How soon after something happens the objects are compared with what was announced, for changes
// made elsewhere (at most this often while things happen, never while nothing does).
inline constexpr int kAnnounceIntervalMs = 100;
// The bus name is taken once the devices present at start have been read, so that a client that
// started the manager finds them; at the latest after this long.
inline constexpr int kMaxNameDelayMs = 10000;

class CWiredManagerApi {
public:
    explicit CWiredManagerApi(ApiWindow window);
    ~CWiredManagerApi();
    CWiredManagerApi(const CWiredManagerApi&) = delete;
    CWiredManagerApi& operator=(const CWiredManagerApi&) = delete;

    // Connects and serves the objects; the bus name follows once the devices present at start are
    // read (Serving). False (logged) without a session bus; the window then works without the API.
    bool Start();
    // The bus name is ours: clients reach the objects.
    bool Serving() const { return serving_; }
    // Announces every difference between the objects and what was announced last.
    void AnnounceChanges();

    struct DeviceObject;

private:
    static int FindDevice(sd_bus* bus, const char* path, const char* interface, void* userdata, void** found,
                          sd_bus_error* error);
    static int ListDevices(sd_bus* bus, const char* prefix, void* userdata, char*** nodes, sd_bus_error* error);
    static int GetManagerProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                                  sd_bus_message* reply, void* userdata, sd_bus_error* error);
    static int SetLightControl(sd_bus* bus, const char* path, const char* interface, const char* property,
                               sd_bus_message* value, void* userdata, sd_bus_error* error);
    static int GetDeviceProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                                 sd_bus_message* reply, void* userdata, sd_bus_error* error);
    static int OnMethod(sd_bus_message* call, void* userdata, sd_bus_error* error);

    int RunMethod(DeviceObject& object, sd_bus_message* call, sd_bus_error* error);
    ApiResult SetLighting(const DevicePageRecord& page, sd_bus_message* call, int& busError);
    ApiResult SetKeyColours(CTorvanelUSBDevice& engine, sd_bus_message* call, int& busError);
    static int ReplyKeyAssignments(sd_bus_message* call, const std::vector<KeyAssignmentInfo>& keys);
    void AnnounceSoon();
    std::vector<const DevicePageRecord*> ShownPages() const;
    DeviceObject* ObjectOf(const DevicePageRecord& page);
    void Stop();
    // Whether every device shown now has been read by its engine.
    bool DevicesRead() const;
    void TakeNameWhenReady();

    ApiWindow window_;
    sd_bus* bus_ = nullptr;
    std::vector<sd_bus_slot*> slots_;
    std::vector<sd_bus_vtable> deviceVtable_;
    std::unique_ptr<CBusPump> pump_;
    CLightingQueue lighting_;
    std::map<const DevicePageRecord*, std::unique_ptr<DeviceObject>> objects_;
    std::map<std::string, DeviceState> announced_;
    bool announcedLightControl_ = false;
    std::string announcedLanguage_;
    CActivityWatch watch_;
    QTimer soon_;
    QTimer nameWait_;
    QElapsedTimer sinceStart_;
    bool serving_ = false;
};

std::string DeviceObjectPath(const std::string& id);
