// The device strip as a user meets it: cards clicked where they are drawn, the arrows at the ends,
// the card of the device that is shown kept in view, the battery of a wireless device, and a mouse
// whose cable and receiver are both in when the program starts.
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/devicelist/DeviceList.h"
#include "app/devicelist/DeviceOption.h"
#include "device/registry/ModelRegistry.h"
#include "engines/mouse/TorvanelMouseDevice.h"
#include "tests/support/EmulatedPad.h"
#include "tests/e2e/journey/JourneyFixture.h"
#include "toolkit/UIlib.h"
#include "tools/zorv-emulator/EmulatedMouse.h"
#include "tools/zorv-emulator/HeadsetEmulator.h"

using namespace DuiLib;
using namespace journey;

namespace {

// Product ids of the emulated keyboards; Plug starts a keyboard with one, and Page finds its page
// through the page table row that carries it.
constexpr uint16_t kT5K1 = 0x5062;
constexpr uint16_t kT3H7 = 0x5085;
constexpr uint16_t kT3N9 = 0x5086;

// A language's short name, used in screenshot names and failure messages, paired with the language
// file the resource manager loads for it.
struct Language {
    const char* name;
    const char* file;
};
// English first: each loop over these languages ends with the English text map back in place.
constexpr Language kLanguages[] = {{"en", "lang/lan_en.xml"}, {"zh", "lang/lan_cn.xml"}};
// 1366 x 768 and 1920 x 1080 give the interface these scales.
constexpr int kDpis[] = {96, 144};

// Fixture for the strip's journeys. It adds emulated mice and a pad to the keyboards of
// JourneyTest, and finds a device's page, card and engine by product id. Every lookup returns null
// until the window's device list exists, so tests poll them inside PumpUntil rather than reading
// them once.
class DeviceStripJourney : public JourneyTest {
protected:
    // The registry is reset before the device files load so no rows of an earlier test remain. If
    // either file is missing the test is skipped, not failed.
    void SetUp() override {
        JourneyTest::SetUp();
        // As the application does at start: the shipped device files add the mouse and the pad.
        ResetModelRegistry();
        const std::filesystem::path files = ZORV_DEVICE_FILES_DIR;
        if (!std::filesystem::exists(files / "zorv-mouse.json") || !std::filesystem::exists(files / "zorv-mousepad.json"))
            GTEST_SKIP() << "the mouse's and the pad's device files are not in " << files;
        LoadDeviceFiles({files});
    }
    // The base TearDown closes and destroys the window first, so the mice and the pad are released
    // only after no page holds them; the registry is reset last.
    void TearDown() override {
        JourneyTest::TearDown();
        mice_.clear();
        pad_.reset();
        ResetModelRegistry();
    }

    // The returned reference stays valid while more mice are plugged: the vector holds
    // unique_ptrs, so its growth moves the pointers and never the mice. A failed Start is
    // reported, but the mouse is still kept and returned.
    emu::EmulatedMouse& PlugMouse(uint16_t productId, const std::string& name) {
        emu::MouseOptions options;
        options.productId = productId;
        options.name = name;
        options.dir = dir_.string();
        mice_.push_back(std::make_unique<emu::EmulatedMouse>(options));
        std::string error;
        EXPECT_TRUE(mice_.back()->Start(error)) << error;
        return *mice_.back();
    }
    void PlugPad() {
        std::string error;
        pad_ = testsupport::StartEmulatedPad(dir_, error);
        EXPECT_NE(pad_, nullptr) << error;
    }

