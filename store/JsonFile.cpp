/*
 * Reads, parses and writes the JSON configuration files, and provides the file-name helpers around
 * them. readjsonFile reads a whole regular file within kMaxConfigFileBytes, ParseJsonText turns
 * the text into a value, and ReadJsonValue chains the two. WriteJsonValue writes styled text
 * through WriteFileAtomic. KeepDamagedFile and HoldsUnparsableContent let callers move unreadable
 * files aside before replacing them, and MakeTimestampName hands out names that only grow, even
 * across threads.
 */
#include "store/JsonFile.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>

#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

void ReportReadError(int code) {
    char line[64];
    std::snprintf(line, sizeof line, "readjsonFile 错误吗：：%d\n", code);
    DebugOutput(line);
}

// Milliseconds since the epoch of the last name handed out, so names only ever grow.
std::atomic<long long> g_lastTimestampMs{0};

long long NowMs() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}
}  // namespace

std::string readjsonFile(const std::string& path) {
    // Cleared so that openError holds only what fopen set, for example ENOENT for a missing file.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    int openError = errno;
    std::string content;
    struct stat st {};
    // Directories, pipes and devices are not read, and their content stays empty.
    bool readable = file && fstat(fileno(file.get()), &st) == 0 && S_ISREG(st.st_mode);
    // A file above the size cap is refused with EFBIG before any byte is read.
    if (readable && static_cast<unsigned long long>(st.st_size) > kMaxConfigFileBytes) {
        openError = EFBIG;
        readable = false;
    }
    if (readable) {
        content.resize(static_cast<size_t>(st.st_size));
        size_t got = content.empty() ? 0 : std::fread(content.data(), 1, content.size(), file.get());
        // A short read discards the partial text, so callers see either the whole file or "".
        if (got < content.size()) {
            openError = errno;
            content.clear();
        }
    }
    ReportReadError(openError);
    return content;
}

namespace {
// The styled writer writes a member name only up to its first zero byte, so "A\0x" would come back
// as a second "A" and replace the real one. Such names are mended as they are read.
void MendNamesWithZeroBytes(Json::Value& value) {
    if (value.isArray()) {
        for (Json::Value& element : value) MendNamesWithZeroBytes(element);
        return;
    }
    if (!value.isObject()) return;
    // getMemberNames returns a copy of the names, which lets members be removed and added inside
    // the loop.
    for (const std::string& name : value.getMemberNames()) {
        MendNamesWithZeroBytes(value[name]);
        if (name.find('\0') == std::string::npos) continue;
        // Each zero byte becomes the UTF-8 replacement character U+FFFD, so "A\0x" becomes A,
        // U+FFFD, x.
        std::string mended = name;
        size_t zero = 0;
        while ((zero = mended.find('\0', zero)) != std::string::npos) mended.replace(zero, 1, "\xEF\xBF\xBD");
        // The std::string overload of removeMember also stops at the zero byte.
        Json::Value moved;
        value.removeMember(name.data(), name.data() + name.size(), &moved);
        // If the mended name is already taken, the existing member stays and the moved value is
        // dropped.
        if (!value.isMember(mended)) value[mended] = std::move(moved);
    }
}
}  // namespace

Json::Value ParseJsonText(const std::string& text) {
    // Empty text and unparsable text both give null; HoldsUnparsableContent tells them apart by
    // file size.
    if (text.empty()) return Json::Value();
    Json::Value root;
    try {
        // Comments are not kept: written back after a value they can swallow the next member.
        Json::Reader reader;
        if (!reader.parse(text, root, false)) return Json::Value();
    } catch (const std::exception&) {
        // jsoncpp throws on nesting deeper than its stack limit.
        return Json::Value();
    }
    // The mending walk runs only when a raw or escaped zero byte appears in the text.
    if (text.find('\0') != std::string::npos || text.find("\\u0000") != std::string::npos)
        MendNamesWithZeroBytes(root);
    return root;
}

Json::Value ReadJsonValue(const std::string& path) {
    std::string text = readjsonFile(path);
    if (text.empty()) {
        DebugOutput(path);
        return Json::Value();
    }
    return ParseJsonText(text);
}

std::string StyledJsonText(const Json::Value& value) {
    Json::StyledWriter writer;
    return writer.write(value) + "\n";
}

bool WriteJsonValue(const std::string& path, const Json::Value& value) {
    if (!WriteFileAtomic(path, StyledJsonText(value))) {
        DebugOutput("WriteJsonValue failed: " + path);
        return false;
    }
    return true;
}

std::string MakeTimestampName() {
    long long now = NowMs();
    long long last = g_lastTimestampMs.load();
    long long chosen;
    do {
        // If the clock has not moved past the last name, or went back, last plus 1 is used, so two
        // calls at 1000 ms give 1000 and 1001.
        chosen = now > last ? now : last + 1;
    } while (!g_lastTimestampMs.compare_exchange_weak(last, chosen));

    time_t seconds = static_cast<time_t>(chosen / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[64];
    // Local time with zero-padded fields and milliseconds last, so names of this format sort in
    // time order as text.
    std::snprintf(name, sizeof name, "%d_%02d_%02d_%02d_%02d_%02d_%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(chosen % 1000));
    return name;
}

bool SplitIndexedName(const std::string& name, std::string& prefix, int& number) {
    size_t cut = name.rfind('_');
    if (cut == std::string::npos) return false;
    std::string rest = name.substr(cut + 1);
    // At most nine digits keep the value below 1,000,000,000, inside int range. Outputs are set
    // only on success: "Profile_12" gives "Profile_" and 12, while "Profile_" and "Profile_1a"
    // give false.
    if (rest.empty() || rest.size() > 9) return false;
    int value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    prefix = name.substr(0, cut + 1);
    number = value;
    return true;
}

bool IsSafeFileStem(const std::string& stem) {
    if (stem.empty() || stem.size() > 128) return false;
    for (unsigned char c : stem) {
        // '/' and '.' are not in the set, so a stem cannot name another folder or climb with "..".
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  c == '_' || c == '-' || c == '{' || c == '}';
        if (!ok) return false;
    }
    return true;
}

bool KeepDamagedFile(const std::string& path) {
    struct stat st {};
    // A missing or empty file has nothing to lose and counts as kept.
    if (stat(path.c_str(), &st) != 0 || st.st_size == 0) return true;
    std::string target = path + ".damaged";
    // Tries path.damaged, then .damaged.2 up to .damaged.1000, and gives up when all of them are
    // taken.
    for (int n = 2; FileExists(target); ++n) {
        if (n > 1000) return false;
        target = path + ".damaged." + std::to_string(n);
    }
    // The rename frees path for the new document while the old bytes stay under the new name.
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        DebugOutput("KeepDamagedFile failed: " + path);
        return false;
    }
    DebugOutput("kept damaged file as " + target);
    return true;
}

bool HoldsUnparsableContent(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || st.st_size == 0) return false;
    return ReadJsonValue(path).isNull();
}

bool CopyConfigFile(const std::string& sourcePath, const std::string& targetPath) {
    struct stat st {};
    // Only regular files within the size cap are copied, and the target is replaced atomically.
    if (stat(sourcePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > kMaxConfigFileBytes)
        return false;
    std::string bytes;
    if (!ReadWholeFile(sourcePath, bytes)) return false;
    return WriteFileAtomic(targetPath, bytes);
}
