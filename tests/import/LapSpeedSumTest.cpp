// The lap sum adds sample speeds in integers; every sum must be the very Real that adding in
// extended precision and storing to a Real gives.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "import/LapSpeeds.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

std::string Hex(const Real& r)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : r.bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
        text += ' ';
    }
    return text;
}

// Adds the samples both ways and requires the same Real after every addition.
void ExpectSameSums(const std::vector<Real>& samples)
{
    LapSpeedSum sum;
    Real plain;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        sum.Add(samples[i]);
        plain = Real::FromExtended(plain.Value() + samples[i].Value());
        ASSERT_EQ(Hex(sum.Sum()), Hex(plain)) << "after sample " << i << " of value " << samples[i].ToDouble();
    }
}

Real RandomReal(std::mt19937_64& random, int minExponent, int maxExponent)
{
    Real r;
    const auto span = static_cast<std::uint64_t>(maxExponent - minExponent + 1);
    r.bytes[0] = static_cast<std::uint8_t>(minExponent + static_cast<int>(random() % span));
    const std::uint64_t fraction = random();
    for (int i = 1; i <= 4; ++i)
        r.bytes[i] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
    r.bytes[5] = static_cast<std::uint8_t>((fraction >> 32) & 0x7F);
    return r;
}

TEST(LapSpeedSum, StartsAtZero)
{
    EXPECT_EQ(LapSpeedSum{}.Sum(), Real{});
}

TEST(LapSpeedSum, SampleSpeedsOfLongLaps)
{
    // Speeds as the import computes them on the default track, for laps of up to 70,000 samples:
    // sums that cross many powers of two.
    ProgramState state;
    std::mt19937_64 random(11);
    for (int lap = 0; lap < 6; ++lap) {
        std::vector<Real> samples;
        const std::size_t count = lap == 0 ? 70000 : 500 + random() % 5000;
        const int typical = 200 + static_cast<int>(random() % 300);
        for (std::size_t i = 0; i < count; ++i) {
            const int step = std::max(1, typical + static_cast<int>(random() % 61) - 30);
            samples.push_back(SampleSpeed(step, 0, state));
        }
        ExpectSameSums(samples);
    }
}

TEST(LapSpeedSum, ExponentsFarApartAndCloseTogether)
{
    // Exponents up to 30 apart (beyond 23 the extended addition itself rounds), sums larger and
    // smaller than the sample, and every rounding and carry case that random significands meet.
    std::mt19937_64 random(5);
    for (int round = 0; round < 400; ++round) {
        const int centre = 100 + static_cast<int>(random() % 60);
        std::vector<Real> samples;
        for (int i = 0; i < 200; ++i)
            samples.push_back(RandomReal(random, centre - 15, centre + 15));
        ExpectSameSums(samples);
    }
}

TEST(LapSpeedSum, HalfWayCasesRoundAwayFromZero)
{
    // A sum of 2^39 units and a sample whose shifted significand ends in exactly one half unit
    // (and just below and above it).
    Real big;
    big.bytes = {0x90, 0, 0, 0, 0, 0};  // the smallest significand, at exponent 144
    for (const std::uint8_t low : std::initializer_list<std::uint8_t>{0x7F, 0x80, 0x81, 0x00, 0xFF}) {
        Real small;
        small.bytes = {0x88, low, 0x12, 0x34, 0x56, 0x78};
        ExpectSameSums({big, small, small, small});
    }
}

TEST(LapSpeedSum, OverflowIsAnError)
{
    Real huge;
    huge.bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    LapSpeedSum sum;
    sum.Add(huge);
    EXPECT_THROW(sum.Add(huge), ArithmeticError);
}

}  // namespace
}  // namespace kestrion
