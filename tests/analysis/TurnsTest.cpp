#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "analysis/LapTrace.h"
#include "analysis/Turns.h"

namespace kestrion {
namespace {

constexpr double kLength = 10000.0;

// A made lap: the speed at knots along it (fractions of the lap, in order), alternately high and
// low, joined by half cosines round the lap, so that every knot is a true peak or slowest point. A
// knot is the top of a straight, a corner, or a wiggle too small to be either.
enum class Kind { Peak, Corner, Wiggle };
struct Knot {
    double at;
    double mph;
    Kind kind;
};

double SpeedOnLap(const std::vector<Knot>& knots, double f)
{
    const std::size_t n = knots.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Knot& a = knots[k];
        const Knot& b = knots[(k + 1) % n];
        double span = b.at - a.at;
        double into = f - a.at;
        if (span <= 0)
            span += 1.0;
        if (into < 0)
            into += 1.0;
        if (into <= span)
            return a.mph + (b.mph - a.mph) * (1.0 - std::cos(std::numbers::pi * into / span)) / 2.0;
    }
    return knots.front().mph;
}

// Noise the same on every machine: uniform in [-amplitude, amplitude].
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed) {}
    double operator()(double amplitude)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return amplitude * (2.0 * static_cast<double>(m_state >> 8) / static_cast<double>(1u << 24) - 1.0);
    }

private:
    std::uint32_t m_state;
};

std::vector<std::optional<double>> Speeds(const std::vector<Knot>& knots, int points, double noise,
                                          std::uint32_t seed = 7)
{
    Noise next(seed);
    std::vector<std::optional<double>> speeds;
    for (const double x : TraceGrid(kLength, points))
        speeds.emplace_back(SpeedOnLap(knots, x / kLength) + next(noise));
    return speeds;
}

std::vector<double> Where(const std::vector<Knot>& knots, Kind kind, double length)
{
    std::vector<double> at;
    for (const Knot& k : knots) {
        if (k.kind == kind)
            at.push_back(k.at * length);
    }
    return at;
}

double RoundTheLap(double a, double b, double length)
{
    const double d = std::abs(a - b);
    return std::min(d, length - d);
}

// Boundaries from 0 to the lap's length, strictly increasing, one turn per corner with the
// corner's slowest point inside it, and every cut near the top of a straight.
void ExpectOneTurnPerCorner(const std::vector<double>& boundaries, const std::vector<Knot>& knots,
                            const std::string& what, double length = kLength)
{
    const auto corners = Where(knots, Kind::Corner, length);
    ASSERT_EQ(boundaries.size(), corners.size() + 1) << what;
    EXPECT_EQ(boundaries.front(), 0.0) << what;
    EXPECT_EQ(boundaries.back(), length) << what;
    for (std::size_t b = 1; b < boundaries.size(); ++b)
        EXPECT_LT(boundaries[b - 1], boundaries[b]) << what;
    std::vector<int> cornersInTurn(corners.size(), 0);
    for (const double c : corners) {
        const auto turn = std::upper_bound(boundaries.begin(), boundaries.end(), c) - boundaries.begin() - 1;
        ASSERT_GE(turn, 0) << what;
        ASSERT_LT(turn, static_cast<std::ptrdiff_t>(corners.size())) << what;
        ++cornersInTurn[static_cast<std::size_t>(turn)];
    }
    EXPECT_EQ(cornersInTurn, std::vector<int>(corners.size(), 1)) << what << ": corners per turn";
    const auto peaks = Where(knots, Kind::Peak, length);
    for (std::size_t b = 1; b + 1 < boundaries.size(); ++b) {
        double nearest = length;
        for (const double p : peaks)
            nearest = std::min(nearest, RoundTheLap(boundaries[b], p, length));
        EXPECT_LT(nearest, 0.03 * length) << what << ": the cut at " << boundaries[b] << " is off the straight's top";
    }
}

constexpr Kind P = Kind::Peak;
constexpr Kind C = Kind::Corner;
constexpr Kind W = Kind::Wiggle;

// Two corners of an oval; the top of the front straight lies on the line.
const std::vector<Knot> kOval = {{0.00, 186.0, P}, {0.25, 161.0, C}, {0.50, 185.0, P}, {0.75, 158.0, C}};

// Four corners; the first one's slowest point lies just after the line.
const std::vector<Knot> kFourCorners = {{0.012, 150.0, C}, {0.16, 182.0, P}, {0.33, 142.0, C}, {0.52, 190.0, P},
                                        {0.60, 171.0, C},  {0.70, 179.0, P}, {0.78, 160.0, C}, {0.90, 184.0, P}};

