/*
 * Manages the profile list document listDocument_, read from ListPath: a "profilelist" array of
 * entries (name, UUID, link fields, optional programs) plus a "profileselect" index, with one
 * profile file per UUID in userDataFolder_. The view holds the entries' names in array order. Most
 * operations call ReloadList to pick up the file as it is now, change listDocument_, write it with
 * WriteList, and touch the view only after a good write. InitProfileList, run after SetFolders,
 * repairs the document or creates a first profile from the default file. Program links let
 * FindProfileForProgram map an active window to a profile index.
 */
#include "store/ProfileList.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "store/BasicProfiledata.h"
#include "store/JsonAccess.h"
#include "store/JsonFile.h"

namespace {
// A new entry is never a link: its link flag is 0 and its link name is empty.
Json::Value MakeEntry(const std::string& name, const std::string& uuid) {
    Json::Value entry(Json::objectValue);
    entry["profilename"] = name;
    entry["profileUUID"] = uuid;
    entry["profileislink"] = 0;
    entry["profilelinkmame"] = "";
    return entry;
}

constexpr const char kProgramsMember[] = "profileprograms";

// True only for equal lengths with each character pair equal after tolower. The characters are
// cast to unsigned char first, as tolower requires. Example: "Steam" and "STEAM" match.
bool SameTextNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

ProgramLink LinkOf(const Json::Value& member) {
    return {ToText(MemberOf(member, "path")), ToText(MemberOf(member, "class")), ToText(MemberOf(member, "name"))};
}

// "dir/Game.json" -> "Game"
std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    // The dot > 0 check keeps a name that only has a leading dot whole, so "dir/.json" gives
    // ".json" rather than "".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}
}  // namespace

CProfileList::CProfileList(IProfileListView& view, MessageBoxCallback messageBox)
    : view_(view), messageBox_(std::move(messageBox)) {}

// ListPath and ProfilePath append file names directly to userDataFolder_, with no separator added.
void CProfileList::SetFolders(const std::string& userDataFolder,
                              const std::string& defaultProfilePath) {
    userDataFolder_ = userDataFolder;
    defaultProfilePath_ = defaultProfilePath;
}

void CProfileList::ReloadList() {
    Json::Value doc = ReadJsonValue(ListPath());
    // The reread document replaces the held copy only when it is an object with an array
    // "profilelist".
    if (doc.isObject() && (MemberOf(doc, "profilelist").isArray())) {
        listDocument_ = std::move(doc);
        return;
    }
    // The file went bad since it was last read: keep it aside and go on with the last good copy.
    if (HoldsUnparsableContent(ListPath()) || !doc.isNull()) KeepDamagedFile(ListPath());
    // Whatever was read, the held copy ends up with an array "profilelist", so callers can index
    // it.
    AsObject(listDocument_);
    ObjectMember(listDocument_, "profilelist");
    AsArray(listDocument_["profilelist"]);
}

bool CProfileList::WriteList() { return WriteJsonValue(ListPath(), listDocument_); }

const Json::Value& CProfileList::Entry(int index) const {
    return ElementOf(MemberOf(listDocument_, "profilelist"), index);
}

std::string CProfileList::EntryUuid(int index) const {
    std::string uuid = ToText(MemberOf(Entry(index), "profileUUID"));
    // "" for a UUID that is not a safe file stem, so ProfilePath is never built from it and
    // callers skip the file.
    return IsSafeFileStem(uuid) ? uuid : std::string();
}

std::string CProfileList::NewUuid() const {
    std::string uuid = MakeTimestampName();
    while (FileExists(ProfilePath(uuid)) || IsRetiredProfileFile(ProfilePath(uuid))) uuid = MakeTimestampName();
    return uuid;
}

bool CProfileList::IsFree(const std::string& name) const {
    return FindItemIgnoringCase(view_, name) < 0;
}

