// The API's change check runs after activity on the UI thread, and an animated picture is none.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/dbus/ActivityWatch.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/DrawingOnly.h"

namespace {

using ToolkitTest::PumpFor;

TEST(ActivityWatch, APicturesFrameTimerIsNoActivityAndAnyOtherTimerIs) {
    int checks = 0;
    CActivityWatch watch(20, [&checks] { ++checks; });
    watch.Start();
    PumpFor(100);
    const int quiet = checks;
    EXPECT_EQ(quiet, 1) << "one check an interval after the start";

    QTimer frames;
    DuiLib::MarkDrawingOnly(&frames);
    frames.start(5);
    PumpFor(200);
    EXPECT_EQ(checks, quiet) << "frames only draw: nothing to look for";

    QTimer other;
    other.setSingleShot(true);
    other.start(5);
    PumpFor(100);
    EXPECT_EQ(checks, quiet + 1);
}

}  // namespace
