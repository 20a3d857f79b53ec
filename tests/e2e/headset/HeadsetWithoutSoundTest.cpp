// The headset where the sound system cannot do what is asked. Without a sound server its lights
// start at once, whether it was plugged in before the window opened or after, with nobody at the
// screen to answer anything, and its audio panels say in the page what is missing. With a server
// that refuses a setting, the panel's notice moves nothing and goes when it no longer applies.
#include <QApplication>
#include <QElapsedTimer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "app/devicelist/DeviceList.h"
#include "device/registry/ModelRegistry.h"
#include "engines/headset/TorvanelHS6533Device.h"
#include "tests/e2e/headset/PanelBounds.h"
#include "tests/e2e/journey/JourneyFixture.h"
#include "toolkit/Button.h"
#include "toolkit/Container.h"
#include "toolkit/ResourceManager.h"
#include "tests/support/SoundServer.h"
#include "tools/zorv-emulator/HeadsetEmulator.h"

using namespace journey;

namespace {

constexpr size_t kReportsPerFrame = 12;

class HeadsetWithoutSoundTest : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        // A socket nobody listens on: the audio library finds no sound server.
        if (!getenv("PULSE_SERVER")) setenv("PULSE_SERVER", ("unix:" + (dir_ / "no-sound-server").string()).c_str(), 1);
        ResetModelRegistry();
        const DeviceFileReport report = LoadDeviceFiles(DeviceFileFolders());
        for (const std::string& problem : report.problems) ADD_FAILURE() << problem;
        // Nobody answers a message box: one that opens is noted and closed.
        watchdog_.setInterval(100);
        QObject::connect(&watchdog_, &QTimer::timeout, [this] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                boxSeen_ = true;
                box->close();
            }
        });
        watchdog_.start();
    }
    void TearDown() override {
        watchdog_.stop();
        JourneyTest::TearDown();
        headset_.reset();
        ResetModelRegistry();
        if (server_.Pid() <= 0) unsetenv("PULSE_SERVER");
    }

    void PlugHeadset() {
        emu::AccessoryOptions options;
        options.name = "headset";
        options.dir = dir_.string();
        headset_ = std::make_unique<emu::EmulatedHeadset>(options);
        std::string error;
        ASSERT_TRUE(headset_->Start(error)) << error;
    }

    CTorvanelHS6533Device* HeadsetEngine() const {
        if (!window_ || !window_->DeviceList()) return nullptr;
        for (const DevicePageRecord& page : window_->DeviceList()->Pages())
            if (page.engine)
                if (void* headset = page.engine->GetInterface(CTorvanelHS6533Device::kClassName))
                    return static_cast<CTorvanelHS6533Device*>(headset);
        return nullptr;
    }

    // The notice shows the text of this key, in the window's language.
    static bool Shows(DuiLib::CControlUI* notice, const char* key) {
        return notice->IsVisible() && notice->GetText() == DuiLib::CResourceManager::GetInstance()->GetText(key);
    }

    // From the moment the page connects, a whole frame of zone reports reaches the headset
    // within a second; the audio side, which finds no sound server, holds nothing up.
    void ExpectLightsWithinASecond() {
        ASSERT_TRUE(PumpUntil([&] {
            CTorvanelHS6533Device* engine = HeadsetEngine();
            return engine && engine->CommandChannel().IsConnected();
        }, 8000)) << "the headset's page did not connect";
        QElapsedTimer clock;
        clock.start();
        const bool lit = PumpUntil([&] { return headset_->Snapshot().zoneReports.size() >= kReportsPerFrame; }, 1000);
        EXPECT_TRUE(lit) << "no zone reports " << clock.elapsed() << " ms after the headset connected";
        EXPECT_FALSE(boxSeen_) << "a message box waited for a click";
    }

    // The headset's page, on the tab of its equaliser, as a click on the strip's tab shows it.
    void ShowTab(CTorvanelHS6533Device& engine, const std::string& tab) {
        DuiLib::CControlUI* option = engine.FindSubControl(tab);
        ASSERT_NE(option, nullptr) << tab;
        Click(option);
        Pump(50);
    }

    std::unique_ptr<emu::EmulatedHeadset> headset_;
    testsupport::SoundServer server_;
    QTimer watchdog_;
    bool boxSeen_ = false;
};