// doc is taken by value, so setting the name and UUID does not change the caller's copy.
bool CProfileList::WriteProfileFile(Json::Value doc, const std::string& name,
                                    const std::string& uuid) {
    AsObject(doc);
    doc["profilename"] = name;
    doc["profileUUID"] = uuid;
    return WriteJsonValue(ProfilePath(uuid), doc);
}

int CProfileList::AppendEntry(const std::string& name, const std::string& uuid, bool select) {
    ReloadList();
    // The view's length is the next array index, because the view and the array hold the same
    // order.
    int index = view_.Count();
    ArrayElement(listDocument_["profilelist"], index) = MakeEntry(name, uuid);
    if (select) listDocument_["profileselect"] = index;
    if (!WriteList()) {
        // When the list cannot be written, the profile file just written is removed, so no file is
        // left that nothing names.
        std::remove(ProfilePath(uuid).c_str());
        return kProfileWriteFailed;
    }
    view_.AddItem(name, name);
    return kProfileDone;
}

// Drops entries that are not objects, have an unsafe UUID, or repeat an earlier UUID; for
// duplicates the first is kept. A kept entry without a string name is named after its kept
// position, so the third kept entry becomes "profile3". Returns true only when the result equals
// the original array; a non-array list counts as changed.
bool CProfileList::SanitizeList() {
    Json::Value& list = listDocument_["profilelist"];
    Json::Value kept(Json::arrayValue);
    std::set<std::string> seen;
    for (int i = 0; i < ArraySize(list); ++i) {
        const Json::Value& entry = list[i];
        std::string uuid = ToText(MemberOf(entry, "profileUUID"));
        if (!entry.isObject() || !IsSafeFileStem(uuid) || !seen.insert(uuid).second) continue;
        kept.append(entry);
        if (!MemberOf(entry, "profilename").isString())
            kept[kept.size() - 1]["profilename"] = "profile" + std::to_string(kept.size());
    }
    bool unchanged = list.isArray() && kept.size() == list.size() && kept == list;
    list = std::move(kept);
    return unchanged;
}

// Replaces the whole document, so any other members it held are gone.
void CProfileList::StartNewList() {
    std::string uuid = NewUuid();
    listDocument_ = Json::Value(Json::objectValue);
    listDocument_["profilelist"] = Json::Value(Json::arrayValue);
    listDocument_["profilelist"].append(MakeEntry("profile1", uuid));
    listDocument_["profileselect"] = 0;
}

int CProfileList::InitProfileList() {
    int result = kProfileDone;
    std::string listPath = ListPath();
    listDocument_ = ReadJsonValue(listPath);
    // A document that is not an object, or a null one whose file cannot be parsed, counts as
    // damaged.
    bool damaged = listDocument_.isNull() ? HoldsUnparsableContent(listPath)
                                          : !listDocument_.isObject();
    if (!listDocument_.isObject()) listDocument_ = Json::Value(Json::objectValue);
    // Repairs count as damage, so the unrepaired file is kept aside before it is overwritten.
    if (!SanitizeList()) damaged = true;
    // A list that cannot be kept aside is not overwritten; the session then runs from memory.
    bool mayWrite = !damaged || KeepDamagedFile(listPath);
    if (!mayWrite) result = kProfileWriteFailed;

    if (ArraySize(listDocument_["profilelist"]) == 0) {
        StartNewList();
        std::string uuid = EntryUuid(0);
        // The profile file is written before the list, so the list never names a file that failed
        // to write.
        if (mayWrite && (!WriteProfileFile(ReadJsonValue(defaultProfilePath_), "profile1", uuid) ||
                         !WriteList()))
            result = kProfileWriteFailed;
    } else if (damaged && mayWrite && !WriteList()) {
        result = kProfileWriteFailed;
    }

    for (int i = 0; i < ArraySize(listDocument_["profilelist"]); ++i) {
        std::string name = ToText(MemberOf(Entry(i), "profilename"));
        view_.AddItem(name, name);
    }
    int select = ToInt32(MemberOf(listDocument_, "profileselect"));
    // A stored selection outside the list falls back to the first profile.
    if (select < 0 || select >= view_.Count()) select = 0;
    int selected = SelectProfile(select, false);
    return result == kProfileDone ? selected : result;
}

