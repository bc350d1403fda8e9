/*
 * Turns lap speeds into figures per run and compares the runs by their average lap time.
 * ComputeRunStats has StatsOfRun work out each run on its own, then makes a second pass for the
 * best run and the gaps to it, since the best average is known only after the last run. Within a
 * run, the laps from lap 2 on with a speed are collected first, the best of them sets the limit
 * for clean laps, and the averages use the clean laps alone. FormatFixed stands apart and turns
 * such figures into text.
 */
#include "charts/RunStats.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "charts/ChartFrame.h"
#include "lapdata/LapTime.h"

namespace kestrion {

namespace {

struct CountedLap {
    int lap;
    Real time;
    Real speed;
};

// The speed test comes before LapTime, which divides by the speed, so a lap without a speed never
// reaches the division.
std::vector<CountedLap> LapsThatCount(const TLapData& lapData, int run, Real trackLength)
{
    std::vector<CountedLap> laps;
    for (int lap = 2; lap <= LapsToDraw(lapData, run); ++lap) {
        const Real speed = lapData.Speed(lap, run);
        if (speed.Value() > 0.0L)
            laps.push_back({lap, LapTime(trackLength, speed), speed});
    }
    return laps;
}

// t <= 1.07 x best, decided exactly: both products of a 40-bit significand and a 7-bit integer
// fit the 64-bit significand of the extended format, where 1.07 itself has no exact value.
bool IsClean(Real time, Real best)
{
    // The limit itself counts as clean: with a best of 50, a lap of 53.5 gives 5350 <= 5350 and
    // passes.
    return time.Value() * 100.0L <= best.Value() * 107.0L;
}

// Needs at least one value, since the sum is divided by the count.
Extended Mean(const std::vector<Extended>& values)
{
    Extended sum = 0;
    for (const Extended v : values)
        sum += v;
    return sum / static_cast<Extended>(values.size());
}

// Takes its own copy, so sorting leaves the caller's vector in lap order. Values must not be
// empty: with none, middle - 1 would wrap around. Four values give middle = 2 and the mean of the
// second and third.
Extended Median(std::vector<Extended> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2.0L;
}

// Divides by n - 1, so a single value returns 0 early instead of dividing zero by zero. For 20, 22
// and 24 with mean 22 the squares add up to 8, 8 / 2 is 4 and the result is 2.
Extended SampleDeviation(const std::vector<Extended>& values, Extended mean)
{
    if (values.size() < 2)
        return 0;
    Extended squares = 0;
    for (const Extended v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<Extended>(values.size() - 1));
}

RunStats StatsOfRun(const TLapData& lapData, int run, Real trackLength)
{
    RunStats stats;
    stats.run = run;
    const std::vector<CountedLap> laps = LapsThatCount(lapData, run, trackLength);
    stats.laps = static_cast<int>(laps.size());
    if (laps.empty())
        return stats;

    // The first of equally short laps is the best one.
    const CountedLap* best = &laps.front();
    for (const CountedLap& lap : laps) {
        if (lap.time.Value() < best->time.Value())
            best = &lap;
    }
    std::vector<Extended> times;
    std::vector<Extended> speeds;
    for (const CountedLap& lap : laps) {
        // The best lap passes its own test as long as its time is not negative, which gives Mean
        // and Median the one value they need.
        if (IsClean(lap.time, best->time)) {
            times.push_back(lap.time.Value());
            speeds.push_back(lap.speed.Value());
        }
    }
    stats.cleanLaps = static_cast<int>(times.size());

    LapFigures figures;
    figures.bestLap = best->lap;
    figures.bestTime = best->time;
    figures.bestSpeed = best->speed;
    figures.averageTime = Mean(times);
    figures.medianTime = Median(times);
    figures.stdevTime = SampleDeviation(times, figures.averageTime);
    figures.averageSpeed = Mean(speeds);
    stats.figures = figures;
    return stats;
}

}  // namespace

RecordStats ComputeRunStats(const TLapData& lapData, Real trackLength)
{
    RecordStats record;
    for (int run = 1; run <= RunsToDraw(lapData); ++run)
        record.runs.push_back(StatsOfRun(lapData, run, trackLength));

    // The strict comparison keeps the earlier run on equal averages. The pointer into record.runs
    // holds because nothing is added to the vector after this point.
    const RunStats* best = nullptr;
    for (const RunStats& stats : record.runs) {
        if (stats.figures && (best == nullptr || stats.figures->averageTime < best->figures->averageTime))
            best = &stats;
    }
    if (best == nullptr)
        return record;
    record.bestRun = best->run;
    const Extended bestAverage = best->figures->averageTime;
    for (RunStats& stats : record.runs) {
        if (stats.figures)
            stats.figures->deltaToBest = stats.figures->averageTime - bestAverage;
    }
    return record;
}

std::string FormatFixed(Extended value, int decimals, char separator)
{
    // The largest double has 309 integer digits, so with sign and point there is room for 89
    // decimals.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);  // "-0.000" from a tiny negative difference
    // Done last, because the test for a negative zero looks for a '.' in the text.
    if (const auto point = text.find('.'); point != std::string::npos)
        text[point] = separator;
    return text;
}

}  // namespace kestrion
