// Where the pointer lands and what a container shows: controls without the mouse let presses
// through, a child is scrolled into view, a slider writes its value, native text follows the DPI.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QWindow>
#include <memory>

#include "tests/toolkit/ToolkitTestSupport.h"

using namespace DuiLib;
using namespace ToolkitTest;

namespace {

// Deletes the window and then pumps, so events raised while it is torn down are handled before the
// next test opens its own window.
struct Closer {
    void operator()(RecordingWindow* w) const {
        delete w;
        Pump();
    }
};
using WindowPtr = std::unique_ptr<RecordingWindow, Closer>;

// A window whose root holds the controls of the given layout text.
WindowPtr OpenWith(const std::string& xml, int width = 400, int height = 300) {
    // The root's existing children are removed and replaced by the controls built from the given
    // layout text. When the builder returns null, its last error is printed with the failure. The
    // window is then shown and events are pumped for 50 ms so layout and widget creation can
    // finish.
    WindowPtr w(OpenWindow("toolkit-test/builder.xml", width, height));
    auto* root = static_cast<CContainerUI*>(w->GetPaintManager()->GetRoot()->GetInterface("Container"));
    root->RemoveAll();
    CDialogBuilder builder;
    EXPECT_NE(builder.Create(xml, "xml", nullptr, w->GetPaintManager(), root), nullptr) << builder.GetLastError();
    w->ShowWindow(true);
    PumpFor(50);
    return w;
}

// A click as the platform delivers it: Qt finds the widget under the point.
void ClickAt(RecordingWindow& w, CControlUI* control) {
    QWidget* widget = control->GetWidget();
    QWidget* window = widget->window();
    // The click goes to the top-level window's native handle at the widget's centre, mapped into
    // window coordinates. Qt then picks the receiving widget by its own hit testing, so a control
    // that refuses the mouse has to let the press reach what lies beneath. The window argument is
    // not used.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
    Pump();
    (void)w;
}

}  // namespace

TEST(Pointer, ControlsWithoutTheMouseLetTheClickThroughToWhatLiesUnder) {
    // The option covers 0..200 by 0..60, and the label with mouse="false" lies inside it at
    // 20,10..180,50. The small "blocking" label has no mouse attribute and must keep the default,
    // which accepts the mouse.
    WindowPtr w = OpenWith(R"(<Container name="card" height="60">
        <Option name="under" float="true" pos="0,0,200,60" group="cards"/>
        <Label name="over" float="true" pos="20,10,180,50" mouse="false" text="a name"/>
        <Label name="blocking" float="true" pos="0,0,10,10"/>
      </Container>)");
    auto* option = static_cast<COptionUI*>(w->FindControl("under")->GetInterface("Option"));
    CControlUI* label = w->FindControl("over");
    ASSERT_TRUE(option && label);
    EXPECT_FALSE(label->IsMouseEnabled());
    EXPECT_TRUE(w->FindControl("blocking")->IsMouseEnabled());
    ClickAt(*w, label);
    EXPECT_TRUE(option->IsSelected()) << "the label took the press";

    // Switched at run time too, both ways.
    option->Selected(false, false);
    // With the mouse enabled on the label, the press stops at the label and the option stays
    // unselected. Disabling it again lets the next press through to select the option.
    label->SetMouseEnabled(true);
    ClickAt(*w, label);
    EXPECT_FALSE(option->IsSelected());
    label->SetMouseEnabled(false);
    ClickAt(*w, label);
    EXPECT_TRUE(option->IsSelected());
}

