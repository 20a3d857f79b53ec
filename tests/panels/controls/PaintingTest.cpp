// What the painted controls put on the screen: the ring, the level trace, the chart, and a
// screenshot of them together.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "engines/device/DeviceKeyButton.h"
#include "panels/controls/AudioRecord.h"
#include "panels/controls/ChartView.h"
#include "panels/controls/CircleProgress.h"
#include "panels/controls/SelectPanel.h"
#include "tests/panels/controls/ControlsTestSupport.h"

using namespace DuiLib;
using namespace ControlsTest;

namespace {

// Colours in ARGB as the ring layout below sets them: kBack and kFore match its bkcolor and
// forecolor, and kWhite is what the ring's middle is cut out in.
constexpr QRgb kBack = 0xFF303030;
constexpr QRgb kFore = 0xFF00C2FF;
constexpr QRgb kWhite = 0xFFFFFFFF;

// A point of the ring at an angle measured clockwise from the bottom.
QPoint RingPoint(double degreesFromBottom) {
    // The ring is sampled 45 px from the centre (50, 50) of a 100 px control. Angle 0 gives (50,
    // 95), straight below the centre. Angle 45 gives x = 50 - 45 × 0.707 ≈ 18 and y = 50 + 31.8 ≈
    // 82, the middle of the bottom-left quarter. Because y grows downwards, a rising angle moves
    // left and then up, which is clockwise on screen.
    const double a = degreesFromBottom * M_PI / 180.0;
    return QPoint(static_cast<int>(std::lround(50 - 45 * std::sin(a))), static_cast<int>(std::lround(50 + 45 * std::cos(a))));
}

// One ring setting and which of the four quarter centres (at 45, 135, 225 and 315 degrees) must be
// in the foreground for it.
struct RingCase {
    int min, max, value;
    bool bottomLeft, topLeft, topRight, bottomRight;  // quadrant centres filled with the foreground
};

// The filled share is (value - min) / (max - min). For 50..100 with value 75 that is 25 / 50 = one
// half, so only the two left quarters fill, just as for 0..100 with value 50.
constexpr RingCase kRingCases[] = {
    {0, 100, 0, false, false, false, false},
    {0, 100, 25, true, false, false, false},
    {0, 100, 50, true, true, false, false},
    {0, 100, 100, true, true, true, true},
    // A range not starting at 0: the filled share, never more than a turn.
    {50, 100, 75, true, true, false, false},
    {50, 100, 100, true, true, true, true},
};

}  // namespace

TEST(CircleProgress, FillsTheShareAsARingFromTheBottomClockwise) {
    auto* w = OpenLayout("circle", R"(<Window size="120,120"><VerticalLayout>
      <CircleProgress name="ring" width="100" height="100" bkcolor="#FF303030" forecolor="#FF00C2FF"/>
    </VerticalLayout></Window>)");
    auto* ring = Find<CCircleProgressUI>(w, "ring");
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->GetWidth(), 100);
    for (const RingCase& c : kRingCases) {
        // The min goes to 0 before the max is set and only then to the case's own min. At no point
        // is the previous case's min above the new max.
        ring->SetMinValue(0);
        ring->SetMaxValue(c.max);
        ring->SetMinValue(c.min);
        ring->SetValue(c.value);
        const QImage image = Paint(ring);
        // A quarter counts as filled only when its sample pixel is exactly the foreground colour.
        // A blended edge pixel would count as not filled.
        const auto filled = [&](double angle) { return image.pixel(RingPoint(angle)) == kFore; };
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " value " << c.value);
        EXPECT_EQ(filled(45), c.bottomLeft);
        EXPECT_EQ(filled(135), c.topLeft);
        EXPECT_EQ(filled(225), c.topRight);
        EXPECT_EQ(filled(315), c.bottomRight);
        // The ring is cut out in white and the corners outside the disc stay untouched.
        EXPECT_EQ(image.pixel(50, 50), kWhite);
        // Pixel (1, 1) lies outside the disc. Zero means fully transparent, so nothing was painted
        // there.
        EXPECT_EQ(image.pixel(1, 1), 0u);
        // An unfilled bottom-right quarter must still show the ring's background, not the cut-out
        // white or transparency.
        if (!c.bottomRight) {
            EXPECT_EQ(image.pixel(RingPoint(315)), kBack);
        }
    }
    // Value 25: the quarter starts right at the bottom and turns towards the left.
    ring->SetMinValue(0);
    ring->SetMaxValue(100);
    ring->SetValue(25);
    const QImage quarter = Paint(ring);
    // At 5 and 85 degrees the samples sit just inside the first quarter. At -5 and 95 they sit
    // just outside it, on either side. This pins the start at the bottom and the direction of
    // turn.
    EXPECT_EQ(quarter.pixel(RingPoint(5)), kFore);
    EXPECT_EQ(quarter.pixel(RingPoint(85)), kFore);
    EXPECT_EQ(quarter.pixel(RingPoint(-5)), kBack);
    EXPECT_EQ(quarter.pixel(RingPoint(95)), kBack);
    delete w;
}