    // Returns the first page whose page-table row has this product id, whether its card is shown
    // or not; null before the device list exists.
    const DevicePageRecord* Page(uint16_t productId) const {
        if (!window_ || !window_->DeviceList()) return nullptr;
        for (const DevicePageRecord& page : window_->DeviceList()->Pages())
            if (PageTable()[static_cast<size_t>(page.pageRow)].productId == productId) return &page;
        return nullptr;
    }
    // The page's card in the strip, or null when no page carries the product id.
    CDeviceOptionUI* Card(uint16_t productId) const {
        const DevicePageRecord* page = Page(productId);
        return page ? page->entry : nullptr;
    }
    // The engine under its base type; Mouse narrows it through GetInterface by class name.
    CTorvanelUSBDevice* AnyEngine(uint16_t productId) const {
        const DevicePageRecord* page = Page(productId);
        return page ? page->engine : nullptr;
    }
    // The mouse's page is looked up by the wired product id alone, and the receiver tests below
    // find it that way even when only the receiver is plugged.
    CTorvanelMouseDevice* Mouse() const {
        CTorvanelUSBDevice* engine = AnyEngine(emu::kMouseWiredProductId);
        return engine ? static_cast<CTorvanelMouseDevice*>(engine->GetInterface(CTorvanelMouseDevice::kClassName)) : nullptr;
    }
    bool CardShown(uint16_t productId) const {
        const CDeviceOptionUI* card = Card(productId);
        return card && card->IsEntryShown();
    }
    // Polled by the mouse tests before they touch the page: the card must be shown, the command
    // channel connected and DpiStep above zero, all at the same moment.
    bool MouseReady() const {
        CTorvanelMouseDevice* mouse = Mouse();
        return mouse && CardShown(emu::kMouseWiredProductId) && mouse->CommandChannel().IsConnected() &&
               mouse->DpiStep() > 0;
    }
    // Arrows are looked up by name across the whole window, not inside a card.
    CControlUI* Arrow(const char* name) const { return window_->FindControl(name); }
    // The card lies wholly inside the strip's visible width.
    bool WhollyInStrip(CControlUI* card) const {
        // Only the horizontal edges are checked, and a zero width counts as out of view, so a card
        // not yet laid out fails. Example: strip 100..500 and card 460..540 fails, its right edge
        // passing 500.
        const RECT strip = window_->FindControl("device_select_layout")->GetPos();
        const RECT rc = card->GetPos();
        return rc.left >= strip.left && rc.right <= strip.right && rc.Width() > 0;
    }
    // Screenshots of the window in both languages at both interface scales.
    void ShootAllLooks(const std::string& name) {
        // Each look is shot after 200 ms of pumping at the new scale. A failed language load ends
        // only this helper, not the calling test; the scale and text map are then left as they
        // were.
        for (const Language& language : kLanguages) {
            ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(language.file));
            CPaintManagerUI::ReloadAllText();
            for (const int dpi : kDpis) {
                window_->ApplyInterfaceScale(dpi);
                Pump(200);
                Screenshot(name + "_" + language.name + "_" + std::to_string(dpi));
            }
        }
        // Back to 96 and the default text map, so the checks after the screenshots run in the
        // starting look.
        window_->ApplyInterfaceScale(96);
        CResourceManager::GetInstance()->ResetTextMap();
        Pump(100);
    }

    std::vector<std::unique_ptr<emu::EmulatedMouse>> mice_;
    std::unique_ptr<emu::EmulatedHeadset> pad_;
};

}  // namespace

// Wherever a click lands on a card, the card's engine must become the active device, its tab must
// be the one shown in device_switch, and the card must be marked selected.
TEST_F(DeviceStripJourney, AClickAnywhereOnACardShowsItsDevice) {
    Open();
    Plug(kT5K1, "kbd1");
    Plug(kT3H7, "kbd2");
    ASSERT_TRUE(WaitConnected(kT5K1));
    ASSERT_TRUE(WaitConnected(kT3H7));
    // The tab shown must be the one holding the engine, so the engine's item index is compared
    // with the current selection.
    auto* pages = static_cast<CTabLayoutUI*>(window_->FindControl("device_switch")->GetInterface("TabLayout"));
    QWidget* host = window_->GetHostWidget();

    // Each place of a card a user may aim at: its middle, its name, its model, its picture.
    const struct {
        uint16_t productId;
        const char* part;  // null: the middle of the whole card
        bool twice;
    } clicks[] = {
        {kT3H7, nullptr, false},
        {kT5K1, "device_select_name", false},
        {kT3H7, "device_select_model", false},
        {kT5K1, "device_select_glyph", false},
        {kT3H7, nullptr, true},
        {kT5K1, "device_select_name", true},
    };
    for (const auto& click : clicks) {
        CDeviceOptionUI* card = Card(click.productId);
        ASSERT_NE(card, nullptr);
        // A null part aims at the whole card; a named part is found inside the card, so a click
        // landing on a child control must still select the card.
        CControlUI* target = click.part ? card->FindSubControl(click.part) : card;
        ASSERT_NE(target, nullptr);
        const std::string what = std::string(click.part ? click.part : "card") + (click.twice ? " (double click)" : "");
        // Double clicks go through QTest on the card's window; single clicks go through ClickAt at
        // the target's centre in the host widget, so Qt picks whatever lies under the point.
        if (click.twice) DoubleClick(target);
        else ClickAt(host, CentreInWindow(target));
        EXPECT_EQ(window_->ActiveDevice(), AnyEngine(click.productId)) << what;
        EXPECT_EQ(pages->GetCurSel(), pages->GetItemIndex(AnyEngine(click.productId))) << what;
        EXPECT_TRUE(card->IsSelected()) << what;
    }
}