TEST_F(HeadsetWithoutSoundTest, PluggedBeforeStartLightsAtOnceAndThePageSaysWhatIsMissing) {
    PlugHeadset();
    Open();
    ExpectLightsWithinASecond();
    CTorvanelHS6533Device* engine = HeadsetEngine();
    ASSERT_NE(engine, nullptr);
    // The audio side's finding is in the page, in the window's language, once.
    DuiLib::CControlUI* notice = engine->FindSubControl("6533_audio_notice");
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return notice->IsVisible(); }, 3000));
    EXPECT_TRUE(Shows(notice, kAudioNoServerKey)) << notice->GetText();
    EXPECT_NE(DuiLib::CResourceManager::GetInstance()->GetText(kAudioNoServerKey), kAudioNoServerKey);
    EXPECT_FALSE(boxSeen_);
    // The lighting goes on streaming.
    const size_t before = headset_->Snapshot().zoneReports.size();
    EXPECT_TRUE(PumpUntil([&] { return headset_->Snapshot().zoneReports.size() >= before + kReportsPerFrame; }, 1000));
}

TEST_F(HeadsetWithoutSoundTest, PluggedAfterStartLightsAtOnce) {
    Open();
    Pump(300);
    PlugHeadset();
    ExpectLightsWithinASecond();
}

constexpr const char* kHeadsetIds = "device.vendor.id=0c76 device.product.id=1630";

// A sound server of the test's own, with the modules a case gives it.
class HeadsetSoundServerTest : public HeadsetWithoutSoundTest {
protected:
    void StartServer(const std::vector<std::string>& modules, const std::string& defaultSink, bool filterPlugins) {
        const char* root = std::getenv("ZORV_TEST_TMP");
        folder_ = std::filesystem::path(root && *root ? root : "/tmp/zorv-headset-sound") / "sound";
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "no-plugins");
        if (!filterPlugins) setenv("LADSPA_PATH", (folder_ / "no-plugins").c_str(), 1);
        serverError_ = server_.Start(folder_, folder_ / "run", modules, defaultSink);
    }
    void TearDown() override {
        HeadsetWithoutSoundTest::TearDown();
        server_.Stop();
        unsetenv("LADSPA_PATH");
    }
    std::string Pactl(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"pactl"};
        argv.insert(argv.end(), args.begin(), args.end());
        return server_.Query(argv);
    }
    std::string LoadModule(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"load-module"};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string index = Pactl(argv);
        return index.substr(0, index.find('\n'));
    }
    // The server's filter of a plugin ("mbeq", "pitchScale") as "label master controls", empty
    // when there is none; the owner's process id is left out, so two runs compare equal.
    std::string Filter(const std::string& label) const {
        std::istringstream modules(Pactl({"list", "short", "modules"}));
        for (std::string line; std::getline(modules, line);)
            if (Field(line, "label") == label) return label + " " + Field(line, "master") + " " + Field(line, "control");
        return {};
    }
    // The loopback that lets the user hear the microphone, as "source sink"; empty when there is none.
    std::string Monitoring() const {
        std::istringstream modules(Pactl({"list", "short", "modules"}));
        for (std::string line; std::getline(modules, line);)
            if (line.find("\tmodule-loopback\t") != std::string::npos && Field(line, "sink") != "zorv_voice_filter")
                return Field(line, "source") + " " + Field(line, "sink");
        return {};
    }
    static std::string Field(const std::string& arguments, const std::string& key) {
        std::smatch match;
        const std::regex field("(^|\\s)" + key + "=(\\S+)");
        return std::regex_search(arguments, match, field) ? match[2].str() : std::string();
    }
    static bool FilterPluginsInstalled() {
        for (const char* folder : {"/usr/lib/ladspa", "/usr/lib/x86_64-linux-gnu/ladspa"})
            if (std::filesystem::exists(std::filesystem::path(folder) / "mbeq_1197.so") &&
                std::filesystem::exists(std::filesystem::path(folder) / "pitch_scale_1193.so"))
                return true;
        return false;
    }

    // The computer's own output and microphone, which the headset's settings never reach.
    struct BuiltInLook {
        testsupport::DeviceLook speakers;
        testsupport::DeviceLook microphone;
        bool operator==(const BuiltInLook&) const = default;
    };
    BuiltInLook LookAtBuiltIn() const {
        return {testsupport::LookAt(server_, false, "zorv_speakers"), testsupport::LookAt(server_, true, "zorv_webcam_mic")};
    }
    void ExpectBuiltInUntouched(const BuiltInLook& before, const char* when) const {
        const BuiltInLook now = LookAtBuiltIn();
        EXPECT_TRUE(now == before) << when << ":\n" << now.speakers.Describe() << now.microphone.Describe() << "before:\n"
                               << before.speakers.Describe() << before.microphone.Describe();
        EXPECT_TRUE(now.speakers.attached.empty() && now.microphone.attached.empty()) << when;
    }
    static std::vector<std::string> BuiltInModules() {
        return {"module-null-sink sink_name=zorv_speakers", "module-null-sink sink_name=zorv_webcam_bus",
                "module-remap-source master=zorv_webcam_bus.monitor source_name=zorv_webcam_mic"};
    }
    // Levels and a mute that are nobody's defaults, so a change by us would show.
    void SetBuiltInLevels() {
        server_.Tool({"pactl", "set-default-source", "zorv_webcam_mic"});
        server_.Tool({"pactl", "set-source-volume", "zorv_webcam_mic", "20%"});
        server_.Tool({"pactl", "set-sink-volume", "zorv_speakers", "45%"});
        server_.Tool({"pactl", "set-sink-mute", "zorv_speakers", "1"});
    }
    bool Selected(CTorvanelHS6533Device& engine, const std::string& name) const {
        DuiLib::CControlUI* control = engine.FindSubControl(name);
        auto* option = control ? static_cast<DuiLib::COptionUI*>(control->GetInterface("Option")) : nullptr;
        return option && option->IsSelected();
    }

    // Whether all of a control is inside the window and its panel.
    void ExpectInView(DuiLib::CControlUI* control, DuiLib::CControlUI* panel) {
        const QRect window(QPoint(0, 0), window_->GetHostWidget()->size());
        EXPECT_TRUE(control->IsVisible()) << control->GetName();
        EXPECT_TRUE(window.contains(PlaceOf(control))) << control->GetName() << " " << Describe(PlaceOf(control));
        EXPECT_TRUE(PlaceOf(panel).contains(PlaceOf(control))) << control->GetName() << " " << Describe(PlaceOf(control));
    }
    CTorvanelHS6533Device* PlugOpenAndConnect() {
        PlugHeadset();
        Open();
        const bool connected = PumpUntil([&] {
            CTorvanelHS6533Device* engine = HeadsetEngine();
            return engine && engine->CommandChannel().IsConnected();
        }, 8000);
        Pump(600);
        return connected ? HeadsetEngine() : nullptr;
    }

    std::filesystem::path folder_;
    std::string serverError_;
};

