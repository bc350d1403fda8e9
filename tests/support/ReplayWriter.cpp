#include "ReplayWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace kestrion::testing {

ReplaySpec ReplaySpec::Named(std::string_view track, std::string_view driver)
{
    ReplaySpec replaySpec;
    std::copy_n(track.begin(), std::min<std::size_t>(track.size(), 8), replaySpec.trackBytes.begin());
    std::copy_n(driver.begin(), std::min<std::size_t>(driver.size(), 15), replaySpec.driverBytes.begin());
    return replaySpec;
}

ReplaySpec& ReplaySpec::WithPositions(const std::vector<std::uint32_t>& positions, std::uint16_t length)
{
    records.clear();
    for (const auto p : positions)
        records.push_back({p, length});
    return *this;
}

std::vector<std::uint8_t> BuildReplay(const ReplaySpec& replaySpec)
{
    const std::int64_t namesEnd = 223;
    std::int64_t size = std::max(replaySpec.recordsStart, namesEnd);
    for (const auto& r : replaySpec.records)
        size += r.length;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
    // Bytes the reader must not use carry a pattern instead of zeros.
    for (std::size_t i = 4; i < 24; ++i)
        bytes[i] = 0x5A;
    for (std::size_t i = 32; i < 208; ++i)
        bytes[i] = 0xA5;

    const std::int32_t base = replaySpec.base.value_or(static_cast<std::int32_t>(replaySpec.recordsStart - 16));
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(base) >> (8 * i));
    std::copy(replaySpec.trackBytes.begin(), replaySpec.trackBytes.end(), bytes.begin() + 24);
    std::copy(replaySpec.driverBytes.begin(), replaySpec.driverBytes.end(), bytes.begin() + 208);

    auto at = static_cast<std::size_t>(std::max(replaySpec.recordsStart, namesEnd));
    for (const auto& r : replaySpec.records) {
        if (r.length < 9)
            throw std::invalid_argument("a record needs at least 9 bytes");
        std::uint8_t* rec = bytes.data() + at;
        std::fill(rec, rec + r.length, 0xCD);
        rec[0] = 0xEE;
        rec[1] = 0xEE;
        rec[2] = static_cast<std::uint8_t>(r.position);
        rec[3] = static_cast<std::uint8_t>(r.position >> 8);
        rec[4] = static_cast<std::uint8_t>(r.position >> 16);
        rec[5] = 0xFF;  // a fourth position byte would show up as garbage
        rec[r.length - 4] = static_cast<std::uint8_t>(r.length);
        rec[r.length - 3] = static_cast<std::uint8_t>(r.length >> 8);
        rec[r.length - 2] = 0xBB;
        rec[r.length - 1] = 0xBB;
        at += r.length;
    }
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WriteReplay(const std::string& path, const ReplaySpec& replaySpec)
{
    WriteBytes(path, BuildReplay(replaySpec));
}

std::vector<std::uint32_t> SteadyLaps(std::uint32_t step, int laps, std::uint32_t start, int after)
{
    std::vector<std::uint32_t> positions;
    std::uint32_t p = start;
    for (int crossed = 0; crossed < laps;) {
        positions.push_back(p);
        p += step;
        if (p >= 1000) {
            p -= 1000;
            ++crossed;
        }
    }
    for (int i = 0; i < after; ++i, p += step)
        positions.push_back(p);
    return positions;
}