TEST(AudioRecord, DrawsOneLinePerLevelTwoPixelsApartFromTheBottom) {
    auto* w = OpenLayout("trace", R"(<Window size="40,80"><VerticalLayout>
      <AudioRecord name="trace" width="9" height="64" bkcolor="#FF000000" linecolor="#FFFFFFFF"/>
    </VerticalLayout></Window>)");
    auto* trace = Find<CAudioRecordUI>(w, "trace");
    ASSERT_NE(trace, nullptr);
    // The trace is 9 px wide and 64 px high. Levels are drawn at x = 0, 2, 4, 6, 8, so the sixth
    // level, at x = 10, falls outside and is not drawn.
    trace->SetLevels({8192, 4096, 0, 2048, 8192, 8192});  // the sixth would start at x = 10, past the edge
    const QImage image = Paint(trace);
    struct Column {
        int x, height;
    };
    // Each level's height is level × 64 / 8192: 8192 gives 64, 4096 gives 32, 2048 gives 16 and 0
    // gives nothing. The odd columns 1 and 3 lie between lines and stay empty.
    constexpr Column kColumns[] = {{0, 64}, {1, 0}, {2, 32}, {3, 0}, {4, 0}, {6, 16}, {8, 64}};
    for (const Column& c : kColumns) {
        SCOPED_TRACE(c.x);
        for (int y = 0; y < 64; ++y)
            ASSERT_EQ(image.pixel(c.x, y), y >= 64 - c.height ? kWhite : 0xFF000000) << "y " << y;
    }
    delete w;
}

TEST(AudioRecord, KeepsTheLast500LevelsWithinScale) {
    CAudioRecordUI trace;
    // Levels are clamped into 0..8192: -5 becomes 0 and 9000 becomes 8192.
    trace.SetLevels({-5, 9000, 100});
    EXPECT_EQ(trace.GetLevels(), (std::vector<int>{0, 8192, 100}));
    // The 3 set levels plus 600 added ones make 603, and only the last kMaxLevels are kept.
    for (int i = 0; i < 600; ++i) trace.AddLevel(i);
    const auto levels = trace.GetLevels();
    ASSERT_EQ(levels.size(), CAudioRecordUI::kMaxLevels);
    // With 500 kept out of 603, the first 103 are dropped. That leaves the level added as 100 in
    // front and 599 at the back.
    EXPECT_EQ(levels.front(), 100);
    EXPECT_EQ(levels.back(), 599);
}

// The sum of the values is 4, since the negative value counts as 0. Each unit of value is
// therefore 90 degrees. Slices start at 0 degrees and follow one another in the order the items
// were added.
TEST(ChartView, SlicesShareTheTurnByValue) {
    CChartViewUI chart;
    EXPECT_TRUE(chart.PieSlices().empty());
    chart.AddItem("a", 1);
    chart.AddItem("b", 1);
    chart.AddItem("c", 2);
    // The item still gets a slice. The slice starts where the others end, at 360 degrees, and
    // spans 0.
    chart.AddItem("negative", -3);  // counts as nothing
    const auto slices = chart.PieSlices();
    ASSERT_EQ(slices.size(), 4u);
    const double starts[] = {0, 90, 180, 360};
    const double spans[] = {90, 90, 180, 0};
    for (size_t i = 0; i < slices.size(); ++i) {
        EXPECT_DOUBLE_EQ(slices[i].startDegrees, starts[i]) << i;
        EXPECT_DOUBLE_EQ(slices[i].spanDegrees, spans[i]) << i;
        // Slice i takes palette colour i.
        EXPECT_EQ(slices[i].colour, CChartViewUI::PaletteColour(i)) << i;
    }
    // The palette wraps around: index 18 gives the same colour as index 0.
    EXPECT_EQ(CChartViewUI::PaletteColour(18), CChartViewUI::PaletteColour(0));
    chart.RemoveAllItems();
    chart.AddItem("zero", 0);
    // When the values sum to 0, nothing can be shared out, so there are no slices at all, not even
    // empty ones.
    EXPECT_TRUE(chart.PieSlices().empty());
}

