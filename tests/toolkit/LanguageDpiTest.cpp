/*
 * Tests language switching and DPI scaling in the toolkit. A resource-text control holds a key,
 * which CResourceManager resolves from the language file, then from an optional query callback,
 * and otherwise leaves as the key itself. ReloadText pushes re-resolved texts onto controls and
 * their Qt widgets. CDPI scales logical sizes by dpi/96 with positive halves rounded up, and
 * SetAllDPI rescales open windows, controls and fonts. The manager, DPI and font table are shared,
 * so tests put back what they change.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFont>
#include <memory>

#include "tests/toolkit/ToolkitTestSupport.h"

using namespace DuiLib;
using namespace ToolkitTest;

namespace {

struct Closer {
    // Pumps after the delete, so events raised by the closing window are handled before the next
    // test runs.
    void operator()(RecordingWindow* w) const {
        delete w;
        Pump();
    }
};
using WindowPtr = std::unique_ptr<RecordingWindow, Closer>;

class FallbackTexts : public IQueryControlText {
public:
    // Records each key asked and answers only from_callback; returning null for other keys lets
    // the manager fall back to the key itself.
    const char* QueryControlText(const std::string& key, const std::string&) override {
        asked.push_back(key);
        return key == "from_callback" ? "Callback text" : nullptr;
    }
    std::vector<std::string> asked;
};

}  // namespace

TEST(Language, SwitchReResolvesKeyModeTexts) {
    CResourceManager* rm = CResourceManager::GetInstance();
    ASSERT_TRUE(rm->LoadLanguage("toolkit-test/lang_en.xml"));
    EXPECT_EQ(rm->GetLanguage(), "English");
    WindowPtr w(OpenWindow("toolkit-test/demo.xml"));
    CControlUI* title = w->FindControl("title");
    auto* combo = static_cast<CComboUI*>(w->FindControl("demo_combo"));
    CControlUI* minButton = w->FindControl("minbtn");
    EXPECT_TRUE(title->IsResourceText());
    EXPECT_EQ(title->GetTextSource(), "demo_title");
    EXPECT_EQ(title->GetText(), "Zorv Wired Manager 1.0");
    EXPECT_EQ(minButton->GetToolTip(), "Minimise");
    EXPECT_EQ(combo->GetText(), "Rainbow wave");

    ASSERT_TRUE(rm->LoadLanguage("toolkit-test/lang_zh.xml"));
    // Reloading updates controls that already exist, including combo items and the tooltip held on
    // the Qt widget.
    rm->ReloadText();
    EXPECT_EQ(title->GetText(), "Zorv 有线管理器 1.0");
    EXPECT_EQ(minButton->GetToolTip(), "最小化");
    EXPECT_EQ(combo->GetText(), "彩虹波浪");
    EXPECT_EQ(static_cast<QComboBox*>(combo->GetWidget())->itemText(1).toStdString(), "呼吸");
    EXPECT_EQ(minButton->GetWidget()->toolTip().toStdString(), "最小化");

    // What the user typed is no key and stays.
    auto* edit = w->FindControl("demo_edit_r");
    EXPECT_FALSE(edit->IsResourceText());
    EXPECT_EQ(edit->GetText(), "0");
    // English is loaded back because the next tests share the single manager.
    rm->LoadLanguage("toolkit-test/lang_en.xml");
}

TEST(Language, MissingKeysFilesAndTheQueryInterface) {
    CResourceManager* rm = CResourceManager::GetInstance();
    ASSERT_TRUE(rm->LoadLanguage("toolkit-test/lang_en.xml"));
    EXPECT_FALSE(rm->LoadLanguage("toolkit-test/no_such_language.xml"));
    EXPECT_EQ(rm->GetText("demo_apply"), "Apply");  // the loaded texts stay

    FallbackTexts fallback;
    rm->SetTextQueryInterface(&fallback);
    EXPECT_EQ(rm->GetText("from_callback"), "Callback text");
    EXPECT_EQ(rm->GetText("message_text_99"), "message_text_99");  // unknown: the key itself
    EXPECT_EQ(fallback.asked, (std::vector<std::string>{"from_callback", "message_text_99"}));
    EXPECT_EQ(rm->GetText("demo_apply"), "Apply");  // the file wins over the callback
    // Cleared so the local fallback, gone when the test ends, is never asked again.
    rm->SetTextQueryInterface(nullptr);

    CLabelUI label;
    // SetText stores the string as it is; GetText resolves it as a key only after
    // SetResourceText(true).
    label.SetText("demo_apply");
    EXPECT_EQ(label.GetText(), "demo_apply");
    label.SetResourceText(true);
    EXPECT_EQ(label.GetText(), "Apply");
}

TEST(Dpi, ScaleTable) {
    struct Case {
        int dpi;
        int logical;
        int pixels;
    };
    // Pixels are logical*dpi/96 with halves rounded up: 15 at 144 is 22.5, giving 23, and 10 at
    // 120 is 12.5, giving 13.
    const Case cases[] = {{96, 40, 40}, {144, 40, 60}, {144, 15, 23}, {120, 10, 13}, {192, 7, 14}, {144, -4, -6}};
    for (const Case& c : cases) {
        CDPI dpi;
        ASSERT_TRUE(dpi.SetDPI(c.dpi));
        EXPECT_EQ(dpi.Scale(c.logical), c.pixels) << c.dpi << " " << c.logical;
    }
    CDPI dpi;
    // DPI 0 is refused and the object keeps its 96.
    EXPECT_FALSE(dpi.SetDPI(0));
    EXPECT_EQ(dpi.GetDPI(), 96);
    dpi.SetDPI(144);
    // The scale is the DPI as a percentage of 96, so 144 gives 150.
    EXPECT_EQ(dpi.GetScale(), 150);
}

TEST(Dpi, SizesFontsAndTheWindowGrowWithTheDpi) {
    WindowPtr w(OpenWindow("toolkit-test/builder.xml"));
    CControlUI* fixed = w->FindControl("fixed");
    CControlUI* button = w->FindControl("btn");
    ASSERT_EQ(fixed->GetHeight(), 40);
    ASSERT_EQ(fixed->GetQFont().pixelSize(), 30);
    CPaintManagerUI::AddFont(9, "Noto Sans", 11, false, false, false);
    button->SetFont(9);

    // Everything grows by 1.5: the window's 400 width becomes 600, the fixed control's 40 becomes
    // 60 and its 30 px font 45, and the button's 11 px font becomes 16.5, rounded to 17. The inset
    // gives 15 and the padding 4.5, rounded to 5.
    CPaintManagerUI::SetAllDPI(144);
    Pump();
    EXPECT_EQ(w->GetPaintManager()->GetDPI(), 144);
    EXPECT_EQ(w->GetHostWidget()->width(), 600);
    EXPECT_EQ(w->GetHostWidget()->height(), 450);
    EXPECT_EQ(fixed->GetHeight(), 60);
    EXPECT_EQ(fixed->GetPos().top, 15 + 5);  // inset 10 and padding 3, both scaled
    EXPECT_EQ(fixed->GetQFont().pixelSize(), 45);
    EXPECT_EQ(fixed->GetWidget()->font().pixelSize(), 45);
    EXPECT_EQ(button->GetHeight(), 42);
    EXPECT_EQ(button->GetQFont().pixelSize(), 17);

    // Going back to 96 restores the first sizes for later tests.
    CPaintManagerUI::SetAllDPI(96);
    Pump();
    EXPECT_EQ(fixed->GetHeight(), 40);
    EXPECT_EQ(w->GetHostWidget()->width(), 400);
}

// Qt may tear a widget down while its control lives on (a window closing under a pass that visits
// every window); the control then has no widget, never a dangling one.
TEST(Dpi, AControlWhoseWidgetIsGoneSurvivesTheLanguageAndDpiPasses) {
    WindowPtr w(OpenWindow("toolkit-test/builder.xml"));
    CControlUI* button = w->FindControl("btn");
    ASSERT_NE(button->GetWidget(), nullptr);
    // Deleting the widget directly leaves the control with none; the tooltip set afterwards is
    // kept on the control through the reload and both DPI passes.
    delete button->GetWidget();
    EXPECT_FALSE(button->HasWidget());
    button->SetToolTip("after");
    CResourceManager::GetInstance()->ReloadText();
    CPaintManagerUI::SetAllDPI(144);
    Pump();
    CPaintManagerUI::SetAllDPI(96);
    Pump();
    EXPECT_EQ(button->GetToolTip(), "after");
}

TEST(Dpi, FontTableAndTheSmallestSize) {
    // The table is emptied first because it is shared, so id 1 has no entry yet.
    CPaintManagerUI::RemoveAllFonts();
    FontInfo info;
    EXPECT_FALSE(CPaintManagerUI::GetFontInfo(1, info));
    CPaintManagerUI::AddFont(1, "Noto Sans", 14, false, true, false);
    CPaintManagerUI::AddFont(10, "Noto Sans", 10, false, false, false);
    CPaintManagerUI::AddFont(50, "Noto Sans", 18, true, false, false);
    CDPI dpi;
    EXPECT_TRUE(CPaintManagerUI::FontAt(1, dpi).underline());
    EXPECT_TRUE(CPaintManagerUI::FontAt(50, dpi).bold());
    EXPECT_EQ(CPaintManagerUI::FontAt(10, dpi).pixelSize(), 11);  // never below 11 px
    // An id missing from the table gives the default font's size.
    EXPECT_EQ(CPaintManagerUI::FontAt(77, dpi).pixelSize(), CPaintManagerUI::GetDefaultFontInfo().size);
    const QStringList families = CPaintManagerUI::FontAt(1, dpi).families();
    EXPECT_TRUE(families.contains("Noto Sans CJK SC"));
    CPaintManagerUI::SetDefaultFont("Noto Sans", 16, false, false, false);
    // Id -1 takes the default font, which follows SetDefaultFont.
    EXPECT_EQ(CPaintManagerUI::FontAt(-1, dpi).pixelSize(), 16);
    // The default size and the table are put back for the following tests.
    CPaintManagerUI::SetDefaultFont("Noto Sans", 14, false, false, false);
    CPaintManagerUI::RemoveAllFonts();
}
