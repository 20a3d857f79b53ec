/*
 * Holds one device's part of a profile JSON file, the element Device[device index], and turns it
 * into typed records. LoadSection reads that element into section_; when it is missing, it fills
 * in the default profile's section and writes it back. The Get methods build records from
 * section_, and the Set methods change only section_. SaveSection rereads the whole file and
 * replaces only this device's element, so other devices' sections stay as they are on disk. A
 * process-wide set of retired paths stops every object from writing a deleted profile's file
 * again.
 */
#include "store/RecordFields.h"
#include "store/BasicProfiledata.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "store/JsonAccess.h"
#include "store/JsonFile.h"
#include "store/LightingFiles.h"

namespace {
// Index bounds of the key list: key indexes are 16-bit.
constexpr int kMaxKeyListEntries = 65536;

// True when writing a Device section into root would replace bytes that could not be read.
bool RootIsDamaged(const Json::Value& root, const std::string& path) {
    // A null root is either a missing or empty file, which is fine, or bytes that do not parse,
    // which a write would destroy.
    if (root.isNull()) return HoldsUnparsableContent(path);
    if (!root.isObject()) return true;
    const Json::Value& devices = MemberOf(root, "Device");
    // An absent Device member is fine; a Device member of another type would be overwritten.
    return !devices.isNull() && !devices.isArray();
}

std::string FolderOf(const std::string& path) {
    size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

struct RetiredFiles {
    std::mutex lock;
    std::set<std::string> paths;
};

RetiredFiles& Retired() {
    // The function-local static is built once on first use, and the mutex guards the set against
    // calls from several threads.
    static RetiredFiles retired;
    return retired;
}

// The list and the engines build the same file's path from the same folder, but not always
// with the same separators.
std::string ComparablePath(const std::string& path) {
    // The comparison is purely textual: "/a//b/./p.json" equals "/a/b/p.json", but symlinks are
    // not resolved.
    return std::filesystem::path(path).lexically_normal().string();
}
}  // namespace

void RetireProfileFile(const std::string& path) {
    if (path.empty()) return;
    RetiredFiles& retired = Retired();
    std::lock_guard<std::mutex> hold(retired.lock);
    retired.paths.insert(ComparablePath(path));
}

bool IsRetiredProfileFile(const std::string& path) {
    RetiredFiles& retired = Retired();
    std::lock_guard<std::mutex> hold(retired.lock);
    return retired.paths.count(ComparablePath(path)) != 0;
}

int KeyboardDeviceIndex(int modelIndex) {
    if (modelIndex == 4) return 1;
    if (modelIndex == 5) return 2;
    return modelIndex;
}

int CBasicProfiledata::Save() { return SaveSection(section_, profilePath_); }

int CBasicProfiledata::SaveSection(Json::Value value, std::string path) {
    // An empty path or an unusable device index writes nothing and reports 0.
    if (path.empty() || !IsUsableIndex(deviceIndex_)) return 0;
    Json::Value root = ReadJsonValue(path);
    // Replacing what cannot be read would throw the user's bytes away.
    if (RootIsDamaged(root, path) && !KeepDamagedFile(path)) return 0;
    ArrayElement(ObjectMember(root, "Device"), deviceIndex_) = std::move(value);
    return WriteFile(root, path);
}

int CBasicProfiledata::WriteFile(const Json::Value& value, const std::string& path) {
    // A retired path reports 0, like a failed write, and its file stays deleted.
    if (IsRetiredProfileFile(path)) {
        DebugOutput("profile file of a deleted profile not written again: " + path);
        return 0;
    }
    return WriteJsonValue(path, value) ? 1 : 0;
}

void CBasicProfiledata::SetProfilePath(const std::string& path) {
    if (!path.empty()) profilePath_ = path;
}

void CBasicProfiledata::SetDefaultPath(const std::string& path) {
    if (!path.empty()) defaultPath_ = path;
}

Json::Value CBasicProfiledata::LoadSection(const std::string& path, int* writeResult) {
    // Preset to 1 so the early returns report success; only the branches that write change it.
    if (writeResult) *writeResult = 1;
    if (!IsUsableIndex(deviceIndex_)) {
        section_ = Json::Value();
        return section_;
    }
    Json::Value root = ReadJsonValue(path);
    const Json::Value& devices = MemberOf(root, "Device");
    const Json::Value& found = ElementOf(devices, deviceIndex_);
    if (found.isObject()) {
        section_ = found;
        return section_;
    }

    // Anything in the way that is not a readable section gets kept aside before it is replaced.
    bool damaged = RootIsDamaged(root, path) || !found.isNull();
    bool kept = !damaged || KeepDamagedFile(path);
    // Once a non-object document has been moved aside, a fresh object takes its place, so the
    // default section goes into an empty document.
    if (damaged && kept && !root.isObject()) root = Json::Value(Json::objectValue);

    Json::Value defaults = ReadJsonValue(defaultPath_);
    const Json::Value& defaultSection = ElementOf(MemberOf(defaults, "Device"), deviceIndex_);
    // Without a default section for this index, the section stays null, and null is what gets
    // written.
    section_ = defaultSection.isObject() ? defaultSection : Json::Value();
    // If the damaged file could not be moved aside, the caller still gets the default section in
    // memory, the file is left alone and writeResult becomes 0.
    if (!kept) {
        DebugOutput("LoadSection: damaged profile left in place: " + path);
        if (writeResult) *writeResult = 0;
        return section_;
    }
    ArrayElement(ObjectMember(root, "Device"), deviceIndex_) = section_;
    int written = path.empty() ? 0 : WriteFile(root, path);
    if (writeResult) *writeResult = written;
    return section_;
}

Json::Value& CBasicProfiledata::WritableSection() { return AsObject(section_); }

LightInfoRecord CBasicProfiledata::GetLightInfo() {
    const Json::Value& info = MemberOf(section_, "LightInfo");
    // A missing LightInfo falls back to the stored default record rather than to a freshly built
    // one.
    if (info.isNull()) {
        lightInfo_ = defaultLightInfo_;
        return lightInfo_;
    }
    LightInfoRecord r;
    ReadByteFields<LightInfoRecord>(info, kLightInfoFields, r);
    lightInfo_ = r;
    return lightInfo_;
}

void CBasicProfiledata::SetLightInfo(const LightInfoRecord& r) {
    lightInfo_ = r;
    WritableSection()["LightInfo"] = ByteFieldsToJson<LightInfoRecord>(r, kLightInfoFields);
}

AudioLightInfoRecord CBasicProfiledata::GetAudioLightInfo() {
    const Json::Value& info = MemberOf(section_, "AudioLightInfo");
    AudioLightInfoRecord r;
    // Unlike GetLightInfo, a missing AudioLightInfo gives a default-constructed record.
    if (!info.isNull()) ReadByteFields<AudioLightInfoRecord>(info, kAudioLightInfoFields, r);
    audioLightInfo_ = r;
    return r;
}

void CBasicProfiledata::SetAudioLightInfo(const AudioLightInfoRecord& r) {
    audioLightInfo_ = r;
    WritableSection()["AudioLightInfo"] = ByteFieldsToJson<AudioLightInfoRecord>(r, kAudioLightInfoFields);
}

std::vector<LightListEntry> CBasicProfiledata::GetLightList() {
    const Json::Value& list = MemberOf(section_, "LightList");
    std::vector<LightListEntry> result;
    for (int i = 0; i < ArraySize(list); ++i) {
        const Json::Value& item = list[i];
        LightListEntry e;
        // Items that are not objects still take a slot, with present left unset, so entry
        // positions match array positions.
        if (item.isObject()) {
            ReadByteFields<LightListEntry>(item, kLightListFields, e);
            e.present = 1;
        }
        result.push_back(e);
    }
    lightList_ = result;
    return result;
}

Json::Value CBasicProfiledata::LoadLightConfig(const std::string& path) {
    lightConfig_ = ReadJsonValue(path);
    // Remembered so that GetLedEffects finds effect files next to this file. A path without '/'
    // gives an empty folder, and the effect path is then relative.
    effectFolder_ = FolderOf(path);
    return lightConfig_;
}

std::vector<LedEffectFrame> CBasicProfiledata::GetLedEffects() {
    std::vector<LedEffectFrame> frames;
    if (!lightConfig_.isNull()) {
        const Json::Value& entries = ElementOf(MemberOf(lightConfig_, "LightInfo"), deviceIndex_);
        // SelectItem comes from lightInfo_, so GetLightInfo or SetLightInfo must run first. A guid
        // outside IsSafeFileStem's character set reads no file and gives no frames; folder "/cfg/"
        // with guid "{A1}" reads "/cfg/{A1}.light".
        std::string guid = ToText(MemberOf(ElementOf(entries, lightInfo_.SelectItem), "Guid"));
        // The effect file lies beside the light configuration, wherever the program was started.
        if (IsSafeFileStem(guid)) frames = ReadLedEffectFile(effectFolder_ + guid + ".light");
    }
    effectFrames_ = frames;
    return frames;
}

std::vector<KeyListEntry> CBasicProfiledata::GetKeyList() {
    const Json::Value& list = MemberOf(section_, "KeyList");
    std::vector<KeyListEntry> result;
    // The cap keeps each index within 16 bits, so the casts below never wrap.
    int count = std::min(ArraySize(list), kMaxKeyListEntries);
    result.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        KeyListEntry e;
        e.keyIndex = e.keyIndexAgain = static_cast<uint16_t>(i);
        e.assignment = AssignmentFromInt(ToInt32(MemberOf(list[i], "Assignment")));
        e.defaultAssignment = AssignmentFromInt(ToInt32(MemberOf(list[i], "DefaultAssignment")));
        result.push_back(e);
    }
    keyList_ = result;
    return result;
}

void CBasicProfiledata::SetKeyList(const std::vector<KeyListEntry>& list) {
    keyList_ = list;
    Json::Value& keys = ObjectMember(WritableSection(), "KeyList");
    // Only Assignment is written; DefaultAssignment and other members of each element stay as
    // loaded. Writing stops at the first index IsUsableIndex rejects.
    for (size_t i = 0; i < list.size() && IsUsableIndex(static_cast<int>(i)); ++i)
        ObjectMember(ArrayElement(keys, static_cast<int>(i)), "Assignment") =
            AssignmentToInt(list[i].assignment);
}
