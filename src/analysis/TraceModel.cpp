/*
 * Turns the traced runs and their segment statistics into a chart model, and that model into
 * readout text. BuildTraceModel sets the titles and units first, then fills either bars (one group
 * per segment) or line series (one point per grid position), and finishes with FitTraceRanges,
 * which needs the view, zero line, lap length and data already in place. TraceReadoutAt works from
 * the finished model alone, including the x range fitted there. A run's place in the selection
 * ties everything together: it indexes the trace's runs, the segments' runs and both hidden lists
 * of the options, and picks the colour.
 */
#include "analysis/TraceModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/RunStats.h"
#include "lapdata/Windows1252.h"

namespace kestrion {

namespace {

constexpr double kKmPerMile = 1.609344;
// The share of a category the bars of a segment take together.
constexpr double kBarGroupWidth = 0.8;

// The trace holds mph throughout; conversion happens only here, as points enter the model, so 100
// mph is plotted as 160.9344 km/h.
double SpeedIn(double mph, SpeedUnits units)
{
    return units == SpeedUnits::Kmh ? mph * kKmPerMile : mph;
}

std::string Fixed(double value, char separator, int decimals = 3)
{
    return FormatFixed(static_cast<Extended>(value), decimals, separator);
}

// Only a value above 0 gets a plus; zero is written without a sign.
std::string Signed(double value, char separator)
{
    return (value > 0 ? "+" : "") + Fixed(value, separator);
}

// The chart's distance of a position of the trace's lap.
double DistanceOf(double position, const TraceAnalysis& trace, TraceDistance distance)
{
    // lapUnits is 0 when no run has a path, so this also guards the division below.
    if (trace.lapUnits <= 0)
        return 0;
    // Going through the fraction of the lap makes both distances agree: position 250 of 1000 lap
    // units on a 13200 ft track gives 25 % or 3300 ft.
    const double fraction = position / trace.lapUnits;
    return distance == TraceDistance::Percent ? fraction * 100.0 : fraction * trace.trackLengthFt;
}

// Falls back in steps: the setup's name, then the run's tag when the setup is empty or the run
// isn't in the selection, and a neutral phrase when there is no reference at all.
std::string ReferenceName(const RunSelection& selection, const std::optional<int>& reference)
{
    if (!reference)
        return "the reference";
    const SelectedRun* run = selection.Find(*reference);
    const std::string setup = run != nullptr ? NameToUtf8(run->setup) : std::string();
    return setup.empty() ? RunTag(selection.source, *reference) : setup;
}

std::string Titled(const RunSelection& selection, const std::string& title)
{
    const std::string track = NameToUtf8(selection.track);
    return track.empty() ? title : title + " - " + track;
}

// Fills in everything but the points. The colour follows the place in the selection, not the order
// of drawing, so a run keeps its colour when others are hidden.
ModelSeries SeriesOf(const RunSelection& selection, const RunTrace& run, std::size_t place,
                     const AnalysisOptions& options)
{
    ModelSeries series;
    series.run = run.run;
    series.place = static_cast<int>(place);
    series.label = RunLabel(selection, run.run);
    series.colour = RunColourOfPlace(series.place);
    // A run hidden through the legend stays in the model, marked invisible; a run in
    // options.hidden is left out by the caller.
    series.visible = !options.legendHidden[place];
    return series;
}

// Converts the bounds to the chart's distance, so that they can be compared with the points' x
// values in the readout.
void AddSegments(AnalysisModel& model, const TraceAnalysis& trace, const SegmentAnalysis& segments,
                 const AnalysisOptions& options)
{
    for (const Segment& segment : segments.segments)
        model.segments.push_back({segment.number, SegmentName(segments.kind, segment.number),
                                  DistanceOf(segment.from, trace, options.distance),
                                  DistanceOf(segment.to, trace, options.distance)});
}

}  // namespace

// The trace, the segments and both hidden lists must cover the same runs in the same order, since
// all are indexed by place without a check.
AnalysisModel BuildTraceModel(const RunSelection& selection, const TraceAnalysis& trace,
                              const SegmentAnalysis& segments, const AnalysisOptions& options)
{
    AnalysisModel model;
    model.view = options.view;
    model.units = options.units;
    model.reference = trace.reference;
    const std::string speedUnit = options.units == SpeedUnits::Kmh ? "km/h" : "mph";
    const std::string reference = ReferenceName(selection, trace.reference);
    const std::string distanceTitle = options.distance == TraceDistance::Percent ? "Distance from the line (% of lap)"
                                                                                 : "Distance from the line (ft)";
    model.distance = options.distance;
    // Becomes the upper end of the x axis in the line views, so it must be in the same distance as
    // the points.
    model.lapLength = options.distance == TraceDistance::Percent ? 100.0 : trace.trackLengthFt;

    switch (options.view) {
        case AnalysisView::Trace:
            model.title = Titled(selection, options.traceLaps == TraceLaps::Best ? "Speed trace of the best laps"
                                                                                 : "Speed trace, mean of the laps");
            model.xTitle = distanceTitle;
            model.yTitle = "Speed (" + speedUnit + ")";
            model.yTitleShort = model.yTitle;
            model.unit = speedUnit;
            break;
        case AnalysisView::Gap:
            model.title = Titled(selection, "Time gap to " + reference + " along the lap");
            model.xTitle = distanceTitle;
            model.yTitle = "Gap to " + reference + " (s)";
            model.yTitleShort = "Gap (s)";
            model.unit = "s";
            model.zeroLine = true;
            break;
        default:
            model.title = Titled(selection, std::string(segments.kind == SegmentKind::Turns ? "Turns" : "Sectors") +
                                                ": time gained or lost against " + reference);
            model.xTitle = segments.kind == SegmentKind::Turns ? "Turn" : "Sector";
            model.yTitle = "Gap to " + reference + " (s)";
            model.yTitleShort = "Gap (s)";
            model.unit = "s";
            model.zeroLine = true;
            break;
    }

    if (options.view == AnalysisView::Segments) {
        // The bounds stay in lap units here: the x axis of this view counts segments, and the
        // readout uses only their names.
        for (const Segment& segment : segments.segments)
            model.segments.push_back(
                {segment.number, SegmentName(segments.kind, segment.number), segment.from, segment.to});
        // Runs hidden through the legend are still counted, so toggling one leaves the other bars
        // where they are.
        std::vector<std::size_t> shown;
        for (std::size_t place = 0; place < trace.runs.size(); ++place) {
            if (!options.hidden[place])
                shown.push_back(place);
        }
        // Two shown runs give bars 0.4 wide; with none shown the division is skipped.
        const double width = shown.empty() ? 0 : kBarGroupWidth / static_cast<double>(shown.size());
        for (std::size_t s = 0; s < segments.segments.size(); ++s) {
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const std::size_t place = shown[i];
                const RunSegments& run = segments.runs[place];
                const SegmentStat& stat = run.segments[s];
                // The reference is drawn as a bar of height 0 even without a diff, provided it has
                // a mean in this segment.
                const bool isReference = trace.reference && run.run == *trace.reference && stat.mean;
                // The slot of a skipped run stays empty, because x is computed from i and not from
                // the number of bars added.
                if (!stat.diff && !isReference)
                    continue;
                ModelBar bar;
                bar.run = run.run;
                bar.place = static_cast<int>(place);
                bar.label = RunLabel(selection, run.run);
                bar.colour = RunColourOfPlace(bar.place);
                bar.visible = !options.legendHidden[place];
                bar.segment = static_cast<int>(s);
                bar.width = width;
                // Centre of the bar, with the group centred on the segment's index: for s = 1 and
                // two runs, 1 - 0.4 + 0.5 * 0.4 = 0.8 and 1 - 0.4 + 1.5 * 0.4 = 1.2.
                bar.x = static_cast<double>(s) - kBarGroupWidth / 2 + (static_cast<double>(i) + 0.5) * width;
                bar.value = isReference ? 0.0 : *stat.diff;
                if (stat.ci95)
                    bar.interval = std::pair{stat.ci95->lo, stat.ci95->hi};
                bar.verdict = VerdictText(stat.verdict);
                model.bars.push_back(std::move(bar));
            }
        }
        // Every shown run keeps its legend entry, bars or not.
        for (const std::size_t place : shown)
            model.series.push_back(SeriesOf(selection, trace.runs[place], place, options));
        FitTraceRanges(model);
        return model;
    }

