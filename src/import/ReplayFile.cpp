#include "import/ReplayFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "lapdata/Errors.h"

namespace kestrion {

namespace {

// One load where the machine is little-endian: the length read is the step of the walk's chain.
std::uint16_t LittleEndian16(const std::uint8_t* b)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t v;
        std::memcpy(&v, b, sizeof v);
        return v;
    }
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// Large enough that the system calls cost little beside the copying, small enough to stay in the
// processor's second-level cache while the walk reads it. A whole number of chunks, and the part
// of a block below the end asked for (at least kBlockSize - kReplayChunkSize + 1 bytes) is longer
// than the longest record.
constexpr std::int64_t kBlockSize = 1 << 18;
static_assert(kBlockSize % kReplayChunkSize == 0 && kBlockSize - kReplayChunkSize > 0xFFFF);
// How much of the file below the block being walked the kernel is asked to fetch ahead.
constexpr std::int64_t kFetchAhead = 4 * kBlockSize;
// How far below the record being read the walk asks the cache for bytes: some twenty records.
constexpr std::uintptr_t kPrefetchDistance = 2048;

}  // namespace

ReplayFile::ReplayFile(const std::string& path, ReplayBlockObserver* blocks)
    : m_path(path), m_blocks(blocks), m_file(path, BinaryFile::Mode::Read, "replay")
{
    m_size = m_file.Size();
    if (m_size < kReplayHeaderSize)
        throw FormatError("The replay \"" + m_path + "\" is too short for a replay: it has " + std::to_string(m_size) +
                          " bytes, and its header alone needs 48.");
    // The header and the driver name in one read; the driver name is checked when it is asked for.
    ReadAt(0, m_start, static_cast<std::size_t>(std::min(m_size, kReplayNamesEnd)));
    m_base = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(m_start[0]) | (static_cast<std::uint32_t>(m_start[1]) << 8) |
        (static_cast<std::uint32_t>(m_start[2]) << 16) | (static_cast<std::uint32_t>(m_start[3]) << 24));
}

void ReplayFile::ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t count) const
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(m_file.Descriptor(), buffer + done, count - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw IoError(DescribeIoFailure("read the replay", m_path, errno));
        if (got == 0)
            throw IoError("Cannot read \"" + m_path + "\" (replay): the file ends before offset " +
                          std::to_string(offset + static_cast<std::int64_t>(count)) + '.');
        done += static_cast<std::size_t>(got);
    }
}

ShortString<8> ReplayFile::TrackName() const
{
    std::string name;
    for (std::int64_t i = kReplayTrackNameOffset; i < kReplayTrackNameOffset + 8; ++i) {
        if (m_start[i] != 0)
            name += static_cast<char>(m_start[i]);
    }
    ShortString<8> result;
    result.Assign(name);
    return result;
}

std::string ReplayFile::DriverName() const
{
    if (m_size < kReplayNamesEnd)
        throw FormatError("The replay \"" + m_path + "\" is too short for a replay: it has " + std::to_string(m_size) +
                          " bytes and ends before the driver name (bytes " + "208 to 222).");
    return std::string(reinterpret_cast<const char*>(m_start + kReplayDriverNameOffset), kReplayDriverNameLength);
}

std::size_t ReplayFile::NextPositions(std::uint32_t* out, std::size_t max)
{
    if (m_walkOver)
        return 0;
    if (m_next < 0) {
        m_next = m_size - 4;
        LoadWindowBelow(m_size);
    }
    const std::int64_t stop = std::int64_t{m_base} + 16;
    std::size_t n = 0;
    while (n < max) {
        // The walk runs on offsets into the block: each record's place depends on the length read
        // before it, so this chain of reads sets the pace. The limits are set once per block.
        const std::uint8_t* const block = m_block.get();
        const std::int64_t headerEnd = kReplayHeaderSize - m_blockStart;
        const std::int64_t stopBelow = stop - m_blockStart;
        std::int64_t i = m_next - m_blockStart;
        while (n < max && i >= 0) {
            // Asking the cache for the bytes some records further down keeps each read of the
            // chain from waiting on the slower caches.
            const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(block + i) - kPrefetchDistance;
            __builtin_prefetch(reinterpret_cast<const void*>(ahead));
            __builtin_prefetch(reinterpret_cast<const void*>(ahead - 64));
            const std::int64_t length = LittleEndian16(block + i);
            const std::int64_t start = i - length + 4;
            if (length < kMinRecordLength || start < headerEnd) {
                m_next = i + m_blockStart;
                if (n > 0)
                    return n;
                Damaged(m_next, length, start + m_blockStart);
            }
            // A record that begins below the block is read again with the next block.
            if (start + 2 < 0)
                break;
            const std::uint8_t* v = block + start + 2;
            out[n++] = static_cast<std::uint32_t>(v[0]) | (static_cast<std::uint32_t>(v[1]) << 8) |
                       (static_cast<std::uint32_t>(v[2]) << 16);
            i = start - 4;
            if (i < stopBelow) {
                m_walkOver = true;
                return n;
            }
        }
        m_next = i + m_blockStart;
        // The next block ends with the next record's trailer; it holds the longest record.
        if (n < max)
            LoadWindowBelow(m_next + 4);
    }
    return n;
}

void ReplayFile::LoadWindowBelow(std::int64_t end)
{
    if (!m_block)
        m_block =
            std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(std::min(m_size, kBlockSize)));
    const std::int64_t aligned = (end + kReplayChunkSize - 1) / kReplayChunkSize * kReplayChunkSize;
    const std::int64_t start = std::max<std::int64_t>(0, aligned - kBlockSize);
    const std::int64_t blockEnd = std::min(m_size, aligned);
    ReadAt(start, m_block.get(), static_cast<std::size_t>(blockEnd - start));
    m_blockStart = start;
    if (m_blocks)
        m_blocks->BlockRead(start, m_block.get(), static_cast<std::size_t>(blockEnd - start));
    // Only a hint: where it fails the walk reads the same bytes, just with more waiting. Each
    // block is asked for once, when it comes within kFetchAhead of the walk (the first time, all
    // of that stretch): the kernel looks at every page of a stretch asked for, cached or not.
    const std::int64_t aheadStart = std::max<std::int64_t>(0, start - kFetchAhead);
    const std::int64_t aheadEnd = m_fetchedFrom < 0 ? start : m_fetchedFrom;
    if (aheadStart < aheadEnd) {
        (void)::posix_fadvise(m_file.Descriptor(), static_cast<off_t>(aheadStart),
                              static_cast<off_t>(aheadEnd - aheadStart), POSIX_FADV_WILLNEED);
        m_fetchedFrom = aheadStart;
    }
}

void ReplayFile::Damaged(std::int64_t trailerOffset, std::int64_t length, std::int64_t start) const
{
    std::string what;
    if (length == 0)
        what = "a record length of 0";
    else if (length < kMinRecordLength)
        what = "a record length of " + std::to_string(length) + ", too short for a record (at least 9 bytes)";
    else
        what = "a record length of " + std::to_string(length) + " that points " +
               (start < 0 ? "before the start of the file" : "into the header");
    throw FormatError("The replay \"" + m_path + "\" is damaged: the record whose trailer is at offset " +
                      std::to_string(trailerOffset) + " gives " + what + ".");
}

}  // namespace kestrion
