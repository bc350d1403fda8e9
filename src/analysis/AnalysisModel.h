#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AnalysisSeries.h"
#include "analysis/RunSelection.h"
#include "charts/Canvas.h"
#include "lapdata/LapData.h"

namespace kestrion {

// The views of the analysis chart, in the order the window offers them: the lap views, drawn from
// the laps' stored speeds (BuildAnalysisModel), and the views along the lap, drawn from the runs'
// positions (BuildTraceModel in TraceModel.h).
enum class AnalysisView { Speed, Time, Delta, Rolling, Distribution, Trace, Gap, Segments };

inline constexpr std::array<AnalysisView, 5> kAnalysisViews{
    AnalysisView::Speed, AnalysisView::Time, AnalysisView::Delta, AnalysisView::Rolling, AnalysisView::Distribution};
inline constexpr std::array<AnalysisView, 3> kTraceViews{AnalysisView::Trace, AnalysisView::Gap,
                                                         AnalysisView::Segments};

// Whether a view is drawn along the lap from the runs' positions.
constexpr bool IsTraceView(AnalysisView view)
{
    return view == AnalysisView::Trace || view == AnalysisView::Gap || view == AnalysisView::Segments;
}

// How the views along the lap measure the distance: feet from the line, or per cent of the lap.
enum class TraceDistance { Feet, Percent };
// Which laps the speed trace draws: each run's mean over its analysed laps, or its best lap.
enum class TraceLaps { Mean, Best };

// "speed", "time", "delta", "rolling", "distribution", "trace", "gap", "segments": the names of the
// command line.
const char* AnalysisViewKey(AnalysisView view);
// "Lap speed", "Lap time", "Delta", "Rolling average", "Distribution", "Speed trace", "Time gap",
// "Segments".
const char* AnalysisViewName(AnalysisView view);
std::optional<AnalysisView> AnalysisViewFromKey(const std::string& key);

// What the verdict tells the chart: the reference run (its number) and its clean mean (the zero of
// the delta), each run's 95% interval of its difference to the reference, the window W of the
// rolling average and each run's best window of W laps (its first lap), by the run's place.
struct VerdictMarks {
    std::optional<int> reference;
    std::optional<Extended> referenceMean;
    int window = 5;
    ByPlace<std::optional<std::pair<Extended, Extended>>> interval;
    ByPlace<std::optional<int>> bestWindowFirstLap;
};

// The flags are by the run's place in the selection (a lap file's run N: place N - 1).
struct AnalysisOptions {
    AnalysisView view = AnalysisView::Speed;
    SpeedUnits units = SpeedUnits::Mph;
    ByPlace<bool> hidden;                          // left out of the chart (the main window's Hide boxes)
    ByPlace<bool> legendHidden;                    // kept in the legend, not drawn
    bool everyLap = false;                         // the value axis fits every lap, not the clean ones
    TraceDistance distance = TraceDistance::Feet;  // the views along the lap
    TraceLaps traceLaps = TraceLaps::Mean;         // the speed trace
};

struct ModelPoint {
    double lap = 0;
    double value = 0;
    bool clean = true;
    bool leftOut = false;  // left out by the user (never clean)
};

struct AxisRange {
    double min = 0;
    double max = 1;
};

// One run's line of a lap view.
struct ModelSeries {
    int run = 0;        // the run's number
    int place = 0;      // the run's place in the selection, from 0: its colour, shape and dashes
    std::string label;  // UTF-8
    Rgb colour;
    bool visible = true;
    std::vector<ModelPoint> points;
    std::optional<std::pair<double, double>> band;  // delta: the interval of the run's difference
    double bandX = 0;                               // delta: where its bar stands, right of the laps
    std::optional<std::pair<int, int>> bestWindow;  // rolling: first and last lap of the best window
    // The time gap: the 95% interval at each point (the same x as points[i]); empty for the
    // reference. In the views along the lap `points` hold x as the distance, and a line breaks
    // where the distance between two points is more than one grid step.
    std::vector<std::pair<double, double>> bandPoints;
};

// A stretch of the lap (a turn or a sector) in the views along the lap, x in the chart's distance.
struct ModelSegment {
    int number = 0;    // from 1
    std::string name;  // "T1", "S1"
    double from = 0;
    double to = 0;
};

// One run's bar of the segments view: its mean time in a segment minus the reference's, with the
// 95% interval of that difference; placed at x (the segment's index plus an offset per run).
struct ModelBar {
    int run = 0;
    int place = 0;
    std::string label;
    Rgb colour;
    bool visible = true;
    int segment = 0;  // its index in AnalysisModel::segments
    double x = 0;
    double width = 0;
    double value = 0;
    std::optional<std::pair<double, double>> interval;
    std::string verdict;  // "faster", "slower" ... in words
};

// One run's box of the distribution, placed at x = its index in `boxes`.
struct ModelBox {
    int run = 0;
    int place = 0;
    std::string label;
    Rgb colour;
    bool visible = true;
    double q1 = 0;
    double median = 0;
    double q3 = 0;
    double whiskerLow = 0;
    double whiskerHigh = 0;
    std::vector<double> outliers;
};

// Everything the analysis chart shows, independent of how it is drawn: the window, the image
// exports, the report and kestrion-cli plot all draw this.
struct AnalysisModel {
    AnalysisView view = AnalysisView::Speed;
    SpeedUnits units = SpeedUnits::Mph;
    std::string title;
    std::string xTitle;
    std::string yTitle;
    std::string yTitleShort;  // for a chart too low for yTitle
    std::string unit;         // "s", "mph" or "km/h", for readouts
    std::optional<int> reference;
    int window = 5;
    std::vector<ModelSeries> series;               // lap views
    std::vector<ModelBox> boxes;                   // distribution
    std::vector<ModelSegment> segments;            // along the lap: the turns marked; segments: the categories
    std::vector<ModelBar> bars;                    // segments
    double lapLength = 0;                          // along the lap: the distance of a whole lap in x
    TraceDistance distance = TraceDistance::Feet;  // along the lap: what x measures
    bool zeroLine = false;
    bool everyLap = false;  // y fits every lap rather than the clean ones (FitRanges)
    AxisRange x;
    AxisRange y;  // the value axis
};

// Builds the chart of options.view from the selection's laps (CountedLapsOfSelection, in the
// selection's order) and the verdict. Runs hidden by options.hidden are left out; legendHidden
// ones are kept but not visible. The ranges are fitted to what is visible (FitRanges), the value
// axis to the clean laps unless options.everyLap.
AnalysisModel BuildAnalysisModel(const RunSelection& selection, const std::vector<RunLaps>& laps,
                                 const AnalysisOptions& options, const VerdictMarks& verdict);
// The same for the runs of a lap data record.
AnalysisModel BuildAnalysisModel(const TLapData& lapData, const std::vector<RunLaps>& laps,
                                 const AnalysisOptions& options, const VerdictMarks& verdict);

// Sets x and y to the extent of the visible data. In the lap views y fits the clean laps (with the
// delta's intervals and zero), widened on each side by 10% of their span, or by 0.5 s (1 mph in
// the speed view) when the span is 0: one spin lap then leaves the scale instead of flattening
// every run. With model.everyLap, or when no lap shown is clean, y fits every value with a margin
// of 5% of the span (a little more when all values are equal), as does the distribution. x covers
// whole laps half a lap beyond the first and last (the intervals' bars and the best windows
// included), or the boxes half a box beyond.
void FitRanges(AnalysisModel& model);

// A lap of a visible run whose value lies outside the value axis `y`: drawn as a mark at the edge
// of the plot, above or below.
struct OffScaleLap {
    int run = 0;
    double lap = 0;
    double value = 0;
    bool above = false;
    bool operator==(const OffScaleLap&) const = default;
};
// The laps of the lap views' visible runs outside `y`, in run and lap order; none in the
// distribution.
std::vector<OffScaleLap> OffScaleLaps(const AnalysisModel& model, AxisRange y);

// The distance of the lap numbers on the axis: 1, 2 or 5 times a power of ten, so that about
// `maxTicks` or fewer whole laps are labelled across `span` laps.
int LapTickStep(double span, int maxTicks);

// A distance between labelled values: 1, 2 or 5 times a power of ten, the smallest that puts at
// most `maxTicks` steps across `span`; and the decimals its labels need.
double NiceStep(double span, int maxTicks);
int StepDecimals(double step);
// The distance between the value axis's labels: NiceStep's, made smaller (1, 2 or 5 times a power
// of ten still) until at least `minLabels` labels fall within the range.
double ValueAxisStep(AxisRange range, int maxTicks, int minLabels);

// "Lap 12" and one line per visible run with its value at the lap nearest x ("Run 2: 30.125 s",
// "(not clean)" after a lap that is not clean, "(left out)" after one the user left out,
// "(off scale)" after one outside the fitted value
// axis); in the distribution the box nearest x with its
// median, quartiles and whiskers. Empty when nothing lies there.
std::vector<std::string> ReadoutAt(const AnalysisModel& model, double x, char decimalSeparator);

// WCAG's relative luminance of an sRGB colour (0 black .. 1 white) and the contrast ratio of two
// colours (1 .. 21).
double RelativeLuminance(Rgb colour);
double ContrastRatio(Rgb a, Rgb b);

// The outline for a run colour that has less than 3:1 contrast against the background: black or
// white, whichever stands out more from the run colour; nothing when the colour stands out alone.
std::optional<Rgb> OutlineFor(Rgb colour, Rgb background);

// The colour of the run at `place` (from 0) in a selection: the ten run colours, repeated.
Rgb RunColourOfPlace(int place);

// The pattern of a run slot (its place in the selection plus 1) among the ten dash patterns or
// marker shapes: slots 1-10 take patterns 0-9, and each further ten shifts by one more, so that
// the slots of one colour (1, 11, 21 ...) never share a pattern.
int StyleOfSlot(int slot);

// How a run's line is stroked on a chart of the given background colour: every run as wide, each
// run slot (its place in the selection plus 1) with a dash pattern (StyleOfSlot; run 1 solid) so
// that runs differ by more than colour, and a casing under the line, one pixel wider on each side,
// only where the run's colour has less than 3:1 contrast with the background (OutlineFor).
inline constexpr double kRunLineWidth = 2;
inline constexpr double kCasingMargin = 1;
struct RunStroke {
    double width = kRunLineWidth;
    std::vector<double> dashes;  // dash, gap, dash, ... in pixels; empty for a solid line
    std::optional<Rgb> casing;
    double casingWidth = 0;  // the casing's pen, 0 without a casing
};
RunStroke RunStrokeOf(int run, Rgb background);

// The visible run whose mark lies near a point (lap, value) of a lap view: the run whose value at the
// lap nearest `lap` is nearest `value`, no farther than `reachY`; in the delta view first the run
// whose interval bar stands within `reachX` of `lap`, `value` within its interval (give or take
// `reachY`). Nothing in the distribution.
std::optional<int> RunNear(const AnalysisModel& model, double lap, double value, double reachX, double reachY);

// The run's label as the legend, the reference list, the readout and the distribution axis show
// it, led by its setup: "TIGHT.STG · run 2", a library run "TIGHT.STG · #12"; "Run 2" or "#12"
// without a setup. The driver follows ("TIGHT.STG · run 2 · Bob") only when the drivers of the
// selection's runs differ (names compared up to their first zero byte). Names in UTF-8.
std::string RunLabel(const RunSelection& selection, int run);
std::string RunLabel(const TLapData& lapData, int run);

}  // namespace kestrion
