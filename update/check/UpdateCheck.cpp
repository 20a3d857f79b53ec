/*
 * Prepares and runs update checks for the application and the connected devices. It gathers the
 * installed and firmware versions into a product table, builds an app key and version for each
 * row, posts them to the update service and parses the JSON answer into an UpdateResult. Rows with
 * a nonzero product class send and read versions in hexadecimal; the others use decimal. The date
 * of the last check is kept in a small JSON file under the local application data folder, which is
 * created with today's date when missing.
 */
#include "update/check/UpdateCheck.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "device/registry/ModelRegistry.h"
#include "store/JsonAccess.h"
#include "store/JsonFile.h"
#include "update/http/HttpClient.h"

#ifndef ZORV_APP_VERSION
#define ZORV_APP_VERSION "1.0.0"
#endif

namespace {

// The uninstall key prefix. The application's name is appended to it to find DisplayVersion in the
// registry store.
constexpr const char kUninstallKey[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char kDisplayVersionValue[] = "DisplayVersion";
constexpr const char kUpdatePath[] = "/api/updates";
constexpr const char kUpdateTimeFile[] = "updatetime.config";
// The service's texts end up in labels; anything longer than this is not a version.
constexpr size_t kMaxAnswerTextBytes = 64;

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Registry key names compare without regard to case, as the platform's registry does.
const Json::Value& RegistryValue(const Json::Value& document, const std::string& key, const char* value) {
    static const Json::Value kNull;
    if (!document.isObject()) return kNull;
    // The first member whose name matches without regard to case wins; a document that is not an
    // object gives null.
    for (const std::string& name : document.getMemberNames())
        if (SameTextIgnoringCase(name, key)) return MemberOf(document[name], value);
    return kNull;
}

// Cut at a character boundary so that a label never shows half a UTF-8 sequence.
std::string Bounded(std::string text) {
    // Texts up to 64 bytes pass unchanged. When byte 64 is a continuation byte, cut moves back to
    // the lead byte and the cut drops the whole character.
    if (text.size() <= kMaxAnswerTextBytes) return text;
    size_t cut = kMaxAnswerTextBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text;
}

// The answer's value as text: strings as they are, whole numbers in decimal, anything else empty.
std::string AnswerText(const Json::Value& answer, const char* key) {
    const Json::Value& value = MemberOf(answer, key);
    if (value.isString()) return value.asString();
    if (value.isInt64()) return std::to_string(value.asInt64());
    if (value.isUInt64()) return std::to_string(value.asUInt64());
    return {};
}

// Leading digits of the base after optional blanks; no digits, or more than 32 bits, give 0 (no offer).
uint32_t ReadVersionNumber(const std::string& text, int base) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    uint64_t value = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int digit = -1;
        if (std::isdigit(c)) digit = c - '0';
        else if (base == 16 && std::isxdigit(c)) digit = std::tolower(c) - 'a' + 10;
        if (digit < 0) break;
        // The check after each digit keeps value below 2^36 before the next multiply, so it never
        // overflows 64 bits. For example, "1a" gives 26 in base 16 and 1 in base 10.
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFull) return 0;
        any = true;
    }
    return any ? static_cast<uint32_t>(value) : 0;
}

std::string Format(const char* format, long value) {
    char text[32];
    // snprintf truncates to the 32-byte buffer instead of writing past it.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// Drops every dot before parsing, so "1.2.3" is parsed as "123". Any other characters are left for
// ParseDecimal.
int32_t VersionTextToNumber(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c != '.') digits += c;
    return ParseDecimal(digits);
}

// Prefers the registry's DisplayVersion. A missing, non-string or empty value falls back to the
// version this program was built with.
int32_t ReadInstalledVersionFrom(const std::string& registryPath, const std::string& buildVersion) {
    const Json::Value registry = ReadJsonValue(registryPath);
    const Json::Value& value = RegistryValue(registry, std::string(kUninstallKey) + kAppName, kDisplayVersionValue);
    if (value.isString() && !value.asString().empty()) return VersionTextToNumber(value.asString());
    return VersionTextToNumber(buildVersion);
}

int32_t ReadInstalledVersion() { return ReadInstalledVersionFrom(RegistryStore::DefaultPath(), ZORV_APP_VERSION); }

