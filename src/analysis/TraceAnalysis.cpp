/*
 * Turns position samples into lap traces, and these into segment times compared with a reference
 * run. ComputeTrace comes first: it picks each run's laps, averages speed and time along the lap
 * and settles the reference. ComputeSegments takes that result, cuts the laps of every run at the
 * same fractions of the lap and tests each run's segment times against the reference's. A run has
 * the same place in the selection, the trace and the segment analysis, and much of the code
 * indexes several lists by that place. Runs without usable positions therefore stay in the lists,
 * with their figures empty.
 */
#include "analysis/TraceAnalysis.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "analysis/CountedLaps.h"
#include "analysis/Turns.h"
#include "lapdata/Errors.h"

namespace kestrion {

namespace {

// The grid on which the turns are found, whatever the trace's own: the turns stay put when the
// user asks for more or fewer points.
constexpr int kTurnGridPoints = 500;

// t <= 1.07 x best, decided exactly: a double times a 7-bit integer fits the extended format.
bool WithinRule(double time, double best)
{
    // The limit itself is let through: with a best of 50 s, a lap of 53.5 s gives 5350 <= 5350.
    // Multiplying both sides avoids the factor 1.07, which has no exact binary form.
    return static_cast<long double>(time) * 100.0L <= static_cast<long double>(best) * 107.0L;
}

// Size, mean and sample deviation in doubles, summed left to right.
stats::Summary SummaryOf(const std::vector<double>& values)
{
    stats::Summary s;
    // An empty list gives n = 0, and a single value leaves sd at 0. That 0 means "unknown", so the
    // callers look at the count before they use sd.
    s.n = static_cast<int>(values.size());
    if (values.empty())
        return s;
    double sum = 0;
    for (const double v : values)
        sum += v;
    s.mean = sum / static_cast<double>(values.size());
    if (values.size() >= 2) {
        double squares = 0;
        for (const double v : values)
            squares += (v - s.mean) * (v - s.mean);
        s.sd = std::sqrt(squares / static_cast<double>(values.size() - 1));
    }
    return s;
}

// The analysed laps of a run: its clean laps with a path, within 107% of the lowest traced time.
void AnalyseLaps(RunTrace& trace, const RunPositions& positions, const std::vector<CountedLap>& counted)
{
    std::set<int> clean;
    for (const CountedLap& lap : counted) {
        if (lap.clean)
            clean.insert(lap.lap);
    }
    std::vector<LapPath> candidates;
    // Going through the paths leaves out clean laps that have none, such as lap 1.
    for (LapPath& path : LapPaths(positions.samples, positions.lapUnits)) {
        if (clean.count(path.lap) != 0)
            candidates.push_back(std::move(path));
    }
    if (candidates.empty())
        return;
    // The lowest time is taken over the clean laps with a path only, so a faster lap that is not
    // clean does not tighten the limit. It has to be known before the first lap is judged. The
    // lowest lap passes its own limit, so at least one path is kept and the mean below has a
    // divisor.
    double lowest = candidates.front().TracedTime();
    for (const LapPath& path : candidates)
        lowest = std::min(lowest, path.TracedTime());
    for (LapPath& path : candidates) {
        if (WithinRule(path.TracedTime(), lowest)) {
            // laps and paths grow together, so one index means the same lap in both.
            trace.laps.push_back(path.lap);
            trace.paths.push_back(std::move(path));
        }
    }
    double sum = 0;
    for (std::size_t i = 0; i < trace.paths.size(); ++i) {
        const double time = trace.paths[i].TracedTime();
        sum += time;
        // bestLap is a place in paths, not a lap number. Of equal times the earlier lap stays.
        if (!trace.bestLap || time < trace.paths[*trace.bestLap].TracedTime())
            trace.bestLap = i;
    }
    trace.meanTracedLap = sum / static_cast<double>(trace.paths.size());
}

// The grid point g of G on a run's own lap.
double GridPoint(const RunTrace& run, int g, int points)
{
    // The half step puts the points in the middle of equal cells: 500 points on a lap of 1000
    // units lie at 1, 3, ... 999. Using the run's own lapUnits makes g the same fraction of the
    // lap in every run, even where their units differ.
    return (g + 0.5) * run.lapUnits / points;
}

std::optional<std::size_t> ReferencePlace(const std::vector<RunTrace>& runs, const std::optional<int>& chosen,
                                          RunSource source)
{
    // A chosen run either serves or ends in an ArgumentError; no other run is put in its place.
    // Two laps are the minimum because the comparisons need the reference's standard deviation.
    if (chosen) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (runs[i].run != *chosen)
                continue;
            if (runs[i].laps.size() < 2)
                throw ArgumentError(RunTagCapital(source, *chosen) +
                                    " has fewer than 2 laps traced from its positions to compare against.");
            return i;
        }
        throw ArgumentError("There is no " + RunTag(source, *chosen) + " to compare against.");
    }
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // meanTracedLap is set whenever laps is not empty, which the size test before it ensures.
        // The lowest mean wins, and the first of equal ones.
        if (runs[i].laps.size() >= 2 && (!best || *runs[i].meanTracedLap < *runs[*best].meanTracedLap))
            best = i;
    }
    return best;
}

}  // namespace