// Both charts get the same three items: one and two take a quarter each and three takes half.
TEST(ChartView, PaintsEachSliceInItsColourAndMakesRoomForTheLegend) {
    auto* w = OpenLayout("chart", R"(<Window size="320,240"><VerticalLayout>
      <ChartView name="pie" width="210" height="210"/>
      <ChartView name="legend" width="310" height="210" showtext="true" view="pie"/>
    </VerticalLayout></Window>)");
    auto* pie = Find<CChartViewUI>(w, "pie");
    auto* legend = Find<CChartViewUI>(w, "legend");
    ASSERT_NE(pie, nullptr);
    ASSERT_NE(legend, nullptr);
    for (auto* chart : {pie, legend}) {
        chart->AddItem("one", 1);
        chart->AddItem("two", 1);
        chart->AddItem("three", 2);
    }
    // Diameter: the smaller of width - legend - 10 and height - 10.
    EXPECT_EQ(pie->PieRect().Width(), 200);
    EXPECT_EQ(legend->PieRect().Width(), 200);
    legend->SetFixedHeight(300);
    legend->SetFixedWidth(250);
    w->GetPaintManager()->UpdateLayout();
    // At 250 × 300 the width term 250 - legend - 10 is 140, which gives a legend 100 px wide. The
    // height term, 290, is larger, so the diameter is 140.
    EXPECT_EQ(legend->PieRect().Width(), 140);

    const QImage image = Paint(pie);
    const RECT rc = pie->PieRect();
    // The centre of the 200 px disc, in the control's own image coordinates.
    const QPoint centre(rc.left - pie->GetX() + 100, rc.top - pie->GetY() + 100);
    const auto at = [&](double degreesFromTop) {
        const double a = degreesFromTop * M_PI / 180.0;
        // The angle is measured from the top and turns clockwise. The sample lies 60 px out, well
        // inside the radius of 100.
        return image.pixel(centre + QPoint(static_cast<int>(60 * std::sin(a)), static_cast<int>(-60 * std::cos(a))));
    };
    // Slice one covers 0–90 degrees, slice two 90–180, and slice three 180–360, which takes in
    // both 225 and 315.
    EXPECT_EQ(at(45), CChartViewUI::PaletteColour(0));
    EXPECT_EQ(at(135), CChartViewUI::PaletteColour(1));
    EXPECT_EQ(at(225), CChartViewUI::PaletteColour(2));
    EXPECT_EQ(at(315), CChartViewUI::PaletteColour(2));
    delete w;
}

TEST(ChartView, BarViewDrawsOnePillarPerItemScaledToTheLargest) {
    auto* w = OpenLayout("bars", R"(<Window size="220,140"><VerticalLayout>
      <ChartView name="bars" width="200" height="110" view="histpgram"/>
    </VerticalLayout></Window>)");
    auto* bars = Find<CChartViewUI>(w, "bars");
    ASSERT_NE(bars, nullptr);
    // The layout's view value is kept as it stands and selects the histogram view.
    EXPECT_EQ(bars->GetView(), CChartViewUI::View::Histogram);
    bars->AddItem("low", 1);
    bars->AddItem("high", 2);
    const QImage image = Paint(bars);
    // Slots of 100 px; the room above the baseline is 110 - 10.
    EXPECT_EQ(image.pixel(50, 109), CChartViewUI::PaletteColour(0));
    // Two pixels above the top of the 50 px pillar, the low pillar's slot is transparent, while
    // the high pillar is still coloured at the same row.
    EXPECT_EQ(image.pixel(50, 110 - 50 - 2), 0u);
    EXPECT_EQ(image.pixel(150, 110 - 50 - 2), CChartViewUI::PaletteColour(1));
    // Row 5 lies above even the full-height pillar.
    EXPECT_EQ(image.pixel(150, 5), 0u);
    delete w;
}

