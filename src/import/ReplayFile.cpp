#include "import/ReplayFile.h"

#include "lapdata/Errors.h"

#include <algorithm>

namespace kestrion {

namespace {
constexpr std::int64_t kBlockSize = 1 << 16;
}

ReplayFile::ReplayFile(const std::string& path)
    : m_path(path), m_file(path, BinaryFile::Mode::Read, "replay")
{
    m_size = m_file.Size();
    if (m_size < kReplayHeaderSize)
        throw FormatError("The replay \"" + m_path + "\" is too short for a replay: it has " +
                          std::to_string(m_size) + " bytes, and its header alone needs 48.");
    m_file.ReadAt(0, m_header, sizeof m_header);
    m_base = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_header[0]) |
                                       (static_cast<std::uint32_t>(m_header[1]) << 8) |
                                       (static_cast<std::uint32_t>(m_header[2]) << 16) |
                                       (static_cast<std::uint32_t>(m_header[3]) << 24));
}

ShortString<8> ReplayFile::TrackName() const
{
    std::string name;
    for (std::int64_t i = kReplayTrackNameOffset; i < kReplayTrackNameOffset + 8; ++i) {
        if (m_header[i] != 0)
            name += static_cast<char>(m_header[i]);
    }
    ShortString<8> result;
    result.Assign(name);
    return result;
}

std::string ReplayFile::DriverName()
{
    const std::int64_t end = kReplayDriverNameOffset + static_cast<std::int64_t>(kReplayDriverNameLength);
    if (m_size < end)
        throw FormatError("The replay \"" + m_path + "\" is too short for a replay: it has " +
                          std::to_string(m_size) + " bytes and ends before the driver name (bytes " +
                          "208 to 222).");
    const std::uint8_t* bytes = Bytes(kReplayDriverNameOffset, kReplayDriverNameLength);
    return std::string(reinterpret_cast<const char*>(bytes), kReplayDriverNameLength);
}

const std::uint8_t* ReplayFile::Bytes(std::int64_t offset, std::size_t count)
{
    const auto n = static_cast<std::int64_t>(count);
    if (offset < 0 || offset + n > m_size)
        throw FormatError("The replay \"" + m_path + "\" is damaged: a read at offset " +
                          std::to_string(offset) + " lies outside the file.");
    const std::int64_t blockEnd = m_blockStart + static_cast<std::int64_t>(m_block.size());
    if (offset < m_blockStart || offset + n > blockEnd) {
        // The walk goes backwards, so the new block ends with the bytes asked for.
        const std::int64_t end = std::min(m_size, std::max(offset + n, offset + kBlockSize / 2));
        const std::int64_t start = std::max<std::int64_t>(0, end - kBlockSize);
        m_block.resize(static_cast<std::size_t>(end - start));
        m_file.ReadAt(start, m_block.data(), m_block.size());
        m_blockStart = start;
    }
    return m_block.data() + (offset - m_blockStart);
}

void ReplayFile::Damaged(std::int64_t trailerOffset, const std::string& what) const
{
    throw FormatError("The replay \"" + m_path + "\" is damaged: the record whose trailer is at offset " +
                      std::to_string(trailerOffset) + " gives " + what + ".");
}

}  // namespace kestrion
