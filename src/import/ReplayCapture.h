#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
// then handed out in driving order. Each value is kept as the zigzag LEB128 varint of its
// difference to the value visited before it (the first against 0): about two bytes a sample of
// ordinary driving. The values are rebuilt from the last one visited, walking the varints back
// (the last byte of a varint is the one with its top bit clear).
//
// Only the first mostLaps laps are ever asked for, and the walk meets them last: once it has met
// more than mostLaps falls (a value below the one before it, in driving order), what it visited
// before the mostLaps-th latest fall can never be asked for and is dropped, so a long session
// costs no more than its first mostLaps laps.
class PositionLog {
public:
    explicit PositionLog(std::size_t mostLaps = kMaxLaps);

    // The next values of the walk, last record first.
    void Take(const std::uint32_t* values, std::size_t count);

    // Values visited and falls met so far.
    std::uint64_t Values() const { return m_values; }
    std::uint64_t Falls() const { return m_falls; }

    // The values in driving order from the earliest one up to and including the sample of the
    // laps-th fall, the first sample after the end of lap laps; none for 0 laps. laps must not
    // exceed Falls() or mostLaps.
    std::vector<std::uint32_t> DrivingOrder(std::size_t laps) const;

private:
    // A fall as the walk meets it: where the varint of the value that reveals it starts (counted
    // from the first byte ever written), and that value's place in the walk.
    struct Fall {
        std::uint64_t offset = 0;
        std::uint64_t value = 0;
    };

    // Makes room for at least bytes more, dropping the bytes no lap can need first.
    void Reserve(std::size_t bytes);

    std::size_t m_mostLaps;
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    std::uint64_t m_dropped = 0;      // bytes dropped before m_bytes[0]
    std::uint64_t m_keepFrom = 0;     // bytes before this offset are never needed
    std::vector<Fall> m_latestFalls;  // the latest mostLaps falls, a ring indexed by fall number
    std::uint64_t m_values = 0;
    std::uint64_t m_falls = 0;
    std::uint32_t m_last = 0;  // the value visited last
};

}  // namespace kestrion
