/*
 * Tests the skin chooser popup and the choice file behind it. A fixture opens a demo main window,
 * gives each test its own temporary directory and attaches a receiver that records every announced
 * choice. OpenFrame anchors the chooser under that window's close button and points it at a
 * main.ini inside the directory. Tests activate thumbnails, swatches, tabs, reset and the
 * custom-image hook, then compare the announcements, the JSON written and which buttons carry the
 * accent border. ReadSkinChoice and WriteSkinChoice are also checked directly against crafted file
 * contents, including damaged ones.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/language/InterfaceFonts.h"
#include "app/skins/CustomImageDialog.h"
#include "app/skins/SkinChoiceFile.h"
#include "app/skins/SkinFrame.h"
#include "app/skins/SkinObserver.h"
#include "toolkit/UIlib.h"
#include "store/JsonFile.h"
#include "tests/toolkit/ToolkitTestSupport.h"

using namespace DuiLib;
using namespace ToolkitTest;

namespace {

// Returns 1 and keeps every parameter in arrival order, so tests index announcements by the order
// they happened.
struct Announced : SkinReceiver {
    int OnChange(const SkinChangedParam& param) override {
        seen.push_back(param);
        return 1;
    }
    std::vector<SkinChangedParam> seen;
};

class SkinFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ZORV_TEST_TMP overrides the base. Each test gets a subdirectory named after itself,
        // removed first so that files from an earlier run cannot satisfy checks such as the ini
        // file being absent.
        const char* tmp = std::getenv("ZORV_TEST_TMP");
        dir_ = std::filesystem::path(tmp ? tmp : "/tmp/skins_tests") /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir_);
        // Only the path is formed here; tests that write the file themselves must first create its
        // parent directories.
        iniPath_ = (dir_ / "Zorv Wired Manager 1.0" / "main.ini").string();
        CResourceManager::GetInstance()->LoadResource();
        CResourceManager::GetInstance()->LoadLanguage("lang/lan_en.xml");
        RebuildInterfaceFonts("Noto Sans");
        main_ = OpenWindow("toolkit-test/demo.xml");
        TheSkinObserver().AttachReceiver(&receiver_);
    }
    void TearDown() override {
        // Clears the chooser hook because the lambdas set in tests capture test locals by
        // reference. A test that already closed the frame sets frame_ to null, so it is not closed
        // twice.
        TheSkinObserver().DetachReceiver(&receiver_);
        SetCustomImageChooser(nullptr);
        if (frame_) frame_->Close();
        // Lets the chooser's close be processed before its owner window is deleted.
        Pump();
        delete main_;
        Pump();
    }
    CSkinFrame* OpenFrame() {
        // The chooser is owned by the main window and anchored to its close button; the pump after
        // creation lets it lay out before tests look up controls.
        frame_ = new CSkinFrame(main_->GetHWND(), main_->FindControl("closebtn"), iniPath_);
        frame_->Create(main_->GetHWND(), "skinframe", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
        Pump();
        return frame_;
    }
    // Returns the zero-based n-th control with the name, in visit order, or null if there are
    // fewer. Returning !found stops the walk once it is set, so n = 1 gives the second match.
    CControlUI* Nth(const std::string& name, int n) {
        int i = 0;
        CControlUI* found = nullptr;
        frame_->GetPaintManager()->GetRoot()->VisitTree([&](CControlUI* c) {
            if (c->GetName() == name && i++ == n) found = c;
            return !found;
        });
        return found;
    }
    Json::Value Ini() const { return ReadJsonValue(iniPath_); }

    std::filesystem::path dir_;
    std::string iniPath_;
    RecordingWindow* main_ = nullptr;
    CSkinFrame* frame_ = nullptr;
    Announced receiver_;
};

// The accent frame marks exactly one thumbnail or swatch: the chosen one.
std::vector<std::string> Marked(CSkinFrame& frame) {
    std::vector<std::string> marked;
    frame.GetPaintManager()->GetRoot()->VisitTree([&](CControlUI* c) {
        // A mark is a border of size 2 in 0xFFE8EAF0. A thumbnail is reported by its user data and
        // a swatch by its decimal colour, so 0xFF00C2FF becomes "4278239999".
        if ((c->GetName() == "skin_image_btn" || c->GetName() == "skin_color_btn") && c->GetBorderSize() == 2 &&
            c->GetBorderColor() == 0xFFE8EAF0)
            marked.push_back(c->GetName() == "skin_image_btn" ? c->GetUserData() : std::to_string(c->GetBkColor()));
        // Always continuing walks the whole tree, so a second mark would show up as a second
        // entry.
        return true;
    });
    return marked;
}

TEST_F(SkinFrameTest, EveryChoiceIsAnnouncedRememberedAndMarked) {
    OpenFrame();
    EXPECT_EQ(Marked(*frame_), std::vector<std::string>{}) << "the default background has no thumbnail";
    // Index 1 is the second thumbnail, which announces dialogs/skin_bg_2.svg.
    CControlUI* second = Nth("skin_image_btn", 1);
    ASSERT_NE(second, nullptr);
    second->Activate();
    ASSERT_EQ(receiver_.seen.size(), 1u);
    EXPECT_FALSE(receiver_.seen[0].isColour);
    EXPECT_EQ(receiver_.seen[0].image, "dialogs/skin_bg_2.svg");
    // In the file, FLAGS is "1" for an image, "2" for a colour and "0" for the default, and all
    // three are stored as strings.
    EXPECT_EQ(Ini()["SKINIMAGE"]["FLAGS"].asString(), "1");
    EXPECT_EQ(Ini()["SKINIMAGE"]["IMAGE"].asString(), "dialogs/skin_bg_2.svg");
    EXPECT_EQ(Marked(*frame_), std::vector<std::string>{"dialogs/skin_bg_2.svg"});

    frame_->FindControl("skin_color")->Activate();
    auto* tab = static_cast<CTabLayoutUI*>(frame_->FindControl("skin_tab")->GetInterface("TabLayout"));
    EXPECT_EQ(tab->GetCurSel(), 1);
    CControlUI* colour = Nth("skin_color_btn", 6);
    colour->Activate();
    ASSERT_EQ(receiver_.seen.size(), 2u);
    EXPECT_TRUE(receiver_.seen[1].isColour);
    EXPECT_EQ(receiver_.seen[1].colour, colour->GetBkColor());
    EXPECT_EQ(Ini()["SKINIMAGE"]["FLAGS"].asString(), "2");
    // The colour is stored as #AARRGGBB, so 0xFF00C2FF is written as #FF00C2FF.
    EXPECT_EQ(Ini()["SKINIMAGE"]["COLOR"].asString(), "#FF00C2FF");
    EXPECT_EQ(Marked(*frame_), std::vector<std::string>{std::to_string(colour->GetBkColor())});

    // Opened again, the chooser shows the colour tab with the swatch marked.
    frame_->Close();
    // The chooser closes here, so the pointer is cleared before TearDown could close it again.
    // Reopening makes the new chooser read its state back from the file.
    frame_ = nullptr;
    Pump();
    OpenFrame();
    tab = static_cast<CTabLayoutUI*>(frame_->FindControl("skin_tab")->GetInterface("TabLayout"));
    EXPECT_EQ(tab->GetCurSel(), 1);
    EXPECT_EQ(Marked(*frame_), std::vector<std::string>{std::to_string(0xFF00C2FFu)});

    // Reset announces the default image, writes FLAGS "0" and leaves no button marked.
    frame_->FindControl("skin_reset")->Activate();
    ASSERT_EQ(receiver_.seen.size(), 3u);
    EXPECT_FALSE(receiver_.seen[2].isColour);
    EXPECT_EQ(receiver_.seen[2].image, "common/background.png");
    EXPECT_EQ(Ini()["SKINIMAGE"]["FLAGS"].asString(), "0");
    EXPECT_EQ(Ini()["SKINIMAGE"]["IMAGE"].asString(), "common/background.png");
    EXPECT_TRUE(Marked(*frame_).empty());
    frame_->FindControl("skin_image")->Activate();
    EXPECT_EQ(tab->GetCurSel(), 0);
}

TEST_F(SkinFrameTest, CustomImageIsAnnouncedAndRememberedOnlyWhenChosen) {
    OpenFrame();
    const std::string own = (dir_ / "own.png").string();
    std::filesystem::create_directories(dir_);
    std::ofstream(own) << "png";
    const struct {
        std::optional<std::string> chosen;
        size_t announced;
    } cases[] = {{std::nullopt, 0}, {std::string(), 0}, {own, 1}};
    for (const auto& c : cases) {
        receiver_.seen.clear();
        bool asked = false;
        // The hook stands in for the file dialog; it checks that the dialog's owner is the chooser
        // window.
        SetCustomImageChooser([&](HWND owner) {
            asked = true;
            EXPECT_EQ(owner, frame_->GetHWND());
            return c.chosen;
        });
        frame_->FindControl("skin_Custom")->Activate();
        EXPECT_TRUE(asked);
        ASSERT_EQ(receiver_.seen.size(), c.announced);
        if (c.announced) {
            EXPECT_EQ(receiver_.seen[0].image, *c.chosen);
            EXPECT_EQ(Ini()["SKINIMAGE"]["IMAGE"].asString(), own);
        } else {
            EXPECT_FALSE(std::filesystem::exists(iniPath_)) << "a cancelled dialog writes nothing";
        }
    }
}

TEST_F(SkinFrameTest, SavedChoiceIsReadBackOrFallsBackToTheDefault) {
    std::filesystem::create_directories(std::filesystem::path(iniPath_).parent_path());
    const std::string own = (dir_ / "own.png").string();
    std::ofstream(own) << "png";
    // Every case that cannot yield a usable choice must read back as the default image.
    const SkinChangedParam fallback{false, 0, kDefaultSkinImage};
    const struct {
        const char* name;
        std::string content;  // empty: no file
        SkinChangedParam expected;
    } cases[] = {
        {"no file", "", fallback},
        {"damaged", "{ damaged", fallback},
        {"offered image", R"({"SKINIMAGE": {"FLAGS": "1", "IMAGE": "dialogs/skin_bg_4.svg"}})", {false, 0, "dialogs/skin_bg_4.svg"}},
        {"own image", R"({"SKINIMAGE": {"FLAGS": "1", "IMAGE": ")" + own + R"("}})", {false, 0, own}},
        {"own image gone", R"({"SKINIMAGE": {"FLAGS": "1", "IMAGE": "/nowhere/gone.png"}})", fallback},
        {"colour", R"({"SKINIMAGE": {"FLAGS": "2", "COLOR": "#FF3A7BD5"}})", {true, 0xFF3A7BD5, {}}},
        {"bad colour", R"({"SKINIMAGE": {"FLAGS": "2", "COLOR": "blue"}})", fallback},
        {"reset", R"({"SKINIMAGE": {"FLAGS": "0", "IMAGE": "dialogs/skin_bg_4.svg"}})", fallback},
        {"unknown flag", R"({"SKINIMAGE": {"FLAGS": "7", "IMAGE": "dialogs/skin_bg_4.svg"}})", fallback},
    };
    for (const auto& c : cases) {
        // The file is removed each round, so an empty content string really means no file.
        std::filesystem::remove(iniPath_);
        if (!c.content.empty()) std::ofstream(iniPath_) << c.content;
        const SkinChangedParam read = ReadSkinChoice(iniPath_, CPaintManagerUI::GetResourcePath());
        EXPECT_EQ(read.isColour, c.expected.isColour) << c.name;
        EXPECT_EQ(read.colour, c.expected.colour) << c.name;
        EXPECT_EQ(read.image, c.expected.image) << c.name;
    }
    // What is written is read back.
    for (const SkinChangedParam& written : {SkinChangedParam{true, 0xFF2ECC71, {}}, SkinChangedParam{false, 0, own}}) {
        ASSERT_TRUE(WriteSkinChoice(iniPath_, written));
        const SkinChangedParam read = ReadSkinChoice(iniPath_, CPaintManagerUI::GetResourcePath());
        EXPECT_EQ(read.isColour, written.isColour);
        EXPECT_EQ(read.colour, written.colour);
        EXPECT_EQ(read.image, written.image);
    }
}

TEST_F(SkinFrameTest, ChoiceFileKeepsOtherMembersAndDamagedContent) {
    std::filesystem::create_directories(std::filesystem::path(iniPath_).parent_path());
    // Writing a choice must keep unrelated top-level members and unknown keys inside SKINIMAGE.
    std::ofstream(iniPath_) << R"({"Other": {"A": 1}, "SKINIMAGE": {"FLAGS": "0", "EXTRA": "x"}})";
    ASSERT_TRUE(WriteSkinChoice(iniPath_, {false, 0, "dialogs/skin_bg_3.svg"}));
    EXPECT_EQ(Ini()["Other"]["A"].asInt(), 1);
    EXPECT_EQ(Ini()["SKINIMAGE"]["EXTRA"].asString(), "x");
    EXPECT_EQ(Ini()["SKINIMAGE"]["IMAGE"].asString(), "dialogs/skin_bg_3.svg");

    // The ofstream truncates, leaving unparsable content. Writing still succeeds, produces valid
    // JSON and keeps the old text beside it with a .damaged suffix.
    std::ofstream(iniPath_) << "{ damaged";
    ASSERT_TRUE(WriteSkinChoice(iniPath_, {false, 0, "common/background.png"}));
    EXPECT_EQ(Ini()["SKINIMAGE"]["FLAGS"].asString(), "0");
    EXPECT_EQ(readjsonFile(iniPath_ + ".damaged"), "{ damaged");
}

TEST_F(SkinFrameTest, EscClosesTheChooser) {
    OpenFrame();
    const HWND hwnd = frame_->GetHWND();
    QTest::keyClick(frame_->GetHostWidget(), Qt::Key_Escape);
    // The chooser closes itself on Esc, so the pointer is cleared and the test waits until the
    // handle is no longer a window.
    frame_ = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
}

TEST_F(SkinFrameTest, WindowManagerTitleIsInTheCurrentLanguage) {
    for (const auto& [file, title] : {std::pair{"lang/lan_en.xml", "Skin – Zorv Wired Manager"},
                                      std::pair{"lang/lan_cn.xml", "皮肤 – Zorv 有线管理器"}}) {
        CResourceManager::GetInstance()->LoadLanguage(file);
        OpenFrame();
        EXPECT_EQ(frame_->GetHostWidget()->windowTitle().toStdString(), title);
        // Only the host widget's title follows the language; the name passed at creation stays the
        // same.
        EXPECT_EQ(frame_->GetTitle(), "skinframe") << "the window's own name stays";
        frame_->Close();
        frame_ = nullptr;
        Pump();
    }
    CResourceManager::GetInstance()->LoadLanguage("lang/lan_en.xml");
}

TEST_F(SkinFrameTest, SitsUnderItsAnchorAndClosesItself) {
    OpenFrame();
    QWidget* host = frame_->GetHostWidget();
    const RECT anchor = main_->FindControl("closebtn")->GetPos();
    const QPoint corner = main_->GetHostWidget()->mapToGlobal(QPoint(anchor.right, anchor.bottom));
    // QRect::right() is left + width - 1, so adding 1 puts the chooser's right edge exactly on the
    // anchor's right corner in global coordinates.
    EXPECT_EQ(host->geometry().right() + 1, corner.x());
    EXPECT_EQ(host->geometry().top(), corner.y());
    EXPECT_EQ(host->width(), 336);
    const HWND hwnd = frame_->GetHWND();
    // Losing activation closes the chooser just as Esc does.
    frame_->OnDeactivated();
    frame_ = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
}

TEST_F(SkinFrameTest, Screenshots) {
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    for (const char* language : {"en", "zh"}) {
        CResourceManager::GetInstance()->LoadLanguage(std::string("lang/") + (language == std::string("zh") ? "lan_cn.xml" : "lan_en.xml"));
        RebuildInterfaceFonts(language == std::string("zh") ? "Noto Sans CJK SC" : "Noto Sans");
        for (const int dpi : {96, 144}) {
            OpenFrame();
            CPaintManagerUI::SetAllDPI(dpi);
            // The host is scaled with the DPI, so 336 by 244 at 96 becomes 504 by 366 at 144.
            frame_->GetHostWidget()->resize(336 * dpi / 96, 244 * dpi / 96);
            frame_->GetPaintManager()->OnHostResized(336 * dpi / 96, 244 * dpi / 96);
            Pump();
            for (const int tab : {0, 1}) {
                frame_->FindControl(tab ? "skin_color" : "skin_image")->Activate();
                // One choice per tab, so that the shot shows its mark.
                Nth(tab ? "skin_color_btn" : "skin_image_btn", tab ? 8 : 1)->Activate();
                Pump();
                const QImage shot = frame_->GetHostWidget()->grab().toImage();
                // Names the shot by language, DPI and tab, for example skin_zh_144_colours.png.
                EXPECT_TRUE(shot.save(QString("%1/skin_%2_%3_%4.png").arg(ZORV_SCREENSHOT_DIR).arg(language).arg(dpi).arg(tab ? "colours" : "images")));
            }
            frame_->Close();
            frame_ = nullptr;
            // The DPI goes back to 96 so that the next chooser, and later tests, start unscaled.
            CPaintManagerUI::SetAllDPI(96);
            Pump();
        }
    }
}

}  // namespace
