/*
 * Serves the manager object and one object per device page on the session bus. Start builds the
 * device vtable from kDeviceMethods and DeviceProperties, then registers an object manager, the
 * manager object, a fallback vtable for device paths that FindDevice resolves and a node
 * enumerator. The bus name is requested later, by TakeNameWhenReady. Device calls go from OnMethod
 * to RunMethod, which runs a profile command from the table or the lighting, key colour or key
 * assignment code. AnnounceChanges compares manager values and device states with those last
 * announced and emits the matching signals; a zero-delay timer triggers it after requests, and the
 * activity watch triggers it for changes made elsewhere.
 */
#include "app/dbus/WiredManagerApi.h"

#include <cerrno>
#include <cstring>

#include "app/dbus/ApiNames.h"
#include "app/dbus/BusPump.h"
#include "app/dbus/DeviceProperties.h"
#include "app/dbus/KeyCommands.h"
#include "app/dbus/ProfileCommands.h"
#include "app/dbus/RequestReaders.h"
#include "app/devicelist/DeviceList.h"
#include "engines/device/TorvanelUSBDevice.h"
#include "platform/DebugOutput.h"
#include "platform/bus/BusCore.h"
#include "toolkit/ResourceManager.h"

// The userdata sd-bus passes for a device path, pairing the API with its page so the static
// callbacks reach both; ObjectOf creates one per page and keeps it in objects_.
struct CWiredManagerApi::DeviceObject {
    CWiredManagerApi* api;
    const DevicePageRecord* page;
};

namespace {

// ---- properties ------------------------------------------------------------------------------

using ProfileRun = ApiResult (*)(CTorvanelUSBDevice& engine, const char* first, const char* second, ScreenSize screen);

struct DeviceMethod {
    const char* member;
    const char* signature;
    const char* result;
    const char* names;  // in, then out, each ending in "\0"
    ProfileRun profileRun = nullptr;  // the profile requests; the others are served by their own code
};

// Entries enter the device vtable in this order. Profile entries carry an adapter that unpacks up
// to two string arguments; the last three have none and are dispatched by member name in
// RunMethod.
constexpr DeviceMethod kDeviceMethods[] = {
    {"SwitchProfile", "s", "", "name\0",
     [](CTorvanelUSBDevice& e, const char* name, const char*, ScreenSize s) { return profile_command::Switch(e, name, s); }},
    {"AddProfile", "", "s", "name\0",
     [](CTorvanelUSBDevice& e, const char*, const char*, ScreenSize) { return profile_command::Add(e); }},
    {"CopyProfile", "s", "s", "name\0copy_name\0",
     [](CTorvanelUSBDevice& e, const char* name, const char*, ScreenSize) { return profile_command::Copy(e, name); }},
    {"RenameProfile", "ss", "", "name\0new_name\0",
     [](CTorvanelUSBDevice& e, const char* name, const char* to, ScreenSize) { return profile_command::Rename(e, name, to); }},
    {"DeleteProfile", "s", "", "name\0",
     [](CTorvanelUSBDevice& e, const char* name, const char*, ScreenSize s) { return profile_command::Delete(e, name, s); }},
    {"ResetProfile", "s", "", "name\0",
     [](CTorvanelUSBDevice& e, const char* name, const char*, ScreenSize s) { return profile_command::Reset(e, name, s); }},
    {"ImportProfile", "s", "s", "path\0name\0",
     [](CTorvanelUSBDevice& e, const char* path, const char*, ScreenSize) { return profile_command::Import(e, path); }},
    {"ExportProfile", "ss", "", "name\0path\0",
     [](CTorvanelUSBDevice& e, const char* name, const char* path, ScreenSize) { return profile_command::Export(e, name, path); }},
    {"SetLighting", "a{sv}", "", "fields\0"},
    {"SetKeyColours", "a{ss}", "", "colours\0"},
    {"GetKeyAssignments", "", "aa{sv}", "keys\0"},
};

// Returns null for a member not in the table, which RunMethod answers with -EOPNOTSUPP.
const DeviceMethod* FindMethod(sd_bus_message* call) {
    for (const DeviceMethod& method : kDeviceMethods)
        if (std::strcmp(sd_bus_message_get_member(call), method.member) == 0) return &method;
    return nullptr;
}

// SD_BUS_METHOD_WITH_NAMES for names that are not literals.
sd_bus_vtable MethodEntry(const DeviceMethod& method, sd_bus_message_handler_t handler) {
    // Starting from SD_BUS_METHOD keeps the entry type and the unprivileged flag the macro sets;
    // only the strings and the handler are replaced, and the strings come from the constexpr
    // table, so they outlive the vtable.
    sd_bus_vtable entry = SD_BUS_METHOD("", "", "", nullptr, SD_BUS_VTABLE_UNPRIVILEGED);
    entry.x.method.member = method.member;
    entry.x.method.signature = method.signature;
    entry.x.method.result = method.result;
    entry.x.method.handler = handler;
    entry.x.method.names = method.names;
    return entry;
}

bool Member(sd_bus_message* call, const char* member) { return std::strcmp(sd_bus_message_get_member(call), member) == 0; }

// The error name and text go into the reply; sd_bus_error_set returns a negative errno, which the
// method handler returns so that sd-bus sends the error.
int ReplyError(sd_bus_error* error, const ApiResult& result) {
    return sd_bus_error_set(error, result.error, result.text.c_str());
}

}  // namespace