// Returns kProfileRefused for an empty view, and moves an out-of-range index to 0. The view
// selection and shown name change even when the list write then fails. currentUuid_ becomes "" for
// an unsafe UUID.
int CProfileList::SelectProfile(int index, bool notify) {
    if (view_.Count() == 0) return kProfileRefused;
    if (index < 0 || index >= view_.Count()) index = 0;
    view_.Select(index, notify);
    view_.ShowName(view_.ItemText(index));
    ReloadList();
    listDocument_["profileselect"] = index;
    currentUuid_ = EntryUuid(index);
    return WriteList() ? kProfileDone : kProfileWriteFailed;
}

int CProfileList::AddProfile() {
    if (view_.Count() >= kMaxAddedProfiles) return kProfileRefused;
    std::string name;
    // Takes the first free name among "profile1", "profile2", …, compared without regard to case.
    for (int n = 1; name.empty() || !IsFree(name); ++n) name = "profile" + std::to_string(n);
    std::string uuid = NewUuid();
    if (!WriteProfileFile(ReadJsonValue(defaultProfilePath_), name, uuid)) return kProfileWriteFailed;
    // select only records profileselect in the file; the view's selection is not changed here.
    return AppendEntry(name, uuid, true);
}

int CProfileList::DeleteProfile() {
    int cur = view_.SelectedIndex();
    // The last remaining profile is never deleted.
    if (cur < 0 || view_.Count() < 2) return kProfileRefused;
    // The previous profile becomes the selection, or index 0 when the first one is deleted. For
    // example, deleting index 3 selects 2, and deleting 0 selects what was index 1.
    int next = cur > 0 ? cur - 1 : 0;
    ReloadList();
    std::string uuid = EntryUuid(cur);
    Json::Value removed;
    listDocument_["profilelist"].removeIndex(static_cast<Json::ArrayIndex>(cur), &removed);
    listDocument_["profileselect"] = next;
    // The list is written first: a profile file is only removed once nothing refers to it.
    if (!WriteList()) return kProfileWriteFailed;
    if (!uuid.empty()) {
        RetireProfileFile(ProfilePath(uuid));
        std::remove(ProfilePath(uuid).c_str());
    }
    view_.RemoveItem(cur);
    return kProfileDone;
}

int CProfileList::CopyProfile() {
    int cur = view_.SelectedIndex();
    if (cur < 0) return kProfileRefused;
    // Appends " copy" until the name is free: "A copy", then "A copy copy".
    std::string name = view_.ItemText(cur) + " copy";
    while (!IsFree(name)) name += " copy";
    ReloadList();
    std::string source = EntryUuid(cur);
    // A source with an unsafe UUID is copied as an empty document that carries only the new name
    // and UUID.
    Json::Value doc = source.empty() ? Json::Value() : ReadJsonValue(ProfilePath(source));
    std::string uuid = NewUuid();
    if (!WriteProfileFile(doc, name, uuid)) return kProfileWriteFailed;
    return AppendEntry(name, uuid, false);
}

int CProfileList::RenameProfile(const std::string& name) {
    if (IsBlankName(name)) return kRenameBlank;
    int sel = view_.SelectedIndex();
    if (sel < 0) return kRenameNotDone;
    if (FindItemIgnoringCase(view_, name, sel) >= 0) return kRenameTaken;

    ReloadList();
    Json::Value& entry = ArrayElement(listDocument_["profilelist"], sel);
    AsObject(entry)["profilename"] = name;
    // The list is written before the profile file. A failure of the second write is not reported
    // (see below).
    if (!WriteList()) return kProfileWriteFailed;

    std::string uuid = EntryUuid(sel);
    if (!uuid.empty()) {
        Json::Value doc = ReadJsonValue(ProfilePath(uuid));
        // A missing or unreadable file is left for the next load, which rebuilds it.
        if (doc.isObject()) {
            doc["profilename"] = name;
            WriteJsonValue(ProfilePath(uuid), doc);
        }
    }
    view_.SetItemText(sel, name);
    // The item data is kept equal to the name, as AddItem(name, name) sets it.
    view_.SetItemData(sel, name);
    view_.ShowName(name);
    return kProfileDone;
}

