// Per-key lighting as a user does it: keys clicked or dragged over on the picture, a colour chosen,
// and what the keyboard, the page and the profile show afterwards.
#include <QFontMetricsF>
#include <QTest>
#include <QWidget>

#include "toolkit/UIlib.h"
#include "engines/device/DeviceKeyButton.h"
#include "panels/controls/SelectPanel.h"
#include "panels/lighting/LightControlUI.h"
#include "store/JsonFile.h"
#include "store/KeyboardProfiledata.h"
#include "tests/e2e/journey/JourneyFixture.h"

using namespace DuiLib;
using namespace journey;

namespace {

// The same product id as product::T5K1 in the fixture; every test here except the last plugs only
// this keyboard.
constexpr uint16_t kT5K1 = 0x5062;
// Index of the effect combo's item that ChoosePerKeyLighting selects to put the page into per-key
// lighting.
constexpr int kEffectCustom = 20;
// Name of the keyboard picture control; Selected reads its selection through its CSelectPanelUI
// interface.
constexpr const char* kPicture = "keyboard_device_key_light";
// Keys of the picture: A and S side by side on the home row, Esc, and D beside S.
constexpr int kKeyA = 64, kKeyS = 65, kKeyD = 66, kKeyEsc = 0;

// Compared with the defaulted ==, so a colour matches only when all three bytes match.
struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

// Found by gtest next to Rgb, so failure messages print a colour as "r,g,b"; the int casts make
// the bytes print as numbers rather than characters.
void PrintTo(const Rgb& c, std::ostream* out) { *out << int(c.red) << "," << int(c.green) << "," << int(c.blue); }

// Helpers that read engine_ need ChoosePerKeyLighting to have run first, which
// OpenInPerKeyLighting does.
class PerKeyJourney : public JourneyTest {
protected:
    // The keyboard plugged in, its page in per-key lighting with every key in one colour.
    emu::EmulatedKeyboard& OpenInPerKeyLighting(int fillSwatch) {
        // EXPECT rather than ASSERT on the connection, because this helper returns a reference and
        // a fatal gtest assertion can only be used in a function returning void.
        Open();
        emu::EmulatedKeyboard& keyboard = Plug(kT5K1, "kbd1");
        EXPECT_TRUE(WaitConnected(kT5K1));
        // Per-key lighting is chosen first so that the swatch and the fill button below act on the
        // custom set.
        ChoosePerKeyLighting();
        Click(PageControl(kT5K1, "color_option_" + std::to_string(fillSwatch)));
        Click(PageControl(kT5K1, "custom_bright_color_btn"));
        return keyboard;
    }

    void ChoosePerKeyLighting() {
        // Refreshed on every call, so after the window is reopened engine_ points at the engine
        // that Engine(kT5K1) reports for the new window.
        engine_ = Engine(kT5K1);
        auto* effects = PageControlAs<CComboUI>(kT5K1, "light_combo_modeSelect", "Combo");
        EXPECT_TRUE(effects && effects->SelectItem(kEffectCustom));
        Pump(30);
    }

