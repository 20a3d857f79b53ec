/*
 * Talks to the manager over the session bus with sd-bus. ManagerClient opens the bus. Call builds
 * a method call to kApiBusName, lets a callback append the arguments, waits up to 30 s, and turns
 * each value of the reply into one element of a JSON array through ReadBusValue. ErrorOfCall sorts
 * failures into exit statuses. ManagedObjects, Properties and SetProperty are fixed calls on the
 * standard ObjectManager and Properties interfaces.
 */
#include "tools/zorvctl/ManagerClient.h"

#include <cerrno>
#include <cstring>

#include "app/dbus/ApiNames.h"

namespace {

// Activation starts a whole window program; give it time.
constexpr uint64_t kCallTimeoutUs = 30ull * 1000 * 1000;

// A null text never matches, so callers can pass an unset error name.
bool Starts(const char* text, const char* prefix) { return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The union is large enough for any basic type, so sd_bus_message_read_basic writes whichever
// member matches type. Returns 0 at the end of the enclosing container, otherwise 1 or a negative
// errno.
int ReadBasic(sd_bus_message* message, char type, Json::Value& value) {
    union {
        uint8_t byte;
        int boolean;
        int16_t int16;
        uint16_t uint16;
        int32_t int32;
        uint32_t uint32;
        int64_t int64;
        uint64_t uint64;
        double real;
        const char* text;
    } v{};
    const int r = sd_bus_message_read_basic(message, type, &v);
    if (r <= 0) return r;
    switch (type) {
        case 'y': value = v.byte; break;
        // sd-bus reads a boolean into an int.
        case 'b': value = v.boolean != 0; break;
        case 'n': value = v.int16; break;
        case 'q': value = v.uint16; break;
        case 'i': value = v.int32; break;
        case 'u': value = v.uint32; break;
        case 'x': value = Json::Int64(v.int64); break;
        case 't': value = Json::UInt64(v.uint64); break;
        case 'd': value = v.real; break;
        // A file descriptor is stored as its number only.
        case 'h': value = v.int32; break;
        default: value = v.text ? v.text : ""; break;  // s, o, g
    }
    return 1;
}

}  // namespace

int ReadBusValue(sd_bus_message* message, Json::Value& value) {
    char type = 0;
    const char* contents = nullptr;
    // A return of 0 means the current container has no more values, which ends the caller's loop.
    int r = sd_bus_message_peek_type(message, &type, &contents);
    if (r <= 0) return r;
    if (type == 'v') {
        if ((r = sd_bus_message_enter_container(message, 'v', contents)) < 0) return r;
        if ((r = ReadBusValue(message, value)) < 0) return r;
        return sd_bus_message_exit_container(message) < 0 ? -EBADMSG : 1;
    }
    if (type == 'r' || type == 'a') {
        // A dictionary is an array whose element signature begins with '{', such as "a{sv}" with
        // contents "{sv}".
        const bool dictionary = type == 'a' && contents[0] == '{';
        if ((r = sd_bus_message_enter_container(message, type, contents)) < 0) return r;
        value = dictionary ? Json::Value(Json::objectValue) : Json::Value(Json::arrayValue);
        // Strips the braces: "{sv}" (length 4) becomes "sv", the signature used to enter each
        // entry.
        const std::string entry = dictionary ? std::string(contents + 1, std::strlen(contents) - 2) : std::string();
        for (;;) {
            if (dictionary) {
                // Entering an entry returns 0 when none is left; r is then 0 and the loop ends
                // without an error.
                if ((r = sd_bus_message_enter_container(message, 'e', entry.c_str())) <= 0) break;
                Json::Value key, element;
                if ((r = ReadBusValue(message, key)) < 0 || (r = ReadBusValue(message, element)) < 0) return r;
                // JSON object keys must be text, so a non-string key is stored under its styled
                // JSON text.
                value[key.isString() ? key.asString() : key.toStyledString()] = element;
                if ((r = sd_bus_message_exit_container(message)) < 0) return r;
            } else {
                Json::Value element;
                // For arrays and structures, each value read is one element; 0 marks the end and a
                // negative r is returned after the loop.
                if ((r = ReadBusValue(message, element)) <= 0) break;
                value.append(element);
            }
        }
        if (r < 0) return r;
        return sd_bus_message_exit_container(message) < 0 ? -EBADMSG : 1;
    }
    return ReadBasic(message, type, value);
}

CallError ErrorOfCall(const sd_bus_error* error, int result) {
    const char* name = error && sd_bus_error_is_set(error) ? error->name : nullptr;
    // The message is the bus error's own text when it has a name. Otherwise it is strerror of the
    // negated result, e.g. -ETIMEDOUT gives "Connection timed out", or EIO when result is not
    // negative.
    const std::string message = name && error->message ? error->message : std::strerror(result < 0 ? -result : EIO);
    if (Starts(name, "org.zorv.WiredManager1.Error.")) return {kExitFailed, message};
    if (name && std::strcmp(name, "org.freedesktop.DBus.Error.UnknownObject") == 0)
        return {kExitFailed, "the device is not connected any more"};
    if (name && (std::strcmp(name, "org.freedesktop.DBus.Error.InvalidArgs") == 0 ||
                 std::strcmp(name, "org.freedesktop.DBus.Error.UnknownMethod") == 0 ||
                 std::strcmp(name, "org.freedesktop.DBus.Error.UnknownProperty") == 0))
        return {kExitFailed, message};
    // Nobody owns the name and it could not be started, or the bus itself is away.
    return {kExitNoManager, "no Zorv Wired Manager can be reached: " + message};
}

ManagerClient::ManagerClient() = default;

ManagerClient::~ManagerClient() {
    // Pending outgoing messages are flushed before the connection is closed.
    if (bus_) sd_bus_flush_close_unref(bus_);
}

CallError ManagerClient::Connect() {
    const int r = sd_bus_open_user_with_description(&bus_, "zorvctl");
    if (r < 0) return {kExitNoManager, std::string("no session bus: ") + std::strerror(-r)};
    // This is the default for calls made on this bus without their own timeout.
    sd_bus_set_method_call_timeout(bus_, kCallTimeoutUs);
    return {};
}

CallError ManagerClient::Call(const std::string& path, const std::string& interface, const std::string& member,
                              const std::function<int(sd_bus_message*)>& write, Json::Value* result) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // Each step runs only if the previous one succeeded. A failure in building or writing leaves
    // error unset, so ErrorOfCall sorts it by errno alone.
    int r = sd_bus_message_new_method_call(bus_, &call, kApiBusName, path.c_str(), interface.c_str(), member.c_str());
    if (r >= 0 && write) r = write(call);
    if (r >= 0) r = sd_bus_call(bus_, call, kCallTimeoutUs, &error, &reply);
    CallError outcome;
    if (r < 0) {
        outcome = ErrorOfCall(&error, r);
    } else if (result) {
        *result = Json::Value(Json::arrayValue);
        Json::Value value;
        while ((r = ReadBusValue(reply, value)) > 0) result->append(value);
        // A reply that arrived but cannot be decoded fails the request (1) rather than reporting
        // no manager.
        if (r < 0) outcome = {kExitFailed, "the manager's answer could not be read"};
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    return outcome;
}

CallError ManagerClient::ManagedObjects(Json::Value& objects) {
    Json::Value result;
    CallError error = Call(kApiObjectPath, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr, &result);
    // GetManagedObjects returns a single dictionary value, so the first result element is the
    // whole path tree.
    if (!error.failed()) objects = result[0];
    return error;
}

CallError ManagerClient::Properties(const std::string& path, const std::string& interface, Json::Value& properties) {
    Json::Value result;
    CallError error = Call(path, "org.freedesktop.DBus.Properties", "GetAll",
                           [&](sd_bus_message* m) { return sd_bus_message_append(m, "s", interface.c_str()); }, &result);
    if (!error.failed()) properties = result[0];
    return error;
}

CallError ManagerClient::SetProperty(const std::string& path, const std::string& interface, const std::string& name,
                                     bool value) {
    return Call(path, "org.freedesktop.DBus.Properties", "Set", [&](sd_bus_message* m) {
        // The variant is appended as its signature "b" followed by the value as an int.
        return sd_bus_message_append(m, "ssv", interface.c_str(), name.c_str(), "b", value ? 1 : 0);
    });
}
