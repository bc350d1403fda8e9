/*
 * Builds the data behind a chart from counted laps and answers questions about a finished chart:
 * axis ranges, tick steps, the readout at a position, the run near it, colours and strokes.
 * BuildAnalysisModel makes a series per run, or a box per run for the distribution, sets the
 * interval bars right of the last lap and then calls FitRanges, which needs those bar positions.
 * Ranges and readouts of the views along the lap are passed on to the trace functions. A run's
 * place, its index among the laps, links its colour, its marks and its hidden flags.
 */
#include "analysis/AnalysisModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "analysis/RunStats.h"
#include "analysis/TraceModel.h"
#include "charts/ChartFrame.h"
#include "charts/LapCsv.h"
#include "lapdata/Windows1252.h"

namespace kestrion {

namespace {

// Lookups by view and by key scan the same table, so a new view needs a row in it; without one its
// key and name come back empty.
struct ViewNames {
    AnalysisView view;
    const char* key;
    const char* name;
};

constexpr ViewNames kViewNames[] = {
    {AnalysisView::Speed, "speed", "Lap speed"},
    {AnalysisView::Time, "time", "Lap time"},
    {AnalysisView::Delta, "delta", "Delta"},
    {AnalysisView::Rolling, "rolling", "Rolling average"},
    {AnalysisView::Distribution, "distribution", "Distribution"},
    {AnalysisView::Trace, "trace", "Speed trace"},
    {AnalysisView::Gap, "gap", "Time gap"},
    {AnalysisView::Segments, "segments", "Segments"},
};

// Grows the range [low, high] to take in value.
struct Extent {
    // Starting with the ends the wrong way round lets the first Add set both, and makes low > high
    // mean that nothing was added.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void Add(double v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    bool Empty() const { return low > high; }
};

// Fills what the line charts have in common, then the points and marks of the view. The place
// indexes legendHidden, interval and bestWindowFirstLap, so it has to lie within them.
ModelSeries SeriesOf(const RunSelection& selection, const RunLaps& run, std::size_t place,
                     const AnalysisOptions& options, const VerdictMarks& verdict)
{
    ModelSeries series;
    series.run = run.run;
    series.place = static_cast<int>(place);
    series.label = RunLabel(selection, run.run);
    series.colour = RunColourOfPlace(series.place);
    // A run switched off in the legend stays in the model and is only marked invisible, whereas
    // BuildAnalysisModel leaves out a run in options.hidden altogether.
    series.visible = !options.legendHidden[place];
    switch (options.view) {
        case AnalysisView::Speed:
            for (const CountedLap& lap : run.laps)
                series.points.push_back({double(lap.lap),
                                         static_cast<double>(SpeedInUnits(lap.speed.Value(), options.units)), lap.clean,
                                         lap.excluded});
            break;
        case AnalysisView::Time:
            for (const CountedLap& lap : run.laps)
                series.points.push_back({double(lap.lap), lap.time.ToDouble(), lap.clean, lap.excluded});
            break;
        case AnalysisView::Delta:
            // Without a reference mean the series has no points, rather than raw lap times on a
            // scale of differences. A lap of 91.2 s against a mean of 90.9 s becomes +0.3, so
            // positive means slower.
            if (verdict.referenceMean) {
                for (const CountedLap& lap : run.laps)
                    series.points.push_back({double(lap.lap),
                                             static_cast<double>(lap.time.Value() - *verdict.referenceMean), lap.clean,
                                             lap.excluded});
            }
            if (const auto interval = verdict.interval[place])
                series.band = std::pair{static_cast<double>(interval->first), static_cast<double>(interval->second)};
            break;
        case AnalysisView::Rolling:
            // Marking each mean as clean makes FitRanges scale the chart to all of them.
            for (const RollingMean& mean : RollingMeans(run.laps, verdict.window))
                series.points.push_back({double(mean.lap), static_cast<double>(mean.mean), true});
            if (const auto first = verdict.bestWindowFirstLap[place])
                series.bestWindow = std::pair{*first, *first + verdict.window - 1};
            break;
        // No points are made for these here: the distribution is drawn from boxes, and the others
        // come from the runs' positions.
        case AnalysisView::Distribution:
        case AnalysisView::Trace:
        case AnalysisView::Gap:
        case AnalysisView::Segments:
            break;
    }
    return series;
}

std::string UnitOf(const AnalysisOptions& options)
{
    if (options.view != AnalysisView::Speed)
        return "s";
    return options.units == SpeedUnits::Kmh ? "km/h" : "mph";
}

// The value axis's title: short, so that it fits along a small chart, and with its unit.
std::string YTitle(const RunSelection& selection, const AnalysisOptions& options, const VerdictMarks& verdict)
{
    switch (options.view) {
        case AnalysisView::Speed:
            return "Lap speed (" + UnitOf(options) + ")";
        case AnalysisView::Time:
            return "Lap time (s)";
        case AnalysisView::Delta: {
            if (!verdict.reference)
                return "Gap to the reference (s)";
            // The setup says more on an axis than a number does, so the run's tag is used only
            // when the setup is empty or the run is not in the selection.
            const SelectedRun* reference = selection.Find(*verdict.reference);
            const std::string setup = reference != nullptr ? NameToUtf8(reference->setup) : std::string();
            return "Gap to " + (setup.empty() ? RunTag(selection.source, *verdict.reference) : setup) + " (s)";
        }
        case AnalysisView::Rolling:
            return "Mean of " + std::to_string(verdict.window) + " laps (s)";
        case AnalysisView::Distribution:
            return "Clean lap time (s)";
        case AnalysisView::Trace:
        case AnalysisView::Gap:
        case AnalysisView::Segments:
            break;  // drawn from the runs' positions: TraceModel.h
    }
    return {};
}

// The title when YTitle does not fit along the chart's height.
std::string YTitleShort(const AnalysisOptions& options)
{
    switch (options.view) {
        case AnalysisView::Speed:
            return "Speed (" + UnitOf(options) + ")";
        case AnalysisView::Delta:
            return "Gap (s)";
        case AnalysisView::Rolling:
            return "Mean (s)";
        case AnalysisView::Time:
        case AnalysisView::Distribution:
            return "Time (s)";
        case AnalysisView::Trace:
        case AnalysisView::Gap:
        case AnalysisView::Segments:
            break;
    }
    return {};
}

std::string Title(const RunSelection& selection, const AnalysisOptions& options, const VerdictMarks& verdict)
{
    std::string title = AnalysisViewName(options.view);
    if (options.view == AnalysisView::Delta)
        title += verdict.reference ? " to " + RunLabel(selection, *verdict.reference) : " (no reference run)";
    if (options.view == AnalysisView::Rolling)
        title += " of " + std::to_string(verdict.window) + " laps";
    const std::string track = NameToUtf8(selection.track);
    return track.empty() ? title : title + " - " + track;
}

std::string Fixed(double value, char separator)
{
    return FormatFixed(static_cast<Extended>(value), 3, separator);
}

}  // namespace

const char* AnalysisViewKey(AnalysisView view)
{
    for (const ViewNames& names : kViewNames) {
        if (names.view == view)
            return names.key;
    }
    return "";
}

const char* AnalysisViewName(AnalysisView view)
{
    for (const ViewNames& names : kViewNames) {
        if (names.view == view)
            return names.name;
    }
    // An empty text instead of a null pointer, because Title builds a std::string from the result.
    return "";
}

// Keys have to match exactly, including case; other text gives no view instead of a default one.
std::optional<AnalysisView> AnalysisViewFromKey(const std::string& key)
{
    for (const ViewNames& names : kViewNames) {
        if (key == names.key)
            return names.view;
    }
    return std::nullopt;
}

// The run's tag is part of the label with or without a setup, so two runs on the same setup can
// still be told apart.
std::string RunLabel(const RunSelection& selection, int run)
{
    const SelectedRun* selected = selection.Find(run);
    const std::string setup = selected != nullptr ? NameToUtf8(selected->setup) : std::string();
    std::string label =
        setup.empty() ? RunTagCapital(selection.source, run) : setup + " \u00B7 " + RunTag(selection.source, run);
    const std::string driver = selected != nullptr ? NameToUtf8(selected->driver) : std::string();
    // The driver is added only when some run in the selection has another one, since a name shared
    // by all would tell nothing apart. The break keeps it from being added again for each further
    // run that differs.
    for (const SelectedRun& other : selection.runs) {
        if (NameToUtf8(other.driver) != driver) {
            if (!driver.empty())
                label += " \u00B7 " + driver;
            break;
        }
    }
    return label;
}

std::string RunLabel(const TLapData& lapData, int run)
{
    RunSelection selection = SelectionOfLapData(lapData);
    // The bounds keep Driver and Setup to slots 1 to kMaxRuns. A number outside them falls through
    // and is labelled by its tag alone.
    if (selection.Find(run) == nullptr && run >= 1 && run <= kMaxRuns) {
        // A slot beyond the runs held is still named by its fields.
        SelectedRun extra;
        extra.number = run;
        extra.driver = lapData.Driver(run).Str();
        extra.setup = lapData.Setup(run).Str();
        selection.runs.push_back(std::move(extra));
    }
    return RunLabel(selection, run);
}

AnalysisModel BuildAnalysisModel(const TLapData& lapData, const std::vector<RunLaps>& laps,
                                 const AnalysisOptions& options, const VerdictMarks& verdict)
{
    return BuildAnalysisModel(SelectionOfLapData(lapData), laps, options, verdict);
}

// laps has to be in the selection's order, because an index into it serves as the place for the
// hidden flags, the marks and the colour.
AnalysisModel BuildAnalysisModel(const RunSelection& selection, const std::vector<RunLaps>& laps,
                                 const AnalysisOptions& options, const VerdictMarks& verdict)
{
    AnalysisModel model;
    model.view = options.view;
    model.units = options.units;
    model.title = Title(selection, options, verdict);
    model.xTitle = options.view == AnalysisView::Distribution ? "Run" : "Lap";
    model.yTitle = YTitle(selection, options, verdict);
    model.yTitleShort = YTitleShort(options);
    model.unit = UnitOf(options);
    model.reference = verdict.reference;
    model.window = verdict.window;
    model.zeroLine = options.view == AnalysisView::Delta;
    model.everyLap = options.everyLap;
    for (std::size_t place = 0; place < laps.size(); ++place) {
        const RunLaps& run = laps[place];
        if (options.hidden[place])
            continue;
        if (options.view != AnalysisView::Distribution) {
            model.series.push_back(SeriesOf(selection, run, place, options, verdict));
            continue;
        }
        // A run without a box is skipped, so boxes can be shorter than laps. A box therefore
        // stands at its index in model.boxes, while its colour still follows the run's place.
        const auto box = BoxOf(CleanTimes(run.laps));
        if (!box)
            continue;
        ModelBox modelBox;
        modelBox.run = run.run;
        modelBox.place = static_cast<int>(place);
        modelBox.label = RunLabel(selection, run.run);
        modelBox.colour = RunColourOfPlace(modelBox.place);
        modelBox.visible = !options.legendHidden[place];
        modelBox.q1 = static_cast<double>(box->q1);
        modelBox.median = static_cast<double>(box->median);
        modelBox.q3 = static_cast<double>(box->q3);
        modelBox.whiskerLow = static_cast<double>(box->whiskerLow);
        modelBox.whiskerHigh = static_cast<double>(box->whiskerHigh);
        for (const Extended v : box->outliers)
            modelBox.outliers.push_back(static_cast<double>(v));
        model.boxes.push_back(std::move(modelBox));
    }
    // The intervals stand as bars side by side right of the last lap, where they hide no lap.
    double lastLap = 0;
    // Reads the last point of each series, so points have to be in lap order. Series hidden in the
    // legend count too, which keeps the bars in place when a run is switched off.
    for (const ModelSeries& s : model.series) {
        if (!s.points.empty())
            lastLap = std::max(lastLap, s.points.back().lap);
    }
    // With a last lap of 20 and two intervals the bars stand at 20.7 and 21.05. A series without
    // an interval takes up no room.
    double bar = lastLap + 0.7;
    for (ModelSeries& s : model.series) {
        if (s.band) {
            s.bandX = bar;
            bar += 0.35;
        }
    }
    FitRanges(model);
    return model;
}

// Works from what is visible at the moment of the call, so it has to run again after a change to
// the points, the visible flags or everyLap.
void FitRanges(AnalysisModel& model)
{
    if (IsTraceView(model.view)) {
        FitTraceRanges(model);
        return;
    }
    Extent x;
    Extent every;  // every value shown
    Extent clean;  // the clean laps, the intervals and zero
    bool anyClean = false;
    if (model.view == AnalysisView::Distribution) {
        for (std::size_t i = 0; i < model.boxes.size(); ++i) {
            const ModelBox& box = model.boxes[i];
            if (!box.visible)
                continue;
            x.Add(double(i));
            // Comparing with the quartile keeps the whole box in range even where a whisker ends
            // inside it.
            every.Add(std::min(box.whiskerLow, box.q1));
            every.Add(std::max(box.whiskerHigh, box.q3));
            for (const double v : box.outliers)
                every.Add(v);
        }
    } else {
        for (const ModelSeries& series : model.series) {
            if (!series.visible)
                continue;
            for (const ModelPoint& p : series.points) {
                x.Add(p.lap);
                every.Add(p.value);
                if (p.clean) {
                    clean.Add(p.value);
                    anyClean = true;
                }
            }
            if (series.band) {
                x.Add(series.bandX);
                // An interval widens both ranges but does not set anyClean, so intervals without a
                // clean lap still leave the scale to all values.
                for (Extent* y : {&every, &clean}) {
                    y->Add(series.band->first);
                    y->Add(series.band->second);
                }
            }
            // The marked stretch can reach beyond the points drawn, so its laps widen the lap axis
            // as well.
            if (series.bestWindow) {
                x.Add(series.bestWindow->first);
                x.Add(series.bestWindow->second);
            }
        }
        // Keeps the zero line in view even when all laps lie on one side of it.
        if (model.zeroLine && !every.Empty()) {
            every.Add(0.0);
            clean.Add(0.0);
        }
    }
    // An empty extent still holds infinities, from which no axis could be drawn, so fixed ranges
    // take their place.
    if (x.Empty()) {
        model.x = model.view == AnalysisView::Distribution ? AxisRange{-0.5, 0.5} : AxisRange{0.5, 1.5};
        model.y = model.zeroLine ? AxisRange{-1, 1} : AxisRange{0, 1};
        return;
    }
    model.x = {x.low - 0.5, x.high + 0.5};
    // Scaling to the clean laps keeps one very slow lap from flattening the others; OffScaleLaps
    // finds what then falls outside. Clean laps from 90.0 to 92.0 s have a span of 2 and give an
    // axis from 89.8 to 92.2.
    if (anyClean && !model.everyLap) {
        const double span = clean.high - clean.low;
        // Used when all clean values are equal and a tenth of the span would leave an axis without
        // height: one mile per hour in the chosen unit, or half a second.
        const double flat = model.view == AnalysisView::Speed ? static_cast<double>(SpeedInUnits(1, model.units)) : 0.5;
        const double margin = span > 0 ? 0.1 * span : flat;
        model.y = {clean.low - margin, clean.high + margin};
        return;
    }
    const double span = every.high - every.low;
    // Equal values get 1% of their size, but at least 0.1. A single lap of 90 s is shown from 89.1
    // to 90.9.
    const double margin = span > 0 ? 0.05 * span : std::max(0.01 * std::abs(every.high), 0.1);
    model.y = {every.low - margin, every.high + margin};
}

// The range is the caller's and need not be model.y. A lap exactly on an edge counts as on the
// scale.
std::vector<OffScaleLap> OffScaleLaps(const AnalysisModel& model, AxisRange y)
{
    std::vector<OffScaleLap> laps;
    if (model.view == AnalysisView::Distribution || IsTraceView(model.view))
        return laps;
    for (const ModelSeries& series : model.series) {
        if (!series.visible)
            continue;
        for (const ModelPoint& p : series.points) {
            if (p.value < y.min || p.value > y.max)
                laps.push_back({series.run, p.lap, p.value, p.value > y.max});
        }
    }
    return laps;
}

int LapTickStep(double span, int maxTicks)
{
    // Written as a negation so that a NaN span ends here as well.
    if (!(span > 0) || maxTicks < 1)
        return 1;
    // Takes the first of 1, 2, 5, 10, 20 and so on that leaves at most maxTicks intervals. For 57
    // laps and 10 ticks, 5 still gives 11.4, so the step is 10. Steps are whole because laps are.
    for (int power = 1; power <= 1000000; power *= 10) {
        for (const int factor : {1, 2, 5}) {
            const int step = factor * power;
            if (span / step <= maxTicks)
                return step;
        }
    }
    return 1000000;
}

double NiceStep(double span, int maxTicks)
{
    if (!(span > 0) || !std::isfinite(span) || maxTicks < 1)
        return 1;
    // Starts at the power of ten at or below the ideal step. A span of 3.7 with 6 ticks starts at
    // 0.1; even 0.5 would need 7.4 intervals, so the next round returns 1.
    double power = std::pow(10.0, std::floor(std::log10(span / maxTicks)));
    while (true) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            // The small tolerance keeps a span that fills maxTicks exactly from being pushed to
            // the next larger step by rounding.
            if (span / (factor * power) <= maxTicks * (1 + 1e-9))
                return factor * power;
        }
        power *= 10;
    }
}