    CControlUI* Picture() const { return PageControl(kT5K1, kPicture); }
    // The keys the picture shows selected, as key numbers.
    std::vector<int> Selected() const {
        // Key numbers are walked in ascending order, so a drag over A then S yields {64, 65},
        // which is the order DragOverAAndS compares against.
        auto* panel = static_cast<CSelectPanelUI*>(Picture()->GetInterface(CSelectPanelUI::kClassName));
        std::vector<int> keys;
        for (int key = 0; key < engine_->KeyCount(); ++key)
            if (panel->IsKeySelected(engine_->KeyButton(key))) keys.push_back(key);
        return keys;
    }
    QWidget* PictureWidget() const { return Picture()->GetWidget(); }
    // A key's centre in the picture widget's coordinates.
    QPoint At(int key) const {
        // Both rectangles are in window coordinates; subtracting the picture's origin gives a
        // widget-local point, e.g. key (100,200)-(140,240) with origin (20,50) gives (100,170).
        const RECT r = engine_->KeyButton(key)->GetPos();
        const RECT origin = Picture()->GetPos();
        return QPoint((r.left + r.right) / 2 - origin.left, (r.top + r.bottom) / 2 - origin.top);
    }
    // A point of the picture that no key covers.
    QPoint Empty() const {
        const RECT origin = Picture()->GetPos();
        // Only odd coordinates are probed, scanning row by row, and the first one outside every
        // visible key is returned; null or hidden buttons never count as covering a point.
        for (int y = 1; y < origin.Height(); y += 2) {
            for (int x = 1; x < origin.Width(); x += 2) {
                const POINT pt{origin.left + x, origin.top + y};
                bool onKey = false;
                for (int key = 0; key < engine_->KeyCount() && !onKey; ++key) {
                    const CDeviceKeyButtonUI* button = engine_->KeyButton(key);
                    onKey = button && button->IsVisible() && button->GetPos().Contains(pt);
                }
                if (!onKey) return QPoint(x, y);
            }
        }
        // Reports the failure and returns (0,0) so the calling test can still continue.
        ADD_FAILURE() << "the picture has no empty spot";
        return {};
    }
    void Drag(QPoint from, QPoint to) {
        // The move to the midpoint gives the picture an intermediate move event between press and
        // release, as a real drag would.
        QTest::mousePress(PictureWidget(), Qt::LeftButton, {}, from);
        QTest::mouseMove(PictureWidget(), (from + to) / 2);
        QTest::mouseMove(PictureWidget(), to);
        QTest::mouseRelease(PictureWidget(), Qt::LeftButton, {}, to);
        Pump(20);
    }
    void DragOverAAndS() {
        Drag(At(kKeyA), At(kKeyS));
        // A fatal failure here only returns from this helper; the calling test continues unless it
        // checks HasFatalFailure.
        ASSERT_EQ(Selected(), (std::vector<int>{kKeyA, kKeyS}));
    }

    // The colour the keyboard holds for a key in the custom set it shows.
    Rgb DeviceColour(const emu::EmulatedKeyboard& keyboard, int key) const {
        const emu::DeviceLayout& layout = keyboard.Layout();
        // Looks for the layout position that holds this key number and has a light; keys with no
        // light fall through to the failure below.
        for (size_t p = 0; p < layout.keyNumberAt.size(); ++p) {
            if (layout.keyNumberAt[p] != key || layout.lightAt[p] == emu::kNoLight) continue;
            const emu::KeyboardSnapshot snapshot = keyboard.Snapshot();
            // Picks the custom set from the low byte of the engine's light state entry 3; each
            // light takes three bytes, so light 10 is read from bytes 30, 31 and 32.
            const auto slot = snapshot.memory.CustomColourSlot(engine_->GetLightState()[3] & 0xFF);
            const size_t at = 3u * layout.lightAt[p];
            return {slot[at], slot[at + 1], slot[at + 2]};
        }
        ADD_FAILURE() << "key " << key << " has no light on the keyboard";
        return {};
    }
    // The colour a key's cap shows on the page.
    Rgb PageColour(int key) const {
        // Caps keep colours as blue<<16 | green<<8 | red, so 0x00FF8040 gives red 0x40, green 0x80
        // and blue 0xFF; the casts drop the higher bits.
        const uint32_t c = engine_->LightButton(key)->GetLightColor();
        return {uint8_t(c & 0xFF), uint8_t(c >> 16), uint8_t(c >> 8)};
    }
    // The colour the profile file keeps for a key in the custom set the keyboard shows.
    Rgb StoredColour(int key) const {
        // Reads the profile file afresh on every call, so the result shows what was saved, not the
        // engine's in-memory state.
        CKeyboardProfiledata stored;
        stored.SetDeviceIndex(engine_->Profile().GetDeviceIndex());
        stored.LoadSection(engine_->GetProfilePath());
        const auto colours = stored.GetCustomLightColors(stored.GetCustomLightGroup(), engine_->LightCount());
        // Indexed by key number; at() throws if the key is beyond the list built from LightCount.
        const CustomLightColor& c = colours.at(static_cast<size_t>(key));
        return {c.Red, c.Green, c.Blue};
    }
    Rgb Swatch(int n) const {
        auto* lighting = PageControlAs<CLightControlUI>(kT5K1, "LightControlItem", CLightControlUI::kClassName);
        const DWORD argb = lighting->SwatchColour(n);
        return {RedOf(argb), GreenOf(argb), BlueOf(argb)};
    }
    // Keyboard, page and profile agree on a key's colour.
    void ExpectEverywhere(const emu::EmulatedKeyboard& keyboard, int key, Rgb colour) {
        SCOPED_TRACE("key " + std::to_string(key));
        // The keyboard and the page are polled because both update after events run; the file is
        // checked once, after the other two already agree.
        EXPECT_TRUE(PumpUntil([&] { return DeviceColour(keyboard, key) == colour; })) << ::testing::PrintToString(DeviceColour(keyboard, key));
        EXPECT_TRUE(PumpUntil([&] { return PageColour(key) == colour; })) << ::testing::PrintToString(PageColour(key));
        EXPECT_EQ(StoredColour(key), colour);
    }