// Plugging before Open means both keyboards are present when the window first looks for devices.
TEST_F(DeviceStripJourney, AtStartTheFirstCardIsShownAndTheArrowsStopAtTheEnds) {
    // The second keyboard's path comes first, so it is found first.
    Plug(kT3H7, "a-kbd");
    Plug(kT5K1, "b-kbd");
    Open();
    ASSERT_TRUE(WaitConnected(kT5K1));
    ASSERT_TRUE(WaitConnected(kT3H7));
    EXPECT_EQ(window_->ActiveDevice(), AnyEngine(kT5K1)) << "the window opens on the first card of the strip";
    EXPECT_FALSE(Arrow("device_select_prev")->IsEnabled()) << "nothing before the first card";
    EXPECT_TRUE(Arrow("device_select_next")->IsEnabled());

    Click(Arrow("device_select_next"));
    EXPECT_EQ(window_->ActiveDevice(), AnyEngine(kT3H7));
    EXPECT_TRUE(Arrow("device_select_prev")->IsEnabled());
    EXPECT_FALSE(Arrow("device_select_next")->IsEnabled()) << "nothing after the last card";

    Click(Arrow("device_select_prev"));
    ASSERT_EQ(window_->ActiveDevice(), AnyEngine(kT5K1));
    // The first keyboard goes: the one left is the only card, and neither arrow leads anywhere.
    ASSERT_TRUE(keyboards_.back()->Unplug());
    ASSERT_TRUE(PumpUntil([&] { return !CardShown(kT5K1); }));
    EXPECT_EQ(window_->ActiveDevice(), AnyEngine(kT3H7));
    EXPECT_FALSE(Arrow("device_select_prev")->IsEnabled());
    EXPECT_FALSE(Arrow("device_select_next")->IsEnabled());
}