// The headset's devices, whose equaliser cannot be made (no filter plugins).
class HeadsetSettingRefusedTest : public HeadsetSoundServerTest {
protected:
    void SetUp() override {
        const std::string ids = kHeadsetIds;
        StartServer({"module-null-sink sink_name=zorv_headset sink_properties='" + ids + "'",
                     "module-null-sink sink_name=zorv_mic_bus",
                     "module-remap-source master=zorv_mic_bus.monitor source_name=zorv_headset_mic "
                     "source_properties='" + ids + "'"},
                    "zorv_headset", false);
        HeadsetSoundServerTest::SetUp();
    }
};

TEST_F(HeadsetSettingRefusedTest, SettingRefusedNoticeMovesNothingAndGoesWhenItNoLongerApplies) {
    if (!serverError_.empty()) GTEST_SKIP() << serverError_;
    CTorvanelHS6533Device* connected = PlugOpenAndConnect();
    ASSERT_NE(connected, nullptr) << "the headset's page did not connect";
    CTorvanelHS6533Device& engine = *connected;
    ShowTab(engine, "6533_voice_Op_tab");
    DuiLib::CControlUI* panel = engine.FindSubControl("Voice6533ControlItem");
    DuiLib::CControlUI* notice = engine.FindSubControl("6533_audio_notice");
    ASSERT_TRUE(panel && notice);
    ASSERT_TRUE(panel->IsVisible());
    EXPECT_FALSE(notice->IsVisible());
    const char* kept[] = {"custom_eq_name_combo", "hs_EQ_btn_delete", "custom_eq_name_edit", "hs_EQ_btn_save",
                          "6533_MicIn_slider", "6533_MicMoniter_slider"};
    std::map<std::string, QRect> before;
    for (const char* name : kept) {
        before[name] = PlaceOf(engine.FindSubControl(name));
        ExpectInView(engine.FindSubControl(name), panel);
    }

    // A preset the sound system cannot apply: the notice says so, and nothing moves.
    Click(engine.FindSubControl("6533_eq_option_3"));
    ASSERT_TRUE(PumpUntil([&] { return notice->IsVisible(); }, 3000));
    EXPECT_TRUE(Shows(notice, kAudioFailedKey)) << notice->GetText();
    Pump(50);
    for (const char* name : kept) {
        EXPECT_EQ(PlaceOf(engine.FindSubControl(name)), before[name]) << name;
        ExpectInView(engine.FindSubControl(name), panel);
    }
    ExpectInView(notice, panel);
    Screenshot("journey_headset_setting_refused");

    // The next setting that is applied takes the notice away.
    Click(engine.FindSubControl("6533_MicIn_slider"));
    EXPECT_TRUE(PumpUntil([&] { return !notice->IsVisible(); }, 3000));

    // Refused again, then another tab: the voice changer's panel does not carry it over.
    Click(engine.FindSubControl("6533_eq_option_4"));
    ASSERT_TRUE(PumpUntil([&] { return notice->IsVisible(); }, 3000));
    ShowTab(engine, "magic_Op_tab");
    EXPECT_TRUE(engine.FindSubControl("MagicControlItem")->IsVisible());
    EXPECT_FALSE(engine.FindSubControl("magic_audio_notice")->IsVisible());
    ShowTab(engine, "6533_voice_Op_tab");
    EXPECT_FALSE(notice->IsVisible());
    EXPECT_FALSE(boxSeen_);
}

