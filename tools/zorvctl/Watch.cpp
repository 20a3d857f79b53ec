/*
 * Prints the manager's bus signals as lines of text or JSON. Listen registers matches for property
 * changes, device objects being added or removed, and the manager's bus name changing owner. Each
 * static handler recovers the Watch from userdata and calls Print. Run then pumps the bus until
 * SIGINT or SIGTERM. Listen must precede Run, or nothing is dispatched.
 */
#include "tools/zorvctl/Watch.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "app/dbus/ApiNames.h"
#include "tools/zorvctl/ManagerClient.h"

namespace {
// Set only from the signal handler and read by Run's loop.
volatile std::sig_atomic_t stopWatching = 0;
void StopWatching(int) { stopWatching = 1; }
}  // namespace

void Watch::Print(const std::string& event, const std::string& who, const Json::Value& properties) {
    if (json_) {
        Json::Value line;
        line["Event"] = event;
        line["Device"] = who;
        // Events without properties (removed, started, stopped) have no Properties member.
        if (!properties.isNull()) line["Properties"] = properties;
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["emitUTF8"] = true;
        out_ << Json::writeString(builder, line) << std::endl;
        return;
    }
    if (event == "changed") {
        for (const std::string& name : properties.getMemberNames()) {
            const Json::Value& value = properties[name];
            // The key table is shown as its count only, e.g. "kb0 Keys 104 keys".
            out_ << who << " " << name << " " << (name == "Keys" ? std::to_string(value.size()) + " keys" : ValueText(value)) << "\n";
        }
    } else {
        out_ << who << " " << event;
        if (properties.isMember("ProductName")) out_ << " " << properties["ProductName"].asString();
        out_ << "\n";
    }
    out_.flush();
}

int Watch::OnPropertiesChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& watch = *static_cast<Watch*>(userdata);
    const char* path = sd_bus_message_get_path(m);
    Json::Value interface, changed;
    // Reads the interface name and the changed dictionary; the list of invalidated properties is
    // left unread. Returning 0 lets sd-bus pass the message on to any other handlers.
    if (ReadBusValue(m, interface) < 0 || ReadBusValue(m, changed) < 0) return 0;
    const std::string who = std::strcmp(path, kApiObjectPath) == 0 ? "manager" : DeviceIdOfPath(path);
    watch.Print("changed", who, changed);
    return 0;
}

int Watch::OnInterfaces(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& watch = *static_cast<Watch*>(userdata);
    const bool added = std::strcmp(sd_bus_message_get_member(m), "InterfacesAdded") == 0;
    Json::Value path, interfaces;
    if (ReadBusValue(m, path) < 0 || ReadBusValue(m, interfaces) < 0) return 0;
    // Only added objects that carry the device interface are shown. Removals are always shown,
    // since their second value lists only interface names.
    if (added && !interfaces.isMember(kApiDeviceInterface)) return 0;
    watch.Print(added ? "added" : "removed", DeviceIdOfPath(path.asString()),
               added ? interfaces[kApiDeviceInterface] : Json::Value());
    return 0;
}


int Watch::OnOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& watch = *static_cast<Watch*>(userdata);
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0) return 0;
    // An empty new owner means the name was released, so the manager has stopped.
    watch.Print(*after ? "started" : "stopped", "manager", Json::Value());
    return 0;
}

int Watch::Listen(sd_bus* bus) {
    int r = sd_bus_match_signal(bus, nullptr, kApiBusName, nullptr, "org.freedesktop.DBus.Properties",
                                "PropertiesChanged", OnPropertiesChanged, this);
    if (r >= 0) r = sd_bus_match_signal(bus, nullptr, kApiBusName, nullptr, "org.freedesktop.DBus.ObjectManager",
                                        "InterfacesAdded", OnInterfaces, this);
    if (r >= 0) r = sd_bus_match_signal(bus, nullptr, kApiBusName, nullptr, "org.freedesktop.DBus.ObjectManager",
                                        "InterfacesRemoved", OnInterfaces, this);
    if (r >= 0)
        r = sd_bus_add_match(bus, nullptr,
                             ("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                              "member='NameOwnerChanged',arg0='" + std::string(kApiBusName) + "'").c_str(),
                             OnOwnerChanged, this);
    return r;
}

int Watch::Run(sd_bus* bus) {
    std::signal(SIGINT, StopWatching);
    std::signal(SIGTERM, StopWatching);
    while (!stopWatching) {
        // A positive result means a message was handled and more may be queued, so the bus is
        // processed again before waiting.
        int r = sd_bus_process(bus, nullptr);
        if (r < 0) return r;
        if (r > 0) continue;
        r = sd_bus_wait(bus, UINT64_MAX);
        // A signal interrupts the wait with -EINTR, and the loop then sees stopWatching set.
        if (r < 0 && r != -EINTR) return r;
    }
    return 0;
}