namespace {

// The lap is cut into this many steps to find the time the car takes to each point of it.
constexpr std::size_t kShapeSteps = 1 << 14;

// How much of its depth a corner takes off the speed at the lap fraction f: 1 at the slowest
// point, a half cosine down to 0 back to the start of the braking zone, and a decay by a factor e
// every `exit` of the lap after it, round the lap.
double Slowdown(const SpeedProfile::Corner& corner, double f)
{
    double after = f - corner.at;
    after -= std::floor(after);  // 0 to below 1
    const double before = 1.0 - after;
    if (before <= corner.braking)
        return 0.5 * (1.0 + std::cos(std::numbers::pi * before / corner.braking));
    return std::exp(-after / corner.exit);
}

// The time from the line to the lap fractions i / kShapeSteps, as a share of the lap's time, which
// is the same for every lap of the profile, and the integral of 1 / shape over the lap (I): a lap
// of T seconds goes at trackLength / T x I x shape(f) at f.
struct TimeShares {
    std::vector<double> shares;
    double inverseShape = 0;
};

TimeShares TimeSharesOf(const std::vector<SpeedProfile::Corner>& corners)
{
    std::vector<double> shares(kShapeSteps + 1, 0.0);
    double before = 1.0 / CornerShape(corners, 0.0);
    for (std::size_t i = 1; i <= kShapeSteps; ++i) {
        const double after = 1.0 / CornerShape(corners, static_cast<double>(i) / kShapeSteps);
        shares[i] = shares[i - 1] + (before + after) / 2.0;
        before = after;
    }
    const double whole = shares.back();
    for (double& share : shares)
        share /= whole;
    return {shares, whole / kShapeSteps};
}

// The seconds T of a lap whose samples, as the import averages them, go at `feetPerSecond`, when
// `driven` of the lap (a share of its time) is driven over `distance` feet. The import leaves out
// the steps across the line: on average `leftOut` seconds (1/15 for a lap from crossing to
// crossing), driven at the line's speed c x feet / T with c = I x shape(0). So the rest must make
// (distance - c x feet x leftOut / T) / (driven x T - leftOut) = feetPerSecond: the larger root of
// a quadratic in T, which is distance / feetPerSecond / driven when c is 1 (the line lies where the
// car goes at the lap's mean speed).
double LapSeconds(double feet, double distance, double driven, double feetPerSecond, double c, double leftOut)
{
    const double a = feetPerSecond * driven;
    const double b = distance + feetPerSecond * leftOut;
    const double e = c * feet * leftOut;
    return (b + std::sqrt(std::max(b * b - 4.0 * a * e, 0.0))) / (2.0 * a);
}

double ShareAt(const std::vector<double>& shares, double fraction)
{
    const double at = std::clamp(fraction, 0.0, 1.0) * kShapeSteps;
    const auto a = std::min(static_cast<std::size_t>(at), kShapeSteps - 1);
    return shares[a] + (at - static_cast<double>(a)) * (shares[a + 1] - shares[a]);
}

// The lap fraction the car reaches after the given share of the lap's time.
double FractionAt(const std::vector<double>& shares, double share)
{
    const auto b = static_cast<std::size_t>(std::upper_bound(shares.begin(), shares.end(), share) - shares.begin());
    if (b == 0)
        return 0.0;
    if (b > kShapeSteps)
        return 1.0;
    const std::size_t a = b - 1;
    return (static_cast<double>(a) + (share - shares[a]) / (shares[b] - shares[a])) / kShapeSteps;
}

// The corners as the lap (counted from 0) takes them: the profile's, with that lap's depth factors.
std::vector<SpeedProfile::Corner> CornersOfLap(const SpeedProfile& p, std::size_t lap)
{
    auto corners = p.corners;
    if (lap < p.lapDepthFactors.size()) {
        const auto& factors = p.lapDepthFactors[lap];
        for (std::size_t i = 0; i < std::min(factors.size(), corners.size()); ++i)
            corners[i].depth *= factors[i];
    }
    for (const auto& corner : corners) {
        if (!(corner.depth >= 0.0 && corner.depth < 1.0 && corner.braking > 0.0 && corner.braking < 1.0 &&
              corner.exit > 0.0))
            throw std::invalid_argument("a corner needs a depth from 0 to below 1, a braking zone and an exit");
    }
    return corners;
}

// One lap's time shares and its speed at the line as a multiple of the lap's mean speed.
struct LapShape {
    TimeShares time;
    double lineSpeed = 0;
};

LapShape LapShapeOf(const std::vector<SpeedProfile::Corner>& corners)
{
    TimeShares time = TimeSharesOf(corners);
    const double lineSpeed = time.inverseShape * CornerShape(corners, 0.0);
    return {std::move(time), lineSpeed};
}

// The positions of a profile with corners: sample i is taken i / 15 s of driving after the start
// (standing still stops that clock), where the laps' times and shapes put the car.
std::vector<std::uint32_t> PositionsThroughCorners(const SpeedProfile& p)
{
    // Laps without depth factors of their own share the profile's shape, worked out once.
    const LapShape plain = LapShapeOf(CornersOfLap(p, p.lapDepthFactors.size()));
    std::vector<LapShape> lapShapes;
    for (std::size_t lap = 0; lap < p.lapSpeedsMph.size(); ++lap)
        lapShapes.push_back(lap < p.lapDepthFactors.size() ? LapShapeOf(CornersOfLap(p, lap)) : plain);
    const auto shapeOf = [&lapShapes](std::size_t lap) -> const LapShape& {
        return lapShapes[std::min(lap, lapShapes.size() - 1)];
    };
    // Each lap's seconds, so that its samples average the lap speed as the import measures it; the
    // first lap is driven from startFraction only, the samples after the last at its pace.
    const auto feetPerSecond = [&p](std::size_t lap) {
        return p.lapSpeedsMph[std::min(lap, p.lapSpeedsMph.size() - 1)] * 5280.0 / 3600.0;
    };
    const double feet = p.trackLengthFeet;
    const double firstShare = ShareAt(shapeOf(0).time.shares, p.startFraction);
    std::vector<double> lapSeconds;
    // The first lap starts at a sample, and only the part of a sample's step before its end
    // crossing is left out of it: half a step on average.
    constexpr double step = 1.0 / 15.0;
    lapSeconds.push_back(firstShare < 1.0 ? LapSeconds(feet, (1.0 - p.startFraction) * feet, 1.0 - firstShare,
                                                       feetPerSecond(0), shapeOf(0).lineSpeed, step / 2.0)
                                          : feet / feetPerSecond(0));
    for (std::size_t lap = 1; lap < p.lapSpeedsMph.size(); ++lap)
        lapSeconds.push_back(LapSeconds(feet, feet, 1.0, feetPerSecond(lap), shapeOf(lap).lineSpeed, step));
    const auto seconds = [&lapSeconds](std::size_t lap) { return lapSeconds[std::min(lap, lapSeconds.size() - 1)]; };
    const auto units = static_cast<std::uint32_t>(p.lapUnits);
    std::vector<std::uint32_t> positions;
    double lapStart = -seconds(0) * firstShare;  // on the driving clock
    std::size_t lap = 0;
    std::size_t afterLast = 0;
    auto standstill = p.standstills.begin();
    for (std::size_t driven = 0;; ++driven) {
        const double t = static_cast<double>(driven) / 15.0;
        while (t >= lapStart + seconds(lap)) {
            lapStart += seconds(lap);
            ++lap;
        }
        if (lap >= p.lapSpeedsMph.size()) {
            if (afterLast == p.samplesAfterLastLap)
                break;
            ++afterLast;
        }
        const double fraction = FractionAt(shapeOf(lap).time.shares, (t - lapStart) / seconds(lap));
        const std::uint32_t current = std::min(static_cast<std::uint32_t>(fraction * units), units - 1);
        positions.push_back(current);
        for (; standstill != p.standstills.end() && standstill->atSample == positions.size() - 1; ++standstill)
            positions.insert(positions.end(), standstill->samples, current);
    }
    return positions;
}

}  // namespace

