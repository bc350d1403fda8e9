/*
 * Checks the speed chart from its scale to the drawn runs. Plot stores a fastest speed in the
 * shared state and redraws; the tests then read the scale captions from the view and the run
 * operations through RunText or RunOps. The expected coordinates follow from a bottom of MaxSpeed
 * - 40 mph, ten pixels per mph and a column step of 600 / (most laps + 1), rounded down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChartFixture.h"
#include "charts/SpeedChart.h"

namespace kestrion {
namespace {

using Labels = std::vector<std::string>;

class SpeedChart : public testing::ChartFixture {
protected:
    // The scale follows state.MaxSpeed and not the laps in the record, so a test can choose the
    // two independently.
    void Plot(Extended maxSpeed)
    {
        state.MaxSpeed = Real::FromExtended(maxSpeed);
        PlotMilesPerHour(Context());
    }
};

TEST_F(SpeedChart, ScaleSpans45MphUpTo5AboveTheFastestLap)
{
    // Neighbouring labels are 45 / 4 = 11.25 mph apart, and captions keep four significant digits,
    // padded to three decimals: 180.234 becomes 180.200. Halves round away from zero, so 180.25
    // shows as 180.300.
    const struct {
        Extended maxSpeed;
        Labels topToBottom;
    } cases[] = {
        {175.234L, {"180.200", "169.000", "157.700", "146.500", "135.200"}},
        {0.0L, {"5.000", "-6.250", "-17.500", "-28.750", "-40.000"}},
        {175.25L, {"180.300", "169.000", "157.800", "146.500", "135.300"}},
    };
    for (const auto& c : cases) {
        Plot(c.maxSpeed);
        EXPECT_EQ(view.ScaleTopToBottom(), c.topToBottom) << static_cast<double>(c.maxSpeed);
        // The top is rounded to a Real first and the bottom is taken from that rounded value;
        // subtracting 40 from MaxSpeed directly could differ in the last bits.
        const Real hi = Real::FromExtended(state.MaxSpeed.Value() + 5.0L);
        EXPECT_EQ(state.SpeedScaleHi, hi);
        EXPECT_EQ(state.SpeedScaleLo, Real::FromExtended(hi.Value() - 45.0L));
    }
    EXPECT_EQ(view.Track(), "Daytona");
}

TEST_F(SpeedChart, LabelsAreSetBottomAndTopFirst)
{
    state.MaxSpeed = Real::FromExtended(0.0L);
    PlotMilesPerHour(Context());
    // Six entries: the track caption and the five scale labels.
    const std::vector<std::string> firstChanges(view.Changes().begin(), view.Changes().begin() + 6);
    EXPECT_EQ(firstChanges,
              (std::vector<std::string>{"track Daytona", "scale Lo -40.000", "scale Hi 5.000", "scale Mid -17.500",
                                        "scale HiMid -6.250", "scale LoMid -28.750"}));
}

// Lo = 135.25 exactly; seven columns give a step of 75.
TEST_F(SpeedChart, EveryLapKeepsItsColumnAndALapWithoutAPointDropsToTheBottom)
{
    // Lap 1 is not plotted; lap n lies at x = (n - 2) x 75. Lap 2 with 160 mph gives 450 - (160 -
    // 135.25) x 10 = 202.5. A lap at or below 135.25 mph gets a line to the bottom edge but no
    // marker.
    AddRun({150.0L, 160.0L, 0.0L, 170.5L, 100.0L, 135.25L, 175.25L});
    Plot(175.25L);
    EXPECT_EQ(RunText(),
              "pen 0 0 0\n"
              "move 0 450\n"
              "line 0 202\n"  // 202.5 rounds to even
              "poly -1,200 -1,204 1,204 1,200\n"
              "move 0 202\n"
              "line 75 450\n"  // lap 3: no speed
              "move 75 450\n"
              "line 150 98\n"  // 97.5 rounds to even
              "poly 149,96 149,100 151,100 151,96\n"
              "move 150 98\n"
              "line 225 450\n"  // 40 mph or more below the fastest lap
              "move 225 450\n"
              "line 300 450\n"  // exactly the bottom of the scale
              "move 300 450\n"
              "line 375 50\n"  // the fastest lap, 5 mph below the top
              "poly 374,48 374,52 376,52 376,48\n"
              "move 375 50\n");
}

TEST_F(SpeedChart, WithoutAnySpeedEveryRunRunsAlongTheBottom)
{
    // With MaxSpeed 0 the scale starts at -40, so a speed of 0 would lie at y = 50 if it were
    // placed by value. The drop to 450 shows that zero means no speed, whatever the scale.
    AddRun({0.0L, 0.0L, 0.0L});
    Plot(0.0L);
    EXPECT_EQ(RunText(), "pen 0 0 0\nmove 0 450\nline 0 450\nmove 0 450\nline 150 450\nmove 150 450\n");
}

TEST_F(SpeedChart, HiddenRunsStillTakeTheirColourAndKeepTheirLegend)
{
    AddRun({150, 160}, "Ann");
    AddRun({150, 160}, "Bob", "bob.stg");
    AddRun({150, 160}, "Cy");
    // Run 2 leaves its pen change and nothing else; 4 names a slot without a run and has no
    // effect.
    view.hidden = {2, 4};
    Plot(175.25L);
    EXPECT_EQ(RunText(),
              "pen 0 0 0\nmove 0 450\nline 0 202\npoly -1,200 -1,204 1,204 1,200\nmove 0 202\n"
              "pen 128 0 0\n"
              "pen 0 128 0\nmove 0 450\nline 0 202\npoly -1,200 -1,204 1,204 1,200\nmove 0 202\n");
    EXPECT_EQ(view.Driver(2), "Bob");
    EXPECT_EQ(view.Setup(2), "bob.stg");
}

TEST_F(SpeedChart, RunsWithoutALapPointLeaveOnlyTheirStart)
{
    AddRun({});
    // A single lap has no plotted point either, so this run looks the same as the one without
    // laps.
    AddRun({150});
    Plot(175.25L);
    EXPECT_EQ(RunText(), "pen 0 0 0\nmove 0 450\npen 128 0 0\nmove 0 450\n");
}

TEST_F(SpeedChart, ThirtyColumnsEndAt532)
{
    std::vector<Extended> speeds(30, 170.0L);
    AddRun(speeds);
    Plot(175.25L);
    const auto ops = RunOps();
    ASSERT_FALSE(ops.empty());
    // The step is 600 / 31 = 19 and lap 30 stands in column 28, so x = 532; y = 450 - 34.75 x 10 =
    // 102.5, which rounds to the even 102.
    EXPECT_EQ(ops.back(), "move 532 102");
}

TEST_F(SpeedChart, WithoutRunsTheFrameGridLabelsAndNamesRemain)
{
    data->Laps(4) = 3;  // a slot beyond RunCount still sets the grid
    data->Driver(1).Assign("Old");
    Plot(175.25L);
    EXPECT_EQ(RunText(), "");
    // The four frame operations come first, so index 4 is the first grid operation.
    EXPECT_EQ(canvas.Ops()[4], "move 3 440") << "the grid is drawn";
    EXPECT_EQ(view.ScaleTopToBottom()[0], "180.300");
    EXPECT_EQ(view.Driver(1), "Old");
    EXPECT_EQ(view.Track(), "Daytona");
}

TEST_F(SpeedChart, OtherPlotModeShowsTheTrackAndDrawsNothing)
{
    AddRun({150, 160});
    state.PlotMode = 0;
    Plot(175.25L);
    EXPECT_EQ(canvas.Text(), "");
    // The track caption is set before the mode is looked at, while the scale and the legend are
    // not reached.
    EXPECT_EQ(view.Changes(), std::vector<std::string>{"track Daytona"});
    EXPECT_EQ(state.SpeedScaleHi.Value(), 1.0L);
}

TEST_F(SpeedChart, ExtremeSpeedsAreClampedNeverUndefined)
{
    AddRun({150.0L, 1e38L, 0.01L});
    Plot(175.25L);
    // The clamp applies to the centre, and the marker's offsets of 1 and 2 are added afterwards,
    // which gives -1000002. The 0.01 mph lap is positive but below the scale, so it drops to the
    // edge without a marker.
    EXPECT_EQ(RunText(),
              "pen 0 0 0\nmove 0 450\n"
              "line 0 -1000000\npoly -1,-1000002 -1,-999998 1,-999998 1,-1000002\nmove 0 -1000000\n"
              "line 150 450\nmove 150 450\n");

    // At the largest Real the 45 mph span vanishes in the rounding: every label shows the top
    // and every lap, at or below the bottom of the scale, drops to the bottom edge.
    canvas.Clear();
    state.MaxSpeed = Real::FromBytes({0xff, 0xff, 0xff, 0xff, 0xff, 0x7f});
    PlotMilesPerHour(Context());
    EXPECT_EQ(view.ScaleTopToBottom(), (Labels(5, "1.701E38")));
    // The 1e38 lap, far above the scale before, is now below its bottom and loses its marker.
    EXPECT_EQ(RunText(), "pen 0 0 0\nmove 0 450\nline 0 450\nmove 0 450\nline 150 450\nmove 150 450\n");
}

}  // namespace
}  // namespace kestrion