const RunTrace* TraceAnalysis::Find(int run) const
{
    for (const RunTrace& trace : runs) {
        if (trace.run == run)
            return &trace;
    }
    return nullptr;
}

const RunSegments* SegmentAnalysis::Find(int run) const
{
    for (const RunSegments& held : runs) {
        if (held.run == run)
            return &held;
    }
    return nullptr;
}

TraceAnalysis ComputeTrace(const TraceInput& input, const TraceSettings& settings, TraceDetail detail)
{
    if (settings.points < kMinTracePoints || settings.points > kMaxTracePoints)
        throw ArgumentError("The trace needs " + std::to_string(kMinTracePoints) + " to " +
                            std::to_string(kMaxTracePoints) + " points along the lap.");
    // The counted laps are read by the run's place below, so they must come in the selection's
    // order.
    const std::vector<RunLaps> counted = CountedLapsOfSelection(input.selection, input.trackLength);
    TraceAnalysis analysis;
    const auto points = static_cast<std::size_t>(settings.points);
    // Time into the lap at each grid point, per run: its summary over the analysed laps.
    std::vector<std::vector<stats::Summary>> timeSummaries(input.selection.runs.size());
    for (std::size_t place = 0; place < input.selection.runs.size(); ++place) {
        RunTrace run;
        run.run = input.selection.runs[place].number;
        // The list of positions may be shorter than the list of runs; a run beyond its end counts
        // as one without positions.
        const std::optional<RunPositions>* positions =
            place < input.positions.size() ? &input.positions[place] : nullptr;
        if (positions != nullptr && positions->has_value() && !(*positions)->samples.empty()) {
            run.hasPositions = true;
            run.lapUnits = static_cast<double>((*positions)->lapUnits);
            run.trackLengthFt = (*positions)->trackLength.ToDouble();
            AnalyseLaps(run, **positions, counted[place].laps);
        }
        if (!run.paths.empty()) {
            // A length of 0 means not yet set: the first run with an analysed lap gives the length
            // and the grid for the whole analysis.
            if (analysis.lapUnits == 0) {
                analysis.lapUnits = run.lapUnits;
                analysis.trackLengthFt = run.trackLengthFt;
                analysis.positions = TraceGrid(run.lapUnits, settings.points);
            }
        }
        if (!run.paths.empty() && detail == TraceDetail::AlongTheLap) {
            run.speed.assign(points, std::nullopt);
            run.time.assign(points, std::nullopt);
            timeSummaries[place].assign(points, {});
            // One buffer for all the grid points: each slot is written again before SummaryOf
            // reads it.
            std::vector<double> times(run.paths.size());
            for (std::size_t g = 0; g < points; ++g) {
                const double x = GridPoint(run, static_cast<int>(g), settings.points);
                double speedSum = 0;
                std::size_t speeds = 0;
                for (std::size_t k = 0; k < run.paths.size(); ++k) {
                    times[k] = run.paths[k].ElapsedAt(x);
                    // A lap may have no speed at x, but it has a time there. Speeds therefore have
                    // a count of their own, while the times are averaged over all the laps.
                    if (const auto speed = run.paths[k].SpeedAt(x, run.trackLengthFt)) {
                        speedSum += *speed;
                        ++speeds;
                    }
                }
                if (speeds > 0)
                    run.speed[g] = speedSum / static_cast<double>(speeds);
                const stats::Summary summary = SummaryOf(times);
                run.time[g] = summary.mean;
                timeSummaries[place][g] = summary;
            }
        }
        // Added even without positions or laps, to keep the places in line with timeSummaries and
        // the selection.
        analysis.runs.push_back(std::move(run));
    }
    // This has to wait for all the runs, since the choice without a setting compares their mean
    // laps.
    const std::optional<std::size_t> referencePlace =
        ReferencePlace(analysis.runs, settings.reference, input.selection.source);
    if (!referencePlace)
        return analysis;
    analysis.reference = analysis.runs[*referencePlace].run;
    // At this detail timeSummaries holds nothing to take gaps from.
    if (detail == TraceDetail::LapsOnly)
        return analysis;
    const std::vector<stats::Summary>& reference = timeSummaries[*referencePlace];
    for (std::size_t place = 0; place < analysis.runs.size(); ++place) {
        RunTrace& run = analysis.runs[place];
        if (run.paths.empty())
            continue;
        run.gap.assign(points, std::nullopt);
        run.gapCi95.assign(points, std::nullopt);
        for (std::size_t g = 0; g < points; ++g) {
            if (place == *referencePlace) {
                run.gap[g] = 0.0;
                continue;
            }
            const stats::Summary& own = timeSummaries[place][g];
            // Negative where the run is ahead: 20.1 s into the lap against the reference's 20.4 s
            // gives -0.3.
            run.gap[g] = own.mean - reference[g].mean;
            // A single lap gives a gap but no spread, hence no interval. The reference has at
            // least 2 laps by ReferencePlace.
            if (own.n >= 2)
                run.gapCi95[g] = stats::WelchInterval(own, reference[g]);
        }
    }
    return analysis;
}