// Seven corners of different depths and widths between unequal straights: a hairpin, a kink, a
// long back straight, two corners close together, and the last corner's slowest point just before
// the line.
const std::vector<Knot> kSevenCorners = {{0.05, 190.0, P},  {0.11, 118.0, C}, {0.20, 165.0, P}, {0.24, 151.0, C},
                                         {0.30, 172.0, P},  {0.37, 135.0, C}, {0.52, 195.0, P}, {0.60, 140.0, C},
                                         {0.655, 160.0, P}, {0.70, 148.0, C}, {0.76, 170.0, P}, {0.83, 125.0, C},
                                         {0.90, 168.0, P},  {0.985, 140.0, C}};

TEST(Turns, EveryCornerHasItsOwnTurn)
{
    struct Case {
        const char* what;
        const std::vector<Knot>* knots;
    };
    for (const Case& c :
         {Case{"an oval", &kOval}, Case{"four corners", &kFourCorners}, Case{"seven corners", &kSevenCorners}}) {
        for (const int points : {120, 400, 1000}) {
            for (const double noise : {0.0, 0.8}) {
                const auto speeds = Speeds(*c.knots, points, noise);
                const std::string what =
                    std::string(c.what) + ", " + std::to_string(points) + " points, noise " + std::to_string(noise);
                ExpectOneTurnPerCorner(TurnBoundaries(TraceGrid(kLength, points), speeds, kLength), *c.knots, what);
            }
        }
    }
}

TEST(Turns, ALapWithoutCornersIsOneTurn)
{
    const std::vector<double> whole = {0.0, kLength};
    for (const int points : {120, 400, 1000}) {
        const auto grid = TraceGrid(kLength, points);
        const std::vector<std::optional<double>> flat(grid.size(), 172.4);
        EXPECT_EQ(TurnBoundaries(grid, flat, kLength), whole) << "flat, " << points << " points";
        for (const double noise : {0.5, 1.2, 3.0}) {
            Noise next(static_cast<std::uint32_t>(points));
            std::vector<std::optional<double>> noisy;
            for (std::size_t g = 0; g < grid.size(); ++g)
                noisy.emplace_back(172.4 + next(noise));
            EXPECT_EQ(TurnBoundaries(grid, noisy, kLength), whole)
                << "noise of " << noise << " mph alone, " << points << " points";
        }
        const auto oneCorner = Speeds({{0.1, 180.0, P}, {0.6, 150.0, C}}, points, 0.8);
        EXPECT_EQ(TurnBoundaries(grid, oneCorner, kLength), whole) << "one corner, " << points << " points";
    }
    EXPECT_EQ(TurnBoundaries({}, {}, kLength), whole) << "no points";
    EXPECT_EQ(TurnBoundaries({2500.0, 7500.0}, {150.0, 170.0}, kLength), whole) << "two points";
}

TEST(Turns, ADipCountsAsACornerOnlyWhenItIsDeepEnough)
{
    // A dip on a straight between two tops: a corner when it drops at least 1.5 mph and 3% of the
    // lap's speed range below them.
    const auto narrowRange = [](double mph, Kind kind) {
        return std::vector<Knot>{{0.10, 170.0, P},          {0.35, 155.0, C}, {0.60, 172.0, P},
                                 {0.65, 172.0 - mph, kind}, {0.70, 172.0, P}, {0.85, 158.0, C}};
    };
    const auto wideRange = [](double mph, Kind kind) {
        return std::vector<Knot>{{0.05, 220.0, P},          {0.25, 60.0, C},  {0.45, 200.0, P},
                                 {0.50, 200.0 - mph, kind}, {0.55, 205.0, P}, {0.75, 120.0, C}};
    };
    struct Case {
        const char* what;
        std::vector<Knot> knots;
    };
    const std::vector<Case> cases = {
        {"1.2 mph on a 17 mph range", narrowRange(1.2, W)},
        {"2 mph on a 17 mph range", narrowRange(2.0, C)},
        {"3.5 mph on a 160 mph range", wideRange(3.5, W)},
        {"6 mph on a 160 mph range", wideRange(6.0, C)},
    };
    const auto grid = TraceGrid(kLength, 400);
    for (const Case& c : cases) {
        for (const double noise : {0.0, 0.2})
            ExpectOneTurnPerCorner(TurnBoundaries(grid, Speeds(c.knots, 400, noise), kLength), c.knots,
                                   std::string(c.what) + ", noise " + std::to_string(noise));
    }
}

TEST(Turns, TwoSlowPointsCloseTogetherAreOneCorner)
{
    // A corner with two apexes 2.5% of the lap apart and a 10 mph rise between them.
    std::vector<Knot> twoApexes = kOval;
    twoApexes[1].kind = W;
    twoApexes.insert(twoApexes.begin() + 2, {{0.2625, 171.0, W}, {0.275, 160.0, C}});
    const auto grid = TraceGrid(kLength, 1000);
    ExpectOneTurnPerCorner(TurnBoundaries(grid, Speeds(twoApexes, 1000, 0.0), kLength), twoApexes, "a double apex");
    // 10% apart, they are two corners.
    std::vector<Knot> apart = kOval;
    apart.insert(apart.begin() + 2, {{0.30, 172.0, P}, {0.35, 160.0, C}});
    ExpectOneTurnPerCorner(TurnBoundaries(grid, Speeds(apart, 1000, 0.0), kLength), apart, "two corners 10% apart");
}

