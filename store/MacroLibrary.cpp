/*
 * Keeps a macro library: one JSON document whose "MacroInfo" array lists each macro's name and
 * Guid, and one ".mac" file per macro in folder_, named by its Guid. The list control view_ and
 * names_ hold the macros in the same order as that array, so one index addresses all three. Each
 * change first rereads the library through ReadLibraryForChange, writes it back, and only after a
 * good write updates view_ and names_. A macro file holds an "Events" array, which LoadMacroFile
 * turns into editor rows and SaveMacro turns back. Import and export copy whole files, and an
 * import first adds an empty macro through AddMacro.
 */
#include "store/MacroLibrary.h"

#include <cstdio>

#include "platform/Folders.h"
#include "store/JsonAccess.h"
#include "store/JsonFile.h"

namespace {
// The styled writer is used both when rows are loaded and when they are saved, so an event's text
// in the editor always has the same layout.
std::string EventText(const Json::Value& event) {
    Json::StyledWriter writer;
    return writer.write(event);
}
}  // namespace

// One entry per element of "MacroInfo", in file order, with name and Guid each passed through
// ToText.
std::vector<MacroInfoEntry> ReadMacroLibrary(const std::string& libraryPath) {
    Json::Value doc = ReadJsonValue(libraryPath);
    const Json::Value& list = MemberOf(doc, "MacroInfo");
    std::vector<MacroInfoEntry> result;
    for (int i = 0; i < ArraySize(list); ++i)
        result.push_back({ToText(MemberOf(list[i], "MacroName")), ToText(MemberOf(list[i], "Guid"))});
    return result;
}

std::vector<MacroEventRecord> ReadEventRecords(const std::string& path) {
    Json::Value doc = ReadJsonValue(path);
    const Json::Value& events = MemberOf(doc, "Events");
    std::vector<MacroEventRecord> records;
    // Reserving once avoids repeated growth, since the final count is known before the loop.
    records.reserve(static_cast<size_t>(ArraySize(events)));
    for (int i = 0; i < ArraySize(events); ++i) records.push_back(EventToRecord(events[i]));
    return records;
}

// Gives "" for an index outside the view, including the -1 from GetSelectedMacro, and for a Guid
// that IsSafeFileStem rejects. Callers read "" as "no file". Example: folder_ "m/" and Guid "abc"
// give "m/abc.mac".
std::string CMacroLibrary::MacroFilePath(int index) const {
    if (index < 0 || index >= view_.Count()) return {};
    std::string guid = view_.ItemData(index);
    return IsSafeFileStem(guid) ? folder_ + guid + ".mac" : std::string();
}

void CMacroLibrary::LoadMacroList() {
    // The caller empties the list control first; the names follow it, or a reload would double them.
    names_.clear();
    // Without a folder the list stays empty, but names_ is still cleared.
    if (folder_.empty()) return;
    for (const MacroInfoEntry& entry : ReadMacroLibrary(LibraryPath())) {
        view_.AddItem(entry.MacroName, entry.Guid);
        names_.push_back(entry.MacroName);
    }
}

// Returns the view's selected index only when it is below Count. An empty list gives -1.
int CMacroLibrary::GetSelectedMacro() const {
    if (view_.Count() == 0) return -1;
    int sel = view_.SelectedIndex();
    return sel < view_.Count() ? sel : -1;
}

// The document counts as damaged when it reads as null while the file holds unparsable content,
// when it is not an object, or when "MacroInfo" is neither an array nor absent. A damaged file
// must first be kept aside; if that fails, false is returned and the caller changes nothing. On
// success, doc["MacroInfo"] is ready to be indexed as an array.
bool CMacroLibrary::ReadLibraryForChange(Json::Value& doc) const {
    doc = ReadJsonValue(LibraryPath());
    bool damaged = doc.isNull() ? HoldsUnparsableContent(LibraryPath())
                                : !doc.isObject() || !(MemberOf(doc, "MacroInfo").isArray() ||
                                                       MemberOf(doc, "MacroInfo").isNull());
    if (damaged && !KeepDamagedFile(LibraryPath())) return false;
    if (damaged) doc = Json::Value();
    AsObject(doc);
    AsArray(doc["MacroInfo"]);
    return true;
}

// Draws timestamp names until none collides with an existing .mac file in folder_.
std::string CMacroLibrary::NewGuid() const {
    std::string guid = MakeTimestampName();
    while (FileExists(folder_ + guid + ".mac")) guid = MakeTimestampName();
    return guid;
}

std::string CMacroLibrary::AddMacro() {
    int count = view_.Count();
    if (folder_.empty() || count >= kMaxMacros) return {};
    std::string name;
    // Tries "macro_1", "macro_2", … and stops at the first name the view lacks, ignoring case. For
    // example, if the view already holds "Macro_1", the new name is "macro_2".
    for (int n = 1; name.empty() || FindItemIgnoringCase(view_, name) >= 0; ++n)
        name = "macro_" + std::to_string(n);

    Json::Value doc;
    if (!ReadLibraryForChange(doc)) return {};
    std::string guid = NewGuid();
    // Index count is the view's length, so the new entry lands at the array position the view will
    // give it.
    Json::Value& entry = ArrayElement(doc["MacroInfo"], count);
    entry = Json::Value(Json::objectValue);
    entry["MacroName"] = name;
    entry["Guid"] = guid;
    // The view and names_ change only after the library is on disk, so a failed write leaves them
    // matching the file.
    if (!WriteJsonValue(LibraryPath(), doc)) return {};

    view_.AddItem(name, guid);
    names_.push_back(name);
    // The selection notification makes the editor load the (not yet existing) macro file.
    view_.Select(count, true);
    return name;
}

