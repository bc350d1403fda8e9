/*
 * Checks the exact operations DrawFrame sends to a canvas, and the helpers that find the lap
 * maximum, pick a run's pen, read a hide box and fill the legend. The frame tests set lap counts
 * in the fixture's record, draw into its recording canvas and compare text lines. GridFor cuts
 * away the fixed operations at both ends, and Segments turns the rest into coordinates. Operations
 * accumulate on the canvas, so a test that draws twice clears it in between.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ChartFixture.h"
#include "charts/ChartFrame.h"

namespace kestrion {
namespace {

using testing::ChartFixture;
using testing::RecordingCanvas;
using testing::RecordingView;

struct Segment {
    int x1, y1, x2, y2;
};

// The grid as segments: each "move" followed by a "line".
std::vector<Segment> Segments(const std::vector<std::string>& ops)
{
    std::vector<Segment> segments;
    // The bound is written as i + 1 < size() so that an empty list cannot wrap the unsigned size.
    // The window moves by one operation; a pair that starts at a "line" fails the first sscanf, so
    // no segment is counted twice.
    for (std::size_t i = 0; i + 1 < ops.size(); ++i) {
        Segment s{};
        if (std::sscanf(ops[i].c_str(), "move %d %d", &s.x1, &s.y1) == 2 &&
            std::sscanf(ops[i + 1].c_str(), "line %d %d", &s.x2, &s.y2) == 2)
            segments.push_back(s);
    }
    return segments;
}

class Frame : public ChartFixture {
protected:
    // Draws the frame with one slot holding `laps` laps and returns the grid's segments,
    // after checking the operations around them.
    std::vector<Segment> GridFor(int laps)
    {
        // The cast keeps one byte, so `laps` has to lie in 0 to 255; 256 would become 0.
        data->Laps(1) = static_cast<std::uint8_t>(laps);
        DrawFrame(*data, canvas);
        const auto& ops = canvas.Ops();
        EXPECT_GE(ops.size(), 5u);
        const std::vector<std::string> head(ops.begin(), ops.begin() + 4);
        EXPECT_EQ(RecordingCanvas::Join(head), "pen 0 0 0\nwidth 2\nrect 0 0 600 450\npen 128 128 128\n");
        EXPECT_EQ(ops.back(), "pen 0 0 0");
        const std::vector<std::string> grid(ops.begin() + 4, ops.end() - 1);
        const auto segments = Segments(grid);
        // A segment accounts for two operations, so a stray move or a second line in a row makes
        // the two sizes differ.
        EXPECT_EQ(segments.size() * 2, grid.size()) << "only move/line pairs between the pens";
        return segments;
    }
};

TEST_F(Frame, WithoutLapsTheFrameStandsAlone)
{
    DrawFrame(*data, canvas);
    EXPECT_EQ(canvas.Text(), "pen 0 0 0\nwidth 2\nrect 0 0 600 450\npen 128 128 128\npen 0 0 0\n");
}

TEST_F(Frame, HorizontalLinesEveryTenPixelsBottomFirst)
{
    const auto segments = GridFor(1);
    // 44 horizontal lines, from y = 440 for i = 0 up to y = 10 for i = 43, and one vertical line
    // for the single lap.
    ASSERT_EQ(segments.size(), 45u);
    for (int i = 0; i < 44; ++i) {
        const Segment& s = segments[static_cast<std::size_t>(i)];
        const int y = 440 - 10 * i;
        EXPECT_TRUE(s.x1 == 3 && s.y1 == y && s.x2 == 597 && s.y2 == y) << "line " << i;
    }
    const Segment& vertical = segments.back();
    EXPECT_TRUE(vertical.x1 == 300 && vertical.y1 == 447 && vertical.x2 == 300 && vertical.y2 == 3);
}

TEST_F(Frame, VerticalLinesOnePerLapColumn)
{
    // The step is 600 / (laps + 1) rounded down: 600 / 31 = 19.35 gives 19 and 600 / 201 = 2.99
    // gives 2, so the last column can end well short of the right border.
    const struct {
        int laps;
        int step;
    } cases[] = {{30, 19}, {200, 2}};
    for (const auto& c : cases) {
        canvas.Clear();
        const auto segments = GridFor(c.laps);
        ASSERT_EQ(segments.size(), 44u + static_cast<std::size_t>(c.laps)) << c.laps;
        for (int k = 1; k <= c.laps; ++k) {
            // The horizontal lines take indexes 0 to 43, so column k = 1 is at 44.
            const Segment& s = segments[43u + static_cast<std::size_t>(k)];
            EXPECT_TRUE(s.x1 == k * c.step && s.y1 == 447 && s.x2 == k * c.step && s.y2 == 3)
                << "m = " << c.laps << ", column " << k;
        }
        EXPECT_EQ(segments.back().x1, c.laps == 30 ? 570 : 400) << "the last column";
    }
}

TEST_F(Frame, MaxLapsLooksAtAllTenSlots)
{
    EXPECT_EQ(GetMaxLaps(*data), 0);
    data->RunCount = 2;
    data->Laps(1) = 12;
    data->Laps(2) = 30;
    EXPECT_EQ(GetMaxLaps(*data), 30);
    data->Laps(10) = 31;  // beyond RunCount
    EXPECT_EQ(GetMaxLaps(*data), 31);
    // 200 does not fit a signed byte: read as one it would be -56 and lose to the 31 in slot 10.
    data->Laps(1) = 200;
    EXPECT_EQ(GetMaxLaps(*data), 200);
}

TEST(RunColors, TheFixedColourOfEachSlotAndNothingOutside)
{
    const char* expected[] = {"pen 0 0 0",     "pen 128 0 0",   "pen 0 128 0", "pen 255 255 255", "pen 0 0 128",
                              "pen 128 0 128", "pen 255 0 255", "pen 255 0 0", "pen 255 255 0",   "pen 0 0 255"};
    for (int run = 1; run <= 10; ++run) {
        RecordingCanvas canvas;
        ColorLine(run, canvas);
        EXPECT_EQ(canvas.Text(), std::string(expected[run - 1]) + '\n') << "run " << run;
    }
    // 0 and 11 are the nearest numbers outside the valid range 1 to 10; for these the pen must
    // stay as it was.
    for (const int outside : {0, 11, -1}) {
        RecordingCanvas canvas;
        ColorLine(outside, canvas);
        EXPECT_EQ(canvas.Text(), "") << "run " << outside;
        EXPECT_FALSE(RunColor(outside).has_value());
    }
}

TEST(CheckForHide, OnlySetsTheFlagForACheckedBox)
{
    RecordingView view;
    view.hidden = {3, 10};
    const struct {
        int run;
        bool before;
        bool after;
    } cases[] = {{3, false, true},  {10, false, true},  {2, false, false}, {2, true, true},
                 {0, false, false}, {11, false, false}, {11, true, true}};
    // The rows that start with true show that an unchecked box never clears the flag, so a caller
    // has to reset it before asking about the next run.
    for (const auto& c : cases) {
        bool hidden = c.before;
        CheckForHide(c.run, hidden, view);
        EXPECT_EQ(hidden, c.after) << "run " << c.run << " flag " << c.before;
    }
}

using Legend = ChartFixture;

TEST_F(Legend, NamesRefreshAllTenSlotsAsTheRecordHoldsThem)
{
    AddRun({150}, "Ann Driver", "fast.stg");
    data->Driver(2).Assign("Ren\xE9");  // a Latin-1 byte stays as it is
    // Puts slot 2 beyond RunCount; its driver name must reach the view all the same.
    data->RunCount = 1;
    SetDriver(*data, view);
    SetSetupName(*data, view);
    ASSERT_EQ(view.Changes().size(), 20u);
    EXPECT_EQ(view.Changes().front(), "driver 1 Ann Driver");
    EXPECT_EQ(view.Driver(2), "Ren\xE9");
    EXPECT_EQ(view.Setup(1), "fast.stg");
    for (int run = 3; run <= 10; ++run) {
        // An empty caption proves that the slot was written, because the view answers "-" for one
        // never set.
        EXPECT_EQ(view.Driver(run), "") << run;
        EXPECT_EQ(view.Setup(run), "") << run;
    }
}

}  // namespace
}  // namespace kestrion