// For an id "abc" this gives kApiDevicesPath followed by "/abc".
std::string DeviceObjectPath(const std::string& id) { return std::string(kApiDevicesPath) + "/" + id; }

CWiredManagerApi::CWiredManagerApi(ApiWindow window)
    : window_(std::move(window)),
      lighting_([this] { return window_.screen(); }, [this] { AnnounceSoon(); }),
      watch_(kAnnounceIntervalMs, [this] { AnnounceChanges(); }) {
    // Single-shot, so that several requests handled before the timer fires give one announcement.
    soon_.setSingleShot(true);
    QObject::connect(&soon_, &QTimer::timeout, [this] { AnnounceChanges(); });
    // Polls for readiness every 50 ms until the bus name is taken or the wait runs out.
    nameWait_.setInterval(50);
    QObject::connect(&nameWait_, &QTimer::timeout, [this] { TakeNameWhenReady(); });
}

CWiredManagerApi::~CWiredManagerApi() { Stop(); }

// The timers stop first so that no callback reaches a closing bus, and the slots are unreferenced
// to unregister the vtables before the connection closes. A second call does nothing more, since
// bus_ becomes null and slots_ empty.
void CWiredManagerApi::Stop() {
    watch_.Stop();
    soon_.stop();
    nameWait_.stop();
    serving_ = false;
    pump_.reset();
    for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
    slots_.clear();
    if (bus_) {
        sd_bus_release_name(bus_, kApiBusName);
        bus_ = sd_bus_flush_close_unref(bus_);
    }
}

