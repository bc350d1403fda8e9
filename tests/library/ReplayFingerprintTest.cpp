/*
 * Checks that a replay's fingerprint depends on its content and not on how the bytes arrived:
 * overlapping blocks handed over from the end down must give what FingerprintOfFile gives. The
 * fingerprinter is told the size first, then gets the blocks, and Finish reads from the file the
 * chunks it was not given. A changed bit, an added byte and a file of another size than announced
 * are tried as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TempDir.h"
#include "library/ReplayFingerprint.h"

namespace kestrion {
namespace {

using testing::TempDir;

std::string Content(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    unsigned x = seed;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        // Takes the top byte, since the low bits of such a generator repeat after a few steps.
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// Hands blocks of the file to the fingerprinter as the import reads them: from the end down,
// each starting on a chunk boundary, overlapping the one above.
Fingerprint FingerprintByBlocks(const std::string& path, const std::string& bytes, std::int64_t blockSize,
                                std::int64_t lowest)
{
    const auto size = static_cast<std::int64_t>(bytes.size());
    ReplayFingerprinter fingerprinter(size);
    std::int64_t end = size;
    // blockSize has to be a multiple of the chunk size and larger than one chunk. The next block
    // ends one chunk above this one's start, so with blocks of a single chunk the walk would never
    // move down.
    while (end > lowest) {
        const std::int64_t aligned = (end + kFingerprintChunkSize - 1) / kFingerprintChunkSize * kFingerprintChunkSize;
        const std::int64_t start = std::max<std::int64_t>(0, aligned - blockSize);
        const std::int64_t stop = std::min(size, aligned);
        fingerprinter.BlockRead(start, reinterpret_cast<const std::uint8_t*>(bytes.data()) + start,
                                static_cast<std::size_t>(stop - start));
        end = start + 100;  // the next block reaches into this one, as a record that straddles
        // Without this stop, end would be 100 again each time and the loop would not finish when
        // lowest is 0.
        if (start == 0)
            break;
    }
    return fingerprinter.Finish(path);
}

TEST(ReplayFingerprint, IsTheSameHoweverTheBlocksCame)
{
    TempDir dir;
    struct Case {
        std::size_t size;
        std::int64_t blockSize;
        std::int64_t lowest;  // where the walk stops: chunks below it the fingerprinter reads itself
    };
    const std::vector<Case> cases = {
        {0, 1 << 18, 0},
        {100, 1 << 18, 0},
        {kFingerprintChunkSize, 1 << 18, 0},
        {kFingerprintChunkSize * 5 + 17, 1 << 18, 0},
        {kFingerprintChunkSize * 9 + 1, 1 << 17, 300000},
        {1 << 21, 1 << 18, 1 << 20},
    };
    for (const auto& c : cases) {
        const std::string bytes = Content(c.size, static_cast<unsigned>(c.size));
        dir.Write("a.rpl", bytes);
        EXPECT_EQ(FingerprintByBlocks(dir.File("a.rpl"), bytes, c.blockSize, c.lowest),
                  FingerprintOfFile(dir.File("a.rpl")))
            << c.size << " bytes";
    }
}

TEST(ReplayFingerprint, TellsReplaysApart)
{
    TempDir dir;
    const std::string bytes = Content(kFingerprintChunkSize * 3, 7);
    dir.Write("a.rpl", bytes);
    std::string changed = bytes;
    // Flips the lowest bit of one byte in the second of three chunks.
    changed[kFingerprintChunkSize + 5] = static_cast<char>(changed[kFingerprintChunkSize + 5] ^ 1);
    dir.Write("b.rpl", changed);
    dir.Write("c.rpl", bytes + std::string(1, '\0'));  // one zero byte more
    const Fingerprint a = FingerprintOfFile(dir.File("a.rpl"));
    EXPECT_NE(a, FingerprintOfFile(dir.File("b.rpl")));
    EXPECT_NE(a, FingerprintOfFile(dir.File("c.rpl")));
    EXPECT_EQ(FingerprintText(a).size(), 32u);
}

TEST(ReplayFingerprint, ReportsAReplayThatChangedSize)
{
    TempDir dir;
    dir.Write("a.rpl", Content(1000, 1));
    // Announces 2000 bytes for a file of 1000, and as no block is handed over, Finish has to find
    // that out from the file.
    ReplayFingerprinter fingerprinter(2000);
    EXPECT_THROW(fingerprinter.Finish(dir.File("a.rpl")), IoError);
}

}  // namespace
}  // namespace kestrion