TEST(Scroll, AChildIsScrolledJustIntoViewAndBack) {
    // Five 100-pixel children with 10-pixel padding span 5*100 + 4*10 = 540 pixels inside a
    // 300-pixel strip.
    WindowPtr w = OpenWith(R"(<HorizontalLayout name="strip" width="300" height="60" hscrollbar="true" childpadding="10">
        <Control name="c0" width="100" height="40"/><Control name="c1" width="100" height="40"/>
        <Control name="c2" width="100" height="40"/><Control name="c3" width="100" height="40"/>
        <Control name="c4" width="100" height="40"/>
      </HorizontalLayout>)");
    auto* strip = static_cast<CContainerUI*>(w->FindControl("strip")->GetInterface("Container"));
    const auto inView = [&](const char* name) {
        // A child counts as in view only when it lies completely between the strip's left and
        // right edges.
        const RECT s = strip->GetPos(), c = w->FindControl(name)->GetPos();
        return c.left >= s.left && c.right <= s.right;
    };
    ASSERT_TRUE(inView("c0"));
    ASSERT_FALSE(inView("c4"));
    const struct {
        const char* name;
        int scroll;  // just far enough: the child's far edge meets the strip's
    } steps[] = {{"c4", 240}, {"c3", 240}, {"c1", 110}, {"c0", 0}, {"c2", 20}};
    for (const auto& step : steps) {
        strip->ScrollIntoView(w->FindControl(step.name));
        // The scroll need not take effect at once, so events are pumped until the child is in
        // view; only then is the offset compared.
        ASSERT_TRUE(PumpUntil([&] { return inView(step.name); })) << step.name;
        EXPECT_EQ(strip->GetScrollPos().cx, step.scroll) << step.name;
    }
}

TEST(Slider, WritesItsValueBesideTheTrackUnlessTheLayoutDoes) {
    // The "labelled" slider is followed in the same layout by a label named after it with "_value"
    // appended, and that alone must stop it from writing its own value. "quiet" turns the value
    // off with showvalue="false".
    WindowPtr w = OpenWith(R"(<VerticalLayout>
        <Slider name="plain" min="0" max="4" value="3" width="200" height="24"/>
        <Slider name="quiet" min="0" max="4" value="3" width="200" height="24" showvalue="false"/>
        <Slider name="labelled" min="0" max="255" value="9" width="200" height="24"/>
        <Label name="labelled_value" text="9" height="24"/>
      </VerticalLayout>)");
    const auto slider = [&](const char* name) { return static_cast<CSliderUI*>(w->FindControl(name)->GetInterface("Slider")); };
    EXPECT_TRUE(slider("plain")->ShowsValue());
    EXPECT_FALSE(slider("quiet")->ShowsValue());
    EXPECT_FALSE(slider("labelled")->ShowsValue()) << "the layout's own label shows it";

    // The end of the track is where the value is written, in the text colour; a slider that does
    // not show it has only its track there.
    const auto brightAtTheEnd = [&](const char* name) {
        // Renders the slider's widget to an image and counts the pixels in its last 12 columns
        // whose grey level is above 128. "plain" must have some there and "quiet" none.
        const QImage shot = slider(name)->GetWidget()->grab().toImage();
        int bright = 0;
        for (int x = shot.width() - 12; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y) bright += qGray(shot.pixel(x, y)) > 128 ? 1 : 0;
        return bright;
    };
    EXPECT_GT(brightAtTheEnd("plain"), 0) << "nothing is written at the end of the track";
    EXPECT_EQ(brightAtTheEnd("quiet"), 0);
}

TEST(Dpi, TextInCombosAndEditsGrowsWithTheLabels) {
    WindowPtr w = OpenWith(R"(<VerticalLayout>
        <Label name="label" text="Effect" height="30"/>
        <Combo name="combo" height="30"><ListLabelElement text="Wave"/></Combo>
        <Edit name="edit" text="1600" height="30"/>
        <Edit name="coloured" text="255" height="30" textcolor="#FFFFFFFF" bkcolor="#FF202020"/>
      </VerticalLayout>)");
    // At 96 and then 144 DPI, the native font of each combo and edit must have the same pixel size
    // as the label's toolkit font after a pump. The DPI is global, so it is set back to 96 at the
    // end and later tests start from the usual scale.
    for (const int dpi : {96, 144}) {
        CPaintManagerUI::SetAllDPI(dpi);
        Pump();
        const int label = QFontInfo(w->FindControl("label")->GetQFont()).pixelSize();
        for (const char* name : {"combo", "edit", "coloured"}) {
            QWidget* widget = w->FindControl(name)->GetWidget();
            EXPECT_EQ(QFontInfo(widget->font()).pixelSize(), label) << name << " at " << dpi;
        }
    }
    CPaintManagerUI::SetAllDPI(96);
    Pump();
}