    // Sectors are not marked along the lap; only turns get named ranges here.
    if (segments.kind == SegmentKind::Turns)
        AddSegments(model, trace, segments, options);
    for (std::size_t place = 0; place < trace.runs.size(); ++place) {
        if (options.hidden[place])
            continue;
        const RunTrace& run = trace.runs[place];
        ModelSeries series = SeriesOf(selection, run, place, options);
        // A run without paths still gets its series, empty, so that it keeps its legend entry.
        if (!run.paths.empty()) {
            if (options.view == AnalysisView::Trace) {
                // The best lap is sampled at as many points as the grid has, so index g means the
                // same spot in both sources. Without a best lap the mean speed is used.
                const std::vector<std::optional<double>> speeds =
                    options.traceLaps == TraceLaps::Best && run.bestLap
                        ? LapSpeedTrace(run, *run.bestLap, static_cast<int>(trace.positions.size()))
                        : run.speed;
                for (std::size_t g = 0; g < speeds.size() && g < trace.positions.size(); ++g) {
                    if (speeds[g])
                        series.points.push_back({DistanceOf(trace.positions[g], trace, options.distance),
                                                 SpeedIn(*speeds[g], options.units)});
                }
            } else {
                // The reference has no intervals, so it is not banded and its gaps are all kept.
                const bool banded = std::any_of(run.gapCi95.begin(), run.gapCi95.end(),
                                                [](const auto& interval) { return interval.has_value(); });
                for (std::size_t g = 0; g < run.gap.size() && g < trace.positions.size(); ++g) {
                    // In a banded series a point without an interval is dropped too. This keeps
                    // bandPoints parallel to points, which the readout relies on when it uses one
                    // index for both.
                    if (!run.gap[g] || (banded && !run.gapCi95[g]))
                        continue;
                    series.points.push_back({DistanceOf(trace.positions[g], trace, options.distance), *run.gap[g]});
                    if (banded)
                        series.bandPoints.emplace_back(run.gapCi95[g]->lo, run.gapCi95[g]->hi);
                }
            }
        }
        model.series.push_back(std::move(series));
    }
    FitTraceRanges(model);
    return model;
}

