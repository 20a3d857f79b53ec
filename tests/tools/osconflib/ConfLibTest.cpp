// The audio library as the headset engine meets it: loaded with dlopen from the program folder,
// against a PulseAudio server of the test's own (a null output tagged with the headset's USB ids, a
// plain default output, and virtual microphones), with every effect checked through pactl.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/ConfLibAbi.h"
#include "tests/support/SoundServer.h"

namespace fs = std::filesystem;

namespace {

// Marks "no channel argument": Read and Write then pass a null channel buffer. It is distinct from
// -1, which the tests pass to reach all channels at once.
constexpr int32_t kNoChannel = INT_MIN;

// Entry points of the loaded library, all null until Load has resolved them.
struct ConfLib {
    void* handle = nullptr;
    ConfLibInitFunction init = nullptr;
    ConfLibUnInitFunction uninit = nullptr;
    CreateDeviceListFunction createList = nullptr;
    GetDeviceCountFunction count = nullptr;
    GetDeviceByIdFunction byId = nullptr;
    PropertyControlFunction control = nullptr;

    // As the engine does: the program folder's "SDK/libosConfLib.so", entry points by name.
    std::string Load() {
        // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here and
        // not at the first call. Returns dlerror's text when loading fails, "an entry point is
        // missing" when any lookup returns null, and an empty string on success.
        handle = dlopen((std::string(ZORV_PROGRAM_DIR) + "/" + conflib::kLibraryPath).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return dlerror();
        init = reinterpret_cast<ConfLibInitFunction>(dlsym(handle, conflib::kInitName));
        uninit = reinterpret_cast<ConfLibUnInitFunction>(dlsym(handle, conflib::kUnInitName));
        createList = reinterpret_cast<CreateDeviceListFunction>(dlsym(handle, conflib::kCreateDeviceListName));
        count = reinterpret_cast<GetDeviceCountFunction>(dlsym(handle, conflib::kGetDeviceCountName));
        byId = reinterpret_cast<GetDeviceByIdFunction>(dlsym(handle, conflib::kGetDeviceByIdName));
        control = reinterpret_cast<PropertyControlFunction>(dlsym(handle, conflib::kPropertyControlName));
        if (!init || !uninit || !createList || !count || !byId || !control) return "an entry point is missing";
        return {};
    }
};

// One instance is shared by every test and suite, so Load runs again on the same struct each time
// a suite starts.
ConfLib& Library() {
    static ConfLib library;
    return library;
}

// Each byte becomes one UTF-16 unit, which is right only for ASCII text such as the property names
// used here.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A read: the result, and the value text when there is one.
int32_t Read(const ConfLibDescriptor& endpoint, const std::string& name, std::string* text,
             int32_t channel = kNoChannel) {
    // The value and the channel word are each passed through a pointer to a pointer. The buffer is
    // zeroed first, so whatever the library leaves in it is terminated.
    std::vector<char> buffer(conflib::kFeatureBufferSize, 0);
    void* value = buffer.data();
    int32_t channelWord = channel;
    void* channelBuffer = &channelWord;
    const std::u16string property = Wide(name);
    const int32_t result = Library().control(endpoint, property.c_str(), &value,
                                             channel == kNoChannel ? nullptr : &channelBuffer, conflib::kRead);
    // The text is rebuilt even when the call fails, which is how failing reads still show the kept
    // value. UTF-16 units are taken in host byte order up to the first zero unit, and each is
    // narrowed to a char. The i + 1 bound keeps both bytes of every unit inside the range read.
    text->clear();
    for (size_t i = 0; i + 1 < conflib::kValueBufferSize; i += 2) {
        char16_t unit;
        std::memcpy(&unit, buffer.data() + i, 2);
        if (!unit) break;
        text->push_back(static_cast<char>(unit));
    }
    return result;
}

template <typename T>
int32_t Write(const ConfLibDescriptor& endpoint, const std::string& name, T written, int32_t channel = kNoChannel) {
    // The value's raw bytes are copied into a zeroed buffer, so the argument's type picks the
    // encoding: 0.5f writes a 4-byte float, while 1 writes a 4-byte integer. Passing 1.0f where an
    // integer is expected sends different bytes.
    std::vector<char> buffer(conflib::kValueBufferSize, 0);
    std::memcpy(buffer.data(), &written, sizeof written);
    void* value = buffer.data();
    int32_t channelWord = channel;
    void* channelBuffer = &channelWord;
    const std::u16string property = Wide(name);
    return Library().control(endpoint, property.c_str(), &value, channel == kNoChannel ? nullptr : &channelBuffer,
                             conflib::kWrite);
}

using testsupport::Percents;

class ConfLibTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The library is loaded once per suite. On failure, setup stops and leaves the error for
        // SetUp to report in every test.
        loadError_ = Library().Load();
        if (!loadError_.empty()) return;
        // The folder comes from ZORV_TEST_TMP when that is set and is wiped first; the server's
        // runtime folder lives inside it.
        folder_ = fs::path(std::getenv("ZORV_TEST_TMP") ? std::getenv("ZORV_TEST_TMP") : "/tmp/zorv-osconflib-tests");
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
        // The headset's output and microphone carry its USB ids; the defaults are other devices.
        const std::string ids = "device.vendor.id=0c76 device.product.id=1630";
        // The headset sink and the microphone remapped from a bus monitor carry the ids. The
        // speakers and a second, untagged microphone do not. zorv_speakers is the default sink,
        // and the default source is then set to the untagged microphone, so neither default is a
        // headset device.
        serverError_ = server_.Start(folder_, folder_ / "run",
                                     {"module-null-sink sink_name=zorv_speakers",
                                      "module-null-sink sink_name=zorv_headset sink_properties='" + ids + "'",
                                      "module-null-sink sink_name=zorv_mic_bus",
                                      "module-remap-source master=zorv_mic_bus.monitor source_name=zorv_headset_mic "
                                      "source_properties='" + ids + "'",
                                      "module-null-sink sink_name=zorv_webcam_bus",
                                      "module-remap-source master=zorv_webcam_bus.monitor source_name=zorv_webcam_mic"},
                                     "zorv_speakers");
        if (serverError_.empty()) server_.Tool({"pactl", "set-default-source", "zorv_webcam_mic"});
    }
    static void TearDownTestSuite() { server_.Stop(); }

