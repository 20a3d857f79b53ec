/*
 * Builds a keyboard page holding the profile strip in a window and binds its engine to an emulated
 * keyboard through the interface scanner and the command channel. Each test gets its own data
 * folder through XDG_DATA_HOME, and UserFolder and ProfileFile read the engine's files from under
 * it. SetUp sets that variable before Open builds anything. Tests drive the strip through Route,
 * which hands a notification to HandleProfileNotify as the main window would and then waits until
 * no profile switch is pending.
 */
#pragma once
// A keyboard page holding the profile strip, in a window, its engine bound to an emulated
// keyboard through the real HID layer and channel, with a fresh user data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "toolkit/PaintManager.h"
#include "toolkit/ResourceManager.h"
#include "engines/keyboard/TorvanelKeyboardDevice.h"
#include "panels/profile/DeviceProfileUI.h"
#include "panels/profile/ProfileActions.h"
#include "store/JsonFile.h"
#include "tests/e2e/device/EmulatedKeyboardFixture.h"
#include "tests/panels/profile/ProfileTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

namespace proftest {

// Stands in for the device list's entry handed over in SetListEntry: every query answers true, and
// timer and show requests are ignored.
class NullListEntry : public IDeviceListEntry {
public:
    void StartTimer(unsigned, unsigned) override {}
    bool IsEntryShown() const override { return true; }
    void ShowEntry(bool) override {}
    bool IsPageSelected() const override { return true; }
};

class ProfilePageTest : public EmulatedKeyboardTest {
protected:
    // The screen size passed to HandleProfileNotify on every Route.
    static constexpr ScreenSize kScreen{1920, 1080};

    void SetUp() override {
        EmulatedKeyboardTest::SetUp();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named suite.test under ZORV_TEST_TMP, or under the fixed fallback when
        // that variable is unset or empty; it is wiped first so profiles from an earlier run never
        // carry over.
        const char* root = std::getenv("ZORV_TEST_TMP");
        dataHome_ = std::filesystem::path(root && *root ? root : "/tmp/zorv-profile-tests") /
                    (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(dataHome_);
        std::filesystem::create_directories(dataHome_);
        // The last argument overwrites any value the environment already had.
        setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
        DuiLib::CResourceManager::GetInstance()->LoadLanguage("lang/lan_en.xml");
        RegisterKeyboardControls();
        RegisterProfileControls();
        Open();
    }
    void TearDown() override {
        // The window is deleted and pending events are pumped before the base class's TearDown
        // runs.
        delete window_;
        window_ = nullptr;
        ToolkitTest::Pump();
        EmulatedKeyboardTest::TearDown();
    }

    // Builds the page, binds the engine to the keyboard as the device list does and lets it read
    // the keyboard and load its profile.
    void Open() {
        keyboard_ = &Plug(0x5062);
        window_ = ToolkitTest::OpenWindow(ZORV_PROFILE_TEST_PAGE, 1000, 120);
        // The engine is the root control's interface of that class name; the ASSERT_NE below
        // returns from Open at once when the page has none.
        engine_ = static_cast<CTorvanelKeyboardDevice*>(
            window_->GetPaintManager()->GetRoot()->GetInterface(CTorvanelKeyboardDevice::kClassName));
        ASSERT_NE(engine_, nullptr);
        engine_->SetPageLayoutPath(ZORV_PROFILE_TEST_PAGE);
        engine_->SetKeyCount(170);
        engine_->SetLightCount(170);
        engine_->SetTypeFolderName("keyboard");
        engine_->SetProfileId("unset");
        engine_->SetModelIndex(0);
        engine_->SetDefaultLightingName("nuvex_light");
        engine_->SetListEntry(&entry_);

        list_ = MakeInterfaceList();
        // The scan fills list_; the loop does not break, so the last present command-role row for
        // the product is the one bound.
        scanner_.RunScanPass(list_);
        int commandRow = -1;
        for (size_t i = 0; i < list_.size(); ++i)
            if (list_[i].productId == 0x5062 && list_[i].present && list_[i].interfaceRole == kRoleCommand)
                commandRow = static_cast<int>(i);
        ASSERT_GE(commandRow, 0);
        engine_->SetInterfaceRow(list_[commandRow]);
        CCommandChannel& channel = engine_->CommandChannel();
        {
            // The record is opened under the channel's transfer lock, and the open is expected to
            // return 1.
            CriticalSectionLock lock(channel.TransferLock());
            ASSERT_EQ(channel.PrimaryRecord().Open(list_[commandRow].devicePath, 1, 1, 1, 0), 1);
        }
        channel.SetConnected(true);
        channel.SetConnectionMode(1);

        // InitPage must come before FindProfilePanel, which looks for the panel in the page
        // InitPage builds.
        engine_->InitPage();
        panel_ = FindProfilePanel(*engine_);
        ASSERT_NE(panel_, nullptr);
        engine_->OnConnected();
        // Clearing the log after OnConnected leaves ReceivedCodes with only the packets the test
        // itself causes.
        keyboard_->ClearPacketLog();
    }

    // What the main window does with a notification of the strip; a switch the strip then waits
    // for is waited for.
    void Route(const std::string& type, const std::string& sender) {
        HandleProfileNotify(*engine_, *panel_, type, sender, kScreen);
        // Route fails the test when the pending switch does not clear within PumpUntil's wait.
        ASSERT_TRUE(ToolkitTest::PumpUntil([&] { return !panel_->IsSwitchPending(); }));
    }
    void Click(const std::string& sender) { Route("click", sender); }
    // The user picks item index in the drop-down; the selection timer then fires.
    void Pick(int index) {
        // Selects the item and then routes itemselect the way the drop-down reports it.
        panel_->Select(index, true);
        Route("itemselect", "device_profile_combo");
    }
    // Sets the edit's text directly, so no notification is routed.
    void TypeName(const std::string& name) { FindControl("device_profile_name_edit")->SetText(name); }

    DuiLib::CControlUI* FindControl(const std::string& name) const {
        return window_->GetPaintManager()->FindControl(name);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < panel_->Count(); ++i) names.push_back(panel_->ItemText(i));
        return names;
    }
    std::string UserFolder() const { return dataHome_.string() + "/Zorv Wired Manager 1.0/keyboard/"; }
    std::string ProfileFile(int index) const {
        Json::Value list = ReadJsonValue(UserFolder() + "ProfileList.ini");
        // With jsoncpp, an index past the stored list reads as null, which gives an empty UUID and
        // so a path ending in ".Json".
        return UserFolder() + list["profilelist"][index]["profileUUID"].asString() + ".Json";
    }
    std::vector<uint8_t> ReceivedCodes() const {
        std::vector<uint8_t> codes;
        // Byte 3 of each logged packet is collected; at() throws for a packet shorter than four
        // bytes.
        for (const auto& entry : keyboard_->PacketLogEntries()) codes.push_back(entry.bytes.at(3));
        return codes;
    }

    std::filesystem::path dataHome_;
    EmulatedKeyboard* keyboard_ = nullptr;
    InterfaceList list_;
    CInterfaceScanner scanner_;
    NullListEntry entry_;
    ToolkitTest::RecordingWindow* window_ = nullptr;
    CTorvanelKeyboardDevice* engine_ = nullptr;
    CDeviceProfileUI* panel_ = nullptr;
    ScriptedDialogs dialogs_;
};

}  // namespace proftest
