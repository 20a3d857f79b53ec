// The main window's side of a skin change, over the shipped main layout.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "app/language/InterfaceFonts.h"
#include "app/skins/RootBackground.h"
#include "app/skins/SkinPainter.h"
#include "app/skins/SkinObserver.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/UIlib.h"

using namespace DuiLib;
using namespace ToolkitTest;

namespace {

// Adds a page painted in the base colour, then creates a painter in an inner scope. While the
// painter lives, each announcement must set the root's colour and image. A window opened later
// must take the last choice when shown. Once the painter's scope ends, announcements must change
// nothing.
TEST(RootBackground, ColourImageAndResetReachTheRootOfEveryWindowAndThroughThePages) {
    CResourceManager::GetInstance()->LoadResource();
    RecordingWindow* window = OpenWindow("XML_MAIN");
    CControlUI* root = window->FindControl("root");
    ASSERT_NE(root, nullptr);
    // A page painted in the base colour, as the device pages are, sits in the page area.
    auto* page = new CVerticalLayoutUI();
    page->SetBkColor(kBaseSurfaceColour);
    static_cast<CContainerUI*>(window->FindControl("page_area")->GetInterface("Container"))->Add(page);
    // Checked before any painter exists, so the default image here comes from the layout itself.
    EXPECT_EQ(root->GetBkImage(), kDefaultSkinImage);
    {
        // The painter lives only in this block; the announcement after the block checks what
        // happens once it is destroyed.
        CSkinPainter painter({false, 0, kDefaultSkinImage});
        EXPECT_EQ(page->GetBkColor(), 0u) << "the page lets the skin through";
        // Pairs each announced choice with the root's expected colour and image. A colour choice
        // leaves the image empty, and an image choice leaves the colour at 0. This holds for a
        // shipped image, an absolute path outside the resources and, last, the default image.
        const struct {
            SkinChangedParam param;
            DWORD colour;
            const char* image;
        } steps[] = {
            {{true, 0xFF3A7BD5, {}}, 0xFF3A7BD5, ""},
            {{false, 0, "dialogs/skin_bg_2.svg"}, 0, "dialogs/skin_bg_2.svg"},
            {{false, 0, "/home/u/own.png"}, 0, "/home/u/own.png"},
            {{false, 0, kDefaultSkinImage}, 0, kDefaultSkinImage},
        };
        for (const auto& step : steps) {
            TheSkinObserver().Announce(step.param);
            EXPECT_EQ(root->GetBkColor(), step.colour);
            EXPECT_EQ(root->GetBkImage(), step.image);
        }
        // A window shown after the choice takes it when it appears.
        TheSkinObserver().Announce({true, 0xFF24182E, {}});
        // Opened after the announcement, so the colour it gets can only come from the painter when
        // the window is shown.
        RecordingWindow* child = OpenWindow("AboutWnd.xml");
        child->ShowWindow(true);
        Pump();
        EXPECT_EQ(child->FindControl("root")->GetBkColor(), 0xFF24182Eu);
        EXPECT_EQ(painter.Current().colour, 0xFF24182Eu);
        delete child;
        Pump();
    }
    // A painter that is gone hears nothing more.
    TheSkinObserver().Announce({true, 0xFF00FF00, {}});
    // The root keeps the last colour heard while the painter lived, so the green announced above
    // never reaches it.
    EXPECT_EQ(root->GetBkColor(), 0xFF24182Eu);
    delete window;
    Pump();
}

TEST(RootBackground, EveryImageTheSkinsNameIsShipped) {
    // Reads the chooser layout as one string; if the file is missing the string is empty, the list
    // holds only the default, and the count check fails.
    std::ifstream chooser(CPaintManagerUI::GetResourcePath() + "dialogs/skin.xml");
    const std::string layout((std::istreambuf_iterator<char>(chooser)), std::istreambuf_iterator<char>());
    std::vector<std::string> images{kDefaultSkinImage};
    // Collects every userdata attribute value; start skips the 10 characters of userdata=", so
    // userdata="a.svg" yields a.svg.
    for (size_t at = layout.find("userdata=\""); at != std::string::npos; at = layout.find("userdata=\"", at + 1)) {
        const size_t start = at + 10;
        images.push_back(layout.substr(start, layout.find('"', start) - start));
    }
    // The default image plus six names from the chooser layout.
    EXPECT_EQ(images.size(), 7u);
    for (const std::string& image : images)
        EXPECT_TRUE(std::filesystem::is_regular_file(CPaintManagerUI::GetResourcePath() + image)) << image;
}

}  // namespace

namespace {

// A child window with an image skin, in both languages at both scales.
TEST(RootBackground, ScreenshotsOfTheAboutWindowWithASkin) {
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    CResourceManager::GetInstance()->LoadResource();
    CSkinPainter painter({false, 0, "dialogs/skin_bg_5.svg"});
    // Each language is paired with a font family that covers its script, and the fonts are rebuilt
    // after the language loads.
    for (const auto& [language, file, font] : {std::tuple{"en", "lang/lan_en.xml", "Noto Sans"},
                                               std::tuple{"zh", "lang/lan_cn.xml", "Noto Sans CJK SC"}}) {
        CResourceManager::GetInstance()->LoadLanguage(file);
        RebuildInterfaceFonts(font);
        for (const int dpi : {96, 144}) {
            RecordingWindow* about = OpenWindow("AboutWnd.xml", 800, 572);
            // The DPI is set before the window is shown, so the first paint already uses the
            // scale.
            about->GetPaintManager()->SetDPI(dpi);
            about->ShowWindow(true);
            Pump();
            // The painter was created before this window opened, so the image can only arrive when
            // the window is shown.
            EXPECT_EQ(about->FindControl("root")->GetBkImage(), "dialogs/skin_bg_5.svg");
            // Names the shot by language and DPI, for example about_skin_image_zh_144.png.
            const QString path = QString("%1/about_skin_image_%2_%3.png").arg(ZORV_SCREENSHOT_DIR).arg(language).arg(dpi);
            EXPECT_TRUE(about->GetHostWidget()->grab().toImage().save(path));
            delete about;
            Pump();
        }
    }
    // Puts English back so that later tests start from the same language.
    CResourceManager::GetInstance()->LoadLanguage("lang/lan_en.xml");
}

}  // namespace