    void SetUp() override {
        // A library that did not load fails every test, while a missing server only skips them.
        // Each test then runs init and createList afresh and expects exactly one endpoint in each
        // list, taken at index 0.
        if (!loadError_.empty()) FAIL() << "the library does not load: " << loadError_;
        if (!serverError_.empty()) GTEST_SKIP() << serverError_;
        ASSERT_EQ(Library().init(), 0);
        ASSERT_EQ(Library().createList(), 0);
        int32_t count = -1;
        ASSERT_EQ(Library().count(conflib::kPlaybackList, &count), 0);
        ASSERT_EQ(count, 1);
        ASSERT_EQ(Library().byId(conflib::kPlaybackList, 0, &playback_), 0);
        ASSERT_EQ(Library().count(conflib::kCaptureList, &count), 0);
        ASSERT_EQ(count, 1);
        ASSERT_EQ(Library().byId(conflib::kCaptureList, 0, &capture_), 0);
    }

    void TearDown() override {
        // The null check covers a suite whose Load failed before the entry points were resolved.
        if (Library().uninit) Library().uninit();
    }

    static std::string Modules() { return server_.Query({"pactl", "list", "short", "modules"}); }
    static std::string Pactl(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"pactl"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return server_.Query(argv);
    }
    // The volume of the sink input the loopback module of the given source plays; empty when none.
    static std::vector<int> LoopbackVolume() {
        const std::string modules = Modules();
        std::smatch match;
        // The trailing space after sink=zorv_headset keeps the pattern off sinks whose names
        // merely begin with it. The module index is then matched to the sink input whose "Owner
        // Module:" line names it, and the percentages on that input's Volume line are returned.
        if (!std::regex_search(modules, match, std::regex(R"((\d+)\tmodule-loopback\tsource=zorv_headset_mic sink=zorv_headset )")))
            return {};
        const std::string inputs = Pactl({"list", "sink-inputs"});
        const std::string owner = "Owner Module: " + match[1].str() + "\n";
        const size_t at = inputs.find(owner);
        if (at == std::string::npos) return {};
        const size_t volume = inputs.find("Volume:", at);
        return Percents(inputs.substr(volume, inputs.find('\n', volume) - volume));
    }
    // The presence of these plugin files decides which branch the filter tests take and what the
    // support bits must say.
    static bool PitchInstalled() { return fs::exists("/usr/lib/ladspa/pitch_scale_1193.so"); }
    static bool EqualiserInstalled() { return fs::exists("/usr/lib/ladspa/mbeq_1197.so"); }

    static inline std::string loadError_;
    static inline std::string serverError_;
    static inline fs::path folder_;
    static inline testsupport::SoundServer server_;
    ConfLibDescriptor playback_{};
    ConfLibDescriptor capture_{};
};

TEST_F(ConfLibTest, EndpointsAreTheHeadsetsByItsUsbIdsWithTheKindsTheEngineChoosesBy) {
    // word[1] is the endpoint's kind and word[3] its flags, both compared with the library's own
    // constants.
    EXPECT_EQ(playback_.word[1], conflib::kKindHeadsetOutput);
    EXPECT_EQ(playback_.word[3], conflib::kFlagUsable);
    EXPECT_EQ(capture_.word[1], conflib::kKindMicrophone);
    EXPECT_EQ(capture_.word[3], conflib::kFlagUsable);
    // The endpoint found is the headset's, not the default: its level is what changes.
    ASSERT_EQ(Write(capture_, "VolumeScalarControl", 0.5f, -1), 0);
    EXPECT_EQ(Percents(Pactl({"get-source-volume", "zorv_headset_mic"})), (std::vector<int>{50, 50}));
    EXPECT_NE(Percents(Pactl({"get-source-volume", "zorv_webcam_mic"})), (std::vector<int>{50, 50}));

    std::string text;
    for (const ConfLibDescriptor* endpoint : {&capture_, &playback_}) {
        ASSERT_EQ(Read(*endpoint, "GetSupportFeature", &text), 0);
        std::vector<std::string> fields;
        std::stringstream list(text);
        for (std::string field; std::getline(list, field, ',');) fields.push_back(field);
        ASSERT_GE(fields.size(), 7u) << text;
        // The feature reply is a comma-separated list of at least 7 fields; bit 0x20000 of field 0
        // must be set exactly when the pitch plugin is installed.
        EXPECT_EQ((std::stoul(fields[0]) & 0x20000) != 0, PitchInstalled()) << text;
    }
}

TEST_F(ConfLibTest, MicrophoneLevelIsTheSourceVolumeAndReadsBackAsTheSamePercent) {
    // Levels whose hundredths are not exact in binary floating point read back whole as well.
    for (int level : {37, 0, 29, 57, 58, 100, 1}) {
        SCOPED_TRACE(level);
        ASSERT_EQ(Write(capture_, "VolumeScalarControl", static_cast<float>(level) / 100.0f, -1), 0);
        EXPECT_EQ(Percents(Pactl({"get-source-volume", "zorv_headset_mic"})), (std::vector<int>{level, level}));
        std::string text;
        ASSERT_EQ(Read(capture_, "VolumeScalarControl", &text, -1), 0);
        EXPECT_EQ(static_cast<int>(std::strtod(text.c_str(), nullptr) * 100.0), level) << text;
    }
    // The same volume in decibels.
    ASSERT_EQ(Write(capture_, "VolumeControl", -6.0f, -1), 0);
    // pactl shows the decibel value beside the percentage, so the written -6 dB must appear there
    // as "/ -6.00 dB". A gain of +3 dB is refused.
    EXPECT_NE(Pactl({"get-source-volume", "zorv_headset_mic"}).find("/ -6.00 dB"), std::string::npos);
    std::string decibels;
    ASSERT_EQ(Read(capture_, "VolumeControl", &decibels, -1), 0);
    EXPECT_NEAR(std::strtod(decibels.c_str(), nullptr), -6.0, 0.01) << decibels;
    EXPECT_NE(Write(capture_, "VolumeControl", 3.0f, -1), 0);
    // One channel alone, and a channel the microphone does not have.
    ASSERT_EQ(Write(capture_, "VolumeScalarControl", 0.2f, 1), 0);
    // Only the second channel changes to 20 %; the first keeps the -6 dB level, which pactl shows
    // as 79 %. The microphone has two channels, so channel 2 is refused, and a scalar of 1.5 is
    // refused as well.
    EXPECT_EQ(Percents(Pactl({"get-source-volume", "zorv_headset_mic"})), (std::vector<int>{79, 20}));  // -6 dB is 79 %
    EXPECT_NE(Write(capture_, "VolumeScalarControl", 0.2f, 2), 0);
    EXPECT_NE(Write(capture_, "VolumeScalarControl", 1.5f, -1), 0);
}

