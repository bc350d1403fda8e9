#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrion {

// Position samples as the library stores them: the first value, the first step, then every change
// of the step (the second difference), each as a zigzag varint (7 bits a byte, the top bit set on
// every byte but the last). A car's step changes little from one 1/15 s to the next, so most
// samples take one byte; the fall at the line takes three, and so does the step after it.
std::vector<std::uint8_t> EncodePositions(std::span<const std::uint32_t> positions);

// The count values of an encoding. Throws LibraryError when the bytes do not hold exactly count
// values of 0 to 2^32 - 1 (a damaged library).
std::vector<std::uint32_t> DecodePositions(std::span<const std::uint8_t> encoded, std::size_t count);

}  // namespace kestrion