    CTorvanelKeyboardDevice* engine_ = nullptr;
};

TEST_F(PerKeyJourney, AColourChosenAfterADragColoursExactlyTheSelectedKeys) {
    // Every key starts out filled with swatch 7, which is the baseline the untouched keys are
    // checked against.
    emu::EmulatedKeyboard& keyboard = OpenInPerKeyLighting(7);
    const Rgb white = Swatch(7);
    ExpectEverywhere(keyboard, kKeyEsc, white);
    DragOverAAndS();

    // A swatch, then the colour field: each colours the two keys and leaves the rest alone.
    const Rgb green = Swatch(3);
    Click(PageControl(kT5K1, "color_option_3"));
    for (int key : {kKeyA, kKeyS}) ExpectEverywhere(keyboard, key, green);
    for (int key : {kKeyEsc, kKeyD}) ExpectEverywhere(keyboard, key, white);

    CControlUI* palette = PageControl(kT5K1, "deng_Color_Pallet");
    ASSERT_NE(palette, nullptr);
    // Clicks 4 pixels in from the palette's left edge, halfway down, with a real mouse click on
    // its widget.
    QTest::mouseClick(palette->GetWidget(), Qt::LeftButton, {}, QPoint(4, palette->GetHeight() / 2));
    Pump(20);
    auto* lighting = PageControlAs<CLightControlUI>(kT5K1, "LightControlItem", CLightControlUI::kClassName);
    const DWORD picked = lighting->GetPaletteColour();
    const Rgb chosen{RedOf(picked), GreenOf(picked), BlueOf(picked)};
    // Without a colour differing from green, the checks below could not tell whether the palette
    // click had any effect.
    ASSERT_NE(chosen, green) << "the click did not pick a colour";
    for (int key : {kKeyA, kKeyS}) ExpectEverywhere(keyboard, key, chosen);
    for (int key : {kKeyEsc, kKeyD}) ExpectEverywhere(keyboard, key, white);
    EXPECT_EQ(Selected(), (std::vector<int>{kKeyA, kKeyS})) << "the selection stays for the next colour";

    // The page as the user sees it now, in both languages at both interface scales.
    for (const auto& [language, file] : {std::pair{"en", "lang/lan_en.xml"}, std::pair{"zh", "lang/lan_cn.xml"}}) {
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(file));
        CPaintManagerUI::ReloadAllText();
        engine_->RefreshPage();
        for (const int dpi : {96, 144}) {
            // 96 and 144 dpi give the 100% and 150% interface scales.
            window_->ApplyInterfaceScale(dpi);
            Pump(300);
            Screenshot(std::string("per_key_selection_") + language + "_" + std::to_string(dpi));
        }
    }
    // Scale and text are restored so later tests start from English at 96 dpi.
    window_->ApplyInterfaceScale(96);
    CResourceManager::GetInstance()->ResetTextMap();
}

