// The lighting SDK server as a user meets it: the settings window's switch and port, the page of a
// device that another lighting program holds, the take-back button, and the command line.
#include <gtest/gtest.h>

#include <QImage>
#include <QTcpServer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/sdk/SdkSettings.h"
#include "app/shell/AppMessages.h"
#include "app/shell/MainWndSdk.h"
#include "app/skins/SkinChoiceFile.h"
#include "tests/app/sdk/SdkWireClient.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/e2e/journey/JourneyFixture.h"
#include "toolkit/UIlib.h"
#include "update/check/UpdateCheck.h"
#include "update/setwnd/SetWnd.h"

using namespace DuiLib;
using namespace sdk_test;
using journey::Pump;
using journey::PumpUntil;

namespace {

// Product id of the emulated keyboard these tests plug in, whose engine and page they then look
// up.
constexpr uint16_t kT3N9 = 0x5086;
// The language list's indexes.
constexpr int kChinese = 0;
constexpr int kEnglish = 1;

// A port nobody listens on now.
uint16_t FreePort() {
    // Binding to port 0 lets the system pick an unused port. The probe closes when it goes out of
    // scope at return, so the port is no longer held when the caller hands it to the server under
    // test.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Builds on the journey fixture's open main window. It adds helpers that drive the settings
// window, switch language, save screenshots and hold wire clients. The clients live in clients_
// until TearDown drops them.
class SdkWindowTest : public journey::JourneyTest {
protected:
    void SetUp() override {
        journey::JourneyTest::SetUp();
        // Nothing answers there: the settings window's update check ends at once.
        setenv(kUpdateServiceVariable, "http://127.0.0.1:1", 1);
        Open();
    }
    void TearDown() override {
        // Clients are dropped first, closing their sockets before anything else is torn down. A
        // settings window that is still open is then force-closed and given 20 ms of pumping
        // before the update variable is removed.
        clients_.clear();
        if (HWND settings = SettingsWindow()) SendMessage(settings, kSetWndForceClose);
        Pump(20);
        unsetenv(kUpdateServiceVariable);
        journey::JourneyTest::TearDown();
    }
    void Language(int index) {
        // SendMessage returns only after the window has handled the language change. The 50 ms
        // pump then lets relayout and repaint catch up.
        SendMessage(window_->GetHWND(), AppMsg::kApplyLanguage, static_cast<WPARAM>(index), 0);
        Pump(50);
    }
    CPaintManagerUI* OpenSettings() {
        // Clicks the settings button, then pumps until a paint manager named SetWnd exists and its
        // host widget is visible. On timeout the EXPECT fails and whatever was found, possibly
        // null, is returned, so callers ASSERT_NE the result.
        Click(window_->FindControl("setbtn"));
        CPaintManagerUI* settings = nullptr;
        EXPECT_TRUE(PumpUntil([&] {
            settings = DialogTest::FindManager("SetWnd");
            return settings && settings->GetHostWidget() && settings->GetHostWidget()->isVisible();
        }));
        return settings;
    }
    void Shot(QWidget* widget, const std::string& name) {
        Pump(100);
        // For example, name sdk_settings_zh_144 is saved as sdk_settings_zh_144.png in the
        // screenshot folder. The pump before the grab lets pending paints land, and the folder is
        // created on every call so the first shot of a run works.
        const std::string path = std::string(ZORV_SCREENSHOT_DIR) + "/" + name + ".png";
        std::filesystem::create_directories(ZORV_SCREENSHOT_DIR);
        EXPECT_TRUE(widget->grab().toImage().save(QString::fromStdString(path))) << path;
    }
    WireClient& Connect(uint16_t port) {
        // Each client gets a callback into the test's PumpUntil, so its waits run this thread's
        // event loop, where the server answers. Holding clients by unique_ptr keeps the returned
        // reference valid while the vector grows.
        clients_.push_back(std::make_unique<WireClient>([](const std::function<bool()>& c, int ms) { return PumpUntil(c, ms); }));
        EXPECT_TRUE(clients_.back()->Connect(port));
        return *clients_.back();
    }
    // Reads back the file the window wrote, the same file that also holds the skin choice. Each
    // call therefore shows the latest stored state.
    sdk::ServerSettings Stored() { return sdk::ReadServerSettings(SkinChoiceFilePath()); }
    // The keyboard's lighting record as the window writes the profile's lighting (the emulator
    // starts from its factory record).
    std::vector<uint8_t> ProfileRecord(const emu::EmulatedKeyboard& keyboard) {
        // The record read right after this write is what take-back and stopping the server must
        // restore byte for byte.
        Engine(kT3N9)->WriteLightParams(0, 0, 1, 1920, 1080);
        return DeviceRecord(keyboard);
    }
    WireClient& StartServerAndConnect() {
        // Starts the server on the window directly, without going through the settings switch. If
        // it cannot bind, the test fails with the server's own error text.
        const uint16_t port = FreePort();
        std::string error;
        EXPECT_TRUE(window_->StartSdkServer(port, error)) << error;
        return Connect(port);
    }

    std::vector<std::unique_ptr<WireClient>> clients_;
};

TEST_F(SdkWindowTest, TheSettingsSwitchStartsTheServerOnItsPortAndKeepsTheChoice) {
    const uint16_t port = FreePort();
    CPaintManagerUI* settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    CControlUI* row = settings->FindControl("sdk_server_layout");
    ASSERT_TRUE(row && row->IsVisible());
    // GetInterface("CheckBox") gives the switch as a check box, so its checked state can be read
    // and it can be clicked.
    auto* sw = static_cast<CCheckBoxUI*>(settings->FindControl("sdk_server_switch")->GetInterface("CheckBox"));
    CControlUI* portEdit = settings->FindControl("sdk_server_port");
    CControlUI* status = settings->FindControl("sdk_server_status");
    // Defaults before anything is stored: the switch is off and the port field reads 6742. The
    // test then types a free port so it cannot collide with another server.
    EXPECT_FALSE(sw->GetCheck()) << "off by default";
    EXPECT_EQ(portEdit->GetText(), "6742");
    portEdit->SetText(std::to_string(port));
    Click(sw);
    // The click only asks for a start. The check mark appears once the server is up, so the test
    // pumps for it.
    ASSERT_TRUE(PumpUntil([&] { return sw->GetCheck(); }));
    EXPECT_FALSE(status->IsVisible());
    // Count sends request 0 and expects a 4-byte reply. No keyboard is plugged in this test, so
    // the server reports zero controllers.
    EXPECT_EQ(Connect(port).Count(), 0u) << "a client reaches the server";
    EXPECT_TRUE(Stored().enabled);
    EXPECT_EQ(Stored().port, port);
    // The skin choice in the same file survives.
    ASSERT_TRUE(WriteSkinChoice(SkinChoiceFilePath(), "0", "common/background.png"));
    EXPECT_TRUE(Stored().enabled);

    // Four screenshots are taken, English and Chinese at 96 and 144 dpi, named like
    // sdk_settings_en_96.
    for (const int language : {kEnglish, kChinese}) {
        Language(language);
        for (const int dpi : {96, 144}) {
            window_->ApplyInterfaceScale(dpi);
            Pump(100);
            Shot(settings->GetHostWidget()->window(),
                 std::string("sdk_settings_") + (language == kEnglish ? "en" : "zh") + "_" + std::to_string(dpi));
        }
    }
    // Scale and language go back to 96 dpi and English, so the rest of the test clicks the default
    // layout.
    window_->ApplyInterfaceScale(96);
    Language(kEnglish);

    // Off: clients can no longer connect, and the choice is kept.
    Click(sw);
    ASSERT_TRUE(PumpUntil([&] { return !sw->GetCheck(); }));
    EXPECT_FALSE(Stored().enabled);
    // This client is not kept in clients_. Its connect must fail now that switching off has
    // stopped the listener.
    WireClient refused([](const std::function<bool()>& c, int ms) { return PumpUntil(c, ms); });
    EXPECT_FALSE(refused.Connect(port));
}

TEST_F(SdkWindowTest, ATakenOrInvalidPortIsSaidInTheWindowAndTheSwitchStaysOff) {
    QTcpServer other;  // another program on the port
    // Port 0 gives a free port, and other keeps it occupied until the test ends.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    CPaintManagerUI* settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    auto* sw = static_cast<CCheckBoxUI*>(settings->FindControl("sdk_server_switch")->GetInterface("CheckBox"));
    CControlUI* portEdit = settings->FindControl("sdk_server_port");
    CControlUI* status = settings->FindControl("sdk_server_status");
    // The expected text comes from the resource manager, so the comparison holds in whichever
    // language is loaded.
    const std::string takenText = CResourceManager::GetInstance()->GetText("sdk_port_taken");
    portEdit->SetText(std::to_string(other.serverPort()));
    Click(sw);
    // The status label becomes visible only after the start fails. Then the switch must be back
    // off and nothing enabled may be stored.
    ASSERT_TRUE(PumpUntil([&] { return status->IsVisible(); }));
    EXPECT_EQ(status->GetText(), takenText);
    EXPECT_FALSE(sw->GetCheck());
    EXPECT_FALSE(Stored().enabled);
    EXPECT_TRUE(window_->GetHostWidget()->isVisible()) << "the window runs on";
    Shot(settings->GetHostWidget()->window(), "sdk_settings_port_taken_en_96");

    // 80 lies below the 1024 to 65535 range that the command line test expects. The window reports
    // it with the invalid-port text instead of the taken one.
    portEdit->SetText("80");
    Click(sw);
    ASSERT_TRUE(PumpUntil([&] { return status->GetText() == CResourceManager::GetInstance()->GetText("sdk_port_invalid"); }));
    EXPECT_FALSE(sw->GetCheck());
}

TEST_F(SdkWindowTest, APageUnderAClientsControlSaysWhoAndTakeBackReturnsTheLights) {
    emu::EmulatedKeyboard& keyboard = Plug(kT3N9, "kb");
    ASSERT_TRUE(WaitConnected(kT3N9));
    // Snapshot of the profile's lighting before any client touches the device. Take-back must
    // restore exactly these bytes.
    const std::vector<uint8_t> before = ProfileRecord(keyboard);
    WireClient& client = StartServerAndConnect();
    // The client offers version 4 and the server replies with its own maximum. The smaller of the
    // two is used for every later request, and the name sent here is what the page shows.
    const uint32_t version = client.Hello(4, "Artemis");
    // Controller 0's description at the negotiated version. Its LED list sizes the colour packet
    // below.
    const ParsedController c = client.Controller(0, version);
    client.Send(Packet(0, 1100));  // SetCustomMode: Direct
    // Switching modes is asynchronous, so the test pumps until the service's direct host holds
    // this keyboard's engine.
    ASSERT_TRUE(PumpUntil([&] { return window_->Sdk().service->Host().Direct().Holds(*Engine(kT3N9)); }));
    Bytes leds;
    PutU32(leds, 0);
    PutU16(leds, uint16_t(c.leds.size()));
    // The packet is a 32-bit zero, then the LED count as 16 bits, then one colour per LED. For
    // example, LED 3 gets 0, 43, 200.
    for (size_t i = 0; i < c.leds.size(); ++i) PutColour(leds, 0, uint8_t(40 + i), 200);
    client.Send(Packet(0, 1050, leds));

    CControlUI* bar = PageControl(kT3N9, "sdk_control_bar");
    ASSERT_NE(bar, nullptr);
    // The control bar is part of this keyboard's page and appears once the hold shows in the
    // interface.
    EXPECT_TRUE(PumpUntil([&] { return bar->IsVisible(); }));
    CControlUI* label = PageControl(kT3N9, "sdk_controlled_by_label");
    for (const int language : {kEnglish, kChinese}) {
        Language(language);
        // The label carries the name the client sent in Hello, in the current language.
        EXPECT_EQ(label->GetText(), language == kEnglish ? "Controlled by Artemis" : "由 Artemis 控制");
        // The LED names clients map keys by do not follow the interface language.
        const ParsedController again = client.Controller(0, version);
        EXPECT_NE(std::find_if(again.leds.begin(), again.leds.end(), [](const auto& led) { return led.first == "Key: Caps Lock"; }),
                  again.leds.end());
        for (const int dpi : {96, 144}) {
            window_->ApplyInterfaceScale(dpi);
            Pump(150);
            Screenshot(std::string("sdk_page_controlled_") + (language == kEnglish ? "en" : "zh") + "_" + std::to_string(dpi));
        }
    }
    window_->ApplyInterfaceScale(96);
    Language(kEnglish);
    Pump(100);

    // Take-back must hide the bar, end the direct hold and rewrite the profile's record.
    Click(PageControl(kT3N9, "sdk_take_back_btn"));
    EXPECT_TRUE(PumpUntil([&] { return !bar->IsVisible(); }));
    EXPECT_FALSE(window_->Sdk().service->Host().Direct().Holds(*Engine(kT3N9)));
    EXPECT_TRUE(PumpUntil([&] { return DeviceRecord(keyboard) == before; })) << "the profile's lighting is back";
    // The client's colours no longer reach the keyboard.
    const uint32_t frames = keyboard.Snapshot().frameCount;
    client.Send(Packet(0, 1050, leds));
    client.Count();
    EXPECT_EQ(keyboard.Snapshot().frameCount, frames);
}

TEST_F(SdkWindowTest, TurningTheServerOffGivesTheLightsBack) {
    emu::EmulatedKeyboard& keyboard = Plug(kT3N9, "kb");
    ASSERT_TRUE(WaitConnected(kT3N9));
    const std::vector<uint8_t> before = ProfileRecord(keyboard);
    WireClient& client = StartServerAndConnect();
    client.Hello(4, "OpenRGB");
    client.Send(Packet(0, 1100));
    // Waits on the device itself: byte 1 of its record reads 0xFE once the custom mode request has
    // taken effect.
    ASSERT_TRUE(PumpUntil([&] { return DeviceRecord(keyboard)[1] == 0xFE; }));
    CControlUI* bar = PageControl(kT3N9, "sdk_control_bar");
    ASSERT_TRUE(bar && bar->IsVisible());
    // StopSdkServer's effects are checked with no pumping in between. The bar is hidden and the
    // record is back as soon as it returns, and only the client's view of the closed connection is
    // waited for.
    window_->StopSdkServer();
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(DeviceRecord(keyboard), before);
    EXPECT_TRUE(client.AwaitClosed());
}

// Runs the built binary through the shell with each argument in single quotes and stderr merged
// into stdout, so error and usage text are both captured. If popen fails, status keeps the
// caller's value.
std::string RunManager(const std::vector<std::string>& arguments, int& status) {
    std::string command = std::string(ZORV_BIN_DIR) + "/zorv-wired-manager";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        // WEXITSTATUS takes the program's exit code out of the wait status that pclose returns.
        status = WEXITSTATUS(pclose(pipe));
    }
    return output;
}

TEST(SdkCommandLine, APortOutsideTheUsersRangeIsABadArgument) {
    // Each value fails in a different way: below 1024, above 65535, not a number, and zero. Every
    // one must exit with status 2 and print the range message.
    for (const char* port : {"80", "70000", "67x", "0"}) {
        int status = -1;
        const std::string output = RunManager({"--sdk-server", port}, status);
        EXPECT_EQ(status, 2) << port;
        EXPECT_NE(output.find("is not a port from 1024 to 65535"), std::string::npos) << output;
    }
    int status = -1;
    // Help must list the option with its optional port.
    EXPECT_NE(RunManager({"--help"}, status).find("--sdk-server [PORT]"), std::string::npos);
}

}  // namespace
