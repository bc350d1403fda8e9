#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ChartFixture.h"
#include "charts/PointLookup.h"
#include "charts/SpeedChart.h"
#include "charts/TimeChart.h"
#include "lapdata/LapTime.h"

namespace kestrion {
namespace {

std::string Describe(const std::optional<LapPointHit>& hit)
{
    if (!hit)
        return "none";
    return "run " + std::to_string(hit->run) + " lap " + std::to_string(hit->lap) + " at " + std::to_string(hit->at.x) +
           "," + std::to_string(hit->at.y);
}

class PointLookup : public testing::ChartFixture {
protected:
    std::string At(int x, int y) { return Describe(FindLapPoint(data.get(), state, Hidden(), Point{x, y})); }
    std::array<bool, kMaxRuns> Hidden() const
    {
        std::array<bool, kMaxRuns> hidden{};
        for (const int run : view.hidden)
            hidden[static_cast<std::size_t>(run - 1)] = true;
        return hidden;
    }

    // Every lap marker of the last redraw that lies in the plot area: its centre and the run whose
    // colour drew it, the last one drawn where several coincide (it covers the others).
    std::map<std::pair<int, int>, int> DrawnMarkers() const
    {
        std::map<std::pair<int, int>, int> markers;
        int run = 0;
        for (const std::string& op : canvas.Ops()) {
            int r = 0;
            int g = 0;
            int b = 0;
            if (std::sscanf(op.c_str(), "pen %d %d %d", &r, &g, &b) == 3) {
                for (int n = 1; n <= kMaxRuns; ++n) {
                    if (RunColor(n) ==
                        Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)})
                        run = n;
                }
            }
            int x = 0;
            int y = 0;
            if (std::sscanf(op.c_str(), "poly %d,%d", &x, &y) == 2 && x + 1 >= 0 && x + 1 < 600 && y + 2 >= 0 &&
                y + 2 < 450)
                markers[{x + 1, y + 2}] = run;
        }
        return markers;
    }
};

// MaxSpeed 175.25 puts the bottom of the speed scale at 135.25 mph, so a speed s lies at
// y = 450 - (s - 135.25) x 10. Four laps give a lap step of 120.
class SpeedPointLookup : public PointLookup {
protected:
    SpeedPointLookup()
    {
        state.PlotMode = kPlotModeSpeed;
        state.MaxSpeed = Real::FromExtended(175.25L);
        AddRun({0, 170.25L, 165.25L, 160.25L}, "Ann", "LOOSE.STG");  // (0,100) (120,150) (240,200)
        AddRun({0, 169.45L, 0, 175.25L});                            // (0,108), a drop, (240,50)
        AddRun({0, 150.25L, 165.25L});                               // (0,300) (120,150)
    }
};