TEST_F(ConfLibTest, MicrophoneMuteIsTheSourceMute) {
    std::string text;
    for (int32_t mute : {1, 0, 1, 0}) {
        // Mute is switched on and off twice; each time pactl's exact answer and the read-back text
        // must both follow.
        ASSERT_EQ(Write(capture_, "MuteControl", mute), 0);
        EXPECT_EQ(Pactl({"get-source-mute", "zorv_headset_mic"}), mute ? "Mute: yes\n" : "Mute: no\n");
        ASSERT_EQ(Read(capture_, "MuteControl", &text), 0);
        EXPECT_EQ(text, std::to_string(mute));
    }
    // Only 0 and 1 are accepted for mute.
    EXPECT_NE(Write(capture_, "MuteControl", 2), 0);
}

TEST_F(ConfLibTest, MonitoringIsALoopbackCreatedChangedAndRemoved) {
    std::string text;
    // GetAAMaxVol is only required to succeed. AAMuteControl is the monitoring switch in inverted
    // form: 1 means off.
    ASSERT_EQ(Read(capture_, "GetAAMaxVol", &text), 0);
    ASSERT_EQ(Read(capture_, "AAMuteControl", &text), 0);
    EXPECT_EQ(text, "1");  // off until switched on
    EXPECT_TRUE(LoopbackVolume().empty());

    // A level written while monitoring is off is only stored. Switching monitoring on creates the
    // loopback at that stored 40 %, and later level writes change the running loopback.
    ASSERT_EQ(Write(capture_, "AAVolumeScalarControl", 0.4f, 0), 0);
    EXPECT_EQ(Modules().find("module-loopback"), std::string::npos) << "a level alone starts no monitoring";
    ASSERT_EQ(Write(capture_, "AAMuteControl", 0), 0);
    EXPECT_EQ(LoopbackVolume(), (std::vector<int>{40, 40}));
    ASSERT_EQ(Write(capture_, "AAVolumeScalarControl", 0.6f, 0), 0);
    EXPECT_EQ(LoopbackVolume(), (std::vector<int>{60, 60}));
    ASSERT_EQ(Read(capture_, "AAVolumeScalarControl", &text, 0), 0);
    EXPECT_EQ(static_cast<int>(std::strtod(text.c_str(), nullptr) * 100.0), 60) << text;
    ASSERT_EQ(Read(capture_, "AAMuteControl", &text), 0);
    EXPECT_EQ(text, "0");

    // Muting again removes the loopback module altogether.
    ASSERT_EQ(Write(capture_, "AAMuteControl", 1), 0);
    EXPECT_EQ(Modules().find("module-loopback"), std::string::npos);
    ASSERT_EQ(Read(capture_, "AAMuteControl", &text), 0);
    EXPECT_EQ(text, "1");
}