std::vector<std::optional<double>> LapSpeedTrace(const RunTrace& run, std::size_t lapIndex, int points)
{
    std::vector<std::optional<double>> speeds;
    if (lapIndex >= run.paths.size())
        return speeds;
    // A negative count would turn into a huge size in the cast; as it is, the result is empty.
    speeds.reserve(static_cast<std::size_t>(std::max(points, 0)));
    for (int g = 0; g < points; ++g)
        speeds.push_back(run.paths[lapIndex].SpeedAt(GridPoint(run, g, points), run.trackLengthFt));
    return speeds;
}

namespace {

// The boundaries of the segments as fractions of the lap, 0 to 1.
std::vector<double> SegmentFractions(const TraceAnalysis& trace, const TraceSettings& settings)
{
    if (settings.kind == SegmentKind::Sectors) {
        if (settings.sectors < 1 || settings.sectors > kMaxSectors)
            throw ArgumentError("The lap takes 1 to " + std::to_string(kMaxSectors) + " sectors.");
        // A length of 1 makes the boundaries fractions: 4 sectors give 0, 0.25, 0.5, 0.75 and 1.
        return SectorBoundaries(1.0, settings.sectors);
    }
    // The turns, once for the track: the mean speed over every analysed lap of every run.
    std::vector<double> grid = TraceGrid(1.0, kTurnGridPoints);
    std::vector<std::optional<double>> speed(grid.size());
    for (std::size_t g = 0; g < grid.size(); ++g) {
        double sum = 0;
        std::size_t count = 0;
        // Each lap weighs the same, so a run with more laps has more say in where the turns lie.
        // The fraction is scaled to each run's own units before the speed is looked up.
        for (const RunTrace& run : trace.runs) {
            for (const LapPath& path : run.paths) {
                if (const auto v = path.SpeedAt(grid[g] * run.lapUnits, run.trackLengthFt)) {
                    sum += *v;
                    ++count;
                }
            }
        }
        // A point where no lap has a speed stays empty instead of counting as 0 mph.
        if (count > 0)
            speed[g] = sum / static_cast<double>(count);
    }
    return TurnBoundaries(grid, speed, 1.0);
}

SegmentStat StatOf(int segment, const std::vector<double>& times)
{
    SegmentStat stat;
    stat.segment = segment;
    if (times.empty())
        return stat;
    const stats::Summary summary = SummaryOf(times);
    stat.mean = summary.mean;
    // With one lap sd stays empty, so a missing spread is not taken for a spread of 0.
    if (summary.n >= 2)
        stat.sd = summary.sd;
    stat.best = *std::min_element(times.begin(), times.end());
    return stat;
}

}  // namespace

