/*
 * Checks that lists of lap positions survive encoding and decoding unchanged, that driven laps
 * take little room, and that damaged bytes are refused with a LibraryError. The decoder gets the
 * encoded bytes together with the number of values expected, and the two must agree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "library/PositionCodec.h"
#include "library/RunLibrary.h"

namespace kestrion {
namespace {

// Laps of a car that steps about 420 units a sample with some wobble, falling back at the line.
std::vector<std::uint32_t> DrivenLaps(int laps, std::uint32_t lapUnits)
{
    std::vector<std::uint32_t> positions;
    std::uint32_t at = 1234;
    for (int lap = 0; lap < laps; ++lap) {
        int i = 0;
        while (at < lapUnits) {
            positions.push_back(at);
            // Steps run from 400 to 440 and within a lap change by +7 or -34 from one sample to
            // the next, so they stay close together without being equal.
            at += 400 + static_cast<std::uint32_t>((i * 7 + lap) % 41);
            ++i;
        }
        // Carries the distance driven past the line into the next lap, so the step across it is as
        // long as the others.
        at -= lapUnits;
    }
    positions.push_back(at);
    return positions;
}

TEST(PositionCodec, RoundTripsExactly)
{
    const std::vector<std::vector<std::uint32_t>> cases = {
        {},
        {0},
        {16777215},
        {5, 5, 5, 5},
        {10, 20, 30, 5, 15, 25},
        {0, 4294967295u, 0, 4294967295u},  // the widest steps a value of 32 bits allows
        {300, 200, 100, 0},                // a car rolling back
        DrivenLaps(12, 188546),
    };
    for (const auto& positions : cases) {
        const auto encoded = EncodePositions(positions);
        EXPECT_EQ(DecodePositions(encoded, positions.size()), positions) << positions.size() << " values";
    }
}

TEST(PositionCodec, TakesAboutOneByteASampleOfDriving)
{
    const auto positions = DrivenLaps(30, 188546);
    const auto encoded = EncodePositions(positions);
    EXPECT_LE(encoded.size(), positions.size() * 2);
    // One byte a sample, six more for each of the 30 laps and eight for the whole list: the
    // tighter limit for a list this long.
    EXPECT_LE(encoded.size(), positions.size() + 30 * 6 + 8);
}

TEST(PositionCodec, RefusesDamagedBytes)
{
    const std::vector<std::uint32_t> positions = {100, 520, 940, 1361};
    const auto encoded = EncodePositions(positions);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t count;
    };
    std::vector<std::uint8_t> endless(12, 0xFF);
    // The count stays at 4 for both the cut and the lengthened bytes, so too few and too many have
    // to be noticed.
    std::vector<std::uint8_t> cut(encoded.begin(), encoded.end() - 1);
    std::vector<std::uint8_t> longer = encoded;
    longer.push_back(0);
    const std::vector<Case> cases = {
        {"a number that never ends", endless, 1},
        {"bytes cut short", cut, positions.size()},
        {"more bytes than the count", longer, positions.size()},
        {"a first value past 32 bits", {0x80, 0x80, 0x80, 0x80, 0x10}, 1},
        {"a step below 0", {5, 19}, 2},
        {"a count larger than the bytes hold", encoded, positions.size() + 1},
    };
    for (const auto& c : cases)
        EXPECT_THROW(DecodePositions(c.bytes, c.count), LibraryError) << c.what;
}

}  // namespace
}  // namespace kestrion
