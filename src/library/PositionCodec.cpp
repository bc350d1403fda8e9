/*
 * Packs a replay's position samples into a compact byte string and unpacks them again, checking
 * the bytes on the way back. Both directions carry the same running pair, the last value and the
 * last step, so the decoder adds up what the encoder subtracted. Decoding ends in Damaged, which
 * throws LibraryError, as soon as the bytes do not fit.
 */
#include "library/PositionCodec.h"

#include <limits>

#include "library/RunLibrary.h"

namespace kestrion {

namespace {

// The lowest seven bits go first: 300 becomes 0xAC 0x02.
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// Folds the sign into the lowest bit, so small changes of either sign stay small: 0, -1, 1, -2
// become 0, 1, 2, 3.
std::uint64_t ZigZag(std::int64_t value)
{
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t Unzigzag(std::uint64_t value)
{
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

[[noreturn]] void Damaged(const char* what)
{
    throw LibraryError(std::string("The position samples of a replay in the run library are damaged: ") + what +
                       ". `kestrion-cli library check` lists what else is.");
}

class VarintReader {
public:
    explicit VarintReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint64_t Next()
    {
        std::uint64_t value = 0;
        // The shifts run from 0 to 63, so a number may take ten bytes at most.
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_at == m_bytes.size())
                Damaged("they end early");
            const std::uint8_t byte = m_bytes[m_at++];
            value |= std::uint64_t{byte & 0x7Fu} << shift;
            if ((byte & 0x80) == 0)
                return value;
        }
        Damaged("a number runs past 64 bits");
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

}  // namespace

std::vector<std::uint8_t> EncodePositions(std::span<const std::uint32_t> positions)
{
    std::vector<std::uint8_t> out;
    out.reserve(positions.size() + 16);
    std::int64_t previous = 0;
    std::int64_t step = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const std::int64_t value = positions[i];
        if (i == 0) {
            PutVarint(out, static_cast<std::uint64_t>(value));
        } else {
            const std::int64_t nextStep = value - previous;
            // Positions 100, 110, 121 are written as 100, 20 and 2: the value itself, the zigzag
            // of the step 10, and the zigzag of the change 11 - 10.
            PutVarint(out, ZigZag(i == 1 ? nextStep : nextStep - step));
            step = nextStep;
        }
        previous = value;
    }
    return out;
}

std::vector<std::uint32_t> DecodePositions(std::span<const std::uint8_t> encoded, std::size_t count)
{
    std::vector<std::uint32_t> positions;
    positions.reserve(count);
    VarintReader reader(encoded);
    std::int64_t value = 0;
    std::int64_t step = 0;
    constexpr std::int64_t kLargest = std::numeric_limits<std::uint32_t>::max();
    // Two steps between 32-bit values differ by less than 2^33, so valid data passes. The bound
    // also keeps the sums below far from overflowing 64 bits before the value is checked.
    constexpr std::int64_t kLargestStep = std::int64_t{1} << 33;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t raw = reader.Next();
        if (i == 0) {
            if (raw > static_cast<std::uint64_t>(kLargest))
                Damaged("a value lies outside 32 bits");
            value = static_cast<std::int64_t>(raw);
        } else {
            const std::int64_t change = Unzigzag(raw);
            if (change > kLargestStep || change < -kLargestStep)
                Damaged("a step lies outside 32 bits");
            step = i == 1 ? change : step + change;
            value += step;
            if (value < 0 || value > kLargest)
                Damaged("a value lies outside 32 bits");
        }
        positions.push_back(static_cast<std::uint32_t>(value));
    }
    if (!reader.AtEnd())
        Damaged("they hold more than their count");
    return positions;
}

}  // namespace kestrion