int CMacroLibrary::DeleteMacro() {
    int sel = GetSelectedMacro();
    if (sel < 0) return -1;
    Json::Value doc;
    if (!ReadLibraryForChange(doc)) return -1;
    Json::Value removed;
    // The array index equals the view index, because both are kept in the same order.
    doc["MacroInfo"].removeIndex(static_cast<Json::ArrayIndex>(sel), &removed);
    // The library is written first: a macro file is only removed once nothing refers to it.
    if (!WriteJsonValue(LibraryPath(), doc)) return -1;
    // The path is built before RemoveItem, since MacroFilePath reads the Guid from the view row
    // that is about to go.
    std::string file = MacroFilePath(sel);
    if (!file.empty()) std::remove(file.c_str());
    view_.RemoveItem(sel);
    if (static_cast<size_t>(sel) < names_.size()) names_.erase(names_.begin() + sel);
    // The first macro is selected without notification.
    if (view_.Count() > 0) view_.Select(0, false);
    return sel;
}

// Results: empty for no selection, "IsEmpty" with -1 for a blank name, "" with sel for a taken
// name, "" with sel and the third field set for a failed read or write, and the new name with sel
// on success.
RenameMacroResult CMacroLibrary::RenameMacro(const std::string& name) {
    int sel = GetSelectedMacro();
    if (sel < 0) return {};
    if (IsBlankName(name)) return {"IsEmpty", -1};
    // The selected macro counts too: only a really new name is taken.
    if (FindItemIgnoringCase(view_, name) >= 0) return {"", sel};
    Json::Value doc;
    if (!ReadLibraryForChange(doc)) return {"", sel, true};
    AsObject(ArrayElement(doc["MacroInfo"], sel))["MacroName"] = name;
    if (!WriteJsonValue(LibraryPath(), doc)) return {"", sel, true};
    view_.SetItemText(sel, name);
    if (static_cast<size_t>(sel) < names_.size()) names_[static_cast<size_t>(sel)] = name;
    return {name, sel};
}

std::vector<MacroRow> CMacroLibrary::LoadMacroFile(const std::string& path) const {
    std::vector<MacroRow> rows;
    Json::Value doc = ReadJsonValue(path);
    const Json::Value& events = MemberOf(doc, "Events");
    // Every event: the event limit is for recording and importing, a file that holds more stays whole.
    for (int i = 0; i < ArraySize(events); ++i) {
        const Json::Value& event = events[i];
        // Events that are not objects produce no row, so row indices can fall behind event
        // indices.
        if (!event.isObject()) continue;
        rows.push_back({std::to_string(MacroDelayMs(MemberOf(event, "Delay"))), EventText(event)});
    }
    return rows;
}

// Returns 0 when the selected macro has no usable file, 1 when the file is written and -1 when
// writing fails. The rows are updated in place with the delay and text that were actually saved.
int CMacroLibrary::SaveMacro(std::vector<MacroRow>& rows) {
    int sel = GetSelectedMacro();
    std::string path = MacroFilePath(sel);
    if (path.empty()) return 0;
    Json::Value doc(Json::objectValue);
    doc["MacroName"] = view_.ItemText(sel);
    doc["Guid"] = view_.ItemData(sel);
    Json::Value& events = doc["Events"] = Json::Value(Json::arrayValue);
    for (MacroRow& row : rows) {
        if (row.delayText.empty()) row.delayText = "0";
        Json::Value event = ParseJsonText(row.eventJson);
        // Saving stops at the first row whose text is not a JSON object; that row and every row
        // after it are left out of the file.
        if (!event.isObject()) break;
        // An empty delay first becomes "0", then MacroDelayMs normalises the text the same way
        // LoadMacroFile reads it.
        row.delayText = std::to_string(MacroDelayMs(Json::Value(row.delayText)));
        event["Delay"] = row.delayText;
        events.append(event);
        row.eventJson = EventText(event);
    }
    doc["Version"] = kMacroFileVersion;
    return WriteJsonValue(path, doc) ? 1 : -1;
}

std::string CMacroLibrary::ImportMacro(const std::string& sourcePath) {
    if (sourcePath.empty() || !ReadJsonValue(sourcePath).isObject()) return {};
    std::string name = AddMacro();
    if (name.empty()) return {};
    // AddMacro has just selected the new macro, so GetSelectedMacro names its file. If the copy
    // fails, DeleteMacro removes that new entry again.
    if (!CopyConfigFile(sourcePath, MacroFilePath(GetSelectedMacro()))) {
        DeleteMacro();
        return {};
    }
    return name;
}

// Returns 0 when there is no selected macro file or no target, 1 when the copy succeeds and -1
// when it fails.
int CMacroLibrary::ExportMacro(const std::string& targetPath) const {
    std::string path = MacroFilePath(GetSelectedMacro());
    if (path.empty() || targetPath.empty()) return 0;
    return CopyConfigFile(path, targetPath) ? 1 : -1;
}
