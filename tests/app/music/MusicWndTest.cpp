// The music window: what it shows of the record, the edits the user makes, its two ways out,
// one window at a time, DPI, and pictures of it in both languages.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QTest>
#include <QWidget>

#include "app/language/LanguageSwitcher.h"
#include "app/music/MusicWnd.h"
#include "platform/DebugOutput.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/UIlib.h"

using namespace DuiLib;
using namespace DialogTest;

namespace {

// Style 1 is the second tab, since styles count from 0 and tabs from 1. Each style has an RGB
// triple inside the sliders' 0 to 9 range.
AudioLightInfo SampleRecord() {
    AudioLightInfo info;
    info.style = 1;
    info.names = {"Bass", "Club", "Chill", "Rock"};
    info.colours = {{{9, 0, 0}, {2, 5, 8}, {0, 0, 9}, {4, 4, 4}}};
    return info;
}

int SliderValue(CPaintManagerUI* m, const char* name) {
    return static_cast<CSliderUI*>(m->FindControl(name)->GetInterface("Slider"))->GetValue();
}

void MoveSlider(CPaintManagerUI* m, const char* name, int value) {
    CControlUI* slider = m->FindControl(name);
    static_cast<CSliderUI*>(slider->GetInterface("Slider"))->SetValue(value);
    // Setting the value alone is not enough; the notification a drag would send is also needed, so
    // that the window's handler stores the new value.
    m->SendNotify(slider, DUI_MSGTYPE_VALUECHANGED);
}

void SelectTab(CPaintManagerUI* m, int number) {
    auto* tab = static_cast<COptionUI*>(m->FindControl("audio_select_tab" + std::to_string(number))->GetInterface("Option"));
    tab->Selected(true);
    // The pump lets the window handle the selection change before the sliders are read.
    ToolkitTest::Pump();
}

void Press(CPaintManagerUI* m, const char* name) { m->FindControl(name)->Activate(); }

// A click where the user clicks: on the control's own widget, as the mouse does; the pointer
// stays over it afterwards.
void ClickOn(CPaintManagerUI* m, const std::string& name) {
    // An enter event, a move, then a click give the control its hover state the way a real pointer
    // would. The ASSERTs return from this helper only, not from the test.
    CControlUI* control = m->FindControl(name);
    ASSERT_NE(control, nullptr) << name;
    ASSERT_NE(control->GetWidget(), nullptr) << name;
    QWidget* widget = control->GetWidget();
    QEnterEvent enter(QPointF(4, 4), widget->mapToGlobal(QPointF(4, 4)), widget->mapToGlobal(QPointF(4, 4)));
    QCoreApplication::sendEvent(widget, &enter);
    QTest::mouseMove(widget);
    QTest::mouseClick(widget, Qt::LeftButton);
    ToolkitTest::Pump();
}

std::string WindowTitle(CPaintManagerUI* m) { return m->GetHostWidget()->windowTitle().toStdString(); }

std::array<std::string, kAudioStyleCount> ShownNames(CPaintManagerUI* m) {
    std::array<std::string, kAudioStyleCount> names;
    // Edits are named from 1, so names[0] is audio_edit_name1.
    for (int i = 0; i < kAudioStyleCount; ++i) names[i] = m->FindControl("audio_edit_name" + std::to_string(i + 1))->GetText();
    return names;
}

// The colour drawn at the left end of a style button, away from its text.
QRgb TabColour(CPaintManagerUI* m, int number) {
    m->UpdateLayout();
    const QImage shot = m->GetHostWidget()->grab().toImage();
    const RECT& rc = m->FindControl("audio_select_tab" + std::to_string(number))->GetPos();
    const qreal scale = shot.devicePixelRatio();
    return shot.pixel(int((rc.left + 4) * scale), int((rc.top + rc.bottom) / 2 * scale));
}

class MusicWndTest : public ::testing::Test {
protected:
    void SetUp() override { UseLanguage("en"); }
    // The DPI and the language are both reset, because the DPI and language tests change them
    // globally.
    void TearDown() override {
        CPaintManagerUI::SetAllDPI(96);
        UseLanguage("en");
        ToolkitTest::Pump();
    }
};

TEST_F(MusicWndTest, ShowsTheRecordAndTakesTheUsersEditsOnOk) {
    AudioLightInfo info = SampleRecord();
    WhenOpen("MusicWnd", [](CPaintManagerUI* m) {
        // The current style is selected and its colour is on the sliders, which run 0 to 9.
        EXPECT_TRUE(static_cast<COptionUI*>(m->FindControl("audio_select_tab2")->GetInterface("Option"))->IsSelected());
        EXPECT_EQ(SliderValue(m, "audio_r_slider"), 2);
        EXPECT_EQ(SliderValue(m, "audio_g_slider"), 5);
        EXPECT_EQ(SliderValue(m, "audio_b_slider"), 8);
        auto* red = static_cast<CSliderUI*>(m->FindControl("audio_r_slider")->GetInterface("Slider"));
        EXPECT_EQ(red->GetMinValue(), 0);
        EXPECT_EQ(red->GetMaxValue(), 9);
        EXPECT_EQ(m->FindControl("audio_edit_name4")->GetText(), "Rock");

        // Another style brings its colour; a slider changes that style's colour only.
        SelectTab(m, 3);
        EXPECT_EQ(SliderValue(m, "audio_b_slider"), 9);
        MoveSlider(m, "audio_g_slider", 6);
        // A cleared name gets its default back when the edit is left, shown in the window's
        // language; a new one is kept.
        m->FindControl("audio_edit_name3")->SetText("");
        m->SendNotify(m->FindControl("audio_edit_name3"), DUI_MSGTYPE_KILLFOCUS);
        // The cleared name shows the English "Group 3", but the stored name becomes "第三组".
        EXPECT_EQ(m->FindControl("audio_edit_name3")->GetText(), "Group 3");
        m->FindControl("audio_edit_name1")->SetText("Deep");
        m->SendNotify(m->FindControl("audio_edit_name1"), DUI_MSGTYPE_KILLFOCUS);
        Press(m, "okbtn");
    });
    // OK gives 1 and writes the edits, including the selected style, back into the record.
    ASSERT_EQ(ShowMusicWindow(0, 96, info), 1);
    EXPECT_EQ(info.style, 2);
    EXPECT_EQ(info.colours[2], (std::array<uint8_t, 3>{0, 6, 9}));
    EXPECT_EQ(info.colours[1], (std::array<uint8_t, 3>{2, 5, 8}));
    EXPECT_EQ(info.names[2], "第三组");
    EXPECT_EQ(info.names[0], "Deep");
    ToolkitTest::Pump();
    // Once the window has deleted itself, no music window handle is left.
    EXPECT_EQ(MusicWindowHandle(), 0u);
    EXPECT_EQ(CountManagers("MusicWnd"), 0) << "the window deletes itself";
}

// The close button gives 0, and the slider move and tab change made before it do not reach the
// record.
TEST_F(MusicWndTest, CloseGivesZeroAndLeavesTheRecordAsItWas) {
    AudioLightInfo info = SampleRecord();
    WhenOpen("MusicWnd", [](CPaintManagerUI* m) {
        SelectTab(m, 1);
        MoveSlider(m, "audio_r_slider", 0);
        Press(m, "closebtn");
    });
    EXPECT_EQ(ShowMusicWindow(0, 96, info), 0);
    EXPECT_EQ(info, SampleRecord());
}

TEST_F(MusicWndTest, OnlyOneAtATime) {
    AudioLightInfo info = SampleRecord();
    int secondResult = -1, open = 0;
    WhenOpen("MusicWnd", [&](CPaintManagerUI* m) {
        AudioLightInfo other = SampleRecord();
        // A second call while a window is open returns 0 straight away, without opening a second
        // window.
        secondResult = ShowMusicWindow(0, 96, other);  // returns at once
        open = CountManagers("MusicWnd");
        Press(m, "closebtn");
    });
    ShowMusicWindow(0, 96, info);
    EXPECT_EQ(secondResult, 0);
    EXPECT_EQ(open, 1);
}

TEST_F(MusicWndTest, AnUnknownDpiGives96AndSaysSo) {
    DebugCapture capture;
    AudioLightInfo info = SampleRecord();
    int dpi = 0;
    WhenOpen("MusicWnd", [&](CPaintManagerUI* m) {
        dpi = m->GetDPI();
        Press(m, "closebtn");
    });
    // 100 is not an accepted DPI, so the window opens at 96 and writes its DPI error line.
    ShowMusicWindow(0, 100, info);
    EXPECT_EQ(dpi, 96);
    EXPECT_TRUE(capture.Contains("SET_WND DPI SET ERROR"));
}

TEST_F(MusicWndTest, TheTitleAndTheDefaultNamesAreInTheWindowsLanguageAndStoredAsBefore) {
    const struct {
        const char* language;
        const char* title;
        std::array<std::string, kAudioStyleCount> names;
    } cases[] = {
        {"en", "Music lighting styles", {"Group 1", "Group 2", "Group 3", "Group 4"}},
        {"zh", "音乐灯效样式", {"第一组", "第二组", "第三组", "第四组"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        UseLanguage(c.language);
        // A default-constructed record holds the shipped names. Only the fourth is replaced with
        // "Rock".
        AudioLightInfo info;  // the shipped names
        info.names[3] = "Rock";
        std::string title;
        std::array<std::string, kAudioStyleCount> shown;
        WhenOpen("MusicWnd", [&](CPaintManagerUI* m) {
            title = WindowTitle(m);
            shown = ShownNames(m);
            // Left as shown, a default name stays the default; typed over, it is the user's.
            m->SendNotify(m->FindControl("audio_edit_name1"), DUI_MSGTYPE_KILLFOCUS);
            m->FindControl("audio_edit_name2")->SetText("Bass");
            m->SendNotify(m->FindControl("audio_edit_name2"), DUI_MSGTYPE_KILLFOCUS);
            ClickOn(m, "okbtn");
        });
        ASSERT_EQ(ShowMusicWindow(0, 96, info), 1);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(shown[0], c.names[0]);
        EXPECT_EQ(shown[1], c.names[1]);
        EXPECT_EQ(shown[2], c.names[2]);
        EXPECT_EQ(shown[3], "Rock");
        // A default left as shown is stored as the Chinese name whatever the window's language
        // was. The typed "Bass" and the custom "Rock" are kept as typed.
        EXPECT_EQ(info.names[0], "第一组") << "stored as the file always had it";
        EXPECT_EQ(info.names[1], "Bass");
        EXPECT_EQ(info.names[3], "Rock");
    }
}

TEST_F(MusicWndTest, FollowsALanguageChangeWhileOpen) {
    AudioLightInfo info;
    std::string title;
    std::array<std::string, kAudioStyleCount> shown;
    WhenOpen("MusicWnd", [&](CPaintManagerUI* m) {
        UseLanguage("zh");
        // What the main window does on a language change; it does not name the music window.
        RefreshLanguageWindows({});
        ToolkitTest::Pump();
        title = WindowTitle(m);
        shown = ShownNames(m);
        ClickOn(m, "closebtn");
    });
    ShowMusicWindow(0, 96, info);
    EXPECT_EQ(title, "音乐灯效样式");
    EXPECT_EQ(shown[2], "第三组");
}

// The selected style button is drawn in a colour unlike the others. After tab 3 is clicked, it
// takes the colour tab 1 had, tab 1 takes the unselected colour, and OK stores style 2.
TEST_F(MusicWndTest, TheSelectedStyleButtonLooksSelectedAndAClickMovesIt) {
    AudioLightInfo info;
    info.style = 0;
    QRgb first = 0, second = 0, firstAfter = 0, thirdAfter = 0;
    WhenOpen("MusicWnd", [&](CPaintManagerUI* m) {
        first = TabColour(m, 1);
        second = TabColour(m, 2);
        ClickOn(m, "audio_select_tab3");
        firstAfter = TabColour(m, 1);
        thirdAfter = TabColour(m, 3);
        EXPECT_TRUE(SaveScreenshot(m, "music_style3_under_pointer_en_96"));
        ClickOn(m, "okbtn");
    });
    ASSERT_EQ(ShowMusicWindow(0, 96, info), 1);
    EXPECT_EQ(info.style, 2);
    EXPECT_NE(first, second) << "the selected button is drawn unlike the others";
    EXPECT_EQ(thirdAfter, first);
    EXPECT_EQ(firstAfter, second);
}

TEST_F(MusicWndTest, EscClosesItAsTheCloseButtonDoes) {
    for (const char* focus : {"", "audio_edit_name2"}) {
        // An empty focus name stands for the window itself; testing the first character tells the
        // two cases apart.
        SCOPED_TRACE(*focus ? focus : "window");
        AudioLightInfo info = SampleRecord();
        WhenOpen("MusicWnd", [&](CPaintManagerUI* m) {
            QWidget* target = m->GetHostWidget();
            if (*focus) {
                ClickOn(m, focus);
                target = m->FindControl(focus)->GetWidget();
            }
            MoveSlider(m, "audio_r_slider", 0);
            // Esc goes either to the host widget or to the focused edit's own widget. Either way
            // it gives 0, like the close button, and the slider move is dropped.
            QTest::keyClick(target, Qt::Key_Escape);
        });
        EXPECT_EQ(ShowMusicWindow(0, 96, info), 0);
        EXPECT_EQ(info, SampleRecord());
        ToolkitTest::Pump();
        EXPECT_EQ(MusicWindowHandle(), 0u);
    }
}

// One picture for each language at 96 and at 144. The DPI is reset after each one, so that the
// next window starts at 96.
TEST_F(MusicWndTest, Screenshots) {
    for (const char* language : {"en", "zh"}) {
        for (const int dpi : {96, 144}) {
            UseLanguage(language);
            AudioLightInfo info;  // the shipped names and colours
            WhenOpen("MusicWnd", [&](CPaintManagerUI* m) {
                ToolkitTest::Pump();
                EXPECT_TRUE(SaveScreenshot(m, std::string("music_") + language + "_" + std::to_string(dpi)));
                Press(m, "closebtn");
            });
            ShowMusicWindow(0, dpi, info);
            CPaintManagerUI::SetAllDPI(96);
        }
    }
}

}  // namespace