TEST(Screenshot, CustomControlsTogether) {
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    // The same layout is grabbed at normal DPI and at 1.5 times it.
    for (const int dpi : {96, 144}) {
        auto* w = OpenLayout("shot", R"(<Window size="640,300">
  <HorizontalLayout name="root" bkcolor="#FF101217" inset="20,20,20,20" childpadding="24">
    <VerticalLayout width="120" childpadding="16">
      <CircleProgress name="ring" width="100" height="100" value="64" bkcolor="#FF20242C" innercolor="#FF101217" text="64%" textcolor="#FFE8EAF0"/>
      <AudioRecord name="trace" width="120" height="60" bkcolor="#FF181B22"/>
    </VerticalLayout>
    <ChartView name="chart" width="220" height="160" showtext="true" textcolor="#FFE8EAF0"/>
    <SelectPanel name="panel" width="200" height="150" bkcolor="#FF181B22">
      <DeviceKeyButton name="key_0" float="true" pos="10,10,50,50" text="Q"/>
      <DeviceKeyButton name="key_1" float="true" pos="55,10,95,50" text="W"/>
      <DeviceKeyButton name="key_2" float="true" pos="100,10,140,50" text="E"/>
      <DeviceKeyButton name="key_3" float="true" pos="10,55,50,95" text="A"/>
      <DeviceKeyButton name="key_4" float="true" pos="55,55,95,95" text="S"/>
      <DeviceKeyButton name="key_5" float="true" pos="100,55,140,95" text="D"/>
    </SelectPanel>
  </HorizontalLayout></Window>)");
        // DPI is set after the window is opened, and the pump lets the layout follow it before
        // anything is measured.
        CPaintManagerUI::SetAllDPI(dpi);
        ToolkitTest::Pump();
        auto* trace = Find<CAudioRecordUI>(w, "trace");
        // Sixty levels of a sine wave, 4096 ± 3500, all within the 0..8192 scale.
        for (int i = 0; i < 60; ++i) trace->AddLevel(static_cast<int>(4096 + 3500 * std::sin(i / 4.0)));
        auto* chart = Find<CChartViewUI>(w, "chart");
        chart->AddItem("Keys", 5);
        chart->AddItem("Mouse", 3);
        chart->AddItem("Macro", 2);
        auto* panel = Find<CSelectPanelUI>(w, "panel");
        const RECT first = Find<CControlUI>(w, "key_0")->GetPos();
        const RECT last = Find<CControlUI>(w, "key_4")->GetPos();
        // Lights on the four keys that the drag below selects, so the selection and the lights
        // show together.
        for (const char* key : {"key_0", "key_1", "key_3", "key_4"})
            static_cast<CDeviceKeyButtonUI*>(Find<CControlUI>(w, key))->SetLightColor(0x00FF00 + 0x40, 255);
        // Pressing inside key_0 and dragging to below key_4 spans x from 15 to 60. That range
        // reaches key_1 (from x = 55) and key_4 but stops short of key_2 (from x = 100).
        Send(panel, UIEVENT_BUTTONDOWN, POINT{first.left + 5, first.top + 5});
        Send(panel, UIEVENT_MOUSEMOVE, POINT{last.left + 5, last.bottom + 10});
        ToolkitTest::Pump();
        // The grab is taken before the button is released, so the selection outline of the drag is
        // in the picture.
        const QImage shot = w->GetHostWidget()->grab().toImage();
        const QString path = QString("%1/panel_controls_%2.png").arg(ZORV_SCREENSHOT_DIR).arg(dpi);
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
        Send(panel, UIEVENT_BUTTONUP, POINT{last.left + 5, last.bottom + 10});
        // After release exactly keys 0, 1, 3 and 4 are selected.
        EXPECT_EQ(panel->GetSelectedKeys().size(), 4u);
        delete w;
        // DPI goes back to 96 so the next round, and later tests, start from the default.
        CPaintManagerUI::SetAllDPI(96);
        ToolkitTest::Pump();
    }
}

