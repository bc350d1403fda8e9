#pragma once

#include "lapdata/BinaryFile.h"
#include "lapdata/ShortString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrion {

// The fixed places of a replay that the import reads.
inline constexpr std::int64_t kReplayHeaderSize = 48;
inline constexpr std::int64_t kReplayTrackNameOffset = 24;
inline constexpr std::int64_t kReplayDriverNameOffset = 208;
inline constexpr std::size_t kReplayDriverNameLength = 15;
// Smallest record that holds its position field and trailer.
inline constexpr std::int64_t kMinRecordLength = 9;

// One replay file opened for reading: its header, names and the record chain at its end, which is
// walked backwards from the last record. The file is closed when the object goes.
class ReplayFile {
public:
    // Opens the replay and reads its header. Throws IoError when it cannot be opened or read, and
    // FormatError when it is too short to hold the header and the driver name.
    explicit ReplayFile(const std::string& path);

    const std::string& Path() const { return m_path; }
    std::int64_t Size() const { return m_size; }
    // The record area base (header offset 0); it ends the record walk.
    std::int32_t Base() const { return m_base; }
    // Header bytes 24..31 with the zero bytes left out: 0 to 8 characters.
    ShortString<8> TrackName() const;
    // Bytes 208..222 as they stand, zero bytes included: always 15 characters.
    std::string DriverName();

    // Visits the position value of every record of the chain, from the last record of the file
    // back to the earliest one that the base lets the walk reach. The last record is always
    // visited. Throws FormatError naming the replay when a length field is 0, shorter than a
    // record, or points into the header or before the start of the file: the walk never hangs
    // and never reads outside the file.
    template <class Visit>
    void WalkRecords(Visit&& visit);

private:
    // The bytes [offset, offset + count) of the file, read in large blocks backwards.
    const std::uint8_t* Bytes(std::int64_t offset, std::size_t count);
    [[noreturn]] void Damaged(std::int64_t trailerOffset, const std::string& what) const;

    std::string m_path;
    BinaryFile m_file;
    std::int64_t m_size = 0;
    std::int32_t m_base = 0;
    std::uint8_t m_header[kReplayHeaderSize]{};
    std::vector<std::uint8_t> m_block;
    std::int64_t m_blockStart = 0;
};

template <class Visit>
void ReplayFile::WalkRecords(Visit&& visit)
{
    const std::int64_t stop = std::int64_t{m_base} + 16;
    std::int64_t p = m_size - 4;
    for (;;) {
        const std::uint8_t* trailer = Bytes(p, 2);
        const std::int64_t length = trailer[0] | (trailer[1] << 8);
        if (length == 0)
            Damaged(p, "a record length of 0");
        if (length < kMinRecordLength)
            Damaged(p, "a record length of " + std::to_string(length) +
                           ", too short for a record (at least 9 bytes)");
        const std::int64_t start = p - length + 4;
        if (start < kReplayHeaderSize)
            Damaged(p, "a record length of " + std::to_string(length) + " that points " +
                           (start < 0 ? "before the start of the file" : "into the header"));
        const std::uint8_t* v = Bytes(start + 2, 3);
        visit(static_cast<std::uint32_t>(v[0]) | (static_cast<std::uint32_t>(v[1]) << 8) |
              (static_cast<std::uint32_t>(v[2]) << 16));
        p = start - 4;
        if (p < stop)
            break;
    }
}

}  // namespace kestrion
