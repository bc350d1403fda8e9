/*
 * Pins down the arithmetic that turns speeds and lap times into chart pixels and scale labels. The
 * tests follow the order of the calculation: column width and rounding first, then label text,
 * then the speed scale with its points, and last the lap times with their own scale and points.
 * Most are tables of input and expected result, with values picked at ties, limits and the edges
 * of a scale. Rounding matters throughout, because scale ends are stored as Real before later
 * steps use them, and pixels come from rounding half to even.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>

#include "charts/ChartGeometry.h"
#include "charts/ScaleLabels.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

// Stores the value as a Real, which rounds what does not fit. Quarters such as 175.25 survive
// exactly and can be compared with literals; 175.234 does not, so its expected values must pass
// through R as well.
Real R(Extended value)
{
    return Real::FromExtended(value);
}

TEST(LapStep, IsTheLargestIntegerNotAbove600OverColumnsPlusOne)
{
    // For 29 the step is 600 / 30 = 20; for 30 it is 600 / 31 = 19.35, cut to 19. With -1 the
    // divisor would be 0, and the expected step is the same 600 as for 0.
    const struct {
        int maxLaps;
        int step;
    } cases[] = {{0, 600}, {1, 300}, {2, 200}, {29, 20}, {30, 19}, {199, 3}, {200, 2}, {255, 2}, {-1, 600}};
    for (const auto& c : cases)
        EXPECT_EQ(LapStep(c.maxLaps), c.step) << "m = " << c.maxLaps;
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    const struct {
        Extended value;
        Extended rounded;
    } cases[] = {
        {202.5L, 202},
        {203.5L, 204},
        {0.5L, 0},
        {1.5L, 2},
        {-2.5L, -2},
        {-3.5L, -4},
        {213.75L, 214},
        {-180.0L, -180},
        {187.2L, 187},
        {2.5L - 0x1p-62L, 2},
        {-0.3L, 0},
        {-0.7L, -1},
        {-1.5L, -2},
        {-1.25L, -1},
        // Both sides of 2^62, where the whole part no longer fits beside a fraction bit.
        {0x1p62L - 0.5L, 0x1p62L},
        {0x1p62L - 1.5L, 0x1p62L - 2.0L},
        {-(0x1p62L - 0.5L), -0x1p62L},
        {0x1p62L + 0.5L, 0x1p62L},
        {0x1p62L + 1.5L, 0x1p62L + 2.0L},
        {0x1p63L + 1.0L, 0x1p63L + 1.0L},
    };
    // The same results whatever rounding mode the process is in.
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        // Extended arithmetic obeys the process's rounding mode, so a result that leaned on it
        // would change between passes.
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const auto& c : cases) {
            EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << static_cast<double>(c.value) << " in mode " << mode;
            // The cases near 2^62 do not fit an int and ToPixel clamps far values, so only small
            // ones can be compared with a plain cast.
            if (std::fabs(c.value) < 1e6L) {
                EXPECT_EQ(ToPixel(c.value), static_cast<int>(c.rounded)) << static_cast<double>(c.value);
            }
        }
    }
    // The mode belongs to the thread, not to the test, and would otherwise carry over into the
    // tests that follow.
    std::fesetround(FE_TONEAREST);
}

TEST(ToPixel, ClampsFarPointsAndRejectsNaN)
{
    // Values out of range, infinities included, end at the limit with their sign kept. NaN has no
    // side to clamp to, so it throws.
    EXPECT_EQ(ToPixel(-24'946'797.5L), -kCoordinateLimit);
    EXPECT_EQ(ToPixel(1e30L), kCoordinateLimit);
    EXPECT_EQ(ToPixel(std::numeric_limits<Extended>::max()), kCoordinateLimit);
    EXPECT_EQ(ToPixel(-std::numeric_limits<Extended>::infinity()), -kCoordinateLimit);
    EXPECT_EQ(ToPixel(999'999.5L), 1'000'000);
    EXPECT_EQ(ToPixel(-202.5L), -202);
    EXPECT_THROW(ToPixel(std::numeric_limits<Extended>::quiet_NaN()), ArithmeticError);
}

TEST(LapMarker, ThreeSidesOpenAtTheTop)
{
    // The corners reach 1 pixel sideways and 2 up and down. Listed from top left down, across and
    // up again, they join into three sides; y grows downwards, so 18 is the top.
    const auto corners = LapMarker(10, 20);
    EXPECT_EQ(corners[0], (Point{9, 18}));
    EXPECT_EQ(corners[1], (Point{9, 22}));
    EXPECT_EQ(corners[2], (Point{11, 22}));
    EXPECT_EQ(corners[3], (Point{11, 18}));
}

struct LabelCase {
    Extended value;
    const char* text;  // with '.' as the separator
};

// Values given as double literals hold the exact binary value printed in the comment, which
// decides a dropped 5: the label rounds that value, not its shortest decimal text.
const LabelCase kLabelCases[] = {
    {180.234L, "180.200"},
    {168.984L, "169.000"},
    {32.5L, "32.500"},
    {-40.0L, "-40.000"},
    {1002.5L, "1003.000"},  // exact tie goes away from zero
    {-1002.5L, "-1003.000"},
    {1234.5L, "1235.000"},
    {100004.0L, "1E5"},
    {99994.0L, "9.999E4"},
    {99995.0L, "1E5"},  // rounding up adds a digit
    {9999.5L, "1E4"},
    {9999.4L, "9999.000"},
    {12345.0L, "1.235E4"},
    {12340.0L, "1.234E4"},
    {-100004.0L, "-1E5"},
    {123456789.0L, "1.235E8"},
    {0.0L, "0.000"},
    {-0.0L, "0.000"},
    {-12.3456L, "-12.350"},
    {0.012345L, "0.012"},
    {0.5L, "0.500"},
    {0.0006L, "0.001"},
    {0.00049L, "0.000"},
    {-0.0001L, "0.000"},  // rounds to zero: no sign
    {1e-30L, "0.000"},
    {static_cast<Extended>(0.0005), "0.001"},    // 0.000500000000000000010408...
    {static_cast<Extended>(1.0005), "1.000"},    // 1.000499999999999944932...
    {static_cast<Extended>(2.0005), "2.001"},    // 2.000500000000000166977...
    {static_cast<Extended>(1.2345), "1.234"},    // 1.234499999999999930722...
    {static_cast<Extended>(12.345), "12.350"},   // 12.345000000000000639488...
    {static_cast<Extended>(123.55), "123.500"},  // 123.549999999999997157829...
    {1.0005L, "1.001"},                          // 1.00050000000000000001040...
    {std::nextafter(1.0005L, 0.0L), "1.000"},    // 1.00049999999999999990...
    {1e30L, "1E30"},
    {std::numeric_limits<Extended>::max(), "1.19E4932"},
};

TEST(FormatScaleLabel, RoundsTheExactValueToFourDigitsAndThreeDecimals)
{
    // Four significant digits come first, then three decimals: 180.234 becomes 180.2 and prints as
    // 180.200. The exponent form starts once the rounded number has five digits before the point,
    // so 9999.4 gives 9999.000 but 9999.5 gives 1E4.
    for (const auto& c : kLabelCases)
        EXPECT_EQ(FormatScaleLabel(c.value, '.'), c.text) << static_cast<double>(c.value);
}

TEST(FormatScaleLabel, UsesTheGivenDecimalSeparator)
{
    for (const auto& c : kLabelCases) {
        // The expected text is the same table entry with its points replaced, so a label without
        // one, such as 1E5, must come out unchanged.
        std::string expected = c.text;
        for (char& ch : expected)
            if (ch == '.')
                ch = ',';
        EXPECT_EQ(FormatScaleLabel(c.value, ','), expected) << static_cast<double>(c.value);
    }
}

TEST(FormatScaleLabel, NonFiniteValuesHaveANameInsteadOfDigits)
{
    EXPECT_EQ(FormatScaleLabel(std::numeric_limits<Extended>::infinity(), '.'), "INF");
    EXPECT_EQ(FormatScaleLabel(-std::numeric_limits<Extended>::infinity(), '.'), "-INF");
    EXPECT_EQ(FormatScaleLabel(std::numeric_limits<Extended>::quiet_NaN(), '.'), "NAN");
}

TEST(SpeedScale, StoresTheTopThenTheBottomFromTheStoredTop)
{
    const SpeedScale exact = ComputeSpeedScale(R(175.25L));
    EXPECT_EQ(exact.hi.Value(), 180.25L);
    EXPECT_EQ(exact.lo.Value(), 135.25L);

    // This value is not exact as a Real, so the order shows: the bottom is the stored, already
    // rounded top minus 45, not the maximum minus 40.
    const Real maxSpeed = R(175.234L);
    const SpeedScale scale = ComputeSpeedScale(maxSpeed);
    EXPECT_EQ(scale.hi, R(maxSpeed.Value() + 5.0L));
    EXPECT_EQ(scale.lo, R(scale.hi.Value() - 45.0L));

    // At this size adding 5 or taking 45 away is lost in rounding, so both ends of the scale equal
    // the maximum itself.
    const Real largest = Real::FromBytes({0xff, 0xff, 0xff, 0xff, 0xff, 0x7f});
    EXPECT_EQ(ComputeSpeedScale(largest).hi, largest);
    EXPECT_EQ(ComputeSpeedScale(largest).lo, largest);
}

TEST(SpeedScale, LabelValuesInTheOrderTheyAreSet)
{
    const auto labels = SpeedScaleLabels(R(180.25L), R(135.25L));
    const ScaleLabel order[] = {ScaleLabel::Lo, ScaleLabel::Hi, ScaleLabel::Mid, ScaleLabel::HiMid, ScaleLabel::LoMid};
    // Mid is (135.25 + 180.25) / 2 = 157.75, and the other two halve again on either side: 169 and
    // 146.5.
    const Extended values[] = {135.25L, 180.25L, 157.75L, 169.0L, 146.5L};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].label, order[i]) << i;
        EXPECT_EQ(labels[i].value, values[i]) << i;
    }
}

TEST(SpeedPoint, TenPixelsPerMphAboveTheBottomOfTheScale)
{
    // The height is 450 - 10 * (speed - lo): for 160 that is 450 - 247.5 = 202.5, so 202.
    // SpeedPointY answers even where HasSpeedPoint says no, so a y alone does not mean that a
    // point exists.
    const Real lo = R(135.25L);
    const struct {
        Extended speed;
        bool hasPoint;
        int y;
    } cases[] = {
        {160.0L, true, 202},    // 202.5 rounds to even
        {180.25L, true, 0},     // the top of the scale
        {175.25L, true, 50},    // the fastest lap
        {135.5L, true, 448},    // 447.5 rounds to even
        {135.25L, false, 450},  // exactly the bottom: no point
        {100.0L, false, 802},   // below the bottom
        {0.0L, false, 1802},   {1e38L, true, -kCoordinateLimit},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasSpeedPoint(R(c.speed), lo), c.hasPoint) << static_cast<double>(c.speed);
        EXPECT_EQ(SpeedPointY(R(c.speed), lo), c.y) << static_cast<double>(c.speed);
    }
    // With the scale of MaxSpeed 0 a lap without a speed lies above the bottom but has no point.
    EXPECT_FALSE(HasSpeedPoint(R(0.0L), R(-40.0L)));
    EXPECT_TRUE(HasSpeedPoint(R(0.5L), R(-40.0L)));
}

TEST(ChartLapTime, FeetPerSecondConvertedToSeconds)
{
    const Real trackLength = R(8131.2L);
    EXPECT_NEAR(static_cast<double>(LapTime(trackLength, R(180.0L)).Value()), 30.8, 1e-9);
    EXPECT_NEAR(static_cast<double>(LapTime(trackLength, R(0.01L)).Value()), 554400.0, 1e-3);
    const Real speed = R(181.37L);
    // Keeps the order of the operations, since another grouping could round differently and the
    // comparison below is exact.
    const Extended stepByStep = trackLength.Value() / speed.Value() * 60.0L * 60.0L * kReciprocalFeetPerMile;
    EXPECT_EQ(LapTime(trackLength, speed), R(stepByStep));
    EXPECT_THROW(LapTime(trackLength, R(0.0L)), ArithmeticError);
    EXPECT_THROW(LapTime(trackLength, Real::FromBytes({0x01, 0, 0, 0, 0, 0})), ArithmeticError);  // overflows
}

TEST(TimeScaleTop, ShortestLapCutToTenthsRoundedUpToASecondPlusFour)
{
    // 30.84 is cut to 30.8, goes up to 31 and gives 35. 30.01 is cut to 30.0 first, so it stays at
    // 30 and gives 34.
    const struct {
        Extended minLapTime;
        std::int64_t top;
    } cases[] = {
        {30.84L, 35}, {30.0L, 34}, {30.25L, 35},         {30.01L, 34}, {30.99L, 35},
        {31.0L, 35},  {0.0L, 4},   {99999.999L, 100004}, {-0.55L, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeScaleTop(R(c.minLapTime)), c.top) << static_cast<double>(c.minLapTime);
    // The top is a 64-bit integer; a lap time too large for it throws instead of wrapping.
    EXPECT_THROW(TimeScaleTop(R(1e30L)), ArithmeticError);
    EXPECT_THROW(TimeScaleTop(R(-1e30L)), ArithmeticError);
}

TEST(TimeScale, LabelValuesInTheOrderTheyAreSet)
{
    // The bottom lies 10 s below the top. Unlike the speed scale, this one sets Hi before Lo.
    const auto labels = TimeScaleLabels(R(35.0L));
    const ScaleLabel order[] = {ScaleLabel::Hi, ScaleLabel::Lo, ScaleLabel::Mid, ScaleLabel::HiMid, ScaleLabel::LoMid};
    const Extended values[] = {35.0L, 25.0L, 30.0L, 32.5L, 27.5L};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].label, order[i]) << i;
        EXPECT_EQ(labels[i].value, values[i]) << i;
    }
}

TEST(TimePoint, FortyFivePixelsPerSecondBelowTheTop)
{
    // The height is 45 * (top - lapTime): 30.84 under 35 gives 4.16 * 45 = 187.2, so 187. A lap
    // slower than the top comes out negative, as 40 does with -225. startY is the same distance
    // with its sign turned, also when clamped.
    const struct {
        Extended lapTime;
        Extended top;
        int y;
        int startY;
    } cases[] = {
        {30.84L, 35, 187, -187},
        {30.0L, 34, 180, -180},
        {30.25L, 35, 214, -214},
        {31.0L, 35, 180, -180},
        {40.0L, 35, -225, 225},
        {554400.0L, 35, -kCoordinateLimit, kCoordinateLimit},
        {30.8L, 100004, kCoordinateLimit, -kCoordinateLimit},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimePointY(R(c.lapTime), R(c.top)), c.y) << static_cast<double>(c.lapTime);
        EXPECT_EQ(TimeStartY(R(c.lapTime), R(c.top)), c.startY) << static_cast<double>(c.lapTime);
    }
}

}  // namespace
}  // namespace kestrion