TEST_F(HeadsetSettingRefusedTest, SurroundTabShowsItsOwnPanelWhichSaysSurroundIsNotAppliedHere) {
    if (!serverError_.empty()) GTEST_SKIP() << serverError_;
    CTorvanelHS6533Device* connected = PlugOpenAndConnect();
    ASSERT_NE(connected, nullptr) << "the headset's page did not connect";
    CTorvanelHS6533Device& engine = *connected;
    ShowTab(engine, "magic_Op_tab");
    ASSERT_TRUE(engine.FindSubControl("MagicControlItem")->IsVisible());
    ShowTab(engine, "Virtual7.1_Op_tab");
    DuiLib::CControlUI* surround = engine.FindSubControl("SurroundControlItem");
    ASSERT_NE(surround, nullptr);
    EXPECT_TRUE(surround->IsVisible());
    EXPECT_FALSE(engine.FindSubControl("MagicControlItem")->IsVisible());
    EXPECT_FALSE(engine.FindSubControl("LightControlItem")->IsVisible());
    DuiLib::CControlUI* notice = engine.FindSubControl("hs_surround_notice");
    ASSERT_NE(notice, nullptr);
    ExpectInView(notice, surround);
    Screenshot("journey_headset_surround");
}

// The computer's own output and microphone only; the headset's sound card comes later.
class HeadsetSoundCardLaterTest : public HeadsetSoundServerTest {
protected:
    void SetUp() override {
        StartServer(BuiltInModules(), "zorv_speakers", true);
        if (serverError_.empty()) SetBuiltInLevels();
        HeadsetSoundServerTest::SetUp();
    }
};