TEST(Turns, MissingSpeedsAreBridgedRoundTheLap)
{
    struct Case {
        const char* what;
        const std::vector<Knot>* knots;
        bool (*missing)(std::size_t g, std::size_t points);
    };
    const std::vector<Case> cases = {
        {"every fifth point", &kFourCorners, [](std::size_t g, std::size_t) { return g % 5 == 2; }},
        {"a stretch of the back straight", &kFourCorners,
         [](std::size_t g, std::size_t n) { return g >= n * 45 / 100 && g < n / 2; }},
        {"the top of the straight at the line", &kOval,
         [](std::size_t g, std::size_t n) { return g < n / 50 || g >= n - n / 40; }},
    };
    const std::size_t points = 400;
    const auto grid = TraceGrid(kLength, static_cast<int>(points));
    for (const Case& c : cases) {
        auto speeds = Speeds(*c.knots, static_cast<int>(points), 0.5);
        for (std::size_t g = 0; g < points; ++g) {
            if (c.missing(g, points))
                speeds[g] = std::nullopt;
        }
        ExpectOneTurnPerCorner(TurnBoundaries(grid, speeds, kLength), *c.knots, c.what);
    }
    const std::vector<double> whole = {0.0, kLength};
    EXPECT_EQ(TurnBoundaries(grid, std::vector<std::optional<double>>(points), kLength), whole) << "all missing";
    std::vector<std::optional<double>> one(points);
    one[100] = 170.0;
    EXPECT_EQ(TurnBoundaries(grid, one, kLength), whole) << "one speed";
    // Not a number counts as missing.
    auto withNan = Speeds(kOval, static_cast<int>(points), 0.0);
    withNan[30] = std::nan("");
    ExpectOneTurnPerCorner(TurnBoundaries(grid, withNan, kLength), kOval, "a speed that is not a number");
}

TEST(Turns, GridAndSpeedsMustMatch)
{
    EXPECT_THROW(TurnBoundaries(TraceGrid(kLength, 10), std::vector<std::optional<double>>(9, 150.0), kLength),
                 std::invalid_argument);
}

// A car driven through corners, as the sample replays are made: the mean speed of its laps along the
// lap shows one turn per corner, cut where the car starts braking for the next one.
TEST(Turns, TheTurnsOfADrivenLap)
{
    testing::SpeedProfile profile;
    profile.startFraction = 0.5;
    profile.lapSpeedsMph = {150.0, 171.0, 172.5, 170.2, 171.8, 169.9, 172.0};
    // at, depth, braking, exit; the first corner's braking zone runs across the line.
    profile.corners = {
        {0.02, 0.12, 0.05, 0.05}, {0.30, 0.25, 0.04, 0.07}, {0.55, 0.08, 0.08, 0.06}, {0.80, 0.15, 0.05, 0.04}};
    const auto paths = LapPaths(testing::PositionsFromProfile(profile), profile.lapUnits);
    ASSERT_EQ(paths.size(), profile.lapSpeedsMph.size() - 1);
    const auto length = static_cast<double>(profile.lapUnits);
    const double feet = profile.trackLengthFeet;
    for (const LapPath& lap : paths) {
        const double mph = profile.lapSpeedsMph[static_cast<std::size_t>(lap.lap) - 1];
        EXPECT_NEAR(lap.TracedTime(), feet / (mph * 5280.0 / 3600.0), 0.01) << "lap " << lap.lap;
    }

    const auto grid = TraceGrid(length, 200);
    std::vector<std::optional<double>> mean(grid.size(), 0.0);
    for (std::size_t g = 0; g < grid.size(); ++g) {
        for (const LapPath& lap : paths)
            *mean[g] += *lap.SpeedAt(grid[g], feet) / static_cast<double>(paths.size());
    }
    // At each corner's slowest point the car goes 1 - depth of the lap's top speed.
    const double top = **std::max_element(mean.begin(), mean.end());
    std::vector<Knot> knots;
    for (const auto& corner : profile.corners) {
        const auto g = static_cast<std::size_t>(corner.at * static_cast<double>(grid.size()));
        const double slowest = **std::min_element(mean.begin() + static_cast<std::ptrdiff_t>(g) - 1,
                                                  mean.begin() + static_cast<std::ptrdiff_t>(g) + 2);
        EXPECT_NEAR(slowest / top, 1.0 - corner.depth, 0.01) << "the corner at " << corner.at;
        knots.push_back({corner.at, slowest, C});
        knots.push_back(
            {corner.at > corner.braking ? corner.at - corner.braking : corner.at - corner.braking + 1.0, top, P});
    }
    ExpectOneTurnPerCorner(TurnBoundaries(grid, mean, length), knots, "driven laps", length);
}

}  // namespace
}  // namespace kestrion