// Three keyboards, the pad and the mouse are plugged before Open, giving more cards than the strip
// can show at the window's size.
TEST_F(DeviceStripJourney, WithMoreCardsThanRoomTheShownCardIsAlwaysWhollyInView) {
    Plug(kT5K1, "kbd1");
    Plug(kT3H7, "kbd2");
    Plug(kT3N9, "kbd3");
    PlugPad();
    PlugMouse(emu::kMouseWiredProductId, "mouse");
    Open();
    // The pages are built on the window's first init pass, which can come after the scale pass.
    ASSERT_TRUE(PumpUntil([&] { return window_->DeviceList() != nullptr; }, 10000)) << "no device pages were built";
    // VisibleCount counts shown cards, which can trail the pages being built.
    ASSERT_TRUE(PumpUntil([&] { return window_->DeviceList()->VisibleCount() == 5; }, 15000))
        << "not all five devices were shown";
    std::vector<CDeviceOptionUI*> cards;
    for (const DevicePageRecord& page : window_->DeviceList()->Pages())
        if (page.entry->IsEntryShown()) cards.push_back(page.entry);
    ASSERT_EQ(cards.size(), 5u);
    // Without an overflowing strip the scroll checks below would prove nothing.
    ASSERT_FALSE(WhollyInStrip(cards.back())) << "the strip is wide enough for all cards; nothing to scroll";

    // From the first card to the last with the arrow, and back.
    Click(cards.front());
    ASSERT_TRUE(cards.front()->IsSelected());
    // Each arrow step must select the next card and also scroll it wholly into view; 50 ms of
    // pumping comes before the card is measured.
    for (size_t i = 1; i < cards.size(); ++i) {
        Click(Arrow("device_select_next"));
        Pump(50);
        EXPECT_TRUE(cards[i]->IsSelected()) << "card " << i;
        EXPECT_TRUE(WhollyInStrip(cards[i])) << "card " << i << " is cut off";
    }
    EXPECT_FALSE(Arrow("device_select_next")->IsEnabled());
    ShootAllLooks("journey_strip_many_devices_last");
    Pump(100);
    // The screenshots change language and scale, which resize the cards; the last card must still
    // be wholly in view afterwards.
    EXPECT_TRUE(WhollyInStrip(cards.back())) << "after the size changes";

    // Counts down from the second-last card to the first: i-- > 0 tests, then decrements, so with
    // five cards i takes 3, 2, 1, 0.
    for (size_t i = cards.size() - 1; i-- > 0;) {
        Click(Arrow("device_select_prev"));
        Pump(50);
        EXPECT_TRUE(cards[i]->IsSelected()) << "card " << i;
        EXPECT_TRUE(WhollyInStrip(cards[i])) << "card " << i << " is cut off";
    }
    EXPECT_FALSE(Arrow("device_select_prev")->IsEnabled());
    // A card in view is clicked directly.
    Click(cards[1]);
    EXPECT_TRUE(cards[1]->IsSelected());
    // The card's own Engine must be the engine the window reports as active.
    EXPECT_EQ(window_->ActiveDevice(), cards[1]->Engine());
}

TEST_F(DeviceStripJourney, TheBatteryShowsItsLevelAndItsTextFits) {
    // The emulated mouse reports 80 %.
    PlugMouse(emu::kMouseWiredProductId, "mouse");
    Open();
    ASSERT_TRUE(PumpUntil([&] { return MouseReady(); }, 8000));
    CControlUI* value = nullptr;
    CProgressUI* bar = nullptr;
    // The battery area shown is the current tab of device_power_switch; the label and bar are
    // found again on each poll, so a change of tab before the level arrives is followed.
    ASSERT_TRUE(PumpUntil([&] {
        auto* power = static_cast<CTabLayoutUI*>(window_->FindControl("device_power_switch")->GetInterface("TabLayout"));
        CControlUI* shown = power->GetItemAt(power->GetCurSel());
        auto* area = shown ? static_cast<CContainerUI*>(shown->GetInterface("Container")) : nullptr;
        value = area ? area->FindSubControl("device_power_value") : nullptr;
        CControlUI* progress = area ? area->FindSubControl("device_Power_progress") : nullptr;
        bar = progress ? static_cast<CProgressUI*>(progress->GetInterface("Progress")) : nullptr;
        return value && bar && value->GetText() == "80%";
    })) << "the mouse's battery was not shown";
    EXPECT_EQ(bar->GetValue(), 80) << "the bar shows the level, not what is used up";
    for (const Language& language : kLanguages) {
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(language.file));
        CPaintManagerUI::ReloadAllText();
        for (const int dpi : kDpis) {
            window_->ApplyInterfaceScale(dpi);
            Pump(200);
            // The text's width in the label's own font must fit the label's width less its left
            // and right text padding. Example: a 60 px label with 4 px padding on each side leaves
            // 52 px for the text.
            const int needed = QFontMetrics(value->GetQFont()).horizontalAdvance(QString::fromStdString(value->GetText()));
            const RECT pad = static_cast<CLabelUI*>(value->GetInterface("Label"))->GetTextPadding();
            EXPECT_LE(needed, value->GetWidth() - pad.left - pad.right) << language.name << " " << dpi;
            EXPECT_TRUE(value->IsVisible() && bar->IsVisible());
            Screenshot(std::string("journey_strip_battery_") + language.name + "_" + std::to_string(dpi));
        }
    }
    // Scale and text map are put back so the next test in the process starts in the default look.
    window_->ApplyInterfaceScale(96);
    CResourceManager::GetInstance()->ResetTextMap();
}

