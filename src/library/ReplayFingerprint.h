#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/ReplayCapture.h"
#include "library/RunLibrary.h"

namespace kestrion {

// The fingerprint of a replay: XXH3's 128-bit hash, seeded with the file's size, of the 128-bit
// XXH3 hashes (canonical bytes) of its 64 KiB chunks in file order. Chunked so that the import can
// hash the blocks it reads anyway, in the order it reads them (from the end of the file down);
// fast enough that it costs an import little, and enough to know a replay again. Not a defence
// against a forged replay.
inline constexpr std::int64_t kFingerprintChunkSize = kReplayChunkSize;
class ReplayFingerprinter : public ReplayBlockObserver {
public:
    explicit ReplayFingerprinter(std::int64_t fileSize);

    // Hashes every chunk that lies whole in the block and is not hashed yet.
    void BlockRead(std::int64_t offset, const std::uint8_t* bytes, std::size_t size) override;

    // Reads and hashes the chunks of the file at path that no block held, and gives the
    // fingerprint. Throws IoError when the file cannot be read or its size changed.
    Fingerprint Finish(const std::string& path);

private:
    std::int64_t m_size;
    std::vector<std::array<std::uint8_t, 16>> m_chunks;
    std::vector<bool> m_hashed;
};

// The fingerprint of the file at path, every chunk read. Throws IoError.
Fingerprint FingerprintOfFile(const std::string& path);

// The fingerprint in 32 lower-case hexadecimal digits.
std::string FingerprintText(const Fingerprint& fingerprint);

}  // namespace kestrion