// Fits both axes to the visible data. It reads nothing but the model, so it can be run again after
// a change of visibility.
void FitTraceRanges(AnalysisModel& model)
{
    // Starting inverted, low <= high stays false until a value has been added; that is the test
    // for data further down.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    // The new value must stay the second argument: std::min and std::max then keep the old bound
    // when it is NaN.
    const auto add = [&](double v) {
        low = std::min(low, v);
        high = std::max(high, v);
    };
    if (model.view == AnalysisView::Segments) {
        for (const ModelBar& bar : model.bars) {
            if (!bar.visible)
                continue;
            add(bar.value);
            if (bar.interval) {
                add(bar.interval->first);
                add(bar.interval->second);
            }
        }
        // Bars are centred on whole numbers, so three segments span -0.5 to 2.5. Without segments
        // the maximum keeps the range from collapsing.
        model.x = {-0.5, std::max(0.5, static_cast<double>(model.segments.size()) - 0.5)};
    } else {
        for (const ModelSeries& series : model.series) {
            if (!series.visible)
                continue;
            for (const ModelPoint& point : series.points)
                add(point.value);
            for (const auto& [lo, hi] : series.bandPoints) {
                add(lo);
                add(hi);
            }
        }
        model.x = {0, model.lapLength > 0 ? model.lapLength : 1};
    }
    // Zero is added only when there is data; otherwise it would count as data itself and bypass
    // the default range below.
    if (model.zeroLine && low <= high)
        add(0.0);
    if (!(low <= high)) {
        model.y = model.zeroLine ? AxisRange{-1, 1} : AxisRange{0, 1};
        return;
    }
    const double span = high - low;
    // A flat line has no span to take 5 % of: a constant 150 gets 1.5 either side, a constant 0
    // gets 0.1.
    const double margin = span > 0 ? 0.05 * span : std::max(0.01 * std::abs(high), 0.1);
    model.y = {low - margin, high + margin};
}

