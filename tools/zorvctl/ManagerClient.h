#pragma once
// zorvctl's side of the manager's bus API: calls with their errors sorted into what the exit
// status tells, and the API's values as JSON.
#include <systemd/sd-bus.h>
#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoManager = 3;

// Why a call failed: the exit status it leads to and the message for a person.
struct CallError {
    int status = kExitDone;
    std::string message;
    bool failed() const { return status != kExitDone; }
};

// One value of a message, whatever its type: dictionaries become objects, arrays and structures
// arrays, variants their content. Returns a negative errno on a malformed message.
int ReadBusValue(sd_bus_message* message, Json::Value& value);

class ManagerClient {
public:
    ManagerClient();
    ~ManagerClient();
    ManagerClient(const ManagerClient&) = delete;
    ManagerClient& operator=(const ManagerClient&) = delete;

    // Connects to the session bus; a failure means no manager can be reached.
    CallError Connect();
    sd_bus* Bus() const { return bus_; }

    // A method call whose arguments `write` appends; the reply's values become `result` (an array,
    // one element per value). The manager is started when it does not run (bus activation).
    CallError Call(const std::string& path, const std::string& interface, const std::string& member,
                   const std::function<int(sd_bus_message*)>& write, Json::Value* result = nullptr);
    // path -> interface -> property -> value.
    CallError ManagedObjects(Json::Value& objects);
    CallError Properties(const std::string& path, const std::string& interface, Json::Value& properties);
    CallError SetProperty(const std::string& path, const std::string& interface, const std::string& name, bool value);

private:
    sd_bus* bus_ = nullptr;
};

// The error of a failed call, sorted: the manager's own errors and unknown objects fail the
// request (1), a manager that cannot be reached or started is 3.
CallError ErrorOfCall(const sd_bus_error* error, int result);