int CProfileList::ImportProfile(const std::string& sourcePath) {
    Json::Value doc = ReadJsonValue(sourcePath);
    if (!doc.isObject()) return kProfileRefused;
    std::string name = ImportedName(doc, sourcePath);
    std::string uuid = NewUuid();
    if (!WriteProfileFile(doc, name, uuid)) return kProfileWriteFailed;
    int result = AppendEntry(name, uuid, false);
    // The file a profile with an empty identifier would have had.
    std::remove((userDataFolder_ + ".Json").c_str());
    return result;
}

std::string CProfileList::ImportedName(const Json::Value& doc, const std::string& sourcePath) const {
    // The name the profile had where it was exported, unless this list already uses it.
    const Json::Value& inside = MemberOf(doc, "profilename");
    if (inside.isString() && !IsBlankName(inside.asString()) && IsFree(inside.asString())) return inside.asString();
    std::string name = BaseName(sourcePath);
    if (IsBlankName(name)) name = "profile";
    // Suffixes build up: if "Game" is taken, the name becomes "Game(1)"; if that is taken too,
    // "Game(1)(2)".
    for (int n = 1; !IsFree(name); ++n) name += "(" + std::to_string(n) + ")";
    return name;
}

int CProfileList::ExportProfile(int index, const std::string& targetPath) {
    if (targetPath.empty()) return kProfileRefused;
    ReloadList();
    std::string uuid = EntryUuid(index);
    if (uuid.empty()) return kProfileRefused;
    Json::Value doc = ReadJsonValue(ProfilePath(uuid));
    if (!doc.isObject()) return kProfileRefused;
    // The profile is written out as a parsed document, not copied byte for byte.
    return WriteJsonValue(targetPath, doc) ? kProfileDone : kProfileWriteFailed;
}

// The name and UUID come from the current entry, so only the file's contents are replaced by the
// defaults.
int CProfileList::ResetProfile() {
    int cur = view_.SelectedIndex();
    if (cur < 0) return kProfileRefused;
    ReloadList();
    std::string uuid = EntryUuid(cur);
    std::string name = ToText(MemberOf(Entry(cur), "profilename"));
    Json::Value doc = ReadJsonValue(defaultProfilePath_);
    // Without the defaults there is nothing to reset to; the user's profile stays.
    if (uuid.empty() || !doc.isObject()) return kProfileRefused;

    if (deviceCategory_ == kCategoryHeadset) {
        // The user's own equaliser presets survive a reset.
        Json::Value old = ReadJsonValue(ProfilePath(uuid));
        // Only the first element of the old file's "Device" array is looked at. Each preset key
        // present there replaces the same key in the defaults' first "Device" element.
        const Json::Value& oldSection = ElementOf(MemberOf(old, "Device"), 0);
        for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
            const Json::Value& kept = MemberOf(oldSection, key);
            if (!kept.isNull())
                ObjectMember(ArrayElement(ObjectMember(doc, "Device"), 0), key) = kept;
        }
    }
    return WriteProfileFile(doc, name, uuid) ? kProfileDone : kProfileWriteFailed;
}

int CProfileList::RenameFromEdit(const std::string& name) {
    // An empty edit field never reaches RenameProfile, so it gives kRenameNotDone rather than the
    // blank-name message.
    if (name.empty()) return kRenameNotDone;
    int result = RenameProfile(name);
    if (!messageBox_) return result;
    if (result == kRenameTaken) messageBox_("message_text_5", 0);
    if (result == kRenameBlank) messageBox_("message_text_25", 0);
    return result;
}

