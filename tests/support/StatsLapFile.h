#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lapdata/LapData.h"

namespace kestrion::testing {

// The track table entry of "tst": 1000 units and 5280 feet a lap, so that a lap of t seconds is
// driven at 3600 / t mph and round speeds give round lap times.
inline const char* const kStatsTrackTable = "tst test track\r\n1000\r\n5280\r\n";

// Appends a run to a record on "tst" with lap times in seconds, lap 1 first; 0 is a lap without a
// speed.
inline void AddTimedRun(TLapData& data, const std::string& driver, const std::string& setup,
                        const std::vector<double>& seconds)
{
    const int run = ++data.RunCount;
    data.Driver(run).Assign(driver);
    data.Setup(run).Assign(setup);
    data.Laps(run) = static_cast<std::uint8_t>(seconds.size());
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        const Extended speed = seconds[i] == 0 ? 0.0L : 3600.0L / static_cast<Extended>(seconds[i]);
        data.Speed(static_cast<int>(i) + 1, run) = Real::FromExtended(speed);
    }
}

// Three runs made for the statistics on "tst", every speed and lap time exact in binary:
// run 1 "Ann", LOOSE.STG: lap 1 of 36 s, then 30, 32, an out-lap of 45 s, a lap without speed and
//   30 again (as fast as lap 2);
// run 2 "Bob", TIGHT.STG: lap 1 of 40 s, then 28.125, 30, 30 and a lap without speed;
// run 3 "Cy", no setup: lap 1 alone, so no lap counts.
inline std::unique_ptr<TLapData> StatsRecord()
{
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    data->Status = kStatusSaved;
    data->TrackName.Assign("tst");
    AddTimedRun(*data, "Ann", "LOOSE.STG", {36, 30, 32, 45, 0, 30});
    AddTimedRun(*data, "Bob", "TIGHT.STG", {40, 28.125, 30, 30, 0});
    AddTimedRun(*data, "Cy", "", {36});
    return data;
}

// Ten runs with the longest names a lap file holds (12 characters of setup, 15 of driver), every
// driver another, so that a run's label is as long as it gets ("WINGSETA.STG · run 1 ·
// Maximiliana OAA"); run 1 the fastest, each run after it a little slower, run 10 without a lap
// that counts.
inline std::unique_ptr<TLapData> TenLongNamedRuns()
{
    auto data = StatsRecord();
    data->RunCount = 0;
    for (int run = 1; run <= kMaxRuns; ++run) {
        const std::string letter(1, static_cast<char>('A' + run - 1));
        const double pace = 30 + 0.07 * run;
        const std::vector<double> laps = run == kMaxRuns
                                             ? std::vector<double>{40}
                                             : std::vector<double>{40, pace, pace + 0.4, pace - 0.2, pace + 0.1};
        AddTimedRun(*data, "Maximiliana O" + letter + letter, "WINGSET" + letter + ".STG", laps);
    }
    return data;
}

// Two runs of one pace on "tst" whose lap times gain 0.05 s a lap as the tyres wear, with a little
// noise: run 1 "Ann", LONG.STG, laps 2 to 21 (lap 1 of 36 s), and run 2 "Bob", FRESH.STG, laps 2
// to 9 about 0.02 s a lap slower at equal tyre age. Bob's laps average 6 laps fresher, so his mean
// is 0.277 s below Ann's.
inline std::unique_ptr<TLapData> DriftRecord()
{
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    data->Status = kStatusSaved;
    data->TrackName.Assign("tst");
    const auto run = [](double start, const std::vector<double>& noise) {
        std::vector<double> seconds = {36};
        for (std::size_t i = 0; i < noise.size(); ++i)
            seconds.push_back(start + 0.05 * static_cast<double>(i) + noise[i]);
        return seconds;
    };
    AddTimedRun(*data, "Ann", "LONG.STG", run(30, {0.03, -0.02, 0.01, -0.04, 0.02,  0.00, -0.01, 0.04, -0.03, 0.01,
                                                   0.02, -0.02, 0.00, 0.03,  -0.04, 0.01, -0.01, 0.02, -0.03, 0.01}));
    AddTimedRun(*data, "Bob", "FRESH.STG", run(30.02, {-0.019, 0.03, 0.00, -0.03, 0.02, 0.01, -0.01, 0.02}));
    return data;
}

}  // namespace kestrion::testing