TEST_F(HeadsetSoundCardLaterTest, SoundCardComesLaterAndGoesAndOnlyItTakesTheHeadsetsSettings) {
    if (!serverError_.empty()) GTEST_SKIP() << serverError_;
    const BuiltInLook builtIn = LookAtBuiltIn();
    CTorvanelHS6533Device* engine = PlugOpenAndConnect();
    ASSERT_NE(engine, nullptr) << "the headset's page did not connect";
    QElapsedTimer sinceBound;  // the HID interface is bound (the page connected) at the latest now
    sinceBound.start();
    ShowTab(*engine, "6533_voice_Op_tab");
    DuiLib::CControlUI* notice = engine->FindSubControl("6533_audio_notice");
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return notice->IsVisible(); }, 3000));
    EXPECT_TRUE(Shows(notice, kAudioNoCardKey)) << notice->GetText();
    Screenshot("journey_headset_no_sound_card");

    // Neither the microphone slider nor an equaliser preset nor the voice changer reaches the
    // computer's own devices; the choices are kept for the headset.
    DuiLib::CControlUI* micSlider = engine->FindSubControl("6533_MicIn_slider");
    Click(micSlider);
    Click(engine->FindSubControl("6533_eq_option_4"));
    ShowTab(*engine, "magic_Op_tab");
    Click(engine->FindSubControl("magic_enable_option"));
    Click(engine->FindSubControl("magic_option_2"));
    Pump(300);
    EXPECT_EQ(engine->AudioState().EqType, 4);
    EXPECT_EQ(engine->AudioState().MagicEnable, 1);
    EXPECT_EQ(engine->AudioState().MagicType, 2);
    EXPECT_EQ(testsupport::Percents(Pactl({"get-source-volume", "zorv_webcam_mic"})), (std::vector<int>{20, 20}));
    ExpectBuiltInUntouched(builtIn, "settings chosen while the sound card is missing");
    ShowTab(*engine, "6533_voice_Op_tab");

    // The sound card arrives 3 s after the HID interface was bound: the page binds to it, puts
    // the profile's settings on it and says nothing is missing any more; the slider now sets the
    // headset's microphone.
    Pump(std::max<int>(0, 3000 - static_cast<int>(sinceBound.elapsed())));
    const std::string ids = kHeadsetIds;
    ASSERT_FALSE(LoadModule({"module-null-sink", "sink_name=zorv_headset", "sink_properties='" + ids + "'"}).empty());
    const std::string mic = LoadModule({"module-remap-source", "master=zorv_headset.monitor",
                                        "source_name=zorv_headset_mic", "source_properties='" + ids + "'"});
    ASSERT_FALSE(mic.empty());
    EXPECT_TRUE(PumpUntil([&] { return !notice->IsVisible(); }, 5000)) << notice->GetText();
    if (FilterPluginsInstalled()) {
        // The equaliser in front of the headset's output with the preset's gains (not flat), and
        // the voice changer fed from the headset's microphone.
        EXPECT_TRUE(PumpUntil([&] { return Filter("mbeq").rfind("mbeq zorv_headset ", 0) == 0; }, 3000))
            << Pactl({"list", "short", "modules"});
        EXPECT_EQ(Filter("mbeq").find(" 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"), std::string::npos) << Filter("mbeq");
        EXPECT_FALSE(Filter("pitchScale").empty()) << Pactl({"list", "short", "modules"});
        EXPECT_NE(Pactl({"list", "short", "modules"}).find("source=zorv_headset_mic sink=zorv_voice_filter"), std::string::npos)
            << Pactl({"list", "short", "modules"});
    }
    ExpectBuiltInUntouched(builtIn, "the sound card bound");
    ASSERT_EQ(server_.Tool({"pactl", "set-source-volume", "zorv_headset_mic", "90%"}), 0);
    Click(micSlider);
    const int level = engine->AudioState().MicInValue;
    EXPECT_NE(level, 90);
    EXPECT_TRUE(PumpUntil([&] {
        return testsupport::Percents(Pactl({"get-source-volume", "zorv_headset_mic"})) == std::vector<int>{level, level};
    }, 3000)) << Pactl({"get-source-volume", "zorv_headset_mic"});
    ExpectBuiltInUntouched(builtIn, "the headset's microphone set");

    // Switched off again: the notice comes back, the headset's filters go with the card, and the
    // computer's own devices are still as they were.
    ASSERT_EQ(server_.Tool({"pactl", "unload-module", mic}), 0);
    EXPECT_TRUE(PumpUntil([&] { return notice->IsVisible(); }, 5000));
    EXPECT_TRUE(Shows(notice, kAudioNoCardKey)) << notice->GetText();
    Pump(300);
    ExpectBuiltInUntouched(builtIn, "the sound card gone");
    EXPECT_FALSE(boxSeen_);
}

// The headset's output and microphone beside the computer's own, and a profile folder that outlives
// the manager's process: the first run is a process of its own, which sets the equaliser, the
// voice changer and monitoring and ends (the audio library takes its filters away with it); then
// the manager starts again in this process.
constexpr const char* kFirstRunFolder = "ZORV_HEADSET_FIRST_RUN";

