#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "lapdata/LapData.h"
#include "lapdata/Real.h"

namespace kestrion {

// Sees the bytes of the replay as the import reads them (for a fingerprint of the content).
class ReplayBlockObserver {
public:
    virtual ~ReplayBlockObserver() = default;
    // A block of the file at offset; blocks come from the end of the file down, may overlap,
    // and each starts at a multiple of kReplayChunkSize (or at 0); a block ends at a multiple
    // of kReplayChunkSize or at the end of the file.
    virtual void BlockRead(std::int64_t offset, const std::uint8_t* bytes, std::size_t size) = 0;
};

inline constexpr std::int64_t kReplayChunkSize = 1 << 16;

// What an import that added a run hands over for the run library.
struct ReplayCapture {
    ReplayBlockObserver* blocks = nullptr;  // in: told of every block read, may be null
    bool captured = false;                  // out: true when the run was added and the rest is set
    // out: the position values in driving order, from the earliest record up to and including the
    // first sample after the end of the last lap the run keeps (the sample of its closing fall);
    // none for a run without laps.
    std::vector<std::uint32_t> positions;
    std::int32_t lapUnits = 0;  // out: the track constants the speeds were built with
    Real trackLength;
    std::int64_t replaySize = 0;
};

// The position values of a backward walk over a replay, kept compactly until the walk is over and
// then handed out in driving order.
//
// Only the first mostLaps laps are ever asked for, and the walk meets them last: once it has met
// more than mostLaps falls (a value below the one before it, in driving order), what it visited
// before the mostLaps-th latest fall can never be asked for and is dropped, so a long session
// costs no more than its first mostLaps laps.
//
// The latest values of the walk are kept as they come, written in place by the walk (Room, Took),
// which costs next to nothing: of those a lap may need, the latest rawValues stay so (up to three
// times as many values are held between clean-ups), enough for the first laps of most sessions.
// Older values that may still be asked for (laps longer than that, or few of them) are kept as
// the zigzag LEB128 varint of their difference to the value visited before them, about two bytes
// a sample of ordinary driving; they are rebuilt from the value after them, walking the varints
// back (the last byte of a varint is the one with its top bit clear).
class PositionLog {
public:
    explicit PositionLog(std::size_t mostLaps = kMaxLaps, std::size_t rawValues = std::size_t{1} << 17);

    // The next values of the walk, last record first.
    void Take(const std::uint32_t* values, std::size_t count);
    // The same in place: room for the next count values, to be written there and handed over
    // with Took (the first count of them at most); a later Room may move it.
    std::uint32_t* Room(std::size_t count);
    void Took(std::size_t count);

    // Values visited and falls met so far.
    std::uint64_t Values() const { return m_values; }
    std::uint64_t Falls() const { return m_falls; }

    // The values in driving order from the earliest one up to and including the sample of the
    // laps-th fall, the first sample after the end of lap laps; none for 0 laps. laps must not
    // exceed Falls() or mostLaps.
    std::vector<std::uint32_t> DrivingOrder(std::size_t laps) const;

private:
    // The walk has met a fall: the value at place (counted from 0 in the walk) is above the one
    // before it.
    void NoteFall(std::uint64_t place);
    // Moves the oldest count values kept as they came into the varints, or drops them where no
    // lap can need them.
    void Spill(std::size_t count);
    // Makes room for at least bytes more varint bytes, dropping those no lap can need first.
    void Reserve(std::size_t bytes);

    std::size_t m_mostLaps;
    std::size_t m_rawValues;
    std::uint64_t m_values = 0;
    std::uint64_t m_falls = 0;
    std::uint32_t m_last = 0;  // the value visited last
    // The places of the values that revealed the latest mostLaps falls, a ring by fall number.
    std::vector<std::uint64_t> m_latestFalls;
    std::uint64_t m_needFrom = 0;  // the varints of the values before this place are never needed

    // The latest values as they came, m_raw[m_rawBegin] to m_raw[m_rawEnd - 1].
    std::unique_ptr<std::uint32_t[]> m_raw;
    std::size_t m_rawCapacity = 0;
    std::size_t m_rawBegin = 0;
    std::size_t m_rawEnd = 0;
    std::uint64_t m_rawFirst = 0;     // the place of m_raw[m_rawBegin]
    std::uint32_t m_lastSpilled = 0;  // the value before it (0 before the first)

    // The varints of the values spilled and still needed, up to the one before m_raw[m_rawBegin].
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    std::uint64_t m_dropped = 0;   // bytes dropped before m_bytes[0]
    std::uint64_t m_keepFrom = 0;  // bytes before this offset are never needed
    // Where the varints of each spill start: the place of its first value and the byte offset.
    std::deque<std::pair<std::uint64_t, std::uint64_t>> m_spills;
};

}  // namespace kestrion
