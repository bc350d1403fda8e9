/*
 * Checks the lap-time chart by drawing small records and comparing the recorded drawing
 * operations, captions and scale state with expected text. A test fills the record and sets the
 * fastest lap time in the shared state before it calls PlotTime, because the top of the scale
 * comes from that time and not from the runs drawn. One second is 45 pixels high, and lap columns
 * are 600 / (laps + 1) pixels apart, rounded down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChartFixture.h"
#include "charts/ChartGeometry.h"
#include "charts/TimeChart.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

using Labels = std::vector<std::string>;

class TimeChart : public testing::ChartFixture {
protected:
    TimeChart() { state.PlotMode = kPlotModeTime; }

    // Lap speeds (mph) for lap times in seconds on the default track; 0 stays a lap without speed.
    std::vector<Extended> Speeds(const std::vector<Extended>& seconds) const
    {
        std::vector<Extended> speeds;
        for (const Extended t : seconds)
            speeds.push_back(t == 0 ? 0.0L : testing::SpeedForLapTime(state.TrackLength.Value(), t));
        return speeds;
    }

    // Sets MinLapTime the way the speed range does: the lap time of the fastest lap.
    void SetFastestLap(Extended fastestSpeed)
    {
        // The speed becomes a Real before the lap time is taken, as in the record, so the scale is
        // based on the same rounded value as the lap drawn.
        state.MinLapTime = LapTime(state.TrackLength, Real::FromExtended(fastestSpeed));
    }
};

TEST_F(TimeChart, ScaleTopIsAWholeSecondFourToFiveAboveTheFastestLap)
{
    // The fastest time is rounded up to a whole second and 4 is added: 30.84 gives 31 + 4 = 35,
    // while 30.0 stays 30 and gives 34. The lap then lies at (35 - 30.84) * 45 = 187.2, drawn at
    // 187.
    const struct {
        Extended fastest;
        Labels topToBottom;
        int fastestY;
    } cases[] = {
        {30.84L, {"35.000", "32.500", "30.000", "27.500", "25.000"}, 187},
        {30.0L, {"34.000", "31.500", "29.000", "26.500", "24.000"}, 180},
        {30.25L, {"35.000", "32.500", "30.000", "27.500", "25.000"}, 214},
    };
    for (const auto& c : cases) {
        // With the count back at zero the next AddRun fills run 1 again, which Speed(2, 1) below
        // relies on.
        data->RunCount = 0;
        canvas.Clear();
        AddRun(Speeds({0, c.fastest}));
        SetFastestLap(data->Speed(2, 1).Value());
        PlotTime(Context());
        EXPECT_EQ(view.ScaleTopToBottom(), c.topToBottom) << static_cast<double>(c.fastest);
        EXPECT_EQ(state.TimeScaleHi.Value(), static_cast<Extended>(TimeScaleTop(state.MinLapTime)));
        const Labels ops = RunOps();
        ASSERT_EQ(ops.size(), 3u) << canvas.Text();
        EXPECT_EQ(ops.back(), "move 0 " + std::to_string(c.fastestY)) << static_cast<double>(c.fastest);
    }
}

TEST_F(TimeChart, LabelsAreSetTopAndBottomFirst)
{
    state.MinLapTime = Real::FromExtended(30.84L);
    PlotTime(Context());
    const Labels firstChanges(view.Changes().begin(), view.Changes().begin() + 6);
    EXPECT_EQ(firstChanges, (Labels{"track Daytona", "scale Hi 35.000", "scale Lo 25.000", "scale Mid 30.000",
                                    "scale HiMid 32.500", "scale LoMid 27.500"}));
}

TEST_F(TimeChart, WithoutAnySpeedTheScaleStandsAt100004AndNothingIsDrawn)
{
    AddRun({0, 0, 0});
    state.MinLapTime = Real::FromExtended(99999.999L);  // its start value
    PlotTime(Context());
    // 99999.999 rounds up to 100000, plus 4. The captions keep four significant digits, so 99996.5
    // already reads 1E5 and only the bottom, 99994, reads 9.999E4.
    EXPECT_EQ(state.TimeScaleHi.Value(), 100004.0L);
    EXPECT_EQ(view.ScaleTopToBottom(), (Labels{"1E5", "1E5", "1E5", "1E5", "9.999E4"}));
    EXPECT_EQ(RunText(), "pen 0 0 0\n");
}

// H = 35 and six columns give a step of 85.
TEST_F(TimeChart, StartsAtLapOnesTimeAndSkipsLapsWithoutSpeed)
{
    // Lap 1 is placed by t - 35 and later laps by 35 - t, so 31 s gives -180 but 32 s gives 3 * 45
    // = 135.
    AddRun(Speeds({31.0L, 30.84L, 32.0L, 0, 33.0L, 34.0L}));
    state.MinLapTime = Real::FromExtended(30.84L);
    PlotTime(Context());
    EXPECT_EQ(RunText(),
              "pen 0 0 0\n"
              "move 0 -180\n"  // (31 - 35) * 45: above the plot area
              "line 0 187\n"
              "poly -1,185 -1,189 1,189 1,185\n"
              "move 0 187\n"
              "line 85 135\n"
              "poly 84,133 84,137 86,137 86,133\n"
              "move 85 135\n"
              "line 170 90\n"  // lap 6 takes the column of lap 5, which has no speed
              "poly 169,88 169,92 171,92 171,88\n"
              "move 170 90\n"
              "line 255 45\n"
              "poly 254,43 254,47 256,47 256,43\n"
              "move 255 45\n");
}

TEST_F(TimeChart, ARunWithoutLapOneSpeedStartsAtItsFirstPoint)
{
    AddRun(Speeds({0, 30.84L, 32.0L}));
    state.MinLapTime = Real::FromExtended(30.84L);
    PlotTime(Context());
    EXPECT_EQ(RunText(),
              "pen 0 0 0\n"
              "poly -1,185 -1,189 1,189 1,185\n"
              "move 0 187\n"
              "line 150 135\n"
              "poly 149,133 149,137 151,137 151,133\n"
              "move 150 135\n");
}

TEST_F(TimeChart, HiddenAndEmptyRunsOnlySetTheirColour)
{
    AddRun(Speeds({31.0L, 30.84L}), "Ann");
    AddRun({});
    // A lone lap 1 gives just the opening move: 150 mph over 1.54 miles takes 36.96 s, and (36.96
    // - 35) * 45 = 88.2.
    AddRun({150});
    view.hidden = {1};
    state.MinLapTime = Real::FromExtended(30.84L);
    PlotTime(Context());
    EXPECT_EQ(RunText(), "pen 0 0 0\npen 128 0 0\npen 0 128 0\nmove 0 88\n");
    EXPECT_EQ(view.Driver(1), "Ann");
}

TEST_F(TimeChart, OtherPlotModeShowsTheTrackAndDrawsNothing)
{
    AddRun(Speeds({31.0L, 30.84L}));
    state.PlotMode = kPlotModeSpeed;
    PlotTime(Context());
    EXPECT_EQ(canvas.Text(), "");
    EXPECT_EQ(view.Changes(), Labels{"track Daytona"});
    EXPECT_EQ(state.TimeScaleHi.Value(), 1.0L);
}

TEST_F(TimeChart, FarPointsAreClampedNeverUndefined)
{
    // With the top at 100004, a lap of 30.8 s would lie about 4.5 million pixels away, so its
    // coordinate is held at one million. The boxes are built around the clamped point, which is
    // why their corners reach 1000002.
    AddRun({180.0L, 180.0L, 0.01L});
    state.MinLapTime = Real::FromExtended(99999.999L);
    PlotTime(Context());
    EXPECT_EQ(RunText(),
              "pen 0 0 0\n"
              "move 0 -1000000\n"
              "line 0 1000000\n"
              "poly -1,999998 -1,1000002 1,1000002 1,999998\n"
              "move 0 1000000\n"
              "line 150 -1000000\n"  // a lap of 0.01 mph takes 554400 s
              "poly 149,-1000002 149,-999998 151,-999998 151,-1000002\n"
              "move 150 -1000000\n");
}

TEST_F(TimeChart, ArithmeticFailuresEndTheRedrawWithAnError)
{
    const Real smallest = Real::FromBytes({0x01, 0, 0, 0, 0, 0});
    AddRun({180.0L, 180.0L});
    data->Speed(2, 1) = smallest;  // its lap time overflows a Real
    state.MinLapTime = Real::FromExtended(30.84L);
    EXPECT_THROW(PlotTime(Context()), ArithmeticError);

    state.MinLapTime = Real::FromExtended(1e30L);  // no whole number of tenths holds it
    EXPECT_THROW(PlotTime(Context()), ArithmeticError);
    // The view gets the track name before the scale is worked out, so the name is there even
    // though the redraw failed.
    EXPECT_EQ(view.Track(), "Daytona");
}

}  // namespace
}  // namespace kestrion
