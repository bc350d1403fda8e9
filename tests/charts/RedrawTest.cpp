/*
 * Exercises PlotButtonClick, the entry point that chooses a chart by state.PlotMode, in three
 * situations: no record, an empty record and a record with laps. The canvas text shows what was
 * drawn and the view's captions show what was refreshed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChartFixture.h"
#include "charts/SpeedChart.h"
#include "charts/TimeChart.h"

namespace kestrion {
namespace {

using Redraw = testing::ChartFixture;

TEST_F(Redraw, WithoutLapDataNothingIsDrawnAndNoCaptionChanges)
{
    // The fixture's record does hold laps, so the silence below comes from the null pointer in the
    // context and not from missing data.
    AddRun({150, 160});
    for (const std::uint8_t mode : {kPlotModeSpeed, kPlotModeTime}) {
        state.PlotMode = mode;
        const ChartContext context{nullptr, state, canvas, view};
        PlotButtonClick(context);
        PlotMilesPerHour(context);
        PlotTime(context);
    }
    EXPECT_EQ(canvas.Text(), "");
    EXPECT_TRUE(view.Changes().empty());
}

TEST_F(Redraw, AnEmptyRecordShowsTheFrameTheNamesAndNoTrack)
{
    ClearLapData(*data);
    // 7 is neither chart mode; an empty record still gets its frame then.
    for (const std::uint8_t mode : {kPlotModeSpeed, kPlotModeTime, std::uint8_t{7}}) {
        canvas.Clear();
        // A fresh view starts with every caption at "-", so captions from the previous mode cannot
        // hide a missing update.
        view = testing::RecordingView{};
        state.PlotMode = mode;
        PlotButtonClick(Context());
        EXPECT_EQ(canvas.Text(), "pen 0 0 0\nwidth 2\nrect 0 0 600 450\npen 128 128 128\npen 0 0 0\n")
            << "mode " << int{mode};
        EXPECT_EQ(view.Track(), "None");
        EXPECT_EQ(view.ScaleTopToBottom(), (std::vector<std::string>(5, "-"))) << "scale labels untouched";
        for (int run = 1; run <= 10; ++run) {
            EXPECT_EQ(view.Driver(run), "") << run;
            EXPECT_EQ(view.Setup(run), "") << run;
        }
    }
    // The scale limits keep the value 1; a drawn speed chart would have stored MaxSpeed + 5 as its
    // top.
    EXPECT_EQ(state.SpeedScaleHi.Value(), 1.0L);
    EXPECT_EQ(state.TimeScaleHi.Value(), 1.0L);
}

TEST_F(Redraw, PlotModeChoosesTheChart)
{
    AddRun({150, 160});
    state.MaxSpeed = Real::FromExtended(160.0L);
    state.MinLapTime = Real::FromExtended(30.84L);
    // The speed chart's top is 160 + 5 = 165. In mode 7 a record with laps gets the track caption
    // but not even a frame, unlike the empty record above.
    const struct {
        std::uint8_t mode;
        const char* top;  // caption of the top scale label, "-" when no chart is drawn
        bool drawn;
    } cases[] = {{kPlotModeSpeed, "165.000", true}, {kPlotModeTime, "35.000", true}, {7, "-", false}};
    for (const auto& c : cases) {
        canvas.Clear();
        view = testing::RecordingView{};
        state.PlotMode = c.mode;
        PlotButtonClick(Context());
        EXPECT_EQ(view.ScaleTopToBottom()[0], c.top) << "mode " << int{c.mode};
        EXPECT_EQ(view.Track(), "Daytona");
        EXPECT_EQ(canvas.Ops().empty(), !c.drawn) << "mode " << int{c.mode};
    }
}

}  // namespace
}  // namespace kestrion
