// The headset page with its panels, its audio operations against the audio library test double
// (loaded by the engine's own dlopen code), and screenshots of the headset and pad pages.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>

#include "toolkit/Button.h"
#include "app/routing/NotifyRouter.h"
#include "app/routing/RouteHost.h"
#include "toolkit/Edit.h"
#include "toolkit/ResourceManager.h"
#include "toolkit/Slider.h"
#include "engines/headset/TorvanelHS6533Device.h"
#include "engines/mousepad/TorvanelMousePadDevice.h"
#include "panels/controls/PanelControls.h"
#include "panels/headset/MagicControlUI.h"
#include "panels/headset/Voice6533ControlUI.h"
#include "panels/lighting/LightingControls.h"
#include "panels/profile/DeviceProfileUI.h"
#include "panels/profile/ProfileActions.h"
#include "store/JsonFile.h"
#include "tests/engines/headset/ConfLibDouble.h"
#include "tests/toolkit/ToolkitTestSupport.h"

using namespace DuiLib;
using namespace ToolkitTest;

namespace {

// Endpoint kinds from the test double's conflib constants: the speaker endpoint and the microphone
// endpoint.
constexpr uint32_t kSpeakers = conflib::kKindSpeakers;
constexpr uint32_t kMic = conflib::kKindMicrophone;
constexpr const char* kHeadsetLayout = "XML/DeviceXml/hs6533device.xml";

// The write calls the double recorded at index first or later. Reads are skipped, so checks can
// count and order only what was sent.
std::vector<ConfDoubleCall> WritesFrom(size_t first) {
    std::vector<ConfDoubleCall> calls;
    for (size_t i = first; i < confdouble_call_count(); ++i) {
        ConfDoubleCall call{};
        confdouble_call(i, &call);
        if (call.direction == conflib::kWrite) calls.push_back(call);
    }
    return calls;
}

// Reads the leading bytes of the recorded value as an int32_t. Using memcpy avoids reading through
// a cast pointer.
int32_t IntOf(const ConfDoubleCall& call) {
    int32_t value;
    std::memcpy(&value, call.value, sizeof value);
    return value;
}

// Reads the leading bytes of the recorded value as a float, for volume levels.
float FloatOf(const ConfDoubleCall& call) {
    float value;
    std::memcpy(&value, call.value, sizeof value);
    return value;
}

// Everything the headset and pad pages hold.
void RegisterPageControls() {
    RegisterPanelControls();
    RegisterLightingControls();
    RegisterProfileControls();
    RegisterHeadsetControls();
    RegisterMousePadControls();
    RegisterHeadsetPanels();
}

// A fixture that gives each test its own data folder and a freshly reset audio double. It opens
// the headset page and keeps the two audio panels at hand.
class HeadsetPage : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const char* root = std::getenv("ZORV_TEST_TMP");
        // The folder is named after the running test, under ZORV_TEST_TMP when that is set and not
        // empty, and otherwise under a fixed /tmp path.
        home_ = std::filesystem::path(root && *root ? root : "/tmp/zorv-headset-page-tests") / info->name();
        // The folder is cleared first, so a profile stored by an earlier run cannot leak into this
        // test.
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_);
        // Profile files are resolved under XDG_DATA_HOME, so pointing it here keeps each test's
        // profile apart.
        setenv("XDG_DATA_HOME", home_.c_str(), 1);
        RegisterPageControls();
        // The double is reset before the endpoints and answers are added. Calls and answers from
        // the previous test are gone.
        confdouble_reset();
        confdouble_add_endpoint(0, kSpeakers, 1);
        confdouble_add_endpoint(1, kMic, 0);
        confdouble_set_answer(kMic, "GetSupportFeature", "131072,0,0,0,0,0,0", 0);
        confdouble_set_answer(kMic, "GetAAMaxVol", "100", 0);
    }
    void TearDown() override {
        // Deleting a null window_ does nothing, so a test that never opened the page still tears
        // down. The pump runs whatever the deletion left queued.
        delete window_;
        Pump();
    }

    // Opens the headset layout and configures its engine. It then starts the page with the given
    // audio library, which is by default the test double. Returns nullptr when the layout has no
    // headset engine at its root.
    CTorvanelHS6533Device* Open(const std::string& library = ZORV_CONFLIB_DOUBLE) {
        window_ = OpenWindow(kHeadsetLayout, 1000, 720);
        auto* engine = static_cast<CTorvanelHS6533Device*>(
            window_->GetPaintManager()->GetRoot()->GetInterface(CTorvanelHS6533Device::kClassName));
        if (!engine) return nullptr;
        engine->SetPageLayoutPath(kHeadsetLayout);
        engine->SetLightCount(13);
        engine->SetTypeFolderName("HD");
        engine->SetProfileId("page_test");
        engine->SetModelIndex(3);
        engine->SetDefaultLightingName("nuvex_light");
        // The audio object is a fixture member, so the engine can use it for as long as the window
        // lives.
        engine->UseAudio(&audio_, library);
        engine->InitPage();
        engine->OnConnected();  // the audio start-up waits for the headset
        Pump();                 // and runs after the connect sequence
        // The two panels are looked up only after the pump, once the page has been started.
        voice_ = static_cast<CVoice6533ControlUI*>(Find("Voice6533ControlItem")->GetInterface(CVoice6533ControlUI::kClassName));
        magic_ = static_cast<CMagicControlUI*>(Find("MagicControlItem")->GetInterface(CMagicControlUI::kClassName));
        return engine;
    }
    CControlUI* Find(const std::string& name) const { return window_->GetPaintManager()->FindControl(name); }
    Json::Value StoredStages(CTorvanelHS6533Device& engine) const {
        // The audio settings as written to the profile file: the SystemSetStages of the first
        // device entry.
        return ReadJsonValue(engine.GetProfilePath())["Device"][0]["SystemSetStages"];
    }
    void SetBands(const std::vector<int>& gains) {
        // Sets all ten band sliders from gains, which must hold at least ten values.
        for (int band = 0; band < 10; ++band) voice_->SetBandSlider(band, gains[static_cast<size_t>(band)]);
    }

    std::filesystem::path home_;
    CHeadsetAudio audio_;
    RecordingWindow* window_ = nullptr;
    CVoice6533ControlUI* voice_ = nullptr;
    CMagicControlUI* magic_ = nullptr;
};

}  // namespace