// The application row's version is replaced by the installed version, so that row is checked
// against what is installed.
ProductInfoTable UpdateTargets(std::span<const DeviceVersionSource> devicesInDisplayOrder) {
    ProductInfoTable table = FillProductVersions(devicesInDisplayOrder);
    const int32_t installed = ReadInstalledVersion();
    for (ProductInfoEntry& row : table)
        if (IsApplicationRow(row)) row.firmwareVersion = installed;
    return table;
}

bool IsApplicationRow(const ProductInfoEntry& target) {
    return target.modelCode && SameTextIgnoringCase(target.modelCode, kApplicationModelCode);
}

// A row whose version is 0 gets the key "NULL". Otherwise the key joins vendor, class, model code,
// product number and the enabled flag with '_', and null texts become empty.
std::string MakeAppKey(const ProductInfoEntry& target) {
    if (target.firmwareVersion == 0) return "NULL";
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    return text(target.vendorName) + "_" + std::to_string(target.productClass) + "_" + text(target.modelCode) + "_" +
           text(target.productNumber) + "_" + std::to_string(target.enabled);
}

std::string CurrentVersionText(int32_t version, bool hexadecimal) {
    // The hexadecimal form goes through an unsigned cast and is padded to four digits: 26 gives
    // V001a and 0x1234 gives V1234. The decimal form of 26 is V26.
    return hexadecimal ? Format("V%04lx", static_cast<long>(static_cast<uint32_t>(version))) : Format("V%ld", version);
}

UpdateResult PlaceholderResult(const ProductInfoEntry& target) {
    UpdateResult result;
    result.status = UpdateStatus::kNotChecked;
    result.name = IsApplicationRow(target) ? kApplicationPlaceholderName : (target.productName ? target.productName : "");
    // Rows with product class 0 show their extra label instead of a version.
    result.currentVersionText = target.productClass != 0 ? CurrentVersionText(target.firmwareVersion, true)
                                                          : std::string(target.extraLabel ? target.extraLabel : "");
    return result;
}

ProductDisplayName DisplayNameOf(size_t productRow, const ProductInfoEntry& target) {
    if (IsApplicationRow(target)) return {kApplicationNameKey, {}};
    ProductDisplayName name{{}, target.productName ? target.productName : ""};
    const auto pages = PageTable();
    // Every page of this row is visited, so when several pages match, the last one's kind and
    // non-empty model name win.
    for (size_t p = 0; p < pages.size(); ++p) {
        if (pages[p].modelIndex != static_cast<int32_t>(productRow) || !pages[p].typeFolderName) continue;
        name.kindKey = pages[p].typeFolderName;
        // The model as the device strip names it: a device file's own name wins over the table's code.
        if (std::string model = PageModelName(static_cast<int>(p)); !model.empty()) name.modelName = model;
    }
    return name;
}

std::vector<DeviceVersionSource> VersionsByProductRow(std::span<const DeviceVersionSource> pagesInTableOrder) {
    const auto pages = PageTable();
    std::vector<DeviceVersionSource> byRow;
    // Reorders versions from page order into row order. Pages with a negative row are skipped,
    // rows that no page names stay default, and a later page overwrites an earlier one for the
    // same row.
    for (size_t p = 0; p < pages.size() && p < pagesInTableOrder.size(); ++p) {
        if (pages[p].modelIndex < 0) continue;
        const size_t row = static_cast<size_t>(pages[p].modelIndex);
        if (byRow.size() <= row) byRow.resize(row + 1);
        byRow[row] = pagesInTableOrder[p];
    }
    return byRow;
}

std::string UpdateRequestUrl() {
    const char* configured = std::getenv(kUpdateServiceVariable);
    // An unset or empty variable falls back to the default service. Trailing slashes are stripped
    // so that the path is joined with exactly one slash.
    std::string base = configured && *configured ? configured : kDefaultUpdateServiceUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + kUpdatePath;
}

std::string UpdateRequestBody(const std::string& appKey, int32_t currentVersion, bool hexadecimal) {
    // The version is sent in the same base the answer is read in: 26 goes as "1a" in hexadecimal
    // and "26" in decimal.
    return "app_key=" + appKey +
           (hexadecimal ? Format("&version=%lx", static_cast<long>(static_cast<uint32_t>(currentVersion)))
                        : Format("&version=%ld", currentVersion));
}

