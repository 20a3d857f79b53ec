/*
 * Keeps each gun's recoil pattern as a JSON document whose "Events" array gives every bullet six
 * consecutive elements, starting at 6 * bullet. LoadBullet reads only a bullet's two move events,
 * while StoreBullet rewrites all six and keeps a damaged file aside first. The other methods copy
 * whole files between the gun folder, the default folder and a caller's path, so both folders must
 * be set before any call.
 */
#include "store/ShootData.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "store/JsonAccess.h"
#include "store/JsonFile.h"
#include "store/MacroLibrary.h"

namespace {
bool ValidGun(int gun) { return gun >= 0 && gun < kShootGunCount; }
bool ValidBullet(int bullet) { return bullet >= 0 && bullet < kShootBulletsPerGun; }

// The direction flags ride on "Action": StoreBullet writes "down" on the horizontal move for left
// and on the vertical move for up, and the text is matched here without regard to case.
bool IsDown(const Json::Value& event) {
    return strcasecmp(ToText(MemberOf(event, "Action")).c_str(), "down") == 0;
}

struct GroupEvent {
    bool down;
    int type;
    int button;
    int delay;
};

void Assign(Json::Value& event, const GroupEvent& e) {
    AsObject(event);
    event["Action"] = e.down ? "down" : "up";
    event["Button"] = e.button;
    event["Delay"] = e.delay;
    event["Type"] = e.type;
}
}  // namespace

// errno is cleared first because strtol only sets it on overflow; "99999999999" saturates to
// INT_MAX and "-7 px" gives -7.
int BulletNumberOfText(const std::string& text) {
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX || (errno == ERANGE && value > 0)) return INT_MAX;
    if (value < INT_MIN || (errno == ERANGE && value < 0)) return INT_MIN;
    return static_cast<int>(value);
}

std::string ShootFileName(int gun) { return "ShootData_" + std::to_string(gun) + ".Shoot"; }

// A gun counts when its file parses; otherwise it is repaired only when its default parses and the
// bad file could be kept aside, and it counts only if that copy succeeds.
int CShootData::InitShootData() {
    int usable = 0;
    for (int gun = 0; gun < kShootGunCount; ++gun) {
        if (!ReadJsonValue(GunFilePath(gun)).isNull()) {
            ++usable;
            continue;
        }
        if (ReadJsonValue(DefaultGunFilePath(gun)).isNull()) continue;
        if (KeepDamagedFile(GunFilePath(gun)) && ResetGun(gun) == 1) ++usable;
    }
    return usable;
}

BulletValues CShootData::LoadBullet(int gun, int bullet) const {
    BulletValues v;
    if (!ValidGun(gun) || !ValidBullet(bullet)) return v;
    Json::Value doc = ReadJsonValue(GunFilePath(gun));
    const Json::Value& events = MemberOf(doc, "Events");
    // For bullet 2 these are elements 14 and 15; elements that are missing read as 0 and not down.
    const Json::Value& horizontal = ElementOf(events, kShootEventsPerBullet * bullet + 2);
    const Json::Value& vertical = ElementOf(events, kShootEventsPerBullet * bullet + 3);
    v.x = ToInt32(MemberOf(horizontal, "Button"));
    v.left = IsDown(horizontal);
    v.y = ToInt32(MemberOf(vertical, "Button"));
    v.up = IsDown(vertical);
    v.delay = ToInt32(MemberOf(vertical, "Delay"));
    return v;
}

int CShootData::StoreBullet(int gun, int bullet, const BulletValues& v) {
    if (!ValidGun(gun) || !ValidBullet(bullet)) return 0;
    std::string path = GunFilePath(gun);
    Json::Value doc = ReadJsonValue(path);
    // A null result means either no file or unparsable text; only the latter, a document that is
    // not an object, or an "Events" member that is not an array is damage that must be kept aside.
    bool damaged = doc.isNull() ? HoldsUnparsableContent(path) : !doc.isObject();
    const Json::Value& oldEvents = MemberOf(doc, "Events");
    if (!oldEvents.isNull() && !oldEvents.isArray()) damaged = true;
    // Whatever cannot be kept in the document is kept aside as a file instead.
    if (damaged && !KeepDamagedFile(path)) return -1;
    if (!doc.isObject()) doc = Json::Value(Json::objectValue);

    // Press and release of button 1 (delay 10, then 0), the horizontal move with a 5 ms pause, the
    // vertical move with the bullet's delay, then two zero moves that repeat the direction flags.
    const GroupEvent group[kShootEventsPerBullet] = {
        {true, kMacroTypeMouseButton, 1, 10}, {false, kMacroTypeMouseButton, 1, 0},
        {v.left, kMacroTypeMouseMoveX, v.x, 5}, {v.up, kMacroTypeMouseMoveY, v.y, v.delay},
        {v.left, kMacroTypeMouseMoveX, 0, 0},   {v.up, kMacroTypeMouseMoveY, 0, 0},
    };
    Json::Value& events = ObjectMember(doc, "Events");
    for (int k = 0; k < kShootEventsPerBullet; ++k)
        Assign(ArrayElement(events, kShootEventsPerBullet * bullet + k), group[k]);
    return WriteJsonValue(path, doc) ? 1 : -1;
}

int CShootData::ResetGun(int gun) {
    if (!ValidGun(gun)) return 0;
    // An empty pattern is no default: without a readable default the gun keeps what it has.
    if (ReadJsonValue(DefaultGunFilePath(gun)).isNull()) return 0;
    return CopyConfigFile(DefaultGunFilePath(gun), GunFilePath(gun)) ? 1 : -1;
}

// Only that the source parses is checked; a JSON document of any shape is copied.
int CShootData::ImportGun(int gun, const std::string& sourcePath) {
    if (!ValidGun(gun) || sourcePath.empty()) return 0;
    if (ReadJsonValue(sourcePath).isNull()) return kShootImportNotJson;
    return CopyConfigFile(sourcePath, GunFilePath(gun)) ? 1 : -1;
}

int CShootData::ExportGun(int gun, const std::string& targetPath) const {
    if (!ValidGun(gun) || targetPath.empty()) return 0;
    return CopyConfigFile(GunFilePath(gun), targetPath) ? 1 : -1;
}

std::vector<MacroEventRecord> CShootData::GunRecords(int gun) const {
    if (!ValidGun(gun)) return {};
    return ReadEventRecords(GunFilePath(gun));
}