TEST_F(HeadsetPage, PageBindsItsZonesAndPanels) {
    CTorvanelHS6533Device* engine = Open();
    ASSERT_NE(engine, nullptr);
    // SetLightCount(13) in Open gives zones 0–12, and each must have a button. The page has no
    // keys.
    for (int zone = 0; zone < 13; ++zone) EXPECT_NE(engine->LightButton(zone), nullptr) << zone;
    EXPECT_EQ(engine->KeyCount(), 0);
    ASSERT_NE(voice_, nullptr);
    ASSERT_NE(magic_, nullptr);
    EXPECT_TRUE(audio_.LibraryLoaded());
    // The notice stays hidden when the library loaded.
    EXPECT_FALSE(Find("6533_audio_notice")->IsVisible());
}

TEST_F(HeadsetPage, MicrophoneLevelIsSentAsAFractionOnAllChannelsAndStored) {
    CTorvanelHS6533Device* engine = Open();
    ASSERT_NE(engine, nullptr);
    const size_t before = confdouble_call_count();
    // Level 37 is sent once, as 0.37, to the microphone endpoint. A channel of -1 addresses all
    // channels, and the level is kept both in memory and in the profile.
    engine->SetMicrophoneLevel(37);
    const auto writes = WritesFrom(before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_STREQ(writes[0].property, "VolumeScalarControl");
    EXPECT_EQ(writes[0].kind, kMic);
    EXPECT_FLOAT_EQ(FloatOf(writes[0]), 0.37f);
    EXPECT_EQ(writes[0].channel[0], -1);
    EXPECT_EQ(engine->AudioState().MicInValue, 37);
    EXPECT_EQ(StoredStages(*engine)["MicInValue"].asInt(), 37);

    // A level the sound system refuses is neither stored nor left on the slider, and is said.
    confdouble_set_write_result(kMic, "VolumeScalarControl", 3);
    // The slider is moved to 80 first, as a user would. After the refusal it must be back at 37.
    voice_->SetMicrophoneLevel(80);
    engine->SetMicrophoneLevel(80);
    EXPECT_EQ(engine->AudioState().MicInValue, 37);
    EXPECT_EQ(voice_->MicrophoneLevel(), 37);
    EXPECT_EQ(StoredStages(*engine)["MicInValue"].asInt(), 37);
    EXPECT_TRUE(Find("6533_audio_notice")->IsVisible());
}

TEST_F(HeadsetPage, MuteAndMonitoringToggleThroughTheLibrary) {
    CTorvanelHS6533Device* engine = Open();
    ASSERT_NE(engine, nullptr);
    struct Step {
        // The engine method to call, the property and value it must write, and whether the
        // matching panel switch shows on afterwards.
        void (CTorvanelHS6533Device::*toggle)();
        const char* property;
        int32_t value;
        bool panelOn;
    };
    // The default profile has monitoring off, which the connection put on the sound system.
    const Step steps[] = {
        {&CTorvanelHS6533Device::ToggleMicrophoneMute, "MuteControl", 1, false},
        {&CTorvanelHS6533Device::ToggleMicrophoneMute, "MuteControl", 0, true},
        {&CTorvanelHS6533Device::ToggleMonitorMute, "AAMuteControl", 0, true},
        {&CTorvanelHS6533Device::ToggleMonitorMute, "AAMuteControl", 1, false},
    };
    for (const Step& step : steps) {
        const size_t before = confdouble_call_count();
        (engine->*step.toggle)();
        const auto writes = WritesFrom(before);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_STREQ(writes[0].property, step.property);
        EXPECT_EQ(IntOf(writes[0]), step.value);
        // Mute writes carry no channel, unlike level writes.
        EXPECT_EQ(writes[0].hasChannel, 0);
        const bool on = std::string(step.property) == "MuteControl" ? voice_->MicrophoneOn() : voice_->MonitorOn();
        EXPECT_EQ(on, step.panelOn) << step.property << " " << step.value;
    }
    // After the four toggles the stored states are MicInSelect 1 and MicMoniterSelect 0.
    EXPECT_EQ(engine->AudioState().MicInSelect, 1);
    EXPECT_EQ(engine->AudioState().MicMoniterSelect, 0);
    // Monitoring level goes to channel 0.
    const size_t before = confdouble_call_count();
    engine->SetMonitorLevel(55);
    const auto writes = WritesFrom(before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_STREQ(writes[0].property, "AAVolumeScalarControl");
    // Unlike the microphone level, which goes to all channels (-1), the monitoring level is
    // written to channel 0 only.
    EXPECT_EQ(writes[0].channel[0], 0);
    EXPECT_EQ(StoredStages(*engine)["MicMoniterValue"].asInt(), 55);
}

TEST_F(HeadsetPage, ProfileAudioIsPutBackAtConnectionThenReadBack) {
    // The library as after a restart: its own defaults, nothing of the user's; it then answers
    // what it was given.
    confdouble_set_answer(kMic, "Enable_MAGICVOICE", "0", 0);
    confdouble_set_answer(kMic, "MagicVoice_Selection", "0", 0);
    confdouble_set_answer(kMic, "AAMuteControl", "1", 0);
    confdouble_set_answer(kMic, "AAVolumeScalarControl", "0.500000", 0);
    // With keep_writes on, the double answers a later read with the value last written.
    confdouble_keep_writes(1);
    CTorvanelHS6533Device* engine = Open();
    ASSERT_NE(engine, nullptr);
    HeadsetSystemSetStages mine = engine->AudioState();
    mine.EqType = 3;
    mine.MagicEnable = 1;
    mine.MagicType = 2;
    mine.MicMoniterSelect = 1;
    mine.MicMoniterValue = 40;
    engine->Profile().SetSystemSetStages(mine);
    engine->SaveProfile();
    // Put back to the library's defaults before the second connection, as if the library had
    // restarted.
    confdouble_set_answer(kMic, "Enable_MAGICVOICE", "0", 0);
    confdouble_set_answer(kMic, "AAMuteControl", "1", 0);

    const size_t before = confdouble_call_count();
    engine->OnConnected();
    Pump();
    std::map<std::string, ConfDoubleCall> written;
    // Only the last write of each property is kept, which is the value left on the sound system.
    for (const ConfDoubleCall& call : WritesFrom(before)) written[call.property] = call;
    EXPECT_EQ(IntOf(written["Enable_EQ_GFX"]), 1);
    for (int band = 0; band < 10; ++band)
        EXPECT_EQ(IntOf(written["EQ_Slider" + std::to_string(band + 1)]), EqPresetGains(3)[static_cast<size_t>(band)]);
    // MicMoniterValue 40 goes out as 0.40 on channel 0. MicMoniterSelect 1 becomes AAMuteControl
    // 0, which unmutes monitoring.
    EXPECT_FLOAT_EQ(FloatOf(written["AAVolumeScalarControl"]), 0.40f);
    EXPECT_EQ(written["AAVolumeScalarControl"].channel[0], 0);
    EXPECT_EQ(IntOf(written["AAMuteControl"]), 0);
    // MagicType 2 is written as selection 1, one less, as SelectVoice also does.
    EXPECT_EQ(IntOf(written["MagicVoice_Selection"]), 1);
    EXPECT_EQ(IntOf(written["Enable_MAGICVOICE"]), 1);

    // Read back, the panels show what is applied, and the next change keeps all of it.
    EXPECT_EQ(voice_->ShownPreset(), 3);
    EXPECT_TRUE(voice_->MonitorOn());
    EXPECT_EQ(voice_->MonitorLevel(), 40);
    EXPECT_TRUE(magic_->VoiceChangerOn());
    EXPECT_EQ(magic_->ShownVoice(), 2);
    // A later change stores the whole state again, so the applied profile values must survive next
    // to the new MicInValue.
    engine->SetMicrophoneLevel(30);
    const Json::Value stored = StoredStages(*engine);
    EXPECT_EQ(stored["EqType"].asInt(), 3);
    EXPECT_EQ(stored["MagicEnable"].asInt(), 1);
    EXPECT_EQ(stored["MagicType"].asInt(), 2);
    EXPECT_EQ(stored["MicMoniterSelect"].asInt(), 1);
    EXPECT_EQ(stored["MicMoniterValue"].asInt(), 40);
    EXPECT_EQ(stored["MicInValue"].asInt(), 30);

    // Another profile chosen while connected (the profile strip loads it): its equaliser applies.
    HeadsetSystemSetStages other = engine->AudioState();
    other.EqType = 7;
    other.MagicEnable = 0;
    engine->Profile().SetSystemSetStages(other);
    engine->SaveProfile();
    const size_t beforeSwitch = confdouble_call_count();
    // Loading and refreshing while connected writes the new profile's equaliser and voice changer
    // state to the library.
    engine->LoadProfile();
    engine->RefreshPage();
    written.clear();
    for (const ConfDoubleCall& call : WritesFrom(beforeSwitch)) written[call.property] = call;
    EXPECT_EQ(IntOf(written["EQ_Slider1"]), EqPresetGains(7)[0]);
    EXPECT_EQ(IntOf(written["Enable_MAGICVOICE"]), 0);
    EXPECT_EQ(voice_->ShownPreset(), 7);
    EXPECT_FALSE(magic_->VoiceChangerOn());
}

TEST_F(HeadsetPage, PresetFiveSwitchesTheEqualiserOnThenWritesTenZeros) {
    CTorvanelHS6533Device* engine = Open();
    ASSERT_NE(engine, nullptr);
    // All bands are set to 3 first, so the zeros written by the preset are a visible change on the
    // sliders too.
    SetBands({3, 3, 3, 3, 3, 3, 3, 3, 3, 3});
    const size_t before = confdouble_call_count();
    engine->SelectEqualiserPreset(5);
    const auto writes = WritesFrom(before);
    // Eleven writes in order: first the equaliser switch on the speaker endpoint, then EQ_Slider1
    // to EQ_Slider10.
    ASSERT_EQ(writes.size(), 11u);
    EXPECT_STREQ(writes[0].property, "Enable_EQ_GFX");
    EXPECT_EQ(writes[0].kind, kSpeakers);
    EXPECT_EQ(IntOf(writes[0]), 1);
    for (int band = 0; band < 10; ++band) {
        EXPECT_EQ(std::string(writes[band + 1].property), "EQ_Slider" + std::to_string(band + 1));
        EXPECT_EQ(IntOf(writes[band + 1]), 0);
        EXPECT_EQ(voice_->GetBandSlider(band), 0);
    }
    EXPECT_EQ(voice_->ShownPreset(), 5);
    // While a preset is shown, the custom equaliser controls are disabled.
    EXPECT_FALSE(Find("custom_eq_option_layout")->IsEnabled());
    EXPECT_EQ(StoredStages(*engine)["EqType"].asInt(), 5);
}

TEST_F(HeadsetPage, MovingABandWhileAPresetIsShownSwitchesToCustomMode) {
    CTorvanelHS6533Device* engine = Open();
    ASSERT_NE(engine, nullptr);
    engine->SelectEqualiserPreset(2);
    // Bands are 0-based on the panel but 1-based in the property names, so band 2 is written as
    // EQ_Slider3.
    voice_->SetBandSlider(2, -7);
    const size_t before = confdouble_call_count();
    engine->SetEqualiserBand(2);
    const auto writes = WritesFrom(before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_STREQ(writes[0].property, "EQ_Slider3");
    EXPECT_EQ(IntOf(writes[0]), -7);
    // Moving a band turns the type to 13, which the panel shows as well. No custom entry is
    // selected, and the custom controls are enabled.
    EXPECT_EQ(engine->AudioState().EqType, 13);
    EXPECT_EQ(voice_->ShownPreset(), 13);
    EXPECT_EQ(voice_->SelectedCustomIndex(), -1);
    EXPECT_TRUE(Find("custom_eq_option_layout")->IsEnabled());
}

TEST_F(HeadsetPage, CustomEqualisersSaveRenameByCaseAndDeleteDownToNone) {
    CTorvanelHS6533Device* engine = Open();
    ASSERT_NE(engine, nullptr);
    // Nothing selected and no name: nothing done.
    EXPECT_EQ(engine->SaveCustomEqualiser(), -1);

    voice_->SetNameEdit("Mine");
    SetBands({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(engine->SaveCustomEqualiser(), 1);
    // A successful save empties the name field.
    EXPECT_EQ(voice_->NameEdit(), "");
    voice_->SetNameEdit("MINE");
    // "MINE" matches "Mine" regardless of case, so nothing is added.
    EXPECT_EQ(engine->SaveCustomEqualiser(), 0);  // taken, whatever the case
    EXPECT_EQ(voice_->CustomCount(), 1);
    voice_->SetNameEdit("Other");
    SetBands({-1, -2, -3, -4, -5, -6, -7, -8, -9, -10});
    EXPECT_EQ(engine->SaveCustomEqualiser(), 1);
    EXPECT_EQ(engine->CustomNames(), (std::vector<std::string>{"Mine", "Other"}));
    // The entry just saved becomes the selected one.
    EXPECT_EQ(voice_->SelectedCustomIndex(), 1);
    // An empty name updates the chosen entry.
    SetBands({0, 0, 0, 0, 0, 0, 0, 0, 0, -11});
    // With the name field empty, the save overwrites the selected entry, "Other", with the current
    // bands.
    EXPECT_EQ(engine->SaveCustomEqualiser(), 1);
    EXPECT_EQ(engine->Profile().GetCustomEqValues(1).back(), -11);

    // Deleting "Mine" takes its gains along: "Other" keeps its own.
    voice_->SelectCustomIndex(0);
    // Deleting entry 0 shifts "Other" to index 0, together with its own gains. The page then shows
    // those gains and stores only one name.
    engine->DeleteCustomEqualiser();
    EXPECT_EQ(engine->CustomNames(), std::vector<std::string>{"Other"});
    EXPECT_EQ(engine->Gains().back(), -11);
    EXPECT_EQ(voice_->GetBandSlider(9), -11);
    const Json::Value stored = ReadJsonValue(engine->GetProfilePath())["Device"][0];
    EXPECT_EQ(stored["CustomEQNameInfo"].size(), 1u);
    EXPECT_EQ(engine->Profile().GetCustomEqValues(0).back(), -11);

    // The last one: preset 1 shown with its gains, custom mode off, and the stored list empty.
    engine->DeleteCustomEqualiser();
    EXPECT_EQ(voice_->CustomCount(), 0);
    EXPECT_EQ(voice_->ShownPreset(), 1);
    EXPECT_EQ(engine->AudioState().EqType, 1);
    EXPECT_FALSE(Find("custom_eq_option_layout")->IsEnabled());
    EXPECT_EQ(engine->Gains(), engine->Profile().GetEqValues(1));
    // Loading the profile again must not bring the deleted entry back.
    engine->LoadProfile();
    engine->RefreshPage();
    EXPECT_EQ(voice_->CustomCount(), 0);  // the name does not come back
}

TEST_F(HeadsetPage, TwentyCustomEqualisersAreTheMost) {
    CTorvanelHS6533Device* engine = Open();
    ASSERT_NE(engine, nullptr);
    for (int i = 0; i < 20; ++i) {
        voice_->SetNameEdit("eq" + std::to_string(i));
        ASSERT_EQ(engine->SaveCustomEqualiser(), 1);
    }
    voice_->SetNameEdit("one more");
    // The 21st save is refused with -1, and the count stays at 20.
    EXPECT_EQ(engine->SaveCustomEqualiser(), -1);
    EXPECT_EQ(voice_->CustomCount(), 20);
}

TEST_F(HeadsetPage, VoiceChangerAndItsFourVoices) {
    CTorvanelHS6533Device* engine = Open();
    ASSERT_NE(engine, nullptr);
    // The option is checked directly, and the engine is then told to act on it.
    static_cast<COptionUI*>(Find("magic_enable_option")->GetInterface("Option"))->Selected(true, false);
    size_t before = confdouble_call_count();
    engine->SwitchVoiceChanger();
    auto writes = WritesFrom(before);
    // Switching on writes two values: the voice changer on and Enable_MICECHO 0.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_STREQ(writes[0].property, "Enable_MAGICVOICE");
    EXPECT_EQ(IntOf(writes[0]), 1);
    EXPECT_STREQ(writes[1].property, "Enable_MICECHO");
    EXPECT_EQ(IntOf(writes[1]), 0);
    EXPECT_TRUE(Find("magic_option_layout")->IsEnabled());
    for (int voice = 1; voice <= 4; ++voice) {
        before = confdouble_call_count();
        engine->SelectVoice(voice);
        writes = WritesFrom(before);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_STREQ(writes[0].property, "MagicVoice_Selection");
        // Voices 1–4 are written as 0–3, while the panel and the profile keep the 1-based number.
        EXPECT_EQ(IntOf(writes[0]), voice - 1);
        EXPECT_EQ(magic_->ShownVoice(), voice);
        EXPECT_EQ(StoredStages(*engine)["MagicType"].asInt(), voice);
    }
    before = confdouble_call_count();
    engine->SelectVoice(0);  // not a voice: nothing
    // Voice 0 is outside 1–4, so nothing is written.
    EXPECT_TRUE(WritesFrom(before).empty());
    static_cast<COptionUI*>(Find("magic_enable_option")->GetInterface("Option"))->Selected(false, false);
    engine->SwitchVoiceChanger();
    EXPECT_FALSE(Find("magic_option_layout")->IsEnabled());
    EXPECT_EQ(StoredStages(*engine)["MagicEnable"].asInt(), 0);
}

TEST_F(HeadsetPage, PanelShowOperationsClampWhatTheyDoNotKnow) {
    ASSERT_NE(Open(), nullptr);
    voice_->ShowPreset(3);
    // Preset 14 is outside 1–13, so the panel shows no preset at all. The earlier preset 3 is
    // cleared too, with no option left selected.
    voice_->ShowPreset(14);
    EXPECT_EQ(voice_->ShownPreset(), 0);
    for (int n = 1; n <= 13; ++n)
        EXPECT_FALSE(static_cast<COptionUI*>(Find("6533_eq_option_" + std::to_string(n))->GetInterface("Option"))->IsSelected());
    magic_->ShowVoice(2);
    // Voice 0 likewise clears the earlier voice 2, leaving none of the four options selected.
    magic_->ShowVoice(0);
    EXPECT_EQ(magic_->ShownVoice(), 0);
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(static_cast<COptionUI*>(Find("magic_option_" + std::to_string(n))->GetInterface("Option"))->IsSelected());
}

TEST_F(HeadsetPage, WithoutTheLibraryThePanelsSaySoAndNothingIsPretended) {
    // A path that cannot be loaded, so the engine runs without the audio library.
    CTorvanelHS6533Device* engine = Open("/nonexistent/SDK/libosConfLib.so");
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(Find("6533_audio_notice")->IsVisible());
    EXPECT_TRUE(Find("magic_audio_notice")->IsVisible());
    engine->SetMicrophoneLevel(60);
    EXPECT_NE(engine->AudioState().MicInValue, 60);
    // Without the library nothing, not even a read, reaches the double.
    EXPECT_EQ(confdouble_call_count(), 0u);
}

namespace {

// The page inside a window that takes its texts as language keys, as the main window does.
std::string WindowLayoutFor(const std::string& page) {
    // Uses the same base folder as the fixture, with the same fallback when ZORV_TEST_TMP is unset
    // or empty.
    const char* root = std::getenv("ZORV_TEST_TMP");
    const std::filesystem::path folder = std::filesystem::path(root && *root ? root : "/tmp/zorv-headset-page-tests");
    std::filesystem::create_directories(folder);
    // One wrapper file per page, named after the page file's stem, for example
    // mousepaddevice_window.xml.
    const std::filesystem::path file = folder / (std::filesystem::path(page).stem().string() + "_window.xml");
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Window resourcetext=\"true\">"
                        << "<Include source=\"" << page << "\"/></Window>\n";
    // The absolute path is returned so the window can open the wrapper wherever it was written.
    return std::filesystem::absolute(file).string();
}

CTorvanelLitAccessoryDevice* FindEngine(RecordingWindow& window, const char* className) {
    CTorvanelLitAccessoryDevice* found = nullptr;
    // Walks the whole tree and keeps the first control that answers for className. The callback
    // returns true for every control.
    window.GetPaintManager()->GetRoot()->VisitTree([&](CControlUI* control) {
        if (!found && control->GetInterface(className))
            found = static_cast<CTorvanelLitAccessoryDevice*>(control->GetInterface(className));
        return true;
    });
    return found;
}

}  // namespace

TEST(HeadsetScreenshots, EveryPanelInEnglishAndChineseAtTwoDpis) {
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    RegisterPageControls();
    confdouble_reset();
    struct Shot {
        const char* layout;
        const char* name;
        int functionPage;
        const char* notice = "";  // shown on both audio panels
    };
    // Each shot names a layout, a file name, the function page to show and, optionally, a notice
    // key to put on both audio panels.
    const Shot shots[] = {{kHeadsetLayout, "headset_lighting", 1},
                          {kHeadsetLayout, "headset_equaliser", 6},
                          {kHeadsetLayout, "headset_equaliser_no_server", 6, kAudioNoServerKey},
                          {kHeadsetLayout, "headset_voice", 7},
                          {kHeadsetLayout, "headset_voice_refused", 7, kAudioFailedKey},
                          {kHeadsetLayout, "headset_surround", kSurroundFunctionPage},
                          {"XML/DeviceXml/mousepaddevice.xml", "mousepad", 1}};
    for (const char* language : {"en", "cn"}) {
        CResourceManager::GetInstance()->LoadLanguage(std::string("lang/lan_") + language + ".xml");
        for (int dpi : {96, 144}) {
            for (const Shot& shot : shots) {
                // The shots reuse the profile id "shot". There is no per-test data folder here,
                // unlike the fixture tests.
                RecordingWindow* w = OpenWindow(WindowLayoutFor(shot.layout), 1000, 720);
                CTorvanelLitAccessoryDevice* engine =
                    FindEngine(*w, std::string(shot.name) == "mousepad" ? CTorvanelMousePadDevice::kClassName
                                                                        : CTorvanelHS6533Device::kClassName);
                ASSERT_NE(engine, nullptr);
                engine->SetPageLayoutPath(shot.layout);
                // The mouse pad page has 15 light zones and the headset page 13, each with its own
                // profile folder name.
                engine->SetLightCount(std::string(shot.name) == "mousepad" ? 15 : 13);
                engine->SetTypeFolderName(std::string(shot.name) == "mousepad" ? "MousePad" : "HD");
                engine->SetProfileId("shot");
                engine->BindPage();
                engine->LoadProfile();
                engine->RefreshPage();
                engine->ShowFunctionPage(shot.functionPage);
                if (*shot.notice) {
                    static_cast<CVoice6533ControlUI*>(engine->FindSubControl("Voice6533ControlItem")->GetInterface(
                        CVoice6533ControlUI::kClassName))->ShowAudioNotice(shot.notice);
                    static_cast<CMagicControlUI*>(engine->FindSubControl("MagicControlItem")->GetInterface(
                        CMagicControlUI::kClassName))->ShowAudioNotice(shot.notice);
                }
                // As a click on the strip's tab does: the strip marks the page it shows.
                if (CDeviceProfileUI* strip = FindProfilePanel(*engine)) strip->SelectSettingsTab(shot.functionPage);
                for (int zone = 0; zone < engine->LightCount(); ++zone)
                    engine->SetLightValue(zone, LightRecord{uint8_t(255 - zone * 15), uint8_t(zone * 17), 200, 255}.Pack());
                engine->SetLightControl(1);
                engine->PushFrame();
                // DPI is set only after the page is filled, and the pump lays it out again at that
                // DPI.
                CPaintManagerUI::SetAllDPI(dpi);
                Pump();
                const QImage image = w->GetHostWidget()->grab().toImage();
                // At 144 DPI the 1000 px window is grabbed 1500 px wide.
                EXPECT_EQ(image.width(), 1000 * dpi / 96);
                // For example, headset_voice_en_144.png.
                const QString path = QString("%1/%2_%3_%4.png").arg(ZORV_SCREENSHOT_DIR, shot.name, language).arg(dpi);
                EXPECT_TRUE(image.save(path)) << path.toStdString();
                delete w;
                Pump();
            }
        }
    }
    // Puts back the default DPI and English, so later tests do not inherit the last round's
    // settings.
    CPaintManagerUI::SetAllDPI(96);
    CResourceManager::GetInstance()->LoadLanguage("lang/lan_en.xml");
}

namespace {

// The main window's part in routing: the headset page is the active device.
class HeadsetHost : public IRouteHost {
public:
    // The headset engine set by the test is reported as the active device.
    CTorvanelUSBDevice* ActiveDevice() override { return active; }
    int ScreenWidth() const override { return 1920; }
    int ScreenHeight() const override { return 1080; }
    // Records every question and answers 1, so the test can check which message was asked for.
    int AskUser(const std::string& key, int) override {
        asked.push_back(key);
        return 1;
    }
    void OnDeviceEntrySelected(CControlUI*) override {}
    void SelectNeighbourDevice(bool) override {}
    void ShareActiveLighting() override {}
    void OpenMusicWindow() override {}
    CTorvanelUSBDevice* active = nullptr;
    std::vector<std::string> asked;
};

}  // namespace

TEST_F(HeadsetPage, PanelNotificationsReachTheHeadsetThroughTheRoutingTables) {
    CTorvanelHS6533Device* engine = Open();
    ASSERT_NE(engine, nullptr);
    HeadsetHost host;
    host.active = engine;
    CNotifyRouter router(host);
    // Changes the option's state before the notification is routed, as a click would have done.
    auto option = [&](const std::string& name, bool selected) {
        static_cast<COptionUI*>(Find(name)->GetInterface("Option"))->Selected(selected, false);
    };
    auto slider = [&](const std::string& name, int value) {
        static_cast<CSliderUI*>(Find(name)->GetInterface("Slider"))->SetValue(value);
    };
    struct Case {
        const char* type;
        const char* sender;
        std::function<void()> prepare;
        const char* firstWrite;  // nullptr: nothing reaches the library
        // Levels are sent as fractions, so they are compared as round(level × 100): 0.42 becomes
        // 42.
        int32_t value;           // of the first write (integers), or level × 100 (floats)
    };
    const Case cases[] = {
        {"valuechanged", "6533_MicIn_slider", [&] { slider("6533_MicIn_slider", 42); }, "VolumeScalarControl", 42},
        {"valuechanged", "6533_MicMoniter_slider", [&] { slider("6533_MicMoniter_slider", 9); }, "AAVolumeScalarControl", 9},
        {"selectchanged", "6533_MicIn_option", [] {}, "MuteControl", 1},
        // Monitoring starts off (the default profile's, put on the sound system): a click switches it on.
        {"selectchanged", "6533_MicMoniter_option", [] {}, "AAMuteControl", 0},
        {"selectchanged", "6533_eq_option_3", [&] { option("6533_eq_option_3", true); }, "Enable_EQ_GFX", 1},
        {"selectchanged", "6533_eq_option_4", [&] { option("6533_eq_option_4", false); }, nullptr, 0},
        {"valuechanged", "6533_eq_hz_slider_9", [&] { slider("6533_eq_hz_slider_9", -4); }, "EQ_Slider10", -4},
        {"selectchanged", "magic_enable_option", [&] { option("magic_enable_option", true); }, "Enable_MAGICVOICE", 1},
        {"selectchanged", "magic_option_2", [&] { option("magic_option_2", true); }, "MagicVoice_Selection", 1},
        {"selectchanged", "magic_option_3", [&] { option("magic_option_3", false); }, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sender);
        c.prepare();
        const size_t before = confdouble_call_count();
        TNotifyUI msg;
        msg.sType = c.type;
        msg.pSender = Find(c.sender);
        ASSERT_NE(msg.pSender, nullptr);
        router.Route(msg);
        const auto writes = WritesFrom(before);
        if (!c.firstWrite) {
            EXPECT_TRUE(writes.empty());
            continue;
        }
        ASSERT_FALSE(writes.empty());
        EXPECT_STREQ(writes[0].property, c.firstWrite);
        // The level properties are the ones whose names contain VolumeScalar.
        const bool level = std::string(c.firstWrite).find("VolumeScalar") != std::string::npos;
        EXPECT_EQ(level ? static_cast<int32_t>(FloatOf(writes[0]) * 100.0f + 0.5f) : IntOf(writes[0]), c.value);
    }

    // Saving under a name that is taken asks the user to choose another.
    voice_->SetNameEdit("Same");
    engine->SaveCustomEqualiser();
    // "same" matches the saved "Same" regardless of case. The routed save click must then ask the
    // user through message_text_5.
    voice_->SetNameEdit("same");
    TNotifyUI click;
    click.sType = "click";
    click.pSender = Find("hs_EQ_btn_save");
    router.Route(click);
    EXPECT_EQ(host.asked, std::vector<std::string>{"message_text_5"});

    // Another family's page does not take headset notifications.
    CTorvanelMousePadDevice pad;
    // With a mouse pad as the active device, a headset slider's notification must not reach the
    // audio library.
    host.active = &pad;
    const size_t before = confdouble_call_count();
    TNotifyUI msg;
    msg.sType = "valuechanged";
    msg.pSender = Find("6533_MicIn_slider");
    router.Route(msg);
    EXPECT_EQ(confdouble_call_count(), before);
}
