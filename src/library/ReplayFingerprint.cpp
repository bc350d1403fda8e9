/*
 * Computes a replay's fingerprint by hashing its chunks one by one, in whatever order they come,
 * and then hashing the list of chunk hashes. BlockRead takes the chunks that an import happens to
 * read whole, m_hashed remembers which are done, and Finish reads the rest from the file before it
 * combines them. FingerprintOfFile goes the same way with no blocks offered, so both give the same
 * value for the same bytes.
 */
#include "library/ReplayFingerprint.h"

#include <xxhash.h>
#if defined(__x86_64__)
// The hashes with the widest vector instructions the processor has (AVX2, AVX-512), chosen when
// first called; the same values as the plain ones, a few times faster.
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <cstring>
#include <memory>

#include "lapdata/BinaryFile.h"
#include "lapdata/Errors.h"

namespace kestrion {

namespace {

std::array<std::uint8_t, 16> ChunkHash(const std::uint8_t* bytes, std::size_t size)
{
    // The canonical form has one byte order on every machine, so stored hashes can be compared
    // across platforms.
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes, size));
    std::array<std::uint8_t, 16> out{};
    std::memcpy(out.data(), canonical.digest, out.size());
    return out;
}

std::size_t ChunkCount(std::int64_t size)
{
    // Rounds up, so a short last chunk counts too: 65537 bytes make two chunks, and an empty file
    // makes none.
    return static_cast<std::size_t>((size + kFingerprintChunkSize - 1) / kFingerprintChunkSize);
}

}  // namespace

ReplayFingerprinter::ReplayFingerprinter(std::int64_t fileSize)
    : m_size(std::max<std::int64_t>(0, fileSize)), m_chunks(ChunkCount(m_size)), m_hashed(m_chunks.size(), false)
{
}

void ReplayFingerprinter::BlockRead(std::int64_t offset, const std::uint8_t* bytes, std::size_t size)
{
    const std::int64_t end = offset + static_cast<std::int64_t>(size);
    // The first chunk that begins at or after offset, since one cut off at the block's front
    // cannot be hashed here: an offset of 100 starts at chunk 1.
    const std::int64_t first = (offset + kFingerprintChunkSize - 1) / kFingerprintChunkSize;
    for (std::int64_t chunk = first; chunk < static_cast<std::int64_t>(m_chunks.size()); ++chunk) {
        const std::int64_t start = chunk * kFingerprintChunkSize;
        // The last chunk ends with the file, so it counts as whole although it may be short.
        const std::int64_t stop = std::min(m_size, start + kFingerprintChunkSize);
        if (stop > end)
            break;
        const auto index = static_cast<std::size_t>(chunk);
        if (m_hashed[index])
            continue;
        m_chunks[index] = ChunkHash(bytes + (start - offset), static_cast<std::size_t>(stop - start));
        m_hashed[index] = true;
    }
}

Fingerprint ReplayFingerprinter::Finish(const std::string& path)
{
    if (std::find(m_hashed.begin(), m_hashed.end(), false) != m_hashed.end()) {
        // The file is opened only when a chunk is still missing. Its size must match, because both
        // the division into chunks and the seed come from m_size.
        BinaryFile file(path, BinaryFile::Mode::Read, "replay");
        if (file.Size() != m_size)
            throw IoError("The replay " + Quoted(path) + " changed while it was read: it has " +
                          std::to_string(file.Size()) + " bytes now, " + std::to_string(m_size) + " before.");
        const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kFingerprintChunkSize);
        for (std::size_t chunk = 0; chunk < m_chunks.size(); ++chunk) {
            if (m_hashed[chunk])
                continue;
            const std::int64_t start = static_cast<std::int64_t>(chunk) * kFingerprintChunkSize;
            const auto length = static_cast<std::size_t>(std::min(m_size - start, kFingerprintChunkSize));
            file.ReadAt(start, buffer.get(), length);
            m_chunks[chunk] = ChunkHash(buffer.get(), length);
            m_hashed[chunk] = true;
        }
    }
    XXH3_state_t* state = XXH3_createState();
    if (state == nullptr)
        throw std::bad_alloc();
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> owned(state, &XXH3_freeState);
    XXH3_128bits_reset_withSeed(state, static_cast<XXH64_hash_t>(m_size));
    for (const auto& chunk : m_chunks)
        XXH3_128bits_update(state, chunk.data(), chunk.size());
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state));
    Fingerprint out{};
    std::memcpy(out.data(), canonical.digest, out.size());
    return out;
}

Fingerprint FingerprintOfFile(const std::string& path)
{
    std::int64_t size = 0;
    {
        BinaryFile file(path, BinaryFile::Mode::Read, "replay");
        size = file.Size();
    }
    return ReplayFingerprinter(size).Finish(path);
}

std::string FingerprintText(const Fingerprint& fingerprint)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : fingerprint) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

}  // namespace kestrion
