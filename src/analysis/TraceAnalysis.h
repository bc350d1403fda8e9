#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/LapTrace.h"
#include "analysis/RunSelection.h"
#include "analysis/Statistics.h"
#include "analysis/Verdict.h"
#include "lapdata/Real.h"

namespace kestrion {

// Where on the track each run gains or loses against the reference: the runs' laps traced from
// their position samples (LapTrace.h), averaged along the lap, and cut into sectors or turns.

// A run's position samples in driving order, with the track constants the run was imported with.
struct RunPositions {
    std::vector<std::uint32_t> samples;
    std::int32_t lapUnits = 0;
    Real trackLength;  // feet
};

// The runs of a selection and the positions of those that have them, by the run's place.
struct TraceInput {
    RunSelection selection;
    Real trackLength;                                    // feet: the selection's, for the lap times
    std::vector<std::optional<RunPositions>> positions;  // by place; nothing: the run has none
};

enum class SegmentKind { Sectors, Turns };

inline constexpr int kDefaultTracePoints = 500;
inline constexpr int kMinTracePoints = 10;
inline constexpr int kMaxTracePoints = 5000;
inline constexpr int kDefaultSectors = 3;
inline constexpr int kMaxSectors = 100;

struct TraceSettings {
    std::optional<int> reference;  // a run's number; nothing: the lowest mean traced lap
    int points = kDefaultTracePoints;
    SegmentKind kind = SegmentKind::Sectors;
    int sectors = kDefaultSectors;
    double margin = 0.10;  // seconds a lap: the equivalence margin, shared out over the segments
};

// One run along the lap. Vectors along the grid hold nothing where no analysed lap gives a value.
struct RunTrace {
    int run = 0;  // the run's number
    bool hasPositions = false;
    // The laps analysed: clean laps with a path whose traced time is within 107% of the lowest
    // traced time among them; their paths in the same order.
    std::vector<int> laps;
    std::vector<LapPath> paths;
    double lapUnits = 0;       // L of the run's paths
    double trackLengthFt = 0;  // the run's track length
    std::optional<double> meanTracedLap;
    std::optional<std::size_t> bestLap;                   // index into laps of the lowest traced time (first of equal)
    std::vector<std::optional<double>> speed;             // mean speed (mph) at each grid point
    std::vector<std::optional<double>> time;              // mean time into the lap (s) at each grid point
    std::vector<std::optional<double>> gap;               // time minus the reference's; 0 for the reference
    std::vector<std::optional<stats::Interval>> gapCi95;  // Welch; nothing for the reference
};

struct TraceAnalysis {
    std::optional<int> reference;
    std::vector<double> positions;  // the grid, in the lap units of the first run with a path
    double lapUnits = 0;            // of the first run with a path (0 when none has one)
    double trackLengthFt = 0;
    std::vector<RunTrace> runs;  // in the selection's order

    const RunTrace* Find(int run) const;
};

// How much of the trace to compute: everything, or the laps analysed, their paths and the
// reference alone (all that segments need), without the values along the grid.
enum class TraceDetail { AlongTheLap, LapsOnly };

// Traces every run of the input along a grid of settings.points points; a run with other track
// constants than the first is traced on its own lap (the grid taken as fractions of the lap).
// Throws ArgumentError when settings.reference names a run that is not in the selection or has
// fewer than 2 analysed laps, and for points outside 10..5000. Throws ArithmeticError when a lap
// time overflows.
TraceAnalysis ComputeTrace(const TraceInput& input, const TraceSettings& settings,
                           TraceDetail detail = TraceDetail::AlongTheLap);

// Speed (mph) along the lap of one analysed lap of a run (an index into RunTrace::laps) at the
// grid's fractions.
std::vector<std::optional<double>> LapSpeedTrace(const RunTrace& run, std::size_t lapIndex, int points);

struct Segment {
    int number = 0;   // from 1
    double from = 0;  // position, in the trace's lap units
    double to = 0;
};

struct SegmentStat {
    int segment = 0;
    std::optional<double> mean;  // seconds; at least 1 lap
    std::optional<double> sd;    // at least 2 laps
    std::optional<double> best;
    std::optional<double> diff;  // mean minus the reference's mean
    std::optional<stats::Interval> ci95;
    std::optional<double> p;
    std::optional<double> pHolm;  // over the segments of the run
    std::optional<double> pTost;
    VerdictWord verdict = VerdictWord::NotEnoughLaps;
};

struct RunSegments {
    int run = 0;
    std::vector<int> laps;
    std::optional<double> tracedBestLap;    // the lowest traced lap time
    std::optional<double> theoreticalBest;  // the sum of the best segment times
    std::vector<SegmentStat> segments;
    std::optional<int> gainsMost;  // the segment with the lowest diff below 0
    std::optional<int> losesMost;  // the segment with the highest diff above 0
};

struct SegmentAnalysis {
    SegmentKind kind = SegmentKind::Sectors;
    std::vector<Segment> segments;
    std::optional<int> reference;
    std::optional<double> theoreticalBest;  // over every run: the best of each segment, summed
    std::vector<int> theoreticalBestRuns;   // the run of each segment's best (lowest number of equal)
    std::vector<RunSegments> runs;          // in the selection's order

    const RunSegments* Find(int run) const;
};

// The segments of the trace's analysed laps: settings.sectors equal sectors, or the turns found
// from the speed along the lap of every analysed lap. Throws ArgumentError for sectors outside
// 1..100.
SegmentAnalysis ComputeSegments(const TraceAnalysis& trace, const TraceSettings& settings);

// "sectors", "turns"; and the segment's short name "S1", "T1".
const char* SegmentKindKey(SegmentKind kind);
std::string SegmentName(SegmentKind kind, int number);

}  // namespace kestrion
