#include "import/LapSpeeds.h"

#include "lapdata/BinaryFile.h"
#include "lapdata/Errors.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace kestrion {

namespace {

std::int32_t LittleEndian32(const std::uint8_t* b)
{
    const auto at = [b](int i) { return static_cast<std::uint32_t>(b[i]); };
    return static_cast<std::int32_t>(at(0) | (at(1) << 8) | (at(2) << 16) | (at(3) << 24));
}

// The values of the position work file from its end back to its start, read in large blocks.
// Values stand at size - 4, size - 8, ... down to the last offset that is not negative.
class BackwardPositions {
public:
    explicit BackwardPositions(BinaryFile& file) : m_file(file), m_next(file.Size() - 4)
    {
        if (m_next < 0)
            throw IoError("Cannot read the position work file \"" + file.Path() + "\": it is " +
                          std::to_string(m_next + 4) + " bytes long, too short for one position.");
    }

    bool Next(std::int32_t& value)
    {
        if (m_next < 0)
            return false;
        if (m_next < m_blockStart)
            LoadBlockEndingAt(m_next + 4);
        value = LittleEndian32(m_block.data() + (m_next - m_blockStart));
        m_next -= 4;
        return true;
    }

private:
    static constexpr std::int64_t kBlockValues = 1 << 14;

    void LoadBlockEndingAt(std::int64_t end)
    {
        const std::int64_t values = std::min(kBlockValues, end / 4);
        m_blockStart = end - 4 * values;
        m_block.resize(static_cast<std::size_t>(4 * values));
        m_file.ReadAt(m_blockStart, m_block.data(), m_block.size());
    }

    BinaryFile& m_file;
    std::int64_t m_next;
    std::int64_t m_blockStart = std::numeric_limits<std::int64_t>::max();
    std::vector<std::uint8_t> m_block;
};

// The sum and count of the current lap's samples. The count is wide, so a very long lap is
// averaged over its true number of samples.
class LapAverage {
public:
    void Add(const Real& sample)
    {
        m_sum = Real::FromExtended(m_sum.Value() + sample.Value());
        ++m_count;
    }

    // The lap's mean as a Real (zero for a lap without samples, so that later laps keep their
    // numbers), and a fresh start for the next lap.
    Real Finish()
    {
        Real mean;
        if (m_count != 0)
            mean = Real::FromExtended(CheckedDivide(m_sum.Value(), static_cast<Extended>(m_count)));
        m_sum = Real{};
        m_count = 0;
        return mean;
    }

private:
    Real m_sum;
    std::uint64_t m_count = 0;
};

// The speed work file and, with diagnostics, its trace.
class SpeedOutput {
public:
    explicit SpeedOutput(const ProgramState& state)
        : m_speeds(InProgramDir(state, kSpeedWorkFile), BinaryFile::Mode::Create, "speed work file")
    {
        if (state.DiagnosticsOn)
            m_trace = std::make_unique<BinaryFile>(InProgramDir(state, kSpeedTraceFile), BinaryFile::Mode::Create,
                                                   "trace file");
    }

    const std::string& Path() const { return m_speeds.Path(); }

    void Append(const Real& speed)
    {
        m_speeds.Write(speed.bytes.data(), speed.bytes.size());
        if (m_trace) {
            const std::string line = FormatTraceReal(speed.Value()) + "\r\n";
            m_trace->Write(line.data(), line.size());
        }
    }

    void Close()
    {
        m_speeds.Close();
        if (m_trace)
            m_trace->Close();
    }

private:
    BinaryFile m_speeds;
    std::unique_ptr<BinaryFile> m_trace;
};

// Walks the positions in driving order: a forward step adds its sample to the lap, a step back
// ends the lap, a standstill does nothing.
void WalkPositions(BackwardPositions& positions, SpeedOutput& output, const ProgramState& state)
{
    LapAverage lap;
    std::int32_t previous = 0;
    if (!positions.Next(previous))
        return;
    std::int32_t current = 0;
    while (positions.Next(current)) {
        if (current > previous) {
            const Real s = SampleSpeed(current, previous, state);
            if (s.Value() > 0.0L)
                lap.Add(s);
        } else if (current < previous) {
            output.Append(lap.Finish());
        }
        previous = current;
    }
}

}  // namespace

Real SampleSpeed(std::int32_t current, std::int32_t previous, const ProgramState& state)
{
    const auto step = static_cast<Extended>(std::int64_t{current} - std::int64_t{previous});
    const Real feetPerSample =
        Real::FromExtended(state.TrackLength.Value() * CheckedDivide(step, static_cast<Extended>(state.LapUnits)));
    const Real feetPerSecond = Real::FromExtended(feetPerSample.Value() * 15.0L);
    const Real feetPerMinute = Real::FromExtended(feetPerSecond.Value() * 60.0L);
    const Real feetPerHour = Real::FromExtended(feetPerMinute.Value() * 60.0L);
    return Real::FromExtended(feetPerHour.Value() * kReciprocalFeetPerMile);
}

void BuildLapSpeeds(std::string& fileName, const ProgramState& state)
{
    BinaryFile positionFile(fileName, BinaryFile::Mode::Read, "position work file");
    SpeedOutput output(state);
    BackwardPositions positions(positionFile);
    WalkPositions(positions, output, state);
    positionFile.Close();
    output.Close();
    RemoveFileQuietly(fileName);
    fileName = output.Path();
}

}  // namespace kestrion
