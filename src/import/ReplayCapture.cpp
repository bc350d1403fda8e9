#include "import/ReplayCapture.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "lapdata/Errors.h"

namespace kestrion {

namespace {

// The longest varint of a difference of two 32-bit values: 33 bits after the zigzag.
constexpr std::size_t kLongestVarint = 5;

}  // namespace

PositionLog::PositionLog(std::size_t mostLaps, std::size_t rawValues)
    : m_mostLaps(std::max<std::size_t>(mostLaps, 1)), m_rawValues(std::max<std::size_t>(rawValues, 1))
{
    m_latestFalls.resize(m_mostLaps);
}

void PositionLog::Take(const std::uint32_t* values, std::size_t count)
{
    std::copy_n(values, count, Room(count));
    Took(count);
}

std::uint32_t* PositionLog::Room(std::size_t count)
{
    if (m_rawCapacity - m_rawEnd >= count)
        return m_raw.get() + m_rawEnd;
    // Keeps the latest rawValues values as they are, fewer when no lap can need them all (the
    // oldest a lap can need is the fall's sample just before m_needFrom), and spills the rest.
    const std::size_t held = m_rawEnd - m_rawBegin;
    const std::uint64_t oldestNeeded = std::max(m_rawFirst, m_needFrom > 0 ? m_needFrom - 1 : 0);
    const std::size_t keep =
        std::min({held, m_rawValues, static_cast<std::size_t>(m_values - std::min(m_values, oldestNeeded))});
    Spill(held - keep);
    if (m_rawCapacity - keep >= count) {
        std::memmove(m_raw.get(), m_raw.get() + m_rawBegin, keep * sizeof(std::uint32_t));
    } else {
        const std::size_t capacity = std::max(3 * m_rawValues, keep + count);
        auto larger = std::make_unique_for_overwrite<std::uint32_t[]>(capacity);
        std::copy_n(m_raw.get() + m_rawBegin, keep, larger.get());
        m_raw = std::move(larger);
        m_rawCapacity = capacity;
    }
    m_rawBegin = 0;
    m_rawEnd = keep;
    return m_raw.get() + m_rawEnd;
}

void PositionLog::Took(std::size_t count)
{
    if (count == 0)
        return;
    const std::uint32_t* const values = m_raw.get() + m_rawEnd;
    // Walking backwards, a value above the one visited before it is a fall in driving order; the
    // first value of the walk has none before it. Falls are rare: each stretch is looked at as a
    // whole first.
    constexpr std::size_t kStretch = 16;
    std::uint32_t last = m_values == 0 ? values[0] : m_last;
    std::size_t i = 0;
    for (; i + kStretch <= count; i += kStretch) {
        bool rises = values[i] > last;
        for (std::size_t k = 1; k < kStretch; ++k)
            rises |= values[i + k] > values[i + k - 1];
        if (rises) {
            for (std::size_t k = 0; k < kStretch; ++k) {
                if (values[i + k] > last)
                    NoteFall(m_values + i + k);
                last = values[i + k];
            }
        }
        last = values[i + kStretch - 1];
    }
    for (; i < count; ++i) {
        if (values[i] > last)
            NoteFall(m_values + i);
        last = values[i];
    }
    m_rawEnd += count;
    m_values += count;
    m_last = last;
}

void PositionLog::NoteFall(std::uint64_t place)
{
    m_latestFalls[m_falls % m_mostLaps] = place;
    ++m_falls;
    // The oldest fall still in the ring is the oldest that a request can end with.
    if (m_falls > m_mostLaps)
        m_needFrom = m_latestFalls[(m_falls - m_mostLaps) % m_mostLaps];
}

void PositionLog::Spill(std::size_t count)
{
    if (count == 0)
        return;
    const std::uint32_t* const raw = m_raw.get() + m_rawBegin;
    if (m_needFrom > m_rawFirst) {
        // Every varint kept is of a value before those kept as they came, and none is needed any more.
        m_dropped += m_used;
        m_used = 0;
        m_keepFrom = m_dropped;
        m_spills.clear();
    } else {
        while (m_spills.size() > 1 && m_spills[1].first <= m_needFrom)
            m_spills.pop_front();
        if (!m_spills.empty())
            m_keepFrom = m_spills.front().second;
    }

    const std::uint64_t firstNeeded = std::max(m_rawFirst, m_needFrom);
    if (firstNeeded < m_rawFirst + count) {
        const auto from = static_cast<std::size_t>(firstNeeded - m_rawFirst);
        Reserve((count - from) * kLongestVarint);
        m_spills.emplace_back(firstNeeded, m_dropped + m_used);
        std::uint8_t* out = m_bytes.get() + m_used;
        std::uint32_t last = from == 0 ? m_lastSpilled : raw[from - 1];
        for (std::size_t i = from; i < count; ++i) {
            const std::uint32_t v = raw[i];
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
        m_used = static_cast<std::size_t>(out - m_bytes.get());
    }
    m_lastSpilled = raw[count - 1];
    m_rawBegin += count;
    m_rawFirst += count;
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
    // The laps-th fall in driving order is the walk's (falls - laps)-th, counted from 0; its sample
    // is the value visited just before the one that revealed it.
    const std::uint64_t revealedAt = m_latestFalls[(m_falls - laps) % m_mostLaps];
    const auto count = static_cast<std::size_t>(m_values - revealedAt + 1);
    std::vector<std::uint32_t> positions;
    positions.reserve(count);
    const std::size_t fromRaw = std::min(count, m_rawEnd - m_rawBegin);
    positions.insert(positions.end(), std::reverse_iterator(m_raw.get() + m_rawEnd),
                     std::reverse_iterator(m_raw.get() + m_rawEnd - fromRaw));
    if (positions.size() == count)
        return positions;

    std::uint32_t value = m_lastSpilled;
    positions.push_back(value);
    const std::uint8_t* const first = m_bytes.get();
    const std::uint8_t* end = first + m_used;
    while (positions.size() < count && end != first) {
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