// Gives a heading followed by one line per visible run, or nothing when x is off the chart or no
// run has a value there.
std::vector<std::string> TraceReadoutAt(const AnalysisModel& model, double x, char decimalSeparator)
{
    std::vector<std::string> lines;
    // NaN would pass the range comparisons below, which are all false for it, and reach the cast
    // to int.
    if (!std::isfinite(x))
        return lines;
    const std::string unit = " " + model.unit;
    if (model.view == AnalysisView::Segments) {
        // Rounding picks the group whose centre is nearest: 1.3 gives segment 1. Exactly -0.5
        // rounds away from zero to -1 and yields nothing.
        const double index = std::round(x);
        if (index < 0 || index >= static_cast<double>(model.segments.size()))
            return lines;
        const auto segment = static_cast<int>(index);
        for (const ModelBar& bar : model.bars) {
            if (bar.segment != segment || !bar.visible)
                continue;
            std::string line = bar.label + ": ";
            if (model.reference && bar.run == *model.reference) {
                line += "reference";
            } else {
                line += Signed(bar.value, decimalSeparator) + unit;
                if (bar.interval)
                    line += " (" + Signed(bar.interval->first, decimalSeparator) + " to " +
                            Signed(bar.interval->second, decimalSeparator) + ")";
                if (!bar.verdict.empty())
                    line += " " + bar.verdict;
            }
            lines.push_back(line);
        }
        // The segment's name is put in front last, so that a segment without visible bars gives no
        // lone heading.
        if (!lines.empty())
            lines.insert(lines.begin(), model.segments[static_cast<std::size_t>(segment)].name);
        return lines;
    }
    if (x < model.x.min || x > model.x.max)
        return lines;
    const TraceDistance distance = model.distance;
    double at = x;
    for (const ModelSeries& series : model.series) {
        if (!series.visible || series.points.empty())
            continue;
        // Series may lack grid points, so the nearest is searched for in each one; of two equally
        // near, the earlier along the lap wins.
        const auto nearest = std::min_element(
            series.points.begin(), series.points.end(),
            [&](const ModelPoint& a, const ModelPoint& b) { return std::abs(a.lap - x) < std::abs(b.lap - x); });
        const auto i = static_cast<std::size_t>(nearest - series.points.begin());
        // The heading shows a plotted position rather than the raw x: that of the last run listed.
        at = nearest->lap;
        std::string line = series.label + ": ";
        if (model.view == AnalysisView::Gap) {
            if (model.reference && series.run == *model.reference) {
                line += "reference";
            } else {
                line += Signed(nearest->value, decimalSeparator) + unit;
                // bandPoints is either empty or as long as points, so this test tells whether the
                // series has a band.
                if (i < series.bandPoints.size())
                    line += " (" + Signed(series.bandPoints[i].first, decimalSeparator) + " to " +
                            Signed(series.bandPoints[i].second, decimalSeparator) + ")";
            }
        } else {
            line += Fixed(nearest->value, decimalSeparator) + unit;
        }
        lines.push_back(line);
    }
    if (!lines.empty()) {
        std::string header = DistanceText(at, distance, decimalSeparator);
        // The end is exclusive, so a position on the border of two adjoining segments is named
        // after the later one only.
        for (const ModelSegment& segment : model.segments) {
            if (at >= segment.from && at < segment.to)
                header += " (" + segment.name + ")";
        }
        lines.insert(lines.begin(), header);
    }
    return lines;
}

// Percent keeps one decimal, feet are rounded to whole numbers: 3300.4 becomes "3300 ft".
std::string DistanceText(double x, TraceDistance distance, char decimalSeparator)
{
    if (distance == TraceDistance::Percent)
        return Fixed(x, decimalSeparator, 1) + "% of the lap";
    return std::to_string(static_cast<long long>(std::llround(x))) + " ft";
}

}  // namespace kestrion