double ValueAxisStep(AxisRange range, int maxTicks, int minLabels)
{
    // Counts the multiples of step in the range, both ends included, with a tolerance for a
    // multiple that sits on an edge. From 89.8 to 92.2 a step of 1 gives 90, 91 and 92, so 3.
    const auto labels = [&](double step) {
        return std::floor(range.max / step + 1e-9) - std::ceil(range.min / step - 1e-9) + 1;
    };
    double step = NiceStep(range.max - range.min, maxTicks);
    if (!(range.max > range.min))
        return step;
    // 5 -> 2 -> 1 -> 0.5 times a power of ten, until there are enough labels.
    for (int i = 0; i < 12 && step > 0 && std::isfinite(step) && labels(step) < minLabels; ++i) {
        // Splits the step into a power of ten and a factor near 1, 2 or 5, compared with 1.5 and 3
        // because rounding rules out a test for equality. From 0.5 the steps go to 0.2, 0.1 and
        // 0.05.
        const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        const double factor = step / power;
        step = factor > 3 ? 2 * power : factor > 1.5 ? power : power / 2;
    }
    return step;
}

int StepDecimals(double step)
{
    if (!(step > 0) || step >= 1)
        return 0;
    // Steps of 0.5 and 0.1 need one decimal, 0.05 needs two, since 1.3 is rounded up. Without the
    // 1e-9 a rounding error could give 0.1 a second decimal.
    return static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

std::vector<std::string> ReadoutAt(const AnalysisModel& model, double x, char decimalSeparator)
{
    std::vector<std::string> lines;
    if (!std::isfinite(x))
        return lines;
    if (IsTraceView(model.view))
        return TraceReadoutAt(model, x, decimalSeparator);
    const std::string unit = " " + model.unit;
    if (model.view == AnalysisView::Distribution) {
        // Boxes stand at whole positions, so 0.4 still means the first one. The bounds are checked
        // before the cast, because casting a negative double to an unsigned type is undefined.
        const double index = std::round(x);
        if (index < 0 || index >= double(model.boxes.size()))
            return lines;
        const ModelBox& box = model.boxes[static_cast<std::size_t>(index)];
        if (!box.visible)
            return lines;
        lines.push_back(box.label);
        lines.push_back("median " + Fixed(box.median, decimalSeparator) + unit);
        lines.push_back("quartiles " + Fixed(box.q1, decimalSeparator) + " to " + Fixed(box.q3, decimalSeparator) +
                        unit);
        lines.push_back("whiskers " + Fixed(box.whiskerLow, decimalSeparator) + " to " +
                        Fixed(box.whiskerHigh, decimalSeparator) + unit);
        if (!box.outliers.empty())
            lines.push_back(std::to_string(box.outliers.size()) +
                            (box.outliers.size() == 1 ? " outlier" : " outliers"));
        return lines;
    }
    const double lap = std::round(x);
    for (const ModelSeries& series : model.series) {
        if (!series.visible)
            continue;
        // Testing doubles for equality works here, as laps are stored from whole numbers and lap
        // has been rounded.
        const auto point =
            std::find_if(series.points.begin(), series.points.end(), [&](const ModelPoint& p) { return p.lap == lap; });
        if (point == series.points.end())
            continue;
        std::string value = Fixed(point->value, decimalSeparator);
        if (model.view == AnalysisView::Delta && point->value > 0)
            value = "+" + value;
        // A lap drawn as a mark at the plot's edge says so.
        const bool offScale = !model.everyLap && (point->value < model.y.min || point->value > model.y.max);
        // Being left out is tested first, so a lap that is left out and also not clean reads
        // "(left out)".
        const char* note = point->leftOut  ? (offScale ? " (left out, off scale)" : " (left out)")
                           : !point->clean ? (offScale ? " (not clean, off scale)" : " (not clean)")
                                           : (offScale ? " (off scale)" : "");
        lines.push_back(series.label + ": " + value + unit + note);
    }
    // The heading goes in last, so a lap that no visible run has gives an empty readout instead of
    // a heading with nothing under it.
    if (!lines.empty())
        lines.insert(lines.begin(), "Lap " + std::to_string(static_cast<long long>(lap)));
    return lines;
}

// Undoes the sRGB curve of each channel before weighting, since luminance adds up only in linear
// light. The weights sum to 1, so black is 0 and white is 1.
double RelativeLuminance(Rgb colour)
{
    const auto channel = [](std::uint8_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.r) + 0.7152 * channel(colour.g) + 0.0722 * channel(colour.b);
}

// The order of the two colours does not matter. The result runs from 1 for equal luminance to 21
// for black on white, which is 1.05 / 0.05.
double ContrastRatio(Rgb a, Rgb b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<Rgb> OutlineFor(Rgb colour, Rgb background)
{
    if (ContrastRatio(colour, background) >= 3.0)
        return std::nullopt;
    constexpr Rgb kBlack{0, 0, 0};
    constexpr Rgb kWhite{255, 255, 255};
    // The outline is chosen against the run's colour and not the background. As the two are close
    // in luminance at this point, it stands out from both.
    return ContrastRatio(colour, kBlack) >= ContrastRatio(colour, kWhite) ? kBlack : kWhite;
}

namespace {

// Dash patterns in pixels: run 1 solid, the others each with its own rhythm.
const std::array<std::vector<double>, kMaxRuns> kRunDashes{{
    {},
    {8, 4},
    {2, 3},
    {12, 4, 2, 4},
    {16, 4},
    {5, 3},
    {8, 3, 2, 3, 2, 3},
    {12, 3, 5, 3},
    {3, 6},
    {16, 4, 2, 4, 2, 4},
}};

}  // namespace

// Places count from 0 and RunColor from 1, hence the plus 1. After kMaxRuns places the colours
// start again; a negative place asks for 0, and where RunColor has no colour the frame's is used.
Rgb RunColourOfPlace(int place)
{
    return RunColor(place >= 0 ? place % kMaxRuns + 1 : 0).value_or(kFrameColor);
}

int StyleOfSlot(int slot)
{
    if (slot < 1)
        return 0;
    const int place = slot - 1;
    // Each full round of kMaxRuns shifts the pattern by one. Run kMaxRuns + 1 repeats the first
    // run's colour but takes the second dash pattern, so the two lines stay distinct.
    return (place % kMaxRuns + place / kMaxRuns) % kMaxRuns;
}

RunStroke RunStrokeOf(int run, Rgb background)
{
    RunStroke stroke;
    if (run >= 1)
        stroke.dashes = kRunDashes[static_cast<std::size_t>(StyleOfSlot(run))];
    stroke.casing = OutlineFor(RunColourOfPlace(run - 1), background);
    // The casing shows by kCasingMargin on either side of the line, hence twice the margin.
    if (stroke.casing)
        stroke.casingWidth = stroke.width + 2 * kCasingMargin;
    return stroke;
}

// Interval bars are tried first and win over points whenever one is in reach. Reaches are in the
// axes' units: laps across, and the chart's values upwards.
std::optional<int> RunNear(const AnalysisModel& model, double lap, double value, double reachX, double reachY)
{
    if (model.view == AnalysisView::Distribution || IsTraceView(model.view) || !std::isfinite(lap) ||
        !std::isfinite(value))
        return std::nullopt;
    std::optional<int> nearest;
    double distance = std::numeric_limits<double>::infinity();
    for (const ModelSeries& series : model.series) {
        if (!series.visible || !series.band || series.points.empty())
            continue;
        const double dx = std::abs(series.bandX - lap);
        const bool within = value >= series.band->first - reachY && value <= series.band->second + reachY;
        if (dx <= reachX && within && dx < distance) {
            nearest = series.run;
            distance = dx;
        }
    }
    // The first pass measures distance in laps and the second in values. Returning here keeps them
    // from being compared, as the second starts with distance still infinite.
    if (nearest)
        return nearest;
    const double at = std::round(lap);
    for (const ModelSeries& series : model.series) {
        if (!series.visible)
            continue;
        for (const ModelPoint& p : series.points) {
            const double dy = std::abs(p.value - value);
            // Only points on the nearest whole lap count. The strict comparison leaves a tie with
            // the series that comes first.
            if (p.lap == at && dy <= reachY && dy < distance) {
                nearest = series.run;
                distance = dy;
            }
        }
    }
    return nearest;
}

}  // namespace kestrion