TEST_F(PerKeyJourney, EscAClickOnEmptySpaceATabAndAProfileSwitchEndTheSelection) {
    OpenInPerKeyLighting(7);
    const struct {
        const char* how;
        std::function<void()> act;
    } endings[] = {
        {"Esc", [&] {
             QTest::keyClick(window_->GetHostWidget(), Qt::Key_Escape);
             Pump(20);
         }},
        {"a click on empty space", [&] {
             QTest::mouseClick(PictureWidget(), Qt::LeftButton, {}, Empty());
             Pump(20);
         }},
        {"another tab", [&] { Click(PageControl(kT5K1, "key_Op_tab")); }},
        {"another profile", [&] {
             auto* profiles = PageControlAs<CComboUI>(kT5K1, "device_profile_combo", "Combo");
             ASSERT_NE(profiles, nullptr);
             if (profiles->GetCount() < 2) {
                 CControlUI* menu = PageControl(kT5K1, "profile_menu_layout");
                 if (menu && !menu->IsVisible()) Click(PageControl(kT5K1, "profile_fun_spread_btn"));
                 // Adding a profile may change the page, so the lighting tab is chosen again and A
                 // and S are dragged over before the switch.
                 Click(PageControl(kT5K1, "device_add_btn"));
                 Pump(600);
                 Click(PageControl(kT5K1, "deng_Op_tab"));
                 DragOverAAndS();
             }
             const std::string before = engine_->ProfileId();
             // Switches to whichever of the first two profiles is not current, then waits until
             // the engine reports a different profile id.
             ASSERT_TRUE(profiles->SelectItem(profiles->GetCurSel() == 0 ? 1 : 0));
             ASSERT_TRUE(PumpUntil([&] { return engine_->ProfileId() != before; }));
         }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.how);
        // Reselected before every ending, because the tab ending leaves the lighting tab and the
        // selection has to be rebuilt each time.
        Click(PageControl(kT5K1, "deng_Op_tab"));
        DragOverAAndS();
        ending.act();
        EXPECT_TRUE(Selected().empty());
    }
}

TEST_F(PerKeyJourney, AClickOnAKeyColoursThatKeyOnTheKeyboardAndThePage) {
    emu::EmulatedKeyboard& keyboard = OpenInPerKeyLighting(7);
    const Rgb white = Swatch(7);
    // The picture's order and the keyboard's light order differ for the keys clicked here.
    for (int key : {kKeyA, kKeyD}) ASSERT_NE(engine_->KeyToLight().at(key), key);
    // The swatch is chosen while nothing is selected, so the clicks that follow only paint the
    // clicked keys.
    Click(PageControl(kT5K1, "color_option_0"));
    const Rgb red = Swatch(0);
    for (int key : {kKeyA, kKeyD}) {
        QTest::mouseClick(PictureWidget(), Qt::LeftButton, {}, At(key));
        Pump(20);
    }
    for (int key : {kKeyA, kKeyD}) ExpectEverywhere(keyboard, key, red);
    for (int key : {kKeyEsc, kKeyS}) ExpectEverywhere(keyboard, key, white);
    EXPECT_TRUE(Selected().empty()) << "a click paints, it does not select";
}

TEST_F(PerKeyJourney, TheCustomSetRowListsTheUsersSetsOrSaysThereAreNone) {
    OpenInPerKeyLighting(7);
    CControlUI* sets = PageControl(kT5K1, "light_combo_custommodeSelect");
    CControlUI* none = PageControl(kT5K1, "light_custom_none_label");
    ASSERT_NE(sets, nullptr);
    ASSERT_NE(none, nullptr);
    // No light configuration yet: nothing to open, and a note says so where the list would be.
    EXPECT_FALSE(sets->IsVisible() && sets->IsEnabled()) << "an empty list that opens nothing";
    EXPECT_TRUE(none->IsVisible());
    EXPECT_EQ(none->GetText(), CResourceManager::GetInstance()->GetText("light_custom_none_text"));
    EXPECT_FALSE(none->GetToolTip().empty());

    // Two sets made elsewhere: the next start lists them and the note goes.
    Json::Value config;
    for (const char* name : {"Raid", "Office"}) {
        Json::Value entry;
        entry["LightName"] = name;
        entry["Guid"] = std::string("guid_") + name;
        // config["LightInfo"][0] becomes an array holding both entries, in the order they were
        // appended.
        config["LightInfo"][0].append(entry);
    }
    ASSERT_TRUE(WriteJsonValue(engine_->Profile().GetLightConfigPath(), config));
    // The window is closed and destroyed so the next Open reads the new configuration; the
    // emulated keyboard stays plugged and is bound again.
    window_->Close(IDOK);
    Pump(50);
    window_.reset();
    Open();
    ASSERT_TRUE(WaitConnected(kT5K1));
    ChoosePerKeyLighting();
    // Looked up again, because the earlier pointers belonged to the destroyed window.
    sets = PageControl(kT5K1, "light_combo_custommodeSelect");
    none = PageControl(kT5K1, "light_custom_none_label");
    auto* combo = static_cast<CComboUI*>(sets->GetInterface("Combo"));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(sets->IsVisible() && sets->IsEnabled());
    EXPECT_FALSE(none->IsVisible());
    ASSERT_EQ(combo->GetCount(), 2);
    // Item 1 is the second entry appended above.
    EXPECT_EQ(combo->GetItemAt(1)->GetText(), "Office");
}

