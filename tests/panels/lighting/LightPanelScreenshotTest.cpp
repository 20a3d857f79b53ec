// Screenshots of the lighting panel in English and Chinese at 96 and 144 DPI, for the lighting and
// the music colour pages; no single-line text may be cut.
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include "toolkit/ResourceManager.h"
#include "tests/panels/lighting/LightPanelFixture.h"

using namespace DuiLib;
using namespace lighttest;

namespace {

// A control counts as cut only if it has a widget, is a label with text, does not word-wrap and
// has no hidden ancestor. Its room is its width minus its text padding, and a non-centred option
// also loses Scale(24). For example, width 100 with padding 5 and 5 gives room 90, so a text 95 px
// wide is reported as "name: text".
std::vector<std::string> ClippedTexts(CControlUI* root) {
    std::vector<std::string> clipped;
    root->VisitTree([&](CControlUI* c) {
        if (!c->HasWidget() || !c->GetInterface("Label") || c->GetText().empty() || (c->GetTextStyle() & DT_WORDBREAK))
            return true;
        for (CControlUI* p = c; p; p = p->GetParent())
            if (!p->IsVisible()) return true;
        const RECT pad = c->GetTextPadding();
        int room = c->GetWidth() - pad.left - pad.right;
        if (c->GetInterface("Option") && !(c->GetTextStyle() & DT_CENTER)) room -= c->Scale(24);
        const int need = QFontMetrics(c->GetQFont()).horizontalAdvance(QString::fromStdString(c->GetText()));
        if (need > room) clipped.push_back(c->GetName() + ": " + c->GetText());
        return true;
    });
    return clipped;
}

// Every visible control's rectangle inside the panel's.
std::vector<std::string> OutsideThePanel(CControlUI* root) {
    std::vector<std::string> outside;
    const RECT panel = root->GetPos();
    root->VisitTree([&](CControlUI* c) {
        // A control inside a hidden ancestor is skipped whatever its own flag says.
        for (CControlUI* p = c; p; p = p->GetParent())
            if (!p->IsVisible()) return true;
        const RECT r = c->GetPos();
        // Empty rectangles and controls without a widget are not checked against the panel's
        // bounds.
        if (r.IsEmpty() || !c->HasWidget()) return true;
        if (r.left < panel.left || r.top < panel.top || r.right > panel.right || r.bottom > panel.bottom)
            outside.push_back(c->GetName());
        return true;
    });
    return outside;
}

}  // namespace

TEST(LightPanelScreenshot, EnglishAndChineseAtTwoDpis) {
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    RegisterLightingControls();
    const struct {
        const char* effectLabel;
        int effect;
        std::vector<std::string> customSets = {"Set one", "Set two"};
    } pages[] = {{"colour", 1}, {"custom", 20}, {"custom_none_saved", 20, {}}, {"music", 26}};
    for (const char* language : {"en", "zh"}) {
        // Each language is loaded once and shared by both DPIs and all four pages.
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(WriteLanguageFile(language)));
        for (const int dpi : {96, 144}) {
            for (const auto& page : pages) {
                SCOPED_TRACE(std::string(language) + " " + std::to_string(dpi) + " " + page.effectLabel);
                ToolkitTest::RecordingWindow* w = ToolkitTest::OpenWindow(kPreviewLayout, 320, 440);
                auto* panel = static_cast<CLightControlUI*>(
                    w->GetPaintManager()->GetRoot()->GetInterface(CLightControlUI::kClassName));
                ASSERT_NE(panel, nullptr);
                panel->SetPanelKind(1);
                FillKeyboardEffects(*panel, page.customSets);
                // The first word puts the effect in the low byte and 3, 2 and 1 in the next three
                // bytes. For effect 26 that gives 0x0102031A.
                panel->ShowLightState(std::array<uint32_t, 4>{uint32_t(page.effect) | 3u << 8 | 2u << 16 | 1u << 24,
                                                              0xFFC20000u, 0, 0x0000u});
                panel->SetCustomSet(0);
                panel->SetAudioLightInfo({1, 20, 0, 40, 0, 194, 255, 0, 1});
                // The DPI is changed after the content is set, and Pump lets the window lay itself
                // out again at the new scale.
                CPaintManagerUI::SetAllDPI(dpi);
                ToolkitTest::Pump();
                QWidget* host = w->GetHostWidget();
                // The host widget scales with the DPI: at 144 it is 320*144/96 = 480 wide.
                EXPECT_EQ(host->width(), 320 * dpi / 96);
                CControlUI* root = w->GetPaintManager()->GetRoot();
                EXPECT_EQ(ClippedTexts(root), std::vector<std::string>{});
                EXPECT_EQ(OutsideThePanel(root), std::vector<std::string>{});
                const QImage shot = host->grab().toImage();
                const QString path = QString("%1/lighting_panel_%2_%3_%4.png")
                                         .arg(ZORV_SCREENSHOT_DIR, language, page.effectLabel)
                                         .arg(dpi);
                EXPECT_TRUE(shot.save(path)) << path.toStdString();
                delete w;
                // The DPI goes back to 96 before the next iteration opens a new window at the base
                // scale.
                CPaintManagerUI::SetAllDPI(96);
                ToolkitTest::Pump();
            }
        }
    }
    // The text map is reset so that later tests do not see the language file written here.
    CResourceManager::GetInstance()->ResetTextMap();
}