bool CWiredManagerApi::Start() {
    // LightControl is the only writable property, open to unprivileged callers; ApiVersion is
    // constant, and Language changes are announced.
    static const sd_bus_vtable kManagerVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("ApiVersion", "u", GetManagerProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_WRITABLE_PROPERTY("LightControl", "b", GetManagerProperty, SetLightControl, 0,
                                 SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE | SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_PROPERTY("Language", "s", GetManagerProperty, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
        SD_BUS_VTABLE_END,
    };
    int r = OpenSessionConnection(&bus_, "zorv-api");
    if (r < 0) {
        DebugOutput(std::string("api: no session bus: ") + std::strerror(-r));
        return false;
    }
    // Rebuilt on every Start; sd-bus keeps a pointer to this array, so it stays a member for as
    // long as the fallback vtable is registered.
    deviceVtable_.clear();
    deviceVtable_.push_back(SD_BUS_VTABLE_START(0));
    for (const DeviceMethod& method : kDeviceMethods)
        deviceVtable_.push_back(MethodEntry(method, OnMethod));
    for (const DeviceProperty& property : DeviceProperties())
        deviceVtable_.push_back(SD_BUS_PROPERTY(property.name, property.signature, GetDeviceProperty, 0,
                                                SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE));
    deviceVtable_.push_back(SD_BUS_VTABLE_END);

    sd_bus_slot* slot = nullptr;
    // Keeps each slot that was registered so that Stop can unregister it, and clears slot for the
    // next call.
    auto keep = [&](int result) {
        if (result >= 0) slots_.push_back(slot);
        slot = nullptr;
        return result;
    };
    // The chain stops at the first failure, leaving its negative code in r.
    if ((r = keep(sd_bus_add_object_manager(bus_, &slot, kApiObjectPath))) >= 0 &&
        (r = keep(sd_bus_add_object_vtable(bus_, &slot, kApiObjectPath, kApiManagerInterface, kManagerVtable, this))) >= 0 &&
        (r = keep(sd_bus_add_fallback_vtable(bus_, &slot, kApiDevicesPath, kApiDeviceInterface, deviceVtable_.data(),
                                             FindDevice, this))) >= 0 &&
        (r = keep(sd_bus_add_node_enumerator(bus_, &slot, kApiDevicesPath, ListDevices, this))) >= 0)
        r = 0;
    if (r < 0) {
        DebugOutput(std::string("api: cannot serve ") + kApiBusName + ": " + std::strerror(-r));
        // Unregisters whatever was registered before the failure and closes the bus.
        Stop();
        return false;
    }
    // Seeding what was announced with the current values keeps the first AnnounceChanges from
    // reporting manager changes that never happened.
    announcedLightControl_ = window_.lightControl();
    announcedLanguage_ = DuiLib::CResourceManager::GetInstance()->GetLanguage();
    pump_ = std::make_unique<CBusPump>(bus_);
    sinceStart_.start();
    // Tries once at once; if the devices are not ready yet, nameWait_ keeps retrying.
    TakeNameWhenReady();
    if (!serving_) nameWait_.start();
    return true;
}

bool CWiredManagerApi::DevicesRead() const {
    CDeviceList* list = window_.deviceList ? window_.deviceList() : nullptr;
    if (!list) return false;
    // Only connected pages must have been read; a page whose device is away does not hold up the
    // name.
    for (const DevicePageRecord& page : list->Pages())
        if (DeviceConnected(page) && !DeviceRead(page)) return false;
    return true;
}

void CWiredManagerApi::TakeNameWhenReady() {
    // An unset firstScanDone counts as not ready, so the name then waits the full kMaxNameDelayMs.
    const bool ready = window_.firstScanDone && window_.firstScanDone() && DevicesRead();
    // Past kMaxNameDelayMs the name is taken even though the devices are not all read.
    if (!ready && sinceStart_.elapsed() < kMaxNameDelayMs) return;
    nameWait_.stop();
    // What a client finds first is announced as it is now; later changes as they come.
    AnnounceChanges();
    // If this fails the failure is logged and serving_ stays false; nameWait_ is already stopped,
    // so there is no retry.
    const int r = sd_bus_request_name(bus_, kApiBusName, 0);
    if (r < 0) {
        DebugOutput(std::string("api: cannot own ") + kApiBusName + ": " + std::strerror(-r));
        return;
    }
    serving_ = true;
    watch_.Start();
    pump_->Rearm();
    DebugOutput(std::string("api: serving ") + kApiBusName);
}

std::vector<const DevicePageRecord*> CWiredManagerApi::ShownPages() const {
    std::vector<const DevicePageRecord*> shown;
    CDeviceList* list = window_.deviceList ? window_.deviceList() : nullptr;
    if (!list) return shown;
    for (const DevicePageRecord& page : list->Pages())
        if (DeviceShown(page)) shown.push_back(&page);
    return shown;
}

CWiredManagerApi::DeviceObject* CWiredManagerApi::ObjectOf(const DevicePageRecord& page) {
    // The map's entry is created on first lookup; the unique_ptr keeps the object's address fixed
    // as the map grows.
    std::unique_ptr<DeviceObject>& object = objects_[&page];
    if (!object) object = std::make_unique<DeviceObject>(DeviceObject{this, &page});
    return object.get();
}

int CWiredManagerApi::FindDevice(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*) {
    auto* api = static_cast<CWiredManagerApi*>(userdata);
    CDeviceList* list = api->window_.deviceList ? api->window_.deviceList() : nullptr;
    if (!list) return 0;
    // Every page of the list has its id; one whose device is away answers DeviceGone.
    for (const DevicePageRecord& page : list->Pages()) {
        if (DeviceObjectPath(StableDeviceId(page)) != path) continue;
        *found = api->ObjectOf(page);
        return 1;
    }
    return 0;
}

int CWiredManagerApi::ListDevices(sd_bus*, const char*, void* userdata, char*** nodes, sd_bus_error*) {
    auto* api = static_cast<CWiredManagerApi*>(userdata);
    const std::vector<const DevicePageRecord*> shown = api->ShownPages();
    // One extra zeroed slot ends the NULL-terminated string array that sd-bus takes over, together
    // with its strings.
    char** list = static_cast<char**>(calloc(shown.size() + 1, sizeof(char*)));
    if (!list) return -ENOMEM;
    for (size_t i = 0; i < shown.size(); ++i) list[i] = strdup(DeviceObjectPath(StableDeviceId(*shown[i])).c_str());
    *nodes = list;
    return 1;
}

int CWiredManagerApi::GetManagerProperty(sd_bus*, const char*, const char*, const char* property,
                                         sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto* api = static_cast<CWiredManagerApi*>(userdata);
    if (std::strcmp(property, "ApiVersion") == 0) return BusValue<uint32_t>::Append(reply, kApiVersion);
    if (std::strcmp(property, "LightControl") == 0) return BusValue<bool>::Append(reply, api->window_.lightControl());
    // Every other property of the manager vtable is Language.
    return BusValue<std::string>::Append(reply, DuiLib::CResourceManager::GetInstance()->GetLanguage());
}

int CWiredManagerApi::SetLightControl(sd_bus*, const char*, const char*, const char*, sd_bus_message* value,
                                      void* userdata, sd_bus_error*) {
    auto* api = static_cast<CWiredManagerApi*>(userdata);
    int on = 0;
    const int r = sd_bus_message_read_basic(value, 'b', &on);
    if (r < 0) return r;
    // setLightControl runs only on a real change; the announcement is scheduled either way, and
    // AnnounceChanges emits only when the value differs from what was announced.
    if ((on != 0) != api->window_.lightControl()) api->window_.setLightControl(on != 0);
    api->AnnounceSoon();
    return 1;
}

int CWiredManagerApi::GetDeviceProperty(sd_bus*, const char*, const char*, const char* property,
                                        sd_bus_message* reply, void* userdata, sd_bus_error* error) {
    auto* object = static_cast<DeviceObject*>(userdata);
    const DeviceProperty* found = FindDeviceProperty(property);
    // A property missing from DeviceProperties answers -ENOENT.
    if (!found) return -ENOENT;
    if (!DeviceShown(*object->page))
        return sd_bus_error_set(error, api_error::kDeviceGone, "the device is not connected");
    // A lighting change still waiting is part of what the device shows from now on.
    object->api->lighting_.Flush(*object->page->engine);
    // The whole device state is read for each property; append takes the one field this property
    // shows.
    return found->append(reply, ReadDeviceState(*object->page));
}

int CWiredManagerApi::OnMethod(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    auto* object = static_cast<DeviceObject*>(userdata);
    return object->api->RunMethod(*object, call, error);
}

int CWiredManagerApi::RunMethod(DeviceObject& object, sd_bus_message* call, sd_bus_error* error) {
    // A page whose device is away is refused before any argument is read.
    if (!DeviceShown(*object.page))
        return sd_bus_error_set(error, api_error::kDeviceGone, "the device is not connected");
    const DeviceMethod* method = FindMethod(call);
    if (!method) return -EOPNOTSUPP;
    CTorvanelUSBDevice& engine = *object.page->engine;
    ApiResult result;
    int r = 0;
    if (method->profileRun) {
        // Every other request works on what the device shows after the lighting that waits.
        lighting_.Flush(engine);
        const char* first = nullptr;
        const char* second = nullptr;
        const std::string signature = method->signature;
        // An empty signature reads nothing, so AddProfile's adapter gets null first and second and
        // ignores both.
        if (signature == "s") r = sd_bus_message_read(call, "s", &first);
        else if (signature == "ss") r = sd_bus_message_read(call, "ss", &first, &second);
        if (r < 0) return r;
        result = method->profileRun(engine, first, second, window_.screen());
    } else if (Member(call, "SetLighting")) {
        // SetLighting does not flush, because it adds to the waiting lighting itself.
        result = SetLighting(*object.page, call, r);
    } else if (Member(call, "SetKeyColours")) {
        lighting_.Flush(engine);
        result = SetKeyColours(engine, call, r);
    } else {
        // GetKeyAssignments writes its own reply on success; a failure falls through to the error
        // reply below.
        std::vector<KeyAssignmentInfo> keys;
        result = key_command::ReadAssignments(engine, keys);
        if (result.ok()) return ReplyKeyAssignments(call, keys);
    }
    // A negative r means a malformed message; it is returned before any announcement so that
    // sd-bus answers with that errno.
    if (r < 0) return r;
    AnnounceSoon();
    if (!result.ok()) return ReplyError(error, result);
    // Methods with an "s" result send result.text back, such as the name AddProfile gives the new
    // profile.
    return *method->result ? sd_bus_reply_method_return(call, "s", result.text.c_str()) : sd_bus_reply_method_return(call, "");
}

ApiResult CWiredManagerApi::SetLighting(const DevicePageRecord& page, sd_bus_message* call, int& busError) {
    LightingEdit edit;
    ApiResult result = ReadLightingEdit(call, *page.engine, edit, busError);
    // The edit is queued only when the message was read whole and every field was accepted.
    if (result.ok() && busError >= 0) lighting_.Add(*page.engine, edit);
    return result;
}

ApiResult CWiredManagerApi::SetKeyColours(CTorvanelUSBDevice& engine, sd_bus_message* call, int& busError) {
    std::vector<KeyColour> colours;
    ApiResult result = ReadKeyColours(call, engine, colours, busError);
    if (!result.ok() || busError < 0) return result;
    // The colours are applied only after every entry has passed its checks.
    return key_command::SetColours(engine, colours, window_.screen());
}

int CWiredManagerApi::ReplyKeyAssignments(sd_bus_message* call, const std::vector<KeyAssignmentInfo>& keys) {
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(call, &reply);
    if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "a{sv}");
    for (size_t i = 0; r >= 0 && i < keys.size(); ++i) {
        const KeyAssignmentInfo& k = keys[i];
        // Each key becomes a dictionary of its five fields inside the outer array.
        r = sd_bus_message_append(reply, "a{sv}", 5, "Name", "s", k.name.c_str(), "Label", "s", k.label.c_str(), "Light",
                                  "u", k.light, "Assignment", "s", k.assignment.c_str(), "Code", "i", k.code);
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    // A null bus sends the reply on the connection the call came from; returning 1 tells sd-bus
    // the call was answered.
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r < 0 ? r : 1;
}

void CWiredManagerApi::AnnounceSoon() {
    // A timer already waiting keeps its run, so a burst of requests gives one announcement.
    if (!soon_.isActive()) soon_.start(0);
}

void CWiredManagerApi::AnnounceChanges() {
    // Before Start, or after Stop, there is no bus to announce on.
    if (!bus_) return;
    const bool lightControl = window_.lightControl();
    const std::string language = DuiLib::CResourceManager::GetInstance()->GetLanguage();
    std::vector<const char*> managerChanges;
    if (lightControl != announcedLightControl_) managerChanges.push_back("LightControl");
    if (language != announcedLanguage_) managerChanges.push_back("Language");
    announcedLightControl_ = lightControl;
    announcedLanguage_ = language;
    if (!managerChanges.empty()) {
        // The strv call needs a terminating null.
        managerChanges.push_back(nullptr);
        sd_bus_emit_properties_changed_strv(bus_, kApiObjectPath, kApiManagerInterface, const_cast<char**>(managerChanges.data()));
    }

    std::map<std::string, DeviceState> now;
    for (const DevicePageRecord* page : ShownPages()) {
        DeviceState state = ReadDeviceState(*page);
        const std::string path = DeviceObjectPath(state.id);
        auto before = announced_.find(state.id);
        // A device not announced before gets InterfacesAdded; the null ends the list of
        // interfaces.
        if (before == announced_.end()) {
            sd_bus_emit_interfaces_added(bus_, path.c_str(), kApiDeviceInterface, nullptr);
        } else {
            std::vector<const char*> changed;
            for (const DeviceProperty& property : DeviceProperties())
                if (!property.same(before->second, state)) changed.push_back(property.name);
            if (!changed.empty()) {
                changed.push_back(nullptr);
                sd_bus_emit_properties_changed_strv(bus_, path.c_str(), kApiDeviceInterface, const_cast<char**>(changed.data()));
            }
        }
        now.emplace(state.id, std::move(state));
    }
    // Ids that were announced but are no longer shown get InterfacesRemoved.
    for (const auto& [id, state] : announced_)
        if (!now.contains(id))
            sd_bus_emit_interfaces_removed(bus_, DeviceObjectPath(id).c_str(), kApiDeviceInterface, nullptr);
    // The next comparison starts from what was just announced.
    announced_ = std::move(now);
    if (pump_) pump_->Rearm();
}