// Every key cap of every keyboard page, in English and Chinese at both interface scales: the legend
// it shows fits its face at no less than the smallest legend size.
TEST_F(JourneyTest, EveryKeyCapLegendFitsAtAReadableSize) {
    CMainWnd& w = Open();
    const struct {
        uint16_t productId;
        const char* model;
    } products[] = {{0x5062, "T5K1"}, {0x5085, "T3H7"}, {0x5086, "T3N9"}};
    for (const auto& product : products) {
        emu::EmulatedKeyboard& keyboard = Plug(product.productId, product.model);
        ASSERT_TRUE(WaitConnected(product.productId)) << product.model;
        CTorvanelKeyboardDevice* engine = Engine(product.productId);
        for (const auto& [language, file] : {std::pair{"en", "lang/lan_en.xml"}, std::pair{"zh", "lang/lan_cn.xml"}}) {
            ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(file));
            CPaintManagerUI::ReloadAllText();
            engine->RefreshPage();
            for (const int dpi : {96, 144}) {
                w.ApplyInterfaceScale(dpi);
                Pump(300);
                Screenshot(std::string("key_caps_") + product.model + "_" + language + "_" + std::to_string(dpi));
                std::vector<std::string> unreadable;
                for (int key = 0; key < engine->KeyCount(); ++key) {
                    CDeviceKeyButtonUI* cap = engine->KeyButton(key);
                    // Null, hidden and blank caps are skipped because they show no legend to
                    // measure.
                    if (!cap || !cap->IsVisible() || cap->GetText().empty()) continue;
                    const QFont font = cap->GetQFont();
                    const int smallest = cap->Scale(CDeviceKeyButtonUI::kSmallestLegendPx);
                    const RECT pos = cap->GetPos();
                    // The usable face is the cap width minus 2 and minus twice the scaled 2-pixel
                    // margin, e.g. width 40 with Scale(2)=3 gives 32.
                    const qreal face = pos.Width() - 2 - 2 * cap->Scale(2);
                    const qreal need = QFontMetricsF(font).horizontalAdvance(QString::fromStdString(cap->ShownLegend()));
                    // A cap counts as unreadable if its font is smaller than the scaled minimum
                    // size or its shown legend is wider than the face.
                    if (font.pixelSize() < smallest || need > face)
                        unreadable.push_back(cap->GetName() + " \"" + cap->ShownLegend() + "\" " + std::to_string(int(need)) +
                                             " > " + std::to_string(int(face)));
                }
                EXPECT_EQ(unreadable, std::vector<std::string>{}) << product.model << " " << language << " " << dpi;
            }
            // The scale is set back after each language, so the next language's screenshots start
            // from 96 dpi.
            w.ApplyInterfaceScale(96);
        }
        // Each keyboard is unplugged, and its entry is waited on to disappear, before the next
        // product is plugged in.
        ASSERT_TRUE(keyboard.Unplug());
        ASSERT_TRUE(PumpUntil([&] { return !EntryShown(product.productId); }));
    }
    CResourceManager::GetInstance()->ResetTextMap();
}

}  // namespace
