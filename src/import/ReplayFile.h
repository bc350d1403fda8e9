#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "import/ReplayCapture.h"
#include "lapdata/BinaryFile.h"
#include "lapdata/ShortString.h"

namespace kestrion {

// The fixed places of a replay that the import reads.
inline constexpr std::int64_t kReplayHeaderSize = 48;
inline constexpr std::int64_t kReplayTrackNameOffset = 24;
inline constexpr std::int64_t kReplayDriverNameOffset = 208;
inline constexpr std::size_t kReplayDriverNameLength = 15;
inline constexpr std::int64_t kReplayNamesEnd = kReplayDriverNameOffset + kReplayDriverNameLength;
// Smallest record that holds its position field and trailer.
inline constexpr std::int64_t kMinRecordLength = 9;

// One replay file opened for reading: its header, names and the record chain at its end, which is
// walked backwards from the last record. The file is closed when the object goes.
class ReplayFile {
public:
    // Opens the replay and reads its header. Throws IoError when it cannot be opened or read, and
    // FormatError when it is too short to hold the header and the driver name. blocks, when given,
    // is told of every block that the walk reads.
    explicit ReplayFile(const std::string& path, ReplayBlockObserver* blocks = nullptr);

    const std::string& Path() const { return m_path; }
    std::int64_t Size() const { return m_size; }
    // The record area base (header offset 0); it ends the record walk.
    std::int32_t Base() const { return m_base; }
    // Header bytes 24..31 with the zero bytes left out: 0 to 8 characters.
    ShortString<8> TrackName() const;
    // Bytes 208..222 as they stand, zero bytes included: always 15 characters.
    std::string DriverName() const;

    // Visits the position value of every record of the chain, from the last record of the file
    // back to the earliest one that the base lets the walk reach. The last record is always
    // visited. Throws FormatError naming the replay when a length field is 0, shorter than a
    // record, or points into the header or before the start of the file: the walk never hangs
    // and never reads outside the file.
    template <class Visit>
    void WalkRecords(Visit&& visit);

    // The same walk in batches: writes the position values of the next records (at most max) to
    // out and returns how many; 0 once the walk is over. A damaged record throws as above, once
    // every value before it has been handed out.
    std::size_t NextPositions(std::uint32_t* out, std::size_t max);

private:
    // Reads count bytes at offset with one positioned read (the walk moves backwards, so no file
    // position is kept). Throws IoError, also when the file ends before them.
    void ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t count) const;
    // Reads the block of the file that holds the bytes below end: it ends at the first chunk
    // boundary at or above end (or at the end of the file) and starts a block size below that (or
    // at 0), so that every chunk in it is whole. Tells the observer and asks the kernel to fetch
    // the stretch below it, which the walk reads next: its read-ahead only follows forward reads.
    void LoadWindowBelow(std::int64_t end);
    [[noreturn]] void Damaged(std::int64_t trailerOffset, std::int64_t length, std::int64_t start) const;

    std::string m_path;
    ReplayBlockObserver* m_blocks = nullptr;
    BinaryFile m_file;  // read with positioned reads on its descriptor only
    std::int64_t m_size = 0;
    std::int32_t m_base = 0;
    std::uint8_t m_start[kReplayNamesEnd]{};  // the header and the driver name
    std::unique_ptr<std::uint8_t[]> m_block;  // the part of the file that the walk reads now
    std::int64_t m_blockStart = 0;
    std::int64_t m_fetchedFrom = -1;  // start of the stretch the kernel was asked to fetch; -1: none
    std::int64_t m_next = -1;         // offset of the next record's trailer; -1 before the walk
    bool m_walkOver = false;
};

template <class Visit>
void ReplayFile::WalkRecords(Visit&& visit)
{
    std::uint32_t batch[1024];
    while (const std::size_t n = NextPositions(batch, std::size(batch))) {
        for (std::size_t i = 0; i < n; ++i)
            visit(batch[i]);
    }
}

}  // namespace kestrion