namespace {

// The mouse's cable and receiver both in at start, their paths found in either order.
struct BothAtStart {
    // Names given to the emulated paths; their first letters set which path comes first, and the
    // instantiation's test names are read from cableName's first letter.
    const char* cableName;
    const char* receiverName;
};
// Runs the same test once for each order of the mouse's two paths.
class MouseBothAtStart : public DeviceStripJourney, public ::testing::WithParamInterface<BothAtStart> {};

}  // namespace

// Cable and receiver are both in before Open; the page must come up on the cable whichever path is
// found first.
TEST_P(MouseBothAtStart, TheMouseIsSetUpAndOutlivesItsReceiver) {
    emu::EmulatedMouse& cable = PlugMouse(emu::kMouseWiredProductId, GetParam().cableName);
    emu::EmulatedMouse& receiver = PlugMouse(emu::kMouseReceiverProductId, GetParam().receiverName);
    Open();
    ASSERT_TRUE(PumpUntil([&] { return MouseReady(); }, 8000)) << "the page was never set up";
    CTorvanelMouseDevice* mouse = Mouse();
    EXPECT_EQ(window_->ActiveDevice(), mouse);
    EXPECT_FALSE(mouse->ThroughReceiver()) << "with its cable in, the mouse is used on the cable";

    // The receiver goes; the mouse goes on working on its cable.
    ASSERT_TRUE(receiver.Unplug());
    // Half a second for the receiver's removal to be handled before the cable is checked.
    Pump(500);
    EXPECT_TRUE(mouse->CommandChannel().IsConnected());
    EXPECT_TRUE(CardShown(emu::kMouseWiredProductId));
    // The log is cleared so any entry awaited below comes from the DPI edit.
    cable.ClearPacketLog();
    mouse->ShowSettingsTab(2);
    mouse->FindSubControl("DPI_edit_1")->SetText("1600");
    // A killfocus notification is raised on the edit, as when a user leaves the field after
    // typing.
    Raise(mouse->FindSubControl("DPI_edit_1"), "killfocus");
    EXPECT_TRUE(PumpUntil([&] { return !cable.PacketLogEntries().empty(); })) << "the cable got nothing";
}

// The name generator reads the cable's first letter: 'a' names the case CableFirst, anything else
// ReceiverFirst.
INSTANTIATE_TEST_SUITE_P(EitherOrder, MouseBothAtStart,
                         ::testing::Values(BothAtStart{"a-mouse", "b-receiver"}, BothAtStart{"b-mouse", "a-receiver"}),
                         [](const auto& info) { return std::string(info.param.cableName[0] == 'a' ? "CableFirst" : "ReceiverFirst"); });

TEST_F(DeviceStripJourney, AMouseWhoseLinkWasLostReturnsWithItsCable) {
    emu::EmulatedMouse& receiver = PlugMouse(emu::kMouseReceiverProductId, "receiver");
    Open();
    ASSERT_TRUE(PumpUntil([&] { return MouseReady(); }, 8000));
    // Everything below depends on the mouse starting on its receiver.
    ASSERT_TRUE(Mouse()->ThroughReceiver());

    // The mouse goes out of the receiver's reach: its card goes.
    receiver.SetLinkUp(false);
    ASSERT_TRUE(PumpUntil([&] { return !CardShown(emu::kMouseWiredProductId); }, 8000));
    // With its only device hidden, the window must show its no-device view.
    EXPECT_TRUE(NoDeviceShown());

    // Its cable goes in: the mouse is used on the cable, and its card and page come back.
    PlugMouse(emu::kMouseWiredProductId, "mouse");
    EXPECT_TRUE(PumpUntil([&] { return CardShown(emu::kMouseWiredProductId); }, 8000)) << "the card stayed hidden";
    EXPECT_FALSE(Mouse()->ThroughReceiver());
    EXPECT_EQ(window_->ActiveDevice(), Mouse());
    EXPECT_FALSE(NoDeviceShown());
}