// The key picture keeps its caps in one image and redraws only the caps that change; after changes
// of light, visibility and label it shows what a picture drawn whole shows, and a cap drawn into
// the image looks as one the painter draws. Where the caps cannot be kept over a plain colour
// (a see-through panel, rounded corners under a cap) the panel paints them itself. An image under
// the caps is kept as well, so that a frame does not draw it again.
TEST(KeyPicture, ChangedCapsShowWhatAWholeDrawingShows) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The SVG lives in a temporary folder that is removed with `folder` at the end of the test.
    const std::string svg = folder.filePath("under.svg").toStdString();
    {
        QFile file(QString::fromStdString(svg));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One gradient over the whole 200 × 150 panel, so every cap has something non-uniform
        // under it. The block closes the file before any layout reads it.
        file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="150"><defs><linearGradient id="g">)"
                   R"(<stop offset="0" stop-color="#305080"/><stop offset="1" stop-color="#803050"/></linearGradient>)"
                   R"svg(</defs><rect width="200" height="150" fill="url(#g)"/></svg>)svg");
    }
    // The background image is stretched over the whole panel, from 0,0 to 200,150.
    const std::string withImage = R"(bkcolor="#FF181B22" bkimage="file=')" + svg + R"(' dest='0,0,200,150'")";
    const struct {
        const char* name;
        std::string panel;
        // kept: whether the caps are expected in a separate child layer rather than painted by the
        // panel.
        bool kept;
    } cases[] = {
        {"plain panel", R"(bkcolor="#FF181B22")", true},
        {"see-through panel", R"(bkcolor="#80181B22")", false},
        {"rounded corners over a cap", R"(bkcolor="#FF181B22" borderround="40,40")", false},
        {"image under the caps", withImage, true},
    };
    // Light colours are given as described in the comment: kRed is red 255 and kGreen is green
    // 255.
    constexpr uint32_t kRed = 0x0000FF, kGreen = 0xFF0000;  // red + blue × 256 + green × 65536
    // The centre cap of each case as finally shown, compared across cases at the end.
    std::vector<QImage> centreCaps;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string head = R"(<Window size="300,200">
  <HorizontalLayout bkcolor="#FF101217" inset="20,20,20,20">
    <SelectPanel name="panel" width="200" height="150" )" + c.panel + ">";
        const std::string tail = "</SelectPanel></HorizontalLayout></Window>";
        // The panel alone, for what shows where a cap is hidden.
        auto* bareWindow = OpenLayout("bare", head + tail);
        ToolkitTest::Pump();
        // A grab of the panel with no caps, which shows what a hidden cap must leave behind. The
        // window is deleted before the one with caps opens.
        const QImage bare = Find<CSelectPanelUI>(bareWindow, "panel")->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        delete bareWindow;
        auto* w = OpenLayout("picture", head + R"(
      <DeviceKeyButton name="key_0" float="true" pos="10,10,50,50" text="Q"/>
      <DeviceKeyButton name="key_1" float="true" pos="55,10,95,50" text="W"/>
      <DeviceKeyButton name="key_2" float="true" pos="100,10,140,50" text="E"/>
      <DeviceKeyButton name="key_3" float="true" pos="80,55,120,95" text="A"/>)" + tail);
        ToolkitTest::Pump();
        auto* panel = Find<CSelectPanelUI>(w, "panel");
        const auto cap = [&](int i) { return static_cast<CDeviceKeyButtonUI*>(Find<CControlUI>(w, "key_" + std::to_string(i))); };
        // A cap's rectangle relative to the panel, which is the frame of reference for the panel's
        // grabs.
        const auto local = [&](int i) {
            const RECT r = cap(i)->GetPos(), p = panel->GetPos();
            return QRect(r.left - p.left, r.top - p.top, r.right - r.left, r.bottom - r.top);
        };
        // Each grab pumps first, so changes made just before it have been drawn.
        const auto grab = [&] {
            ToolkitTest::Pump();
            return panel->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        for (int i = 0; i < 4; ++i) cap(i)->SetLightColor(kRed, 255);
        const QImage first = grab();
        // The panel's direct child widgets are taken as the candidate cap layers. The same list is
        // checked again once the panel turns see-through.
        const QWidgetList layers = panel->GetWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_EQ(std::any_of(layers.begin(), layers.end(), [&](QWidget* layer) {
                      // A layer counts only when it is visible and covers both cap 0 and cap 3,
                      // that is, the caps kept together in one image.
                      return layer->isVisible() && layer->geometry().contains(local(0)) && layer->geometry().contains(local(3));
                  }),
                  c.kept);
        // The light shows on the cap's edge, half way down.
        const auto ring = [&](const QImage& shot, int i) { return shot.pixel(local(i).left() + 2, local(i).center().y()); };
        EXPECT_EQ(ring(first, 0), qRgb(255, 0, 0));

        cap(0)->SetLightColor(kGreen, 255);
        cap(1)->SetVisible(false);
        cap(2)->SetText("Z");
        const QImage changed = grab();
        EXPECT_EQ(ring(changed, 0), qRgb(0, 255, 0));
        // A hidden cap shows exactly what the bare panel shows in its place.
        EXPECT_EQ(changed.copy(local(1)), bare.copy(local(1)));
        // Cap 3 was not touched, so it must be identical to the first picture, while cap 2's new
        // label must change its pixels.
        EXPECT_EQ(changed.copy(local(3)), first.copy(local(3)));
        EXPECT_NE(changed.copy(local(2)), first.copy(local(2)));
        cap(1)->SetVisible(true);
        const QImage shownAgain = grab();
        // Showing cap 1 again restores its earlier look, including its light.
        EXPECT_EQ(shownAgain.copy(local(1)), first.copy(local(1)));

        // Laid out again, the picture is drawn whole.
        panel->SetPos(panel->GetPos());
        EXPECT_EQ(grab(), shownAgain);
        // Cap 3 sits in the middle of the panel, away from the rounded corners and the see-through
        // background.
        centreCaps.push_back(shownAgain.copy(local(3)));
        // A panel that turns see-through paints its caps itself from then on.
        panel->SetBkColor(0x80181B22);
        grab();
        // Only the second grab after the change is checked.
        const QImage seeThrough = grab();
        EXPECT_EQ(ring(seeThrough, 0), qRgb(0, 255, 0));
        // None of the layers found earlier may still be visible over cap 0.
        EXPECT_FALSE(std::any_of(layers.begin(), layers.end(), [&](QWidget* layer) {
            return layer->isVisible() && layer->geometry().contains(local(0));
        }));
        delete w;
    }
    // On the same plain colour a cap kept in the image and one the painter draws look the same.
    EXPECT_EQ(centreCaps[0], centreCaps[2]);
}

// Lighting frames draw only the lights of the caps that changed, straight into the window's
// backing store over what the last frame left there. What the window shows is then what a whole
// drawing of the picture shows, also once a selection's outline over the caps went away.
TEST(KeyPicture, FramesDrawnIntoTheWindowShowWhatAWholeDrawingShows) {
    auto* w = OpenLayout("frames", R"(<Window size="300,200">
  <HorizontalLayout bkcolor="#FF101217" inset="20,20,20,20">
    <SelectPanel name="panel" width="200" height="150" bkcolor="#FF181B22">
      <DeviceKeyButton name="key_0" float="true" pos="10,10,50,50" text="Q"/>
      <DeviceKeyButton name="key_1" float="true" pos="55,10,95,50" text="W"/>
      <DeviceKeyButton name="key_2" float="true" pos="100,10,140,50" text="E"/>
      <DeviceKeyButton name="key_3" float="true" pos="80,55,120,95" text="A"/>
    </SelectPanel></HorizontalLayout></Window>)");
    ToolkitTest::Pump();
    auto* panel = Find<CSelectPanelUI>(w, "panel");
    QWidget* picture = panel->GetWidget();
    const auto cap = [&](int i) { return static_cast<CDeviceKeyButtonUI*>(Find<CControlUI>(w, "key_" + std::to_string(i))); };
    const auto frame = [&](int n) {
        // Every frame gives every cap a new colour built from the frame number n and the cap index
        // i. Each frame therefore changes all the lights.
        for (int i = 0; i < 4; ++i) cap(i)->SetLightColor(uint32_t((n * 40 + i * 70) % 256) | uint32_t((n * 90 + i * 20) % 256) << 16, 255);
        ToolkitTest::Pump();
    };
    const auto onScreen = [&] {
        ToolkitTest::Pump();
        // What is actually on the screen for the window, not a fresh rendering of the widget.
        const QImage window = picture->screen()->grabWindow(picture->window()->winId()).toImage();
        const qreal ratio = window.devicePixelRatio();
        // The screen grab is in device pixels, so the widget's position and size are scaled by the
        // grab's pixel ratio before cropping.
        const QRect area(picture->mapTo(picture->window(), QPoint(0, 0)) * ratio, picture->size() * ratio);
        return window.copy(area).convertToFormat(QImage::Format_RGB32);
    };
    // A full rendering of the picture widget, the reference that the screen contents are compared
    // against.
    const auto whole = [&] { return picture->grab().toImage().convertToFormat(QImage::Format_RGB32); };

    for (int n = 0; n < 6; ++n) frame(n);
    ASSERT_FALSE(whole().isNull());
    // After six frames drawn one over another, the screen must match the full rendering.
    EXPECT_EQ(onScreen(), whole());

    // The selection outline is shown over cap 1 during one frame and then removed. The frames
    // after that must not leave any of the outline behind.
    panel->SetKeySelected(cap(1), true);
    frame(6);
    panel->SetKeySelected(cap(1), false);
    for (int n = 7; n < 10; ++n) frame(n);
    EXPECT_EQ(onScreen(), whole());
    delete w;
}
