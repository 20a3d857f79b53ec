// Pages the user has not looked at yet: they cost no widgets, take every change meanwhile (the
// language, the skin, the keyboard's own profile keys) and show all of it the first time they are
// shown; and the page of a keyboard plugged in before the start is the first one shown.
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QWidget>

#include "app/devicelist/DeviceList.h"
#include "app/devicelist/DeviceOption.h"
#include "app/shell/AppMessages.h"
#include "app/skins/SkinObserver.h"
#include "app/skins/SkinPainter.h"
#include "panels/lighting/LightControlUI.h"
#include "tests/e2e/journey/JourneyFixture.h"
#include "toolkit/UIlib.h"

using namespace DuiLib;
using namespace journey;
using product::T3H7, product::T3N9, product::T5K1;

namespace {

struct Language {
    const char* name;
    const char* file;
    WPARAM index;  // in the shipped language list
};
constexpr Language kEnglish{"en", "lang/lan_en.xml", 1}, kChinese{"zh", "lang/lan_cn.xml", 0};

class UnshownPageJourney : public JourneyTest {
protected:
    void TearDown() override {
        JourneyTest::TearDown();
        CResourceManager::GetInstance()->ResetTextMap();
    }
    // What the language menu does, with the shipped file loaded first in case the test's folder
    // has no language list.
    void SwitchLanguage(const Language& language) {
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(language.file));
        CPaintManagerUI::ReloadAllText();
        SendMessage(window_->GetHWND(), AppMsg::kApplyLanguage, language.index, 0);
    }
    // Whether any control of the product's page has a widget inside the window.
    bool PageHasWidgets(uint16_t productId) const {
        bool any = false;
        Engine(productId)->VisitTree([&](CControlUI* control) {
            if (control != Engine(productId) && control->HasWidget() && control->GetWidget()->parentWidget()) any = true;
            return !any;
        });
        return any;
    }
    CComboUI* EffectCombo(uint16_t productId) const {
        return PageControlAs<CComboUI>(productId, "light_combo_modeSelect", "Combo");
    }
    CDeviceOptionUI* Card(uint16_t productId) const {
        for (const DevicePageRecord& page : window_->DeviceList()->Pages())
            if (page.engine == Engine(productId)) return page.entry;
        return nullptr;
    }
};

TEST_F(UnshownPageJourney, APageNeverShownTakesLanguageSkinAndProfileChangesAndShowsThemWhenFirstShown) {
    Plug(T5K1, "kbd1");
    CMainWnd& w = Open();
    ASSERT_TRUE(WaitConnected(T5K1));
    ASSERT_TRUE(PumpUntil([&] { return w.IsWindowVisible(); }));
    SwitchLanguage(kEnglish);

    // A second keyboard: its card appears, the first keyboard's page stays in view.
    emu::EmulatedKeyboard& second = Plug(T3H7, "kbd2");
    ASSERT_TRUE(PumpUntil([&] { return EntryShown(T3H7) && Engine(T3H7)->DeviceKeyCount() > 0; }, 15000));
    Pump(300);
    ASSERT_EQ(w.ActiveDevice(), Engine(T5K1));
    EXPECT_FALSE(PageHasWidgets(T3H7)) << "a page nobody has seen is not built";
    EXPECT_FALSE(PageHasWidgets(T3N9));
    CComboUI* effects = EffectCombo(T3H7);
    ASSERT_NE(effects, nullptr);
    ASSERT_GE(effects->GetCurSel(), 0);
    const std::string englishText = effects->GetItemAt(effects->GetCurSel())->GetText();

    // Meanwhile: the language, a skin colour and the keyboard's own profile key.
    SwitchLanguage(kChinese);
    constexpr DWORD kSkinColour = 0xFF2A4A3Au;
    TheSkinObserver().Announce(SkinChangedParam{true, kSkinColour, {}});
    ASSERT_TRUE(second.SelectProfile(2));
    Pump(500);
    EXPECT_FALSE(PageHasWidgets(T3H7)) << "the changes do not build the page";
    const int effect = effects->GetCurSel();
    ASSERT_GE(effect, 0);
    const std::string effectText = effects->GetItemAt(effect)->GetText();

    // The user clicks its card: the page is built and shows all of it.
    Click(Card(T3H7)->SelectOption());
    ASSERT_TRUE(PumpUntil([&] { return w.ActiveDevice() == Engine(T3H7); }));
    Pump(300);
    EXPECT_TRUE(PageHasWidgets(T3H7));
    auto* combo = qobject_cast<QComboBox*>(effects->GetWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->currentIndex(), effect);
    EXPECT_EQ(combo->currentText().toStdString(), effectText);
    EXPECT_NE(combo->currentText().toStdString(), englishText)
        << "the effect names are in the language chosen while the page was hidden";
    CControlUI* area = w.FindControl("page_area");
    ASSERT_NE(area, nullptr);
    const RECT page = area->GetPos();
    EXPECT_EQ(w.GetHostWidget()->grab().toImage().pixelColor(page.left + 6, page.bottom - 4), QColor::fromRgba(kSkinColour))
        << "the skin chosen meanwhile is the page's background";

    // Screenshots of the page built late, to compare with a page built at start.
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    for (const Language& language : {kEnglish, kChinese}) {
        SwitchLanguage(language);
        for (const int dpi : {96, 144}) {
            w.ApplyInterfaceScale(dpi);
            Pump(200);
            const QString path = QString("%1/page_built_when_shown_%2_%3.png").arg(ZORV_SCREENSHOT_DIR).arg(language.name).arg(dpi);
            EXPECT_TRUE(w.GetHostWidget()->grab().toImage().save(path));
        }
    }
    w.ApplyInterfaceScale(96);
    TheSkinObserver().Announce(SkinChangedParam{false, 0, kDefaultSkinImage});
}

TEST_F(UnshownPageJourney, TheFirstScansKeyboardIsThePageShownFirst) {
    // Not the first page of the table, which an empty window would hold.
    Plug(T3H7, "kbd");
    CMainWnd& w = Open();
    ASSERT_TRUE(PumpUntil([&] { return w.IsWindowVisible(); }));
    EXPECT_EQ(w.ActiveDevice(), Engine(T3H7)) << "the window opens on the plugged keyboard";
    EXPECT_TRUE(PageHasWidgets(T3H7));
    EXPECT_FALSE(PageHasWidgets(T5K1)) << "the page of a keyboard not plugged in is not built";
    EXPECT_FALSE(PageHasWidgets(T3N9));
    EXPECT_FALSE(NoDeviceShown());
}

}  // namespace
