#include "import/ReadReplay.h"

#include "import/ReplayFile.h"
#include "lapdata/BinaryFile.h"

#include <charconv>
#include <memory>
#include <vector>

namespace kestrion {

namespace {

// Collects output in memory and writes it in large pieces.
class BufferedOutput {
public:
    explicit BufferedOutput(BinaryFile& file) : m_file(file) { m_buffer.reserve(kCapacity); }
    void Append(const char* data, std::size_t count)
    {
        if (m_buffer.size() + count > kCapacity)
            Flush();
        m_buffer.insert(m_buffer.end(), data, data + count);
    }
    void Flush()
    {
        m_file.Write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

private:
    static constexpr std::size_t kCapacity = 1 << 16;
    BinaryFile& m_file;
    std::vector<char> m_buffer;
};

}  // namespace

bool ReadReplay(const std::string& ReplayFileName, ShortString<8>& ReplayTrackName,
                const TLapData& LapData, std::string& ReplayDriverName, const ProgramState& state,
                Prompts& prompts)
{
    const std::string workPath = InProgramDir(state, kPositionWorkFile);
    ReplayFile replay(ReplayFileName);
    BinaryFile work(workPath, BinaryFile::Mode::Create, "position work file");
    std::unique_ptr<BinaryFile> trace;
    if (state.DiagnosticsOn)
        trace = std::make_unique<BinaryFile>(InProgramDir(state, kReplayTraceFile),
                                             BinaryFile::Mode::Create, "trace file");

    ReplayDriverName = replay.DriverName();
    ReplayTrackName = replay.TrackName();

    if (LapData.Status != kStatusEmpty && !ReplayTrackName.SameAs(LapData.TrackName)) {
        prompts.ShowMessage("Track Mis-match", "Replay Track Does Not Match Lap Data Track !");
        work.Close();
        if (trace)
            trace->Close();
        return false;
    }

    BufferedOutput workOut(work);
    std::unique_ptr<BufferedOutput> traceOut;
    if (trace)
        traceOut = std::make_unique<BufferedOutput>(*trace);
    replay.WalkRecords([&](std::uint32_t position) {
        const char entry[4] = {static_cast<char>(position & 0xFF), static_cast<char>((position >> 8) & 0xFF),
                               static_cast<char>((position >> 16) & 0xFF), 0};
        workOut.Append(entry, sizeof entry);
        if (traceOut) {
            char line[16];
            auto [end, ec] = std::to_chars(line, line + 12, position);
            (void)ec;
            *end++ = '\r';
            *end++ = '\n';
            traceOut->Append(line, static_cast<std::size_t>(end - line));
        }
    });
    workOut.Flush();
    work.Close();
    if (traceOut) {
        traceOut->Flush();
        trace->Close();
    }
    return true;
}

}  // namespace kestrion