SegmentAnalysis ComputeSegments(const TraceAnalysis& trace, const TraceSettings& settings)
{
    SegmentAnalysis analysis;
    analysis.kind = settings.kind;
    analysis.reference = trace.reference;
    const std::vector<double> fractions = SegmentFractions(trace, settings);
    // Segment s lies between fractions s - 1 and s, so numbers start at 1 and there is one segment
    // fewer than boundaries. A segment's number less 1 is its index in the lists below.
    for (std::size_t s = 1; s < fractions.size(); ++s)
        analysis.segments.push_back(
            {static_cast<int>(s), fractions[s - 1] * trace.lapUnits, fractions[s] * trace.lapUnits});
    const std::size_t count = analysis.segments.size();

    // Each run's segment times, lap by lap: times[place][segment][lap].
    std::vector<std::vector<std::vector<double>>> times(trace.runs.size());
    for (std::size_t place = 0; place < trace.runs.size(); ++place) {
        const RunTrace& run = trace.runs[place];
        std::vector<double> boundaries;
        boundaries.reserve(fractions.size());
        for (const double f : fractions)
            boundaries.push_back(f * run.lapUnits);
        times[place].assign(count, {});
        for (const LapPath& path : run.paths) {
            // One lap's times arrive side by side and are dealt out by segment, since each
            // segment's times over the laps form one sample for the tests.
            const std::vector<double> lap = SegmentTimes(path, boundaries);
            for (std::size_t s = 0; s < count; ++s)
                times[place][s].push_back(lap[s]);
        }
        RunSegments segments;
        segments.run = run.run;
        segments.laps = run.laps;
        if (run.bestLap)
            segments.tracedBestLap = run.paths[*run.bestLap].TracedTime();
        // Done for runs without laps too, so that every run has an entry for every segment and the
        // loops below can index by s.
        for (std::size_t s = 0; s < count; ++s)
            segments.segments.push_back(StatOf(static_cast<int>(s) + 1, times[place][s]));
        // Every lap adds a time to every segment, so with one path each best is set and can be
        // read.
        if (!run.paths.empty()) {
            double sum = 0;
            for (const SegmentStat& stat : segments.segments)
                sum += *stat.best;
            segments.theoreticalBest = sum;
        }
        analysis.runs.push_back(std::move(segments));
    }

    // The theoretical best of all runs: each segment's best, the lowest run number of equal ones.
    bool anyLaps = false;
    double theoretical = 0;
    for (std::size_t s = 0; s < count; ++s) {
        std::optional<double> best;
        int bestRun = 0;
        for (const RunSegments& run : analysis.runs) {
            const auto& own = run.segments[s].best;
            // The tie goes by run number and not by place: with equal times in runs 3 and 2, in
            // that order, run 2 is named.
            if (own && (!best || *own < *best || (*own == *best && run.run < bestRun))) {
                best = own;
                bestRun = run.run;
            }
        }
        // A segment without a time from any run leaves the sum incomplete, so the search ends and
        // the size test below drops the partial result.
        if (!best)
            break;
        anyLaps = true;
        theoretical += *best;
        analysis.theoreticalBestRuns.push_back(bestRun);
    }
    if (anyLaps && analysis.theoreticalBestRuns.size() == count)
        analysis.theoreticalBest = theoretical;
    else
        analysis.theoreticalBestRuns.clear();

    if (!trace.reference)
        return analysis;
    std::size_t referencePlace = 0;
    // The loop has no end test. It relies on trace.reference naming one of trace.runs, as
    // ComputeTrace sets it.
    while (trace.runs[referencePlace].run != *trace.reference)
        ++referencePlace;
    const RunTrace& referenceTrace = trace.runs[referencePlace];
    for (std::size_t place = 0; place < analysis.runs.size(); ++place) {
        RunSegments& run = analysis.runs[place];
        if (place == referencePlace) {
            for (SegmentStat& stat : run.segments)
                stat.verdict = VerdictWord::Reference;
            continue;
        }
        std::vector<double> rawP;
        // These point into run.segments, which must not grow or shrink while they are in use.
        // Entry k of tested belongs to entry k of rawP, and so to entry k of Holm's result.
        std::vector<SegmentStat*> tested;
        for (std::size_t s = 0; s < count; ++s) {
            SegmentStat& stat = run.segments[s];
            const std::vector<double>& own = times[place][s];
            const std::vector<double>& reference = times[referencePlace][s];
            // A segment left out here has no difference and no p, does not count in Holm's
            // adjustment and keeps the verdict it started with.
            if (own.size() < 2 || reference.size() < 2)
                continue;
            const stats::Summary ownSummary = SummaryOf(own);
            const stats::Summary referenceSummary = SummaryOf(reference);
            const stats::WelchTest test = stats::Welch(ownSummary, referenceSummary);
            stat.diff = test.d;
            stat.ci95 = test.ci95;
            stat.p = test.p;
            // The margin is meant for a whole lap, so each segment gets the part that matches its
            // share of the reference's mean lap. With a margin of 0.2 s, a 10 s segment of a 50 s
            // lap is tested against 0.04 s.
            const double share = referenceSummary.mean / *referenceTrace.meanTracedLap;
            stat.pTost = stats::TostP(test, settings.margin * share);
            rawP.push_back(test.p);
            tested.push_back(&stat);
        }
        // Holm needs all the raw p of the run at once, so the verdicts wait for a second loop. The
        // adjustment covers the segments of one run, not those of other runs.
        const std::vector<double> holm = stats::Holm(rawP);
        for (std::size_t k = 0; k < tested.size(); ++k) {
            SegmentStat& stat = *tested[k];
            stat.pHolm = holm[k];
            stat.verdict = WordOf(holm[k], *stat.pTost, *stat.diff);
        }
        for (const SegmentStat& stat : run.segments) {
            if (!stat.diff)
                continue;
            // gainsMost holds a segment number from 1, hence the - 1 for the index. Differences of
            // -0.05, 0.02 and -0.08 s set it to 1 and then to 3, and losesMost to 2. A difference
            // of exactly 0 is neither a gain nor a loss, and of equal ones the first segment
            // stays.
            if (*stat.diff < 0 && (!run.gainsMost || *stat.diff < *run.segments[*run.gainsMost - 1].diff))
                run.gainsMost = stat.segment;
            if (*stat.diff > 0 && (!run.losesMost || *stat.diff > *run.segments[*run.losesMost - 1].diff))
                run.losesMost = stat.segment;
        }
    }
    return analysis;
}

const char* SegmentKindKey(SegmentKind kind)
{
    return kind == SegmentKind::Turns ? "turns" : "sectors";
}

std::string SegmentName(SegmentKind kind, int number)
{
    return (kind == SegmentKind::Turns ? "T" : "S") + std::to_string(number);
}

}  // namespace kestrion
