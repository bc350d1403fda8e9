/*
 * Checks the six-byte Real against exact bytes, exact values and a second implementation of the
 * store. Byte 0 is the exponent biased by 129, with 0 meaning zero; bytes 1 to 5 hold a 39-bit
 * fraction, lowest byte first, and the top bit of byte 5 is the sign. Stores round halves away
 * from zero, turn values that are too small into zero and throw on overflow. The expected values
 * rely on long double having a 64-bit significand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>

#include "lapdata/Errors.h"
#include "lapdata/Real.h"

namespace kestrion {
namespace {

std::string Hex(const Real& r)
{
    std::ostringstream out;
    // The width applies to one output only, so it is set again for each byte. The conversion to
    // int prints a number where a uint8_t would print as a character.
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
    // For 8131.2 the leading power is 2^12, so the exponent byte is 129 + 12 = 141, or 8d.
    const Real r = Real::FromExtended(GetParam().value);
    EXPECT_EQ(Hex(r), GetParam().bytes);
}

// 2^-39 is the last place of a Real in [1, 2); 2^-40 is half of it.
INSTANTIATE_TEST_SUITE_P(
    Table, RealStore,
    ::testing::Values(
        StoreCase{"One", 1.0L, "81 00 00 00 00 00"}, StoreCase{"MinusOne", -1.0L, "81 00 00 00 00 80"},
        StoreCase{"Zero", 0.0L, "00 00 00 00 00 00"}, StoreCase{"NegativeZero", -0.0L, "00 00 00 00 00 00"},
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
        // The first store may round, but its result is exactly representable, so a second store
        // has nothing left to round.
        EXPECT_EQ(Real::FromExtended(r.Value()), r) << static_cast<double>(v);
    }
}

TEST(Real, OverflowAndInvalidValuesAreErrors)
{
    // 2^127 would need the exponent 127 + 129 = 256, one more than a byte holds.
    EXPECT_THROW(Real::FromExtended(std::ldexp(1.0L, 127)), ArithmeticError);
    // Rounds up past the largest Real.
    EXPECT_THROW(Real::FromExtended(std::ldexp(2.0L - std::ldexp(1.0L, -41), 126)), ArithmeticError);
    EXPECT_THROW(Real::FromExtended(-1e39L), ArithmeticError);
    EXPECT_THROW(Real::FromExtended(std::numeric_limits<Extended>::infinity()), ArithmeticError);
    EXPECT_THROW(Real::FromExtended(std::numeric_limits<Extended>::quiet_NaN()), ArithmeticError);
}

// The store written out with frexp and ldexp, as a second opinion on the bit operations.
Real StoreByArithmetic(Extended value)
{
    Real r;
    if (value == 0.0L)
        return r;
    int exponent = 0;
    // frexp returns m in [0.5, 1), so scaling by 2^40 leaves a 40-bit whole number with its top
    // bit set.
    const Extended m = std::frexp(std::fabs(value), &exponent);
    Extended kept = std::floor(std::ldexp(m, 40));
    if (std::ldexp(m, 40) - kept >= 0.5L)
        kept += 1.0L;
    // One power is taken off because frexp starts at 0.5 where Real starts at 1: 1.0 is 0.5 * 2^1,
    // giving 1 - 1 + 129 = 0x81.
    int biased = exponent - 1 + 129;
    // Rounding up from all ones needs a 41st bit, so the number is halved and the exponent raised.
    if (kept == std::ldexp(1.0L, 40)) {
        kept /= 2;
        ++biased;
    }
    // Checked after the carry, because rounding can lift a value just under 2^-128 to exponent 1.
    // Negative values that are too small also become plain zero, without a sign.
    if (biased <= 0)
        return r;
    // The leading one is implied by the format and removed, leaving 39 bits: 32 for bytes 1 to 4
    // and 7 for byte 5, below the sign.
    const auto fraction = static_cast<std::uint64_t>(kept) - (std::uint64_t{1} << 39);
    r.bytes[0] = static_cast<std::uint8_t>(biased);
    for (int i = 1; i <= 4; ++i)
        r.bytes[i] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
    r.bytes[5] = static_cast<std::uint8_t>((fraction >> 32) | (value < 0 ? 0x80u : 0u));
    return r;
}

TEST(Real, StoreAgreesWithTheArithmeticDefinition)
{
    // A fixed seed makes the sequence the same on each run, so a failure can be repeated.
    std::uint64_t state = 88172645463325252ull;
    for (int i = 0; i < 200000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const auto significand = static_cast<Extended>(state | (std::uint64_t{1} << 63));
        // With a significand in [2^63, 2^64), exponents from -204 to 75 give magnitudes from
        // 2^-141 to just under 2^139, reaching past both ends of Real's range.
        const int exponent = static_cast<int>(state % 280) - 64 - 140;
        const Extended value = std::ldexp(significand, exponent) * ((state & 1) ? -1 : 1);
        // 2^127 - 2^87 is the largest Real. Values from there up are skipped, as StoreByArithmetic
        // has no overflow check and its exponent byte would wrap.
        if (std::fabs(value) >= std::ldexp(1.0L, 127) - std::ldexp(1.0L, 87))
            continue;
        const Real r = Real::FromExtended(value);
        ASSERT_EQ(r, StoreByArithmetic(value)) << static_cast<double>(value);
        ASSERT_EQ(r.Value(), static_cast<Extended>(r.ToDouble()));
    }
}

TEST(Real, ExtremesOfTheExtendedFormat)
{
    EXPECT_TRUE(Real::FromExtended(std::numeric_limits<Extended>::denorm_min()).IsZero());
    EXPECT_TRUE(Real::FromExtended(-std::numeric_limits<Extended>::min()).IsZero());
    EXPECT_THROW(Real::FromExtended(std::numeric_limits<Extended>::max()), ArithmeticError);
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
    // Sign place, digit, point, 14 decimals, E, exponent sign and four digits make 23 characters;
    // positive numbers put a space in the sign place.
    EXPECT_EQ(FormatTraceReal(150.0L).size(), 23u);
    EXPECT_EQ(ShortestText(161.99999999976717), "161.99999999976717");
    EXPECT_EQ(ShortestText(54.0), "54");
}

}  // namespace
}  // namespace kestrion
