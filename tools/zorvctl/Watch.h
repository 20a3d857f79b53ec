#pragma once
// zorvctl watch: the manager's change signals as lines (text or one JSON object each), and the
// manager stopping and starting, until SIGINT or SIGTERM.
#include <systemd/sd-bus.h>
#include <json/json.h>

#include <ostream>
#include <string>

#include "tools/zorvctl/ValueText.h"

class Watch {
public:
    Watch(std::ostream& out, bool json) : out_(out), json_(json) {}

    // Subscribes to the signals; a negative errno when the bus refuses.
    int Listen(sd_bus* bus);
    // A device that is there before the first change.
    void Present(const std::string& path, const Json::Value& properties) { Print("present", DeviceIdOfPath(path), properties); }
    // Runs until a signal ends it: 0, or a negative errno when the bus went away.
    int Run(sd_bus* bus);

private:
    static int OnPropertiesChanged(sd_bus_message* m, void* userdata, sd_bus_error*);
    static int OnInterfaces(sd_bus_message* m, void* userdata, sd_bus_error*);
    static int OnOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*);
    void Print(const std::string& event, const std::string& who, const Json::Value& properties);

    std::ostream& out_;
    bool json_;
};
