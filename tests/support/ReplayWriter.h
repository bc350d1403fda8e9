#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrion::testing {

// One record of a replay's chain, as the simulation would write it: the car's position and the
// record's whole length (at least 9 bytes).
struct ReplayRecord {
    std::uint32_t position = 0;  // 24 bits
    std::uint16_t length = 16;
};

// Everything that the import reads from a replay. The rest of the file is filled with patterns
// that the reader must never take for data.
struct ReplaySpec {
    std::array<std::uint8_t, 8> trackBytes{};    // header bytes 24..31 as they stand
    std::array<std::uint8_t, 15> driverBytes{};  // bytes 208..222 as they stand
    std::int64_t recordsStart = 240;             // offset of the first (earliest) record
    std::optional<std::int32_t> base;            // header offset 0; default recordsStart - 16
    std::vector<ReplayRecord> records;           // in driving order, earliest first

    // Names padded with zero bytes (cut to 8 and 15 bytes).
    static ReplaySpec Named(std::string_view track, std::string_view driver);
    // Records of one length for the given positions.
    ReplaySpec& WithPositions(const std::vector<std::uint32_t>& positions, std::uint16_t length = 16);
};

std::vector<std::uint8_t> BuildReplay(const ReplaySpec& replaySpec);
// Writes the replay; throws std::runtime_error when the file cannot be written.
void WriteReplay(const std::string& path, const ReplaySpec& replaySpec);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A driven session described by its laps: positions sampled 15 times a second.
struct SpeedProfile {
    std::int32_t lapUnits = 188546;
    double trackLengthFeet = 8131.2;
    std::vector<double> lapSpeedsMph;  // one speed per lap; lap 1 starts at startFraction
    double startFraction = 0.0;        // where in the lap the replay starts, 0 to 1
    struct Standstill {
        std::size_t atSample;  // index into the samples driven so far
        std::size_t samples;   // how long the car stands
    };
    std::vector<Standstill> standstills;
    std::size_t samplesAfterLastLap = 5;  // driven on after the last crossing
    // Where the car slows along the lap. Without corners every lap is driven at one steady speed;
    // with them the car brakes into each corner and speeds up out of it all the way to the next
    // braking point, and the whole shape is scaled per lap so that the lap speed stays the one
    // asked for, as the import measures it.
    struct Corner {
        double at;       // the slowest point, as a fraction of the lap from the line (0 to 1)
        double depth;    // the share of the top speed lost there (0 to below 1)
        double braking;  // the braking zone before it, as a fraction of the lap (above 0)
        double exit;     // after it the speed still lost falls by a factor e every `exit` of the lap
    };
    std::vector<Corner> corners;
    // How each lap takes the corners: per lap, a factor on each corner's depth, in the order of
    // `corners`, so that the laps differ corner by corner and not only in their lap speed. Laps
    // beyond the list, and corners beyond a lap's factors, keep the depths of `corners`.
    std::vector<std::vector<double>> lapDepthFactors;
};

// The speed along the lap as a share of the top speed, at the lap fraction f (0 to 1): 1 - depth at
// a corner's slowest point, rising towards 1 after it, falling as a half cosine in the braking zone;
// where two corners overlap, the slower of the two.
double CornerShape(const std::vector<SpeedProfile::Corner>& corners, double f);

// The positions of the profile in driving order. Every lap of the profile ends with a crossing of
// the line, so a replay of them has lapSpeedsMph.size() completed laps. With corners, a lap's
// positions follow its speed along the lap (its own corners when lapDepthFactors vary them); the
// samples after the last lap go on at its pace and through its corners.
std::vector<std::uint32_t> PositionsFromProfile(const SpeedProfile& profile);

// The positions of a car going `step` units a sample round a track of 1000 units from `start`,
// sample by sample, until it has crossed the line `laps` times; then `after` samples more,
// counted on without wrapping. Whole numbers only, so that lap speeds come out exact.
std::vector<std::uint32_t> SteadyLaps(std::uint32_t step, int laps, std::uint32_t start = 0, int after = 3);

// A session on the default track with laps of varied speed, one lap hardly driven and two stops:
// the walk's usual and unusual steps in one replay.
std::vector<std::uint32_t> RealisticSession();

// 20,000 positions from the seed with steps of every size, backwards rolls, standstills and
// crossings at the ends of the 24-bit range.
std::vector<std::uint32_t> ScrambledPositions(std::uint32_t seed);

}  // namespace kestrion::testing
