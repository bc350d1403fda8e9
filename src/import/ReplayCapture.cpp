#include "import/ReplayCapture.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lapdata/Errors.h"

namespace kestrion {

namespace {

// The longest varint of a difference of two 32-bit values: 33 bits after the zigzag.
constexpr std::size_t kLongestVarint = 5;

}  // namespace

PositionLog::PositionLog(std::size_t mostLaps) : m_mostLaps(std::max<std::size_t>(mostLaps, 1))
{
    m_latestFalls.resize(m_mostLaps);
}

void PositionLog::Take(const std::uint32_t* values, std::size_t count)
{
    Reserve(count * kLongestVarint);
    std::uint8_t* const bytes = m_bytes.get();
    std::uint8_t* out = bytes + m_used;
    std::uint32_t last = m_last;
    std::uint64_t index = m_values;
    for (std::size_t i = 0; i < count; ++i, ++index) {
        const std::uint32_t v = values[i];
        // Walking backwards, a value above the one visited before it is a fall in driving order.
        if (v > last && index > 0) {
            m_latestFalls[m_falls % m_mostLaps] = {m_dropped + static_cast<std::uint64_t>(out - bytes), index};
            ++m_falls;
            if (m_falls > m_mostLaps)
                m_keepFrom = m_latestFalls[(m_falls - m_mostLaps) % m_mostLaps].offset;
        }
        const std::int64_t difference = std::int64_t{v} - std::int64_t{last};
        std::uint64_t zigzag =
            (static_cast<std::uint64_t>(difference) << 1) ^ static_cast<std::uint64_t>(difference < 0 ? -1 : 0);
        while (zigzag >= 0x80) {
            *out++ = static_cast<std::uint8_t>(zigzag | 0x80);
            zigzag >>= 7;
        }
        *out++ = static_cast<std::uint8_t>(zigzag);
        last = v;
    }
    m_used = static_cast<std::size_t>(out - bytes);
    m_last = last;
    m_values = index;
}

void PositionLog::Reserve(std::size_t bytes)
{
    if (m_capacity - m_used >= bytes)
        return;
    const std::size_t dead = m_keepFrom > m_dropped ? static_cast<std::size_t>(m_keepFrom - m_dropped) : 0;
    const std::size_t live = m_used - dead;
    // Mostly dead: the live bytes move down in place; otherwise into a larger buffer, leaving the
    // dead ones behind. Either way each byte moves a bounded number of times on average.
    if (dead >= live && m_capacity - live >= bytes) {
        std::memmove(m_bytes.get(), m_bytes.get() + dead, live);
    } else {
        const std::size_t capacity = 2 * (live + bytes);
        auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        if (live > 0)
            std::memcpy(larger.get(), m_bytes.get() + dead, live);
        m_bytes = std::move(larger);
        m_capacity = capacity;
    }
    m_used = live;
    m_dropped += dead;
}

std::vector<std::uint32_t> PositionLog::DrivingOrder(std::size_t laps) const
{
    if (laps == 0)
        return {};
    if (laps > m_falls || laps > m_mostLaps)
        throw ArgumentError("The positions of " + std::to_string(laps) + " laps were asked for; the walk kept " +
                            std::to_string(std::min<std::uint64_t>(m_falls, m_mostLaps)) + ".");
    // The laps-th fall in driving order is the walk's (falls - laps)-th, counted from 0.
    const Fall& fall = m_latestFalls[(m_falls - laps) % m_mostLaps];
    std::vector<std::uint32_t> positions;
    positions.reserve(static_cast<std::size_t>(m_values - fall.value + 1));

    const std::uint8_t* const first = m_bytes.get() + (fall.offset - m_dropped);
    const std::uint8_t* end = m_bytes.get() + m_used;
    std::uint32_t value = m_last;
    positions.push_back(value);
    while (end != first) {
        const std::uint8_t* start = end - 1;
        while (start != first && (start[-1] & 0x80) != 0)
            --start;
        std::uint64_t zigzag = 0;
        int shift = 0;
        for (const std::uint8_t* b = start; b != end; ++b, shift += 7)
            zigzag |= std::uint64_t{*b & 0x7Fu} << shift;
        const auto difference = static_cast<std::int64_t>(zigzag >> 1) ^ -static_cast<std::int64_t>(zigzag & 1);
        value = static_cast<std::uint32_t>(std::int64_t{value} - difference);
        positions.push_back(value);
        end = start;
    }
    return positions;
}

}  // namespace kestrion