TEST_F(ConfLibTest, EqualiserIsAFilterInFrontOfTheHeadsetOutput) {
    if (!EqualiserInstalled()) {
        // Not realisable: stored, and every answer says so.
        EXPECT_EQ(Write(playback_, "Enable_EQ_GFX", 1), 4);
        std::string text;
        EXPECT_EQ(Read(playback_, "Enable_EQ_GFX", &text), 4);
        EXPECT_EQ(text, "1");
        GTEST_SKIP() << "no LADSPA equaliser (swh-plugins' mbeq) here: the equaliser is reported as not available";
    }
    // Preset 5 as the engine writes it: the switch, then ten zeros.
    ASSERT_EQ(Write(playback_, "Enable_EQ_GFX", 1), 0);
    // After the switch and ten zero bands, the filter is loaded in front of zorv_headset with all
    // 15 of the plugin's controls at 0.
    for (int band = 1; band <= 10; ++band) ASSERT_EQ(Write(playback_, "EQ_Slider" + std::to_string(band), 0), 0);
    std::string modules = Modules();
    EXPECT_NE(modules.find("master=zorv_headset plugin=mbeq_1197 label=mbeq control=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"),
              std::string::npos)
        << modules;

    // A band change rebuilds the filter with the new gain, and only one filter is left; the plugin's
    // 10 kHz band lies between the 8 and 16 kHz centres.
    ASSERT_EQ(Write(playback_, "EQ_Slider10", 12), 0);
    modules = Modules();
    // Slider 10 at 12 sets the last control to 12 and the one before it to 3.9. Finding
    // "module-ladspa-sink" at the same position from both ends proves only one filter module is
    // loaded. A gain of 99 is refused.
    EXPECT_NE(modules.find("control=0,0,0,0,0,0,0,0,0,0,0,0,0,3.9,12"), std::string::npos) << modules;
    EXPECT_EQ(modules.find("module-ladspa-sink"), modules.rfind("module-ladspa-sink")) << modules;
    std::string text;
    ASSERT_EQ(Read(playback_, "EQ_Slider10", &text), 0);
    EXPECT_EQ(text, "12");
    ASSERT_EQ(Read(playback_, "Enable_EQ_GFX", &text), 0);
    EXPECT_EQ(text, "1");
    EXPECT_NE(Write(playback_, "EQ_Slider3", 99), 0);

    // A stream playing to the headset goes through the filter while it runs, and back after.
    const pid_t player = testsupport::Spawn({"pacat", "--playback", "--device=zorv_headset", "/dev/zero"}, folder_ / "pacat.log");
    // Waits up to 5 s for a native-protocol sink input, takes its sink index from the second
    // column, and looks that index up among the sinks to get the name. It stops once a sink input
    // appears, so an index with no matching sink leaves the name empty.
    auto playerSink = [&] {
        std::string sink;
        testsupport::SoundServer::Sleeping([&] {
            const std::string inputs = Pactl({"list", "short", "sink-inputs"});
            std::smatch match;
            if (!std::regex_search(inputs, match, std::regex(R"(\d+\t(\d+)\t\d+\tprotocol-native)"))) return false;
            const std::string sinks = Pactl({"list", "short", "sinks"});
            std::smatch name;
            if (std::regex_search(sinks, name, std::regex("(^|\n)" + match[1].str() + "\t(\\S+)"))) sink = name[2];
            return true;
        }, 5000);
        return sink;
    };
    // A stream opened on zorv_headset stays there even with the filter on. Switching the filter
    // off and on again moves the running stream onto a sink whose name begins with
    // zorv_headset_eq; rfind at position 0 is a prefix test.
    EXPECT_EQ(playerSink(), "zorv_headset");
    ASSERT_EQ(Write(playback_, "Enable_EQ_GFX", 0), 0);
    ASSERT_EQ(Write(playback_, "Enable_EQ_GFX", 1), 0);
    EXPECT_EQ(playerSink().rfind("zorv_headset_eq", 0), 0u) << playerSink();
    ASSERT_EQ(Write(playback_, "EQ_Slider1", 3), 0);
    EXPECT_EQ(playerSink().rfind("zorv_headset_eq", 0), 0u) << "a rebuilt filter keeps the stream";
    ASSERT_EQ(Write(playback_, "Enable_EQ_GFX", 0), 0);
    EXPECT_EQ(playerSink(), "zorv_headset");
    // After the player ends and the filter is off, no filter module may be left, and the switch
    // reads back "0".
    kill(player, SIGTERM);
    testsupport::WaitExit(player, 3000);
    EXPECT_EQ(Modules().find("module-ladspa-sink"), std::string::npos);
    ASSERT_EQ(Read(playback_, "Enable_EQ_GFX", &text), 0);
    EXPECT_EQ(text, "0");
}

TEST_F(ConfLibTest, VoiceChangerIsAPitchFilterOnTheMicrophoneThatApplicationsRecord) {
    if (!PitchInstalled()) {
        // Without the pitch plugin, the switch is kept but answers 4.
        EXPECT_EQ(Write(capture_, "Enable_MAGICVOICE", 1), 4);
        GTEST_SKIP() << "no LADSPA pitch shifter (swh-plugins) here: the voice changer is reported as not available";
    }
    // The headset microphone is made the default source first, so switching the voice changer on
    // can be seen to move the default to zorv_headset_voice.
    ASSERT_EQ(server_.Tool({"pactl", "set-default-source", "zorv_headset_mic"}), 0);
    ASSERT_EQ(Write(capture_, "Enable_MAGICVOICE", 1), 0);
    ASSERT_EQ(Write(capture_, "Enable_MICECHO", 0), 0);  // as the engine follows every switch-on
    EXPECT_EQ(Pactl({"get-default-source"}), "zorv_headset_voice\n");
    // Selections 0 to 3 map in order to these pitch factors. Each must load the pitch filter with
    // its factor and feed it from the microphone through a loopback into zorv_voice_filter;
    // selection 4 is refused.
    const char* pitches[] = {"control=1.50", "control=0.75", "control=1.90", "control=0.55"};
    for (int voice = 1; voice <= 4; ++voice) {
        SCOPED_TRACE(voice);
        ASSERT_EQ(Write(capture_, "MagicVoice_Selection", voice - 1), 0);
        const std::string modules = Modules();
        EXPECT_NE(modules.find(std::string("plugin=pitch_scale_1193 label=pitchScale ") + pitches[voice - 1]), std::string::npos)
            << modules;
        EXPECT_NE(modules.find("module-loopback\tsource=zorv_headset_mic sink=zorv_voice_filter"), std::string::npos);
        std::string text;
        ASSERT_EQ(Read(capture_, "MagicVoice_Selection", &text), 0);
        EXPECT_EQ(text, std::to_string(voice - 1));
        ASSERT_EQ(Read(capture_, "Enable_MAGICVOICE", &text), 0);
        EXPECT_EQ(text, "1");
    }
    EXPECT_NE(Write(capture_, "MagicVoice_Selection", 4), 0);

    // The echo follows the changed voice; alone, it is the only filter.
    if (fs::exists("/usr/lib/ladspa/tape_delay_1211.so")) {
        // With both effects on, the pitch filter plays into zorv_echo_filter and the tape delay
        // into zorv_voice_bus. With the voice off, the loopback feeds the echo filter directly and
        // the default source stays zorv_headset_voice.
        ASSERT_EQ(Write(capture_, "Enable_MICECHO", 1), 0);
        std::string modules = Modules();
        EXPECT_NE(modules.find("sink_name=zorv_voice_filter"), std::string::npos);
        EXPECT_NE(modules.find("master=zorv_echo_filter plugin=pitch_scale_1193"), std::string::npos) << modules;
        EXPECT_NE(modules.find("master=zorv_voice_bus plugin=tape_delay_1211 label=tapeDelay"), std::string::npos) << modules;
        ASSERT_EQ(Write(capture_, "Enable_MAGICVOICE", 0), 0);
        modules = Modules();
        EXPECT_EQ(modules.find("pitch_scale_1193"), std::string::npos) << modules;
        EXPECT_NE(modules.find("module-loopback\tsource=zorv_headset_mic sink=zorv_echo_filter"), std::string::npos) << modules;
        EXPECT_EQ(Pactl({"get-default-source"}), "zorv_headset_voice\n");
        std::string text;
        ASSERT_EQ(Read(capture_, "Enable_MICECHO", &text), 0);
        EXPECT_EQ(text, "1");
        ASSERT_EQ(Write(capture_, "Enable_MICECHO", 0), 0);
    } else {
        // The tape delay is expected wherever the pitch shifter is installed, so its absence fails
        // the test instead of skipping it.
        ADD_FAILURE() << "swh-plugins' tape delay is missing beside its pitch shifter";
    }

    ASSERT_EQ(Write(capture_, "Enable_MAGICVOICE", 0), 0);
    // With both effects off, the default source returns to the headset microphone and no module
    // tagged with the owner property remains. The untagged default is restored because the server
    // is shared by the whole suite.
    EXPECT_EQ(Pactl({"get-default-source"}), "zorv_headset_mic\n");
    EXPECT_EQ(Modules().find("zorv.conflib.owner"), std::string::npos) << Modules();
    server_.Tool({"pactl", "set-default-source", "zorv_webcam_mic"});
}