class HeadsetRestartTest : public HeadsetSoundServerTest {
protected:
    void SetUp() override {
        if (const char* folder = getenv(kFirstRunFolder)) {
            firstRun_ = true;  // the server is the parent's, found through the environment
            profileHome_ = folder;
        } else {
            const std::string ids = kHeadsetIds;
            std::vector<std::string> modules = BuiltInModules();
            modules.push_back("module-null-sink sink_name=zorv_headset sink_properties='" + ids + "'");
            modules.push_back("module-null-sink sink_name=zorv_mic_bus");
            modules.push_back("module-remap-source master=zorv_mic_bus.monitor source_name=zorv_headset_mic "
                              "source_properties='" + ids + "'");
            StartServer(modules, "zorv_speakers", true);
            if (serverError_.empty()) SetBuiltInLevels();
            profileHome_ = folder_ / "profiles";
        }
        HeadsetSoundServerTest::SetUp();
        setenv("XDG_DATA_HOME", (profileHome_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (profileHome_ / "config").c_str(), 1);
    }

    // What the first run saw on the server once its settings were applied.
    std::filesystem::path SeenFile() const { return profileHome_ / "filters-seen.txt"; }

    bool firstRun_ = false;
    std::filesystem::path profileHome_;
};

// The first run of the restart below, started by it as a process of its own.
TEST_F(HeadsetRestartTest, FirstRunSetsTheEqualiserAndVoiceChangerThenEnds) {
    if (!firstRun_) GTEST_SKIP() << "the first process of RestartKeepsTheEqualiserAndVoiceChangerApplied, which starts it";
    CTorvanelHS6533Device* engine = PlugOpenAndConnect();
    ASSERT_NE(engine, nullptr) << "the headset's page did not connect";
    ShowTab(*engine, "6533_voice_Op_tab");
    Click(engine->FindSubControl("6533_eq_option_4"));
    Click(engine->FindSubControl("6533_MicMoniter_option"));
    ShowTab(*engine, "magic_Op_tab");
    Click(engine->FindSubControl("magic_enable_option"));
    Click(engine->FindSubControl("magic_option_2"));
    ASSERT_TRUE(PumpUntil([&] { return !Filter("mbeq").empty() && !Filter("pitchScale").empty() && !Monitoring().empty(); }, 5000))
        << Pactl({"list", "short", "modules"});
    std::ofstream(SeenFile()) << Filter("mbeq") << "\n" << Filter("pitchScale") << "\n" << Monitoring() << "\n";
}

TEST_F(HeadsetRestartTest, RestartKeepsTheEqualiserAndVoiceChangerApplied) {
    if (firstRun_) GTEST_SKIP() << "runs in the parent process only";
    if (!serverError_.empty()) GTEST_SKIP() << serverError_;
    if (!FilterPluginsInstalled()) GTEST_SKIP() << "the equaliser's and voice changer's LADSPA plugins are not installed";
    const BuiltInLook builtIn = LookAtBuiltIn();

    setenv(kFirstRunFolder, profileHome_.c_str(), 1);
    const auto log = folder_ / "first-run.log";
    const int status = testsupport::WaitExit(
        testsupport::Spawn({std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_brief=1",
                            "--gtest_filter=HeadsetRestartTest.FirstRun*"}, log), 90000);
    unsetenv(kFirstRunFolder);
    std::ifstream seenIn(SeenFile());
    std::string eqSeen, voiceSeen, monitoringSeen;
    std::getline(seenIn, eqSeen);
    std::getline(seenIn, voiceSeen);
    std::getline(seenIn, monitoringSeen);
    ASSERT_TRUE(status == 0 && !eqSeen.empty() && !voiceSeen.empty() && !monitoringSeen.empty())
        << "the first run failed (" << status << "):\n" << std::ifstream(log).rdbuf();
    // Preset 4 in front of the headset's output; voice 2 on the headset's microphone, which the
    // headset plays back.
    EXPECT_EQ(eqSeen.rfind("mbeq zorv_headset ", 0), 0u) << eqSeen;
    EXPECT_EQ(voiceSeen.rfind("pitchScale ", 0), 0u) << voiceSeen;
    EXPECT_EQ(monitoringSeen.find("zorv_speakers"), std::string::npos) << monitoringSeen;
    EXPECT_EQ(monitoringSeen.find("zorv_webcam_mic"), std::string::npos) << monitoringSeen;
    // That process took its filters away when it ended.
    EXPECT_TRUE(PumpUntil([&] { return Filter("mbeq").empty() && Filter("pitchScale").empty() && Monitoring().empty(); }, 3000))
        << Pactl({"list", "short", "modules"});
    ExpectBuiltInUntouched(builtIn, "after the first run");

    // The manager starts again: the profile's equaliser, voice changer and monitoring are on the
    // sound server with the values they had, on the headset's own devices, and the panels say so.
    CTorvanelHS6533Device* engine = PlugOpenAndConnect();
    ASSERT_NE(engine, nullptr) << "the headset's page did not connect";
    EXPECT_TRUE(PumpUntil([&] {
        return Filter("mbeq") == eqSeen && Filter("pitchScale") == voiceSeen && Monitoring() == monitoringSeen;
    }, 5000)) << Filter("mbeq") << " / " << eqSeen << "\n" << Filter("pitchScale") << " / " << voiceSeen << "\n"
              << Monitoring() << " / " << monitoringSeen;
    EXPECT_NE(Pactl({"list", "short", "modules"}).find("source=zorv_headset_mic sink=zorv_voice_filter"), std::string::npos)
        << Pactl({"list", "short", "modules"});
    ShowTab(*engine, "6533_voice_Op_tab");
    EXPECT_TRUE(Selected(*engine, "6533_eq_option_4"));
    EXPECT_TRUE(Selected(*engine, "6533_MicMoniter_option"));
    ShowTab(*engine, "magic_Op_tab");
    EXPECT_TRUE(Selected(*engine, "magic_enable_option"));
    EXPECT_TRUE(Selected(*engine, "magic_option_2"));
    EXPECT_EQ(engine->AudioState().EqType, 4);
    EXPECT_EQ(engine->AudioState().MagicType, 2);
    Pump(300);
    ExpectBuiltInUntouched(builtIn, "after the restart");
    EXPECT_FALSE(boxSeen_);
}

// Every tab of the headset's page as the user sees it, in English and Chinese, at the interface
// scales of a 1366 x 768 and a 1920 x 1080 screen; each panel's controls lie inside the window.
TEST_F(HeadsetSettingRefusedTest, TabScreenshotsInEnglishAndChineseAtBothScales) {
    if (!serverError_.empty()) GTEST_SKIP() << serverError_;
    CTorvanelHS6533Device* engine = PlugOpenAndConnect();
    ASSERT_NE(engine, nullptr) << "the headset's page did not connect";
    const struct {
        const char* tab;
        const char* panel;
        const char* shot;
    } tabs[] = {{"deng_Op_tab", "LightControlItem", "lighting"},
                {"6533_voice_Op_tab", "Voice6533ControlItem", "audio"},
                {"magic_Op_tab", "MagicControlItem", "voice"},
                {"Virtual7.1_Op_tab", "SurroundControlItem", "surround"}};
    for (const auto& [language, file] : {std::pair{"en", "lang/lan_en.xml"}, std::pair{"zh", "lang/lan_cn.xml"}}) {
        ASSERT_TRUE(DuiLib::CResourceManager::GetInstance()->LoadLanguage(file));
        DuiLib::CPaintManagerUI::ReloadAllText();
        for (int dpi : {96, 144}) {
            window_->ApplyInterfaceScale(dpi);
            Pump(200);
            for (const auto& tab : tabs) {
                SCOPED_TRACE(std::string(tab.tab) + " " + language + " " + std::to_string(dpi));
                ShowTab(*engine, tab.tab);
                // The audio panels with the notice the sound system's refusal shows.
                if (std::string(tab.shot) == "audio") Click(engine->FindSubControl("6533_eq_option_2"));
                if (std::string(tab.shot) == "voice") Click(engine->FindSubControl("magic_enable_option"));
                Pump(200);
                DuiLib::CControlUI* panel = engine->FindSubControl(tab.panel);
                ASSERT_NE(panel, nullptr);
                ASSERT_TRUE(panel->IsVisible());
                ExpectPanelInWindow(panel, *window_->GetHostWidget());
                Screenshot(std::string("journey_headset_") + tab.shot + "_" + language + "_" + std::to_string(dpi));
            }
        }
    }
    window_->ApplyInterfaceScale(96);
    DuiLib::CResourceManager::GetInstance()->LoadLanguage("lang/lan_en.xml");
    DuiLib::CPaintManagerUI::ReloadAllText();
}

}  // namespace
