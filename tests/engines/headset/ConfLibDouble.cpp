// The audio library test double (built as SDK/libosConfLib.so beside the tests).
#include "tests/engines/headset/ConfLibDouble.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/ConfLibAbi.h"

namespace {

// What a read returns for one kind and property: the text written into the caller's buffer and the
// result code.
struct Answer {
    std::string text;
    int32_t result = 0;
};

// All of the double's state, guarded by lock: lists[0] holds list 0 and lists[1] every other list,
// reads and writes are keyed by endpoint kind and property name, and calls records every
// PropertyControl call in order.
struct State {
    std::mutex lock;
    int32_t initResult = 0;
    std::vector<ConfLibDescriptor> lists[2];
    std::map<std::pair<uint32_t, std::string>, Answer> reads;
    std::map<std::pair<uint32_t, std::string>, int32_t> writes;
    std::vector<ConfDoubleCall> calls;
    bool keepWrites = false;
};

// A written value as a read answers it: levels as fractions, everything else as an integer.
std::string WrittenText(const std::string& property, const void* value) {
    // Properties whose name contains "VolumeScalar" are read as a float and printed with six
    // decimals, so 0.5 becomes "0.500000"; any other value is read as an int32, so 3 becomes "3".
    char text[32];
    if (property.find("VolumeScalar") != std::string::npos) {
        float level;
        std::memcpy(&level, value, sizeof level);
        std::snprintf(text, sizeof text, "%.6f", static_cast<double>(level));
    } else {
        int32_t integer;
        std::memcpy(&integer, value, sizeof integer);
        std::snprintf(text, sizeof text, "%d", integer);
    }
    return text;
}

State& Double() {
    // A function-local static, so the state exists on the first call into any exported function.
    static State state;
    return state;
}

std::string Narrow(const char16_t* text) {
    std::string out;
    // Keeps only the low byte of each UTF-16 unit and stops at a null pointer, a NUL or 256 units.
    for (size_t i = 0; text && text[i] && i < 256; ++i) out.push_back(static_cast<char>(text[i]));
    return out;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void confdouble_reset() {
    State& s = Double();
    std::lock_guard<std::mutex> guard(s.lock);
    s.initResult = 0;
    s.lists[0].clear();
    s.lists[1].clear();
    s.reads.clear();
    s.writes.clear();
    s.calls.clear();
    s.keepWrites = false;
}

__attribute__((visibility("default"))) void confdouble_keep_writes(int32_t on) {
    std::lock_guard<std::mutex> guard(Double().lock);
    Double().keepWrites = on != 0;
}

__attribute__((visibility("default"))) void confdouble_set_init_result(int32_t result) {
    std::lock_guard<std::mutex> guard(Double().lock);
    Double().initResult = result;
}

__attribute__((visibility("default"))) void confdouble_add_endpoint(int32_t list, uint32_t kind, uint32_t flag) {
    State& s = Double();
    std::lock_guard<std::mutex> guard(s.lock);
    auto& entries = s.lists[list == 0 ? 0 : 1];
    // The descriptor holds the endpoint's position in its list, its kind, the list number as
    // passed and the flag; PropertyControl later reads the kind from word[1] and the list from
    // word[2].
    entries.push_back({{static_cast<uint32_t>(entries.size()), kind, static_cast<uint32_t>(list), flag}});
}

__attribute__((visibility("default"))) void confdouble_set_answer(uint32_t kind, const char* property,
                                                                  const char* text, int32_t result) {
    std::lock_guard<std::mutex> guard(Double().lock);
    // A null text is stored as an empty answer.
    Double().reads[{kind, property}] = {text ? text : "", result};
}

__attribute__((visibility("default"))) void confdouble_set_write_result(uint32_t kind, const char* property,
                                                                        int32_t result) {
    std::lock_guard<std::mutex> guard(Double().lock);
    Double().writes[{kind, property}] = result;
}

__attribute__((visibility("default"))) size_t confdouble_call_count() {
    std::lock_guard<std::mutex> guard(Double().lock);
    return Double().calls.size();
}

__attribute__((visibility("default"))) int32_t confdouble_call(size_t index, ConfDoubleCall* out) {
    std::lock_guard<std::mutex> guard(Double().lock);
    // An index past the recorded calls, or a null out, gives -1 and leaves out untouched.
    if (index >= Double().calls.size() || !out) return -1;
    *out = Double().calls[index];
    return 0;
}

__attribute__((visibility("default"))) int32_t ConfLibInit() {
    std::lock_guard<std::mutex> guard(Double().lock);
    return Double().initResult;
}

__attribute__((visibility("default"))) int32_t CreateDeviceList() { return 0; }

__attribute__((visibility("default"))) int32_t GetDeviceCount(int32_t list, int32_t* count) {
    std::lock_guard<std::mutex> guard(Double().lock);
    if (!count) return -1;
    *count = static_cast<int32_t>(Double().lists[list == 0 ? 0 : 1].size());
    return 0;
}

__attribute__((visibility("default"))) int32_t GetDeviceById(int32_t list, int32_t index,
                                                             ConfLibDescriptor* descriptor) {
    std::lock_guard<std::mutex> guard(Double().lock);
    const auto& entries = Double().lists[list == 0 ? 0 : 1];
    // Any out-of-range index, negative or too large, or a null descriptor, gives -1.
    if (!descriptor || index < 0 || static_cast<size_t>(index) >= entries.size()) return -1;
    *descriptor = entries[static_cast<size_t>(index)];
    return 0;
}

__attribute__((visibility("default"))) int32_t PropertyControl(ConfLibDescriptor descriptor,
                                                               const char16_t* property, void** value,
                                                               void** channel, int32_t direction) {
    State& s = Double();
    std::lock_guard<std::mutex> guard(s.lock);
    ConfDoubleCall call{};
    const std::string name = Narrow(property);
    // call was zero-initialised and strncpy copies at most size minus one bytes, so the name stays
    // NUL-terminated even when cut.
    std::strncpy(call.property, name.c_str(), sizeof call.property - 1);
    call.direction = direction;
    call.list = descriptor.word[2];
    call.kind = descriptor.word[1];
    // The channel is copied only when a non-null channel pointer is actually supplied.
    if (channel && *channel) {
        call.hasChannel = 1;
        std::memcpy(call.channel, *channel, sizeof call.channel);
    }
    if (value && *value && direction == conflib::kWrite) std::memcpy(call.value, *value, sizeof call.value);
    // The call is recorded before the null value check, so failed calls still appear in the log.
    s.calls.push_back(call);
    if (!value || !*value) return -1;
    if (direction == conflib::kWrite) {
        auto found = s.writes.find({descriptor.word[1], name});
        // A write with no configured result succeeds with 0; with keepWrites on, a successful
        // write also becomes the read answer, so the next read returns the written value.
        const int32_t result = found == s.writes.end() ? 0 : found->second;
        if (result == 0 && s.keepWrites) s.reads[{descriptor.word[1], name}] = {WrittenText(name, *value), 0};
        return result;
    }
    auto found = s.reads.find({descriptor.word[1], name});
    // A read with no answer set for this kind and property fails with -1.
    if (found == s.reads.end()) return -1;
    char16_t* out = static_cast<char16_t*>(*value);
    const std::string& text = found->second.text;
    // At most half the buffer size minus one units are written, leaving room for the terminator;
    // each byte is widened on its own, so a multibyte character becomes several units.
    const size_t units = std::min(text.size(), conflib::kValueBufferSize / 2 - 1);
    for (size_t i = 0; i < units; ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    out[units] = u'\0';
    // The configured result is returned even though the text was already written to the buffer.
    return found->second.result;
}

}  // extern "C"
