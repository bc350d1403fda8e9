#pragma once

#include <cstdint>
#include <vector>

namespace kestrion::testing {

// "testoval" has 1000 units and 5280 feet a lap: a lap driven in steps of k units a sample is
// exactly 54 k mph, and lasts 3600 / (54 k) seconds.
inline const char* const kTestOvalTable =
    "Test oval: testoval\r\n1000\r\n5280.0\r\n"
    "Other oval: otheroval\r\n1000\r\n5280.0\r\n";

// Positions from the line: lap k driven in steps of steps[k], then a few samples after the last
// crossing.
inline std::vector<std::uint32_t> StepLaps(const std::vector<std::uint32_t>& steps)
{
    std::vector<std::uint32_t> positions{0};
    std::uint32_t p = 0;
    for (const std::uint32_t step : steps) {
        do {
            p += step;
            positions.push_back(p % 1000);
        } while (p < 1000);
        p %= 1000;
    }
    for (int i = 0; i < 3; ++i)
        positions.push_back(++p);
    return positions;
}

}  // namespace kestrion::testing