int CProfileList::ResetWithConfirmation() {
    // A reset happens only when the confirmation box returns 1; with no callback, nothing is
    // reset.
    if (!messageBox_ || messageBox_("message_text_22", 1) != 1) return kProfileRefused;
    return ResetProfile();
}

int CProfileList::ImportExportedProfile(const std::string& sourcePath) {
    Json::Value doc = ReadJsonValue(sourcePath);
    // Both members only need to be present; their types are not checked.
    if (!doc.isObject() || !doc.isMember("profilename") || !doc.isMember("profileUUID"))
        return kImportNotAProfile;
    return ImportProfile(sourcePath);
}

bool ProgramLink::Matches(const std::string& activeExecutable, const std::string& activeClass) const {
    // Executables are compared exactly, with case. When either side lacks one, the window class
    // decides, and an empty link class never matches. Example: a link with both an executable and
    // a class, against an unknown active executable, matches on class alone.
    if (!executable.empty() && !activeExecutable.empty()) return executable == activeExecutable;
    return !windowClass.empty() && SameTextNoCase(windowClass, activeClass);
}

std::vector<ProgramLink> CProfileList::ProgramsOf(int index) {
    ReloadList();
    std::vector<ProgramLink> programs;
    const Json::Value& members = MemberOf(Entry(index), kProgramsMember);
    for (int i = 0; i < ArraySize(members); ++i) {
        ProgramLink link = LinkOf(ElementOf(members, i));
        // Members that name neither a path nor a class are dropped.
        if (!link.executable.empty() || !link.windowClass.empty()) programs.push_back(std::move(link));
    }
    return programs;
}

int CProfileList::SetPrograms(int index, const std::vector<ProgramLink>& programs) {
    ReloadList();
    if (index < 0 || index >= ArraySize(MemberOf(listDocument_, "profilelist"))) return kProfileRefused;
    Json::Value& entry = AsObject(ArrayElement(listDocument_["profilelist"], index));
    const Json::Value before = MemberOf(entry, kProgramsMember);
    Json::Value members(Json::arrayValue);
    for (const ProgramLink& link : programs) {
        // A link that stays keeps the members a newer version wrote into it.
        Json::Value member(Json::objectValue);
        // If several old members carry the same path and class, the last one found is kept.
        for (int i = 0; i < ArraySize(before); ++i) {
            const ProgramLink old = LinkOf(ElementOf(before, i));
            if (old.executable == link.executable && old.windowClass == link.windowClass && ElementOf(before, i).isObject())
                member = ElementOf(before, i);
        }
        member["path"] = link.executable;
        member["class"] = link.windowClass;
        member["name"] = link.name;
        members.append(member);
    }
    // An empty program list removes the member entirely rather than leaving an empty array.
    if (programs.empty()) entry.removeMember(kProgramsMember);
    else entry[kProgramsMember] = members;
    return WriteList() ? kProfileDone : kProfileWriteFailed;
}

int CProfileList::FindProfileForProgram(const std::string& executable, const std::string& windowClass) {
    ReloadList();
    // List order decides, so the earliest linked profile wins over later ones.
    for (int i = 0; i < ArraySize(MemberOf(listDocument_, "profilelist")); ++i) {
        const Json::Value& members = MemberOf(Entry(i), kProgramsMember);
        for (int m = 0; m < ArraySize(members); ++m)
            if (LinkOf(ElementOf(members, m)).Matches(executable, windowClass)) return i;
    }
    return -1;
}

int CProfileList::IndexOfUuid(const std::string& uuid) {
    ReloadList();
    for (int i = 0; i < ArraySize(MemberOf(listDocument_, "profilelist")); ++i)
        if (!uuid.empty() && EntryUuid(i) == uuid) return i;
    return -1;
}

std::string CProfileList::UuidOf(int index) {
    ReloadList();
    return EntryUuid(index);
}