TEST_F(SpeedPointLookup, WithinSixPixelsTheNearestPointWinsAndLaterRunsWinTies)
{
    const struct {
        int x, y;
        const char* hit;
    } cases[] = {
        {240, 200, "run 1 lap 4 at 240,200"},  // on the point
        {246, 200, "run 1 lap 4 at 240,200"},  // 6 pixels away
        {247, 200, "none"},                    // 7
        {245, 203, "run 1 lap 4 at 240,200"},  // 5 and 3: 5.8
        {244, 205, "none"},                    // 4 and 5: 6.4
        {234, 201, "none"},                    // 6 and 1: 6.1
        {0, 103, "run 1 lap 2 at 0,100"},      // 3 from run 1, 5 from run 2
        {0, 105, "run 2 lap 2 at 0,108"},      // 5 from run 1, 3 from run 2
        {0, 104, "run 2 lap 2 at 0,108"},      // 4 from each: run 2 is drawn over run 1
        {120, 150, "run 3 lap 3 at 120,150"},  // runs 1 and 3 share the point
        {120, 447, "none"},                    // run 2's lap 3 has no point, only a drop to the edge
        {240, 50, "run 2 lap 4 at 240,50"},    // the fastest lap, 5 mph below the top
        {400, 300, "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(At(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(SpeedPointLookup, HiddenRunsAreNotRead)
{
    view.hidden = {2, 3};
    EXPECT_EQ(At(0, 104), "run 1 lap 2 at 0,100");
    EXPECT_EQ(At(120, 150), "run 1 lap 3 at 120,150");
    EXPECT_EQ(At(240, 50), "none");
}

TEST_F(SpeedPointLookup, NothingWithoutDataOrForAnEmptyRecord)
{
    EXPECT_EQ(Describe(FindLapPoint(nullptr, state, Hidden(), Point{0, 100})), "none");
    data->Status = kStatusEmpty;
    EXPECT_EQ(At(0, 100), "none");
}

// The times of the lap-time chart's own test: H = 35 and six columns, a step of 85; lap 5 has no
// speed, so lap 6 takes its column.
class TimePointLookup : public PointLookup {
protected:
    TimePointLookup()
    {
        state.PlotMode = kPlotModeTime;
        AddRun(Speeds({31.0L, 30.84L, 32.0L, 0, 33.0L, 34.0L}));
        state.MinLapTime = Real::FromExtended(30.84L);
    }
    std::vector<Extended> Speeds(const std::vector<Extended>& seconds) const
    {
        std::vector<Extended> speeds;
        for (const Extended t : seconds)
            speeds.push_back(t == 0 ? 0.0L : testing::SpeedForLapTime(state.TrackLength.Value(), t));
        return speeds;
    }
};

TEST_F(TimePointLookup, LapsWithoutSpeedTakeNoColumn)
{
    EXPECT_EQ(At(0, 187), "run 1 lap 2 at 0,187");
    EXPECT_EQ(At(85, 135), "run 1 lap 3 at 85,135");
    EXPECT_EQ(At(172, 91), "run 1 lap 5 at 170,90");  // in the column lap 4 would have had
    EXPECT_EQ(At(255, 45), "run 1 lap 6 at 255,45");
    EXPECT_EQ(At(340, 45), "none");
}

TEST_F(TimePointLookup, APointAboveThePlotAreaIsNotRead)
{
    // 35.1 seconds lies a tenth above the top, about 4.5 pixels above the plot area.
    AddRun(Speeds({0, 35.1L, 34.8L}));  // (0,-4 or -5) (85,9)
    EXPECT_EQ(At(85, 7), "run 2 lap 3 at 85,9");
    EXPECT_EQ(At(0, 0), "none");
    EXPECT_EQ(At(0, 1), "none");
}

// Whatever the record, the lookup finds each marker the chart draws at its centre, for the run
// that drew it last there: both use one placement.
TEST_F(PointLookup, FindsEveryMarkerThatTheChartsDraw)
{
    AddRun({150, 171.3L, 0, 168.9L, 172.55L, 0, 0, 170.1L}, "A");
    AddRun({0, 0, 169.95L, 171.3L, 174.04L, 130.0L, 171.3L});
    AddRun({160, 171.3L, 168.9L});
    AddRun({165, 175.2L, 174.0L, 0, 173.3L, 171.0L, 170.5L, 171.3L, 172.8L, 169.0L});
    state.MaxSpeed = Real::FromExtended(175.2L);
    state.MinLapTime = LapTime(state.TrackLength, Real::FromExtended(175.2L));
    for (const std::set<int>& hidden : {std::set<int>{}, std::set<int>{3}}) {
        view.hidden = hidden;
        for (const std::uint8_t mode : {kPlotModeSpeed, kPlotModeTime}) {
            SCOPED_TRACE(mode == kPlotModeSpeed ? "speed chart" : "lap-time chart");
            state.PlotMode = mode;
            canvas.Clear();
            PlotButtonClick(Context());
            const auto markers = DrawnMarkers();
            ASSERT_GT(markers.size(), 15u) << canvas.Text();
            for (const auto& [centre, run] : markers) {
                const auto hit = FindLapPoint(data.get(), state, Hidden(), Point{centre.first, centre.second});
                ASSERT_TRUE(hit) << centre.first << "," << centre.second;
                EXPECT_EQ(hit->at, (Point{centre.first, centre.second}));
                EXPECT_EQ(hit->run, run) << centre.first << "," << centre.second;
                EXPECT_GT(data->Speed(hit->lap, hit->run).Value(), 0.0L);
            }
        }
    }
}

}  // namespace
}  // namespace kestrion
