/*
 * Turns a replay into the position work file that the lap speeds are later built from. ReadReplay
 * opens the files, takes the names from the replay, has ReplayTrackRefused compare its track with
 * the record, and then copies positions batch by batch in the order the replay hands them out.
 * With diagnostics on, each position also passes as a text line through BufferedOutput on its way
 * to the trace file.
 */
#include "import/ReadReplay.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <memory>

#include "import/ImportMessages.h"
#include "import/ReplayFile.h"
#include "lapdata/BinaryFile.h"

namespace kestrion {

namespace {

// Collects output in memory and writes it in large pieces.
class BufferedOutput {
public:
    explicit BufferedOutput(BinaryFile& file) : m_file(file), m_buffer(new char[kCapacity]) {}
    void Append(const char* data, std::size_t count)
    {
        // One piece must fit in kCapacity, since a flush frees no more than that; a trace line has
        // at most 14 bytes.
        if (kCapacity - m_used < count)
            Flush();
        std::copy_n(data, count, m_buffer.get() + m_used);
        m_used += count;
    }
    void Flush()
    {
        m_file.Write(m_buffer.get(), m_used);
        m_used = 0;
    }

private:
    static constexpr std::size_t kCapacity = 1 << 18;
    BinaryFile& m_file;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
};

}  // namespace

bool ReplayTrackRefused(const std::string& ReplayFileName, const ShortString<8>& ReplayTrackName,
                        const TLapData& LapData, Prompts& prompts)
{
    // A record with runs but status 0 (made by hand or by another program) would otherwise have
    // every run relabelled with the new track.
    const bool holdsData = LapData.Status != kStatusEmpty || LapData.RunCount > 0;
    if (!holdsData || ReplayTrackName.SameAs(LapData.TrackName))
        return false;
    prompts.ShowMessage("Track Mis-match",
                        TrackMismatchText(ReplayFileName, ReplayTrackName.View(), LapData.TrackName.View()));
    return true;
}

bool ReadReplay(const std::string& ReplayFileName, ShortString<8>& ReplayTrackName, const TLapData& LapData,
                std::string& ReplayDriverName, const ProgramState& state, Prompts& prompts)
{
    const std::string workPath = InProgramDir(state, kPositionWorkFile);
    // Opened before the work file is created, so an exception here leaves an earlier work file as
    // it was.
    ReplayFile replay(ReplayFileName);
    BinaryFile work(workPath, BinaryFile::Mode::Create, "position work file");
    std::unique_ptr<BinaryFile> trace;
    if (state.DiagnosticsOn)
        trace =
            std::make_unique<BinaryFile>(InProgramDir(state, kReplayTraceFile), BinaryFile::Mode::Create, "trace file");

    // Set before the track check, so the caller holds the replay's names even when it is refused.
    ReplayDriverName = replay.DriverName();
    ReplayTrackName = replay.TrackName();

    if (ReplayTrackRefused(ReplayFileName, ReplayTrackName, LapData, prompts)) {
        work.Close();
        if (trace)
            trace->Close();
        return false;
    }

    // Positions come in large batches; each batch becomes its work file entries in place.
    constexpr std::size_t kBatch = 1 << 16;
    const auto batch = std::make_unique_for_overwrite<std::uint32_t[]>(kBatch);
    std::unique_ptr<BufferedOutput> traceOut;
    if (trace)
        traceOut = std::make_unique<BufferedOutput>(*trace);
    while (const std::size_t n = replay.NextPositions(batch.get(), kBatch)) {
        // The text is made first, because on a big-endian machine the conversion below overwrites
        // the batch in place.
        if (traceOut) {
            for (std::size_t i = 0; i < n; ++i) {
                char line[16];
                auto [end, ec] = std::to_chars(line, line + 12, batch[i]);
                (void)ec;  // 12 characters hold every 24-bit value
                *end++ = '\r';
                *end++ = '\n';
                traceOut->Append(line, static_cast<std::size_t>(end - line));
            }
        }
        auto* bytes = reinterpret_cast<std::uint8_t*>(batch.get());
        if constexpr (std::endian::native != std::endian::little) {
            for (std::size_t i = 0; i < n; ++i) {
                // Copied out before its own four bytes are overwritten: 0x00012345 becomes 45 23
                // 01 00.
                const std::uint32_t v = batch[i];
                for (int k = 0; k < 4; ++k)
                    bytes[4 * i + k] = static_cast<std::uint8_t>(v >> (8 * k));
            }
        }
        work.Write(bytes, 4 * n);
    }
    // BufferedOutput has no destructor that flushes, so without this call the last lines would be
    // lost.
    if (traceOut)
        traceOut->Flush();
    work.Close();
    if (trace)
        trace->Close();
    return true;
}

}  // namespace kestrion