// The engine calls from its UI thread, but nothing stops a second thread: calls take turns.
TEST_F(ConfLibTest, CallsFromSeveralThreadsTakeTurns) {
    std::atomic<int> failures{0};
    // Each level thread writes 15 values, base + 0.00 to base + 0.14. Its last write is therefore
    // 0.34 or 0.74, which is why only 34 or 74 may remain. The third thread reads from both
    // endpoints meanwhile, and every call must succeed.
    auto levels = [&](float base) {
        for (int i = 0; i < 15; ++i)
            if (Write(capture_, "VolumeScalarControl", base + 0.01f * static_cast<float>(i), -1) != 0) ++failures;
    };
    auto reads = [&] {
        std::string text;
        for (int i = 0; i < 15; ++i)
            if (Read(playback_, "GetSupportFeature", &text) != 0 || Read(capture_, "MuteControl", &text) != 0) ++failures;
    };
    std::thread first(levels, 0.2f), second(levels, 0.6f), third(reads);
    first.join();
    second.join();
    third.join();
    EXPECT_EQ(failures.load(), 0);
    const std::vector<int> percents = Percents(Pactl({"get-source-volume", "zorv_headset_mic"}));
    ASSERT_EQ(percents.size(), 2u);
    EXPECT_TRUE(percents[0] == 34 || percents[0] == 74) << percents[0] << ": the last write of one of the threads";
}

// Properties nothing on the server realises: kept, and every answer is a failure with the value.
TEST_F(ConfLibTest, UnrealisedPropertiesAreKeptAndReportedAsFailed) {
    struct Case {
        const char* name;
        const ConfLibDescriptor* endpoint;
    };
    // Each property reads "0" at first and answers 4 to every read and write, while a written 1 is
    // kept and read back.
    for (const Case& c : {Case{"Enable_ENC_LFX", &capture_}, Case{"Enable_RFX_GFX", &playback_}, Case{"RFX_ENVIRONMENT", &playback_},
                          Case{"RFX_ROOMSIZE", &playback_}}) {
        SCOPED_TRACE(c.name);
        std::string text;
        EXPECT_EQ(Read(*c.endpoint, c.name, &text), 4);
        EXPECT_EQ(text, "0");
        EXPECT_EQ(Write(*c.endpoint, c.name, 1), 4);
        EXPECT_EQ(Read(*c.endpoint, c.name, &text), 4);
        EXPECT_EQ(text, "1");
    }
    // The surround switch with its parameter block, as the engine's default write passes it.
    int32_t block[3] = {4, -1, 0};
    void* blockPointer = block;
    int32_t zero = 0;
    void* value = &zero;
    const std::u16string surround = u"VirtualSurroundEffectControl";
    EXPECT_EQ(Library().control(playback_, surround.c_str(), &value, &blockPointer, conflib::kWrite), 4);
}

