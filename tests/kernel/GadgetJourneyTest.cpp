// The manager's first journey (offscreen) on a keyboard that is a real USB device: the page comes
// up through hidraw, a lighting change and a profile switch are written to it, and an unplug and
// replug on the bus take the page away and bring it back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KernelTestSupport.h"
#include "panels/profile/DeviceProfileUI.h"
#include "panels/profile/ProfileDialogs.h"
#include "tests/e2e/journey/JourneyFixture.h"
#include "toolkit/UIlib.h"

using namespace DuiLib;
using namespace journey;

namespace {

constexpr uint16_t kT5K1 = 0x5062;
constexpr size_t kRecordEffect = 1;
constexpr int kEffectStatic = 6;

bool IsSubsequence(const std::vector<uint8_t>& sequence, const std::vector<uint8_t>& wanted) {
    size_t next = 0;
    for (uint8_t code : sequence)
        if (next < wanted.size() && code == wanted[next]) ++next;
    return next == wanted.size();
}

class GadgetJourney : public JourneyTest {
protected:
    void SetUp() override {
        SKIP_WITHOUT_USB_GADGETS();
        JourneyTest::SetUp();
    }
    CComboUI* Combo(const char* name) const { return PageControlAs<CComboUI>(kT5K1, name, "Combo"); }
};

TEST_F(GadgetJourney, PageLightingProfileSwitchAndReplugOnUsb) {
    SetProfileDialogHooks({[](HWND, int, const std::string&, bool, int) { return 1; }, [](HWND, bool) { return std::string(); }});
    CMainWnd& w = Open();
    // Under emulation (TCG) the first window takes a while to come up.
    ASSERT_TRUE(PumpUntil([&] { return w.IsWindowVisible(); }, 60000));
    EXPECT_TRUE(NoDeviceShown());

    // The emulator's socket is in a folder the manager does not watch: only USB brings it in.
    kerneltest::GadgetProduct gadget(kT5K1, "journey");
    std::string error;
    ASSERT_TRUE(gadget.Plug(error)) << error;
    emu::EmulatedKeyboard& keyboard = *gadget.Keyboard();
    ASSERT_TRUE(WaitConnected(kT5K1));
    EXPECT_EQ(w.ActiveDevice(), Engine(kT5K1));
    ASSERT_TRUE(PumpUntil([&] { return Received(keyboard, 0x05); }));
    EXPECT_TRUE(IsSubsequence(Codes(keyboard), {0x01, 0x03, 0x07, 0x1B, 0x02, 0x05}))
        << "read-all, then the lighting record: " << ::testing::PrintToString(Codes(keyboard));

    // A lighting effect through the combo reaches the device's lighting record.
    keyboard.ClearPacketLog();
    CComboUI* effects = Combo("light_combo_modeSelect");
    ASSERT_NE(effects, nullptr);
    ASSERT_TRUE(effects->SelectItem(kEffectStatic));
    ASSERT_TRUE(PumpUntil([&] { return Received(keyboard, 0x06); }));
    EXPECT_EQ(DeviceRecord(keyboard).at(kRecordEffect), kEffectStatic);

    // A second profile, then back to the first: the switch writes the key table again.
    CComboUI* profiles = Combo("device_profile_combo");
    ASSERT_NE(profiles, nullptr);
    CControlUI* menu = PageControl(kT5K1, "profile_menu_layout");
    ASSERT_NE(menu, nullptr);
    if (!menu->IsVisible()) Click(PageControl(kT5K1, "profile_fun_spread_btn"));
    Click(PageControl(kT5K1, "device_add_btn"));
    ASSERT_EQ(profiles->GetCount(), 2);
    Pump(600);
    keyboard.ClearPacketLog();
    ASSERT_TRUE(profiles->SelectItem(profiles->GetCurSel() == 0 ? 1 : 0));
    ASSERT_TRUE(PumpUntil([&] { return Received(keyboard, 0x09); }, 10000)) << ::testing::PrintToString(Codes(keyboard));

    // Unplugged on the bus: the page goes; plugged in again: it comes back and reads the device.
    ASSERT_TRUE(gadget.Unplug());
    ASSERT_TRUE(PumpUntil([&] { return NoDeviceShown(); }, 10000));
    keyboard.ClearPacketLog();
    ASSERT_TRUE(gadget.Replug(error)) << error;
    ASSERT_TRUE(WaitConnected(kT5K1));
    EXPECT_TRUE(PumpUntil([&] { return Received(keyboard, 0x05); }));
    SetProfileDialogHooks({});
}

}  // namespace
