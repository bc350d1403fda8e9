#include "lapdata/Errors.h"
#include "lapdata/Real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>

namespace kestrion {
namespace {

std::string Hex(const Real& r)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < r.bytes.size(); ++i)
        out << (i ? " " : "") << std::hex << std::setw(2) << std::setfill('0') << int{r.bytes[i]};
    return out.str();
}

struct StoreCase {
    const char* name;
    Extended value;
    const char* bytes;
};

class RealStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(RealStore, StoresTheExpectedBytesAndReadsBackExactly)
{
    const Real r = Real::FromExtended(GetParam().value);
    EXPECT_EQ(Hex(r), GetParam().bytes);
}

// 2^-39 is the last place of a Real in [1, 2); 2^-40 is half of it.
INSTANTIATE_TEST_SUITE_P(
    Table, RealStore,
    ::testing::Values(
        StoreCase{"One", 1.0L, "81 00 00 00 00 00"},
        StoreCase{"MinusOne", -1.0L, "81 00 00 00 00 80"},
        StoreCase{"Zero", 0.0L, "00 00 00 00 00 00"},
        StoreCase{"NegativeZero", -0.0L, "00 00 00 00 00 00"},
        StoreCase{"TrackLengthDefault", 8131.2L, "8d 9a 99 99 19 7e"},
        StoreCase{"MinLapTimeStart", 99999.999L, "91 3b df ff 4f 43"},
        StoreCase{"HalfWayUpGoesAwayFromZero", 1.0L + std::ldexp(1.0L, -40), "81 01 00 00 00 00"},
        StoreCase{"HalfWayNegativeGoesAwayFromZero", -(1.0L + std::ldexp(1.0L, -40)), "81 01 00 00 00 80"},
        StoreCase{"HalfWayAboveEvenStillUp", 1.0L + 3 * std::ldexp(1.0L, -40), "81 02 00 00 00 00"},
        StoreCase{"BelowHalfWayGoesDown", 1.0L + std::ldexp(1.0L, -40) - std::ldexp(1.0L, -63), "81 00 00 00 00 00"},
        StoreCase{"CarryRaisesTheExponent", 2.0L - std::ldexp(1.0L, -41), "82 00 00 00 00 00"},
        StoreCase{"Smallest", std::ldexp(1.0L, -128), "01 00 00 00 00 00"},
        StoreCase{"BelowSmallestIsZero", std::ldexp(1.0L, -129), "00 00 00 00 00 00"},
        StoreCase{"Largest", std::ldexp(2.0L - std::ldexp(1.0L, -39), 126), "ff ff ff ff ff 7f"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Real, ReadingIsExact)
{
    EXPECT_EQ(Real::FromBytes({0x81, 0, 0, 0, 0, 0}).Value(), 1.0L);
    EXPECT_EQ(Real::FromBytes({0x91, 0x3b, 0xdf, 0xff, 0x4f, 0x43}).ToDouble(), 99999.99899995327);
    EXPECT_EQ(Real::FromBytes({0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}).Value(),
              std::ldexp(2.0L - std::ldexp(1.0L, -39), 126));
    EXPECT_EQ(Real::FromBytes({0x01, 0, 0, 0, 0, 0x80}).Value(), -std::ldexp(1.0L, -128));
}

TEST(Real, ExponentZeroReadsAsZeroWhateverTheOtherBytes)
{
    EXPECT_EQ(Real::FromBytes({0x00, 0xff, 0x12, 0x34, 0x56, 0xff}).Value(), 0.0L);
}

TEST(Real, StoringAValueReadBackGivesTheSameBytes)
{
    for (const Extended v : {8131.2L, 161.99999999976717L, -0.001L, 1e30L, 3.0e-38L}) {
        const Real r = Real::FromExtended(v);
        EXPECT_EQ(Real::FromExtended(r.Value()), r) << static_cast<double>(v);
    }
}

TEST(Real, OverflowAndInvalidValuesAreErrors)
{
    EXPECT_THROW(Real::FromExtended(std::ldexp(1.0L, 127)), ArithmeticError);
    // Rounds up past the largest Real.
    EXPECT_THROW(Real::FromExtended(std::ldexp(2.0L - std::ldexp(1.0L, -41), 126)), ArithmeticError);
    EXPECT_THROW(Real::FromExtended(-1e39L), ArithmeticError);
    EXPECT_THROW(Real::FromExtended(std::numeric_limits<Extended>::infinity()), ArithmeticError);
    EXPECT_THROW(Real::FromExtended(std::numeric_limits<Extended>::quiet_NaN()), ArithmeticError);
}

TEST(Real, CheckedDivisionReportsDivisionByZero)
{
    EXPECT_EQ(CheckedDivide(1.0L, 4.0L), 0.25L);
    EXPECT_THROW(CheckedDivide(1.0L, 0.0L), ArithmeticError);
    EXPECT_THROW(CheckedDivide(0.0L, 0.0L), ArithmeticError);
}

TEST(Real, TraceAndShortestTexts)
{
    EXPECT_EQ(FormatTraceReal(150.0L), " 1.50000000000000E+0002");
    EXPECT_EQ(FormatTraceReal(-0.00125L), "-1.25000000000000E-0003");
    EXPECT_EQ(FormatTraceReal(0.0L), " 0.00000000000000E+0000");
    EXPECT_EQ(FormatTraceReal(150.0L).size(), 23u);
    EXPECT_EQ(ShortestText(161.99999999976717), "161.99999999976717");
    EXPECT_EQ(ShortestText(54.0), "54");
}

}  // namespace
}  // namespace kestrion