double CornerShape(const std::vector<SpeedProfile::Corner>& corners, double f)
{
    double shape = 1.0;
    for (const auto& corner : corners)
        shape = std::min(shape, 1.0 - corner.depth * Slowdown(corner, f));
    return shape;
}

std::vector<std::uint32_t> PositionsFromProfile(const SpeedProfile& p)
{
    for (const double mph : p.lapSpeedsMph) {
        if (!(mph > 0.0))
            throw std::invalid_argument("every lap of a profile needs a speed above 0");
    }
    if (!p.corners.empty() && !p.lapSpeedsMph.empty())
        return PositionsThroughCorners(p);
    std::vector<std::uint32_t> positions;
    const double unitsPerFoot = p.lapUnits / p.trackLengthFeet;
    double distance = p.startFraction * p.lapUnits;  // units from the start of lap 1's line
    std::size_t lap = 0;
    std::size_t afterLast = 0;
    auto standstill = p.standstills.begin();
    while (lap < p.lapSpeedsMph.size() || afterLast < p.samplesAfterLastLap) {
        const auto current = static_cast<std::uint32_t>(std::fmod(distance, p.lapUnits));
        positions.push_back(current);
        for (; standstill != p.standstills.end() && standstill->atSample == positions.size() - 1; ++standstill)
            positions.insert(positions.end(), standstill->samples, current);
        const double mph = p.lapSpeedsMph.empty() ? 0.0 : p.lapSpeedsMph[std::min(lap, p.lapSpeedsMph.size() - 1)];
        distance += mph * 5280.0 / 3600.0 / 15.0 * unitsPerFoot;
        if (lap >= p.lapSpeedsMph.size())
            ++afterLast;
        else if (distance >= static_cast<double>(lap + 1) * p.lapUnits)
            ++lap;
    }
    return positions;
}

std::vector<std::uint32_t> RealisticSession()
{
    SpeedProfile profile;
    profile.lapSpeedsMph = {150.0, 172.5, 171.25, 0.5, 168.0, 174.0, 173.9, 160.0};
    profile.startFraction = 0.3;
    profile.standstills = {{100, 30}, {5000, 450}};
    return PositionsFromProfile(profile);
}

std::vector<std::uint32_t> ScrambledPositions(std::uint32_t seed)
{
    std::vector<std::uint32_t> out;
    std::uint32_t x = seed;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        const std::uint32_t r = x >> 8;
        out.push_back(i % 97 == 0 ? 0xFFFFFFu : i % 89 == 0 ? 0u : r % 7 == 0 && !out.empty() ? out.back() : r % 50000);
    }
    return out;
}

}  // namespace kestrion::testing