// What a careless caller can hand the library: refused with a non-zero result, never a crash.
TEST_F(ConfLibTest, BadArgumentsAreRefused) {
    std::vector<char> buffer(conflib::kValueBufferSize, 0);
    void* value = buffer.data();
    void* nullValue = nullptr;
    const std::u16string mute = u"MuteControl";
    // Refused in turn: a null name, an unknown name, an empty name, a null value pointer, a
    // pointer to a null value, operation 2, mute on the playback endpoint, an all-zero descriptor,
    // and a write to the read-only feature list.
    EXPECT_NE(Library().control(capture_, nullptr, &value, nullptr, conflib::kRead), 0);
    EXPECT_NE(Library().control(capture_, u"NoSuchProperty", &value, nullptr, conflib::kRead), 0);
    EXPECT_NE(Library().control(capture_, u"", &value, nullptr, conflib::kRead), 0);
    EXPECT_NE(Library().control(capture_, mute.c_str(), nullptr, nullptr, conflib::kRead), 0);
    EXPECT_NE(Library().control(capture_, mute.c_str(), &nullValue, nullptr, conflib::kWrite), 0);
    EXPECT_NE(Library().control(capture_, mute.c_str(), &value, nullptr, 2), 0);
    EXPECT_NE(Library().control(playback_, mute.c_str(), &value, nullptr, conflib::kRead), 0) << "wrong endpoint";
    EXPECT_NE(Library().control(ConfLibDescriptor{}, mute.c_str(), &value, nullptr, conflib::kRead), 0);
    EXPECT_NE(Library().control(capture_, u"GetSupportFeature", &value, nullptr, conflib::kWrite), 0);
    // A name that fills its buffer exactly, without a terminator (the sanitizer build sees any overread).
    const std::u16string longer = u"MuteControlX";
    // The vector holds exactly the 12 units of the name with no terminator, so reading past it
    // leaves the allocation.
    std::vector<char16_t> unterminated(longer.begin(), longer.end());
    EXPECT_NE(Library().control(capture_, unterminated.data(), &value, nullptr, conflib::kRead), 0);
    float notANumber = NAN;
    void* nanValue = &notANumber;
    // A NaN level must be refused and not passed on to the server.
    EXPECT_NE(Library().control(capture_, u"VolumeScalarControl", &nanValue, nullptr, conflib::kWrite), 0);
    // A descriptor of an older device list.
    ConfLibDescriptor old = capture_;
    // A new device list makes descriptors from the previous one invalid.
    ASSERT_EQ(Library().createList(), 0);
    EXPECT_NE(Library().control(old, mute.c_str(), &value, nullptr, conflib::kRead), 0);
    // A null count pointer is refused. List 5 is refused and also sets the count to 0. In list 0,
    // index 1 and a null descriptor pointer are both refused.
    EXPECT_NE(Library().count(0, nullptr), 0);
    int32_t count = 7;
    EXPECT_NE(Library().count(5, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_NE(Library().byId(0, 1, &old), 0);
    EXPECT_NE(Library().byId(0, 0, nullptr), 0);
}

// Whatever the library loaded on the server goes with it: at ConfLibUnInit, at a normal process
// exit without it, and (found by the next process) after a crash.
TEST_F(ConfLibTest, NothingIsLeftOnTheServer) {
    // The filters are switched on only when both plugins exist; otherwise only monitoring is.
    // Either way at least one module tagged with the owner property must exist before UnInit
    // removes them all.
    const bool filters = PitchInstalled() && EqualiserInstalled();
    ASSERT_EQ(Write(capture_, "AAMuteControl", 0), 0);
    if (filters) {
        ASSERT_EQ(Write(playback_, "Enable_EQ_GFX", 1), 0);
        ASSERT_EQ(Write(capture_, "Enable_MAGICVOICE", 1), 0);
    }
    ASSERT_NE(Modules().find("zorv.conflib.owner"), std::string::npos);
    Library().uninit();
    EXPECT_EQ(Modules().find("zorv.conflib.owner"), std::string::npos) << Modules();

    // A process of its own (the client library refuses to work in a forked child).
    for (const std::string how : {"exit", "kill"}) {
        SCOPED_TRACE(how);
        // The probe is given 20 s. For "exit" it must end with 0 and leave no tagged module. For
        // "kill" it must end with -2, leave its modules behind, and the next init must remove
        // them.
        const int status = testsupport::WaitExit(
            testsupport::Spawn({ZORV_EXIT_PROBE, how, filters ? "filters" : "monitoring"}, folder_ / ("probe-" + how + ".log")),
            20000);
        if (how == "exit") {
            ASSERT_EQ(status, 0) << "the probe could not start monitoring";
            EXPECT_EQ(Modules().find("zorv.conflib.owner"), std::string::npos) << Modules();
        } else {
            ASSERT_EQ(status, -2) << "the probe was to die by its signal";
            ASSERT_NE(Modules().find("zorv.conflib.owner"), std::string::npos) << "the killed process left nothing";
            ASSERT_EQ(Library().init(), 0);  // finds the dead owner's modules
            EXPECT_EQ(Modules().find("zorv.conflib.owner"), std::string::npos) << Modules();
            Library().uninit();
        }
    }
}

// Another server, where at first nothing carries the headset's ids and no filter plugin can be
// found: the computer's own devices are never endpoints; the headset's sound card that comes later
// is followed, through its going and coming back, and the filters it cannot have are reported.
TEST(ConfLibHeadsetDevicesTest, OnlyTheHeadsetsOwnDevicesAreEndpointsAndTheyAreFollowed) {
    ASSERT_EQ(Library().Load(), "");
    const fs::path folder = fs::path(std::getenv("ZORV_TEST_TMP") ? std::getenv("ZORV_TEST_TMP") : "/tmp/zorv-osconflib-tests") / "follow";
    fs::remove_all(folder);
    fs::create_directories(folder / "no-plugins");
    // The server and the library both look for plugins here.
    setenv("LADSPA_PATH", (folder / "no-plugins").c_str(), 1);
    struct Restore {
        ~Restore() { unsetenv("LADSPA_PATH"); }
    } restore;
    testsupport::SoundServer server;
    // Nothing carries the headset's ids at first. zorv_two is the default sink, and its monitor's
    // microphone becomes the default source at 50 %.
    const std::string reason = server.Start(folder, folder / "run",
                                            {"module-null-sink sink_name=zorv_one", "module-null-sink sink_name=zorv_two",
                                             "module-remap-source master=zorv_two.monitor source_name=zorv_mic"},
                                            "zorv_two");
    if (!reason.empty()) GTEST_SKIP() << reason;
    ASSERT_EQ(server.Tool({"pactl", "set-default-source", "zorv_mic"}), 0);
    ASSERT_EQ(server.Tool({"pactl", "set-source-volume", "zorv_mic", "50%"}), 0);
    ASSERT_EQ(Library().init(), 0);
    ASSERT_EQ(Library().createList(), 0);
    auto counts = [] {
        int32_t playback = -1, capture = -1;
        Library().count(conflib::kPlaybackList, &playback);
        Library().count(conflib::kCaptureList, &capture);
        return std::vector<int32_t>{playback, capture};
    };
    // Neither list may take the computer's own devices, so both are empty and index 0 is refused.
    EXPECT_EQ(counts(), (std::vector<int32_t>{0, 0})) << "the default devices are not the headset's";
    ConfLibDescriptor playback{}, capture{};
    EXPECT_NE(Library().byId(conflib::kCaptureList, 0, &capture), 0);

    // The headset's sound card arrives: the same device list finds it.
    const std::string ids = "device.vendor.id=0c76 device.product.id=1630";
    std::string loaded;
    ASSERT_EQ(server.Tool({"pactl", "load-module", "module-null-sink", "sink_name=zorv_headset",
                           "sink_properties='" + ids + "'"}), 0);
    ASSERT_EQ(server.Tool({"pactl", "load-module", "module-remap-source", "master=zorv_headset.monitor",
                           "source_name=zorv_headset_mic", "source_properties='" + ids + "'"}, 10000, &loaded), 0);
    // pactl prints the new module's index as the first line, which is kept so that only the
    // microphone can be unloaded later.
    const std::string micModule = loaded.substr(0, loaded.find('\n'));
    // The device list made before the card arrived must pick up both tagged devices by itself
    // within 5 s, with no new createList.
    ASSERT_TRUE(testsupport::SoundServer::Sleeping([&] { return counts() == std::vector<int32_t>{1, 1}; }, 5000));
    ASSERT_EQ(Library().byId(conflib::kPlaybackList, 0, &playback), 0);
    ASSERT_EQ(Library().byId(conflib::kCaptureList, 0, &capture), 0);
    EXPECT_EQ(playback.word[1], conflib::kKindHeadsetOutput);
    EXPECT_EQ(capture.word[1], conflib::kKindMicrophone);
    EXPECT_EQ(Write(capture, "VolumeScalarControl", 0.37f, -1), 0);
    EXPECT_EQ(Percents(server.Query({"pactl", "get-source-volume", "zorv_headset_mic"})), (std::vector<int>{37, 37}));
    EXPECT_EQ(Percents(server.Query({"pactl", "get-source-volume", "zorv_mic"})), (std::vector<int>{50, 50}));
    std::string text;
    ASSERT_EQ(Read(playback, "GetSupportFeature", &text), 0);
    // The two characters after the first comma must be "1,", so field 1 is exactly "1". The pitch
    // bit is clear, since no plugin can be found.
    EXPECT_EQ(text.substr(text.find(',') + 1, 2), "1,") << "field 1 says the device was found by its ids";
    EXPECT_EQ(std::stoul(text) & 0x20000, 0u) << text;
    // Kept and reported as failed, on write and on read; nothing is loaded.
    EXPECT_EQ(Write(playback, "Enable_EQ_GFX", 1), 4);
    EXPECT_EQ(Write(playback, "EQ_Slider2", -5), 4);
    EXPECT_EQ(Write(capture, "Enable_MAGICVOICE", 1), 4);
    EXPECT_EQ(Write(capture, "Enable_MICECHO", 1), 4);
    EXPECT_EQ(Read(playback, "Enable_EQ_GFX", &text), 4);
    EXPECT_EQ(text, "1");
    EXPECT_EQ(Read(playback, "EQ_Slider2", &text), 4);
    EXPECT_EQ(text, "-5");
    EXPECT_EQ(Read(capture, "Enable_MAGICVOICE", &text), 4);
    EXPECT_EQ(text, "1");
    EXPECT_EQ(server.Query({"pactl", "list", "short", "modules"}).find("ladspa"), std::string::npos);

    // Its microphone goes (the sound card switched off): calls say the device is gone and reach
    // no other microphone; it comes back and the same descriptor reaches it again.
    ASSERT_EQ(server.Tool({"pactl", "unload-module", micModule}), 0);
    ASSERT_TRUE(testsupport::SoundServer::Sleeping([&] { return counts()[1] == 0; }, 5000));
    // With the microphone unloaded, the old descriptor answers 5 and the untagged microphone keeps
    // its 50 %. After the reload, the same descriptor reaches the new source and sets it to 20 %.
    EXPECT_EQ(Write(capture, "VolumeScalarControl", 0.2f, -1), 5);
    EXPECT_EQ(Percents(server.Query({"pactl", "get-source-volume", "zorv_mic"})), (std::vector<int>{50, 50}));
    ASSERT_EQ(server.Tool({"pactl", "load-module", "module-remap-source", "master=zorv_headset.monitor",
                           "source_name=zorv_headset_mic", "source_properties='" + ids + "'"}), 0);
    ASSERT_TRUE(testsupport::SoundServer::Sleeping([&] { return counts()[1] == 1; }, 5000));
    EXPECT_EQ(Write(capture, "VolumeScalarControl", 0.2f, -1), 0);
    EXPECT_EQ(Percents(server.Query({"pactl", "get-source-volume", "zorv_headset_mic"})), (std::vector<int>{20, 20}));
    Library().uninit();
}

// The desktop's sound service restarted under a running program: the next call connects again.
TEST(ConfLibRestartTest, CallsAfterAServerRestartReachTheNewServer) {
    ASSERT_EQ(Library().Load(), "");
    // The folder is wiped before the server starts; the sink and its microphone both carry the
    // ids.
    const fs::path folder = fs::path(std::getenv("ZORV_TEST_TMP") ? std::getenv("ZORV_TEST_TMP") : "/tmp/zorv-osconflib-tests") / "restart";
    fs::remove_all(folder);
    const std::string ids = "device.vendor.id=0c76 device.product.id=1630";
    const std::vector<std::string> modules = {"module-null-sink sink_name=zorv_out sink_properties='" + ids + "'",
                                              "module-remap-source master=zorv_out.monitor source_name=zorv_mic "
                                              "source_properties='" + ids + "'"};
    testsupport::SoundServer server;
    std::string reason = server.Start(folder, folder / "run", modules, "zorv_out");
    if (!reason.empty()) GTEST_SKIP() << reason;
    ASSERT_EQ(server.Tool({"pactl", "set-default-source", "zorv_mic"}), 0);
    ASSERT_EQ(Library().init(), 0);
    ASSERT_EQ(Library().createList(), 0);
    ConfLibDescriptor capture{};
    ASSERT_EQ(Library().byId(conflib::kCaptureList, 0, &capture), 0);
    // Monitoring is switched on before the server stops, so its return on the new server can be
    // checked.
    ASSERT_EQ(Write(capture, "AAMuteControl", 0), 0);

    server.Stop();
    // While no server runs, a write must fail. After the restart, the first write must succeed and
    // set the level to 30 %.
    EXPECT_NE(Write(capture, "VolumeScalarControl", 0.3f, -1), 0) << "no server, no success";
    reason = server.Start(folder, folder / "run", modules, "zorv_out");
    ASSERT_TRUE(reason.empty()) << reason;
    ASSERT_EQ(server.Tool({"pactl", "set-default-source", "zorv_mic"}), 0);
    EXPECT_EQ(Write(capture, "VolumeScalarControl", 0.3f, -1), 0) << "the first call after the restart connects";
    EXPECT_EQ(Percents(server.Query({"pactl", "get-source-volume", "zorv_mic"})), (std::vector<int>{30, 30}));
    // The loopback went with the old server; monitoring, still switched on, comes back on the new one.
    std::string text;
    // The switch still reads "0" after the restart, and a loopback exists on the new server;
    // UnInit removes it there.
    ASSERT_EQ(Read(capture, "AAMuteControl", &text), 0);
    EXPECT_EQ(text, "0");
    EXPECT_NE(server.Query({"pactl", "list", "short", "modules"}).find("module-loopback"), std::string::npos);
    Library().uninit();
    EXPECT_EQ(server.Query({"pactl", "list", "short", "modules"}).find("module-loopback"), std::string::npos);
}

// A hung server (stopped, here) costs one time-out; calls after it fail at once until it answers.
TEST(ConfLibRestartTest, AHungServerCostsOneTimeOut) {
    ASSERT_EQ(Library().Load(), "");
    const fs::path folder = fs::path(std::getenv("ZORV_TEST_TMP") ? std::getenv("ZORV_TEST_TMP") : "/tmp/zorv-osconflib-tests") / "hung";
    fs::remove_all(folder);
    testsupport::SoundServer server;
    const std::string ids = "device.vendor.id=0c76 device.product.id=1630";
    const std::string reason = server.Start(folder, folder / "run",
                                            {"module-null-sink sink_name=zorv_out sink_properties='" + ids + "'",
                                             "module-remap-source master=zorv_out.monitor source_name=zorv_mic "
                                             "source_properties='" + ids + "'"},
                                            "zorv_out");
    if (!reason.empty()) GTEST_SKIP() << reason;
    ASSERT_EQ(server.Tool({"pactl", "set-default-source", "zorv_mic"}), 0);
    ASSERT_EQ(Library().init(), 0);
    ASSERT_EQ(Library().createList(), 0);
    ConfLibDescriptor capture{};
    ASSERT_EQ(Library().byId(conflib::kCaptureList, 0, &capture), 0);
    ASSERT_EQ(Write(capture, "AAMuteControl", 0), 0);

    // SIGSTOP freezes the server without closing its socket, so calls receive no answer instead of
    // a refusal.
    kill(server.Pid(), SIGSTOP);
    auto timed = [&](float level, int32_t* result) {
        const auto start = std::chrono::steady_clock::now();
        *result = Write(capture, "VolumeScalarControl", level, -1);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    int32_t result = 0;
    // The first write must give up with 3 in under 6 s. The next one must fail in under 1 s rather
    // than wait the time-out again.
    EXPECT_LT(timed(0.3f, &result), 6000);
    EXPECT_EQ(result, 3);
    EXPECT_LT(timed(0.3f, &result), 1000) << "the second call waits for the hung server again";
    EXPECT_NE(result, 0);
    kill(server.Pid(), SIGCONT);
    // After SIGCONT, writes are retried for up to 8 s until one succeeds, and the level must then
    // be 30 %.
    EXPECT_TRUE(testsupport::SoundServer::Sleeping([&] { return Write(capture, "VolumeScalarControl", 0.3f, -1) == 0; }, 8000));
    EXPECT_EQ(Percents(server.Query({"pactl", "get-source-volume", "zorv_mic"})), (std::vector<int>{30, 30}));

    // Ending while the server hangs does not wait for it either (a program's exit stays quick);
    // the loopback left behind is removed by the next start.
    kill(server.Pid(), SIGSTOP);
    // With the server frozen again, a write fails with 3, and UnInit must return within 1 s. The
    // loopback it could not remove is still there after SIGCONT, and the next init removes it.
    EXPECT_EQ(timed(0.4f, &result) >= 0 && result == 3, true);
    const auto start = std::chrono::steady_clock::now();
    Library().uninit();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    kill(server.Pid(), SIGCONT);
    ASSERT_NE(server.Query({"pactl", "list", "short", "modules"}).find("module-loopback"), std::string::npos);
    ASSERT_EQ(Library().init(), 0);
    EXPECT_EQ(server.Query({"pactl", "list", "short", "modules"}).find("module-loopback"), std::string::npos);
    Library().uninit();
}

// No sound server: initialisation fails, the lists are empty and every call fails cleanly.
TEST(ConfLibNoServerTest, EverythingFailsCleanly) {
    ASSERT_EQ(Library().Load(), "");
    // The previous value is saved, with an empty string when unset, and the variable is pointed at
    // a socket path that does not exist. Only EXPECTs follow, so the restore at the end always
    // runs.
    const std::string saved = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/zorv-no-server/native", 1);
    EXPECT_NE(Library().init(), 0);
    EXPECT_NE(Library().createList(), 0);
    // The count starts at 5 so the test can see that a failing count call writes 0.
    int32_t count = 5;
    EXPECT_NE(Library().count(conflib::kPlaybackList, &count), 0);
    EXPECT_EQ(count, 0);
    ConfLibDescriptor descriptor{};
    EXPECT_NE(Library().byId(conflib::kPlaybackList, 0, &descriptor), 0);
    std::string text;
    // A zeroed descriptor from the failed lookup must fail both read and write, while UnInit still
    // returns 0.
    EXPECT_NE(Read(descriptor, "MuteControl", &text), 0);
    EXPECT_NE(Write(descriptor, "VolumeScalarControl", 0.5f, -1), 0);
    EXPECT_EQ(Library().uninit(), 0);
    if (saved.empty()) unsetenv("PULSE_SERVER");
    else setenv("PULSE_SERVER", saved.c_str(), 1);
}

}  // namespace