UpdateResult ParseUpdateAnswer(std::string_view answer, int32_t currentVersion, bool hexadecimal) {
    UpdateResult result;
    Json::Value document;
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["stackLimit"] = 256;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        if (!reader->parse(answer.data(), answer.data() + answer.size(), &document, &errors) || !document.isObject())
            return result;
    } catch (const std::exception&) {
        // Nesting beyond the stack limit.
        return result;
    }
    // Names and paths must be texts; only the version may also come as a number.
    result.downloadPath = ToText(MemberOf(document, "path"));
    result.name = Bounded(ToText(MemberOf(document, "name")));
    result.versionName = Bounded(ToText(MemberOf(document, "version_name")));
    // The offered version is bounded before parsing. A text that reads as 0 never beats a current
    // version of 0 or more.
    const std::string offered = Bounded(AnswerText(document, "version"));
    result.newVersionText = "V" + offered;
    const uint32_t serverVersion = ReadVersionNumber(offered, hexadecimal ? 16 : 10);
    result.currentVersionText = CurrentVersionText(currentVersion, hexadecimal);
    // Decimal rows show the service's version name instead of "V" plus the raw number.
    if (!hexadecimal) result.newVersionText = result.versionName;
    result.status = currentVersion < static_cast<int32_t>(serverVersion) ? UpdateStatus::kOffered : UpdateStatus::kCurrent;
    return result;
}

UpdateResult RequestUpdateInfo(const std::string& appKey, int32_t currentVersion, int32_t productClass,
                               const std::function<bool()>& cancelled) {
    // A nonzero product class chooses hexadecimal for both the request and the answer.
    const bool hexadecimal = productClass != 0;
    const std::string body = UpdateRequestBody(appKey, currentVersion, hexadecimal);
    std::vector<char> buffer(kUpdateAnswerBufferBytes, '\0');
    ResetHttpSettings();
    // The terminating zero is sent and counted, as the service expects.
    const int32_t received = SendHttpRequest("POST", UpdateRequestUrl(), body.c_str(),
                                             static_cast<int32_t>(body.size() + 1), buffer, cancelled);
    // The answer is read up to the buffer's first zero byte.
    const std::string_view text(buffer.data());
    // When nothing is received, the buffer's text becomes the result's name and every other field
    // keeps its default.
    if (received <= 0) {
        UpdateResult result;
        result.name = std::string(text);
        return result;
    }
    return ParseUpdateAnswer(text, currentVersion, hexadecimal);
}

std::string UpdateDownloadFolder() {
    const std::string folder = TempFolder() + "UpdateData/";
    EnsureFolder(folder);
    return folder;
}

std::string UpdateTimeFilePath() { return LocalAppDataFolder() + kAppName + "/" + kUpdateTimeFile; }

std::string TodayDateText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // Month and day are not zero-padded.
    std::snprintf(text, sizeof text, "%d-%d-%d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

// Returns the stored date when it is a string. Otherwise it stores today's date and returns that,
// so the first call starts the record at today.
std::string ReadOrCreateLastCheckDate(const std::string& path) {
    const Json::Value stored = MemberOf(MemberOf(ReadJsonValue(path), "updatelasttime"), "value");
    if (stored.isString()) return Bounded(stored.asString());
    const std::string today = TodayDateText();
    // A damaged file is kept aside rather than lost.
    if (HoldsUnparsableContent(path)) KeepDamagedFile(path);
    Json::Value document;
    document["updatelasttime"]["value"] = today;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) EnsureFolder(path.substr(0, slash + 1));
    // A failed write is only logged; the caller still gets today's date.
    if (!WriteJsonValue(path, document)) DebugOutput("update: " + path + " could not be written");
    return today;
}

bool WriteLastCheckDate(const std::string& path, const std::string& date) {
    // Starts from the existing document, so members other than updatelasttime.value are written
    // back as read.
    Json::Value document = ReadJsonValue(path);
    AsObject(document);
    AsObject(ObjectMember(document, "updatelasttime"))["value"] = date;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) EnsureFolder(path.substr(0, slash + 1));
    return WriteJsonValue(path, document);
}
