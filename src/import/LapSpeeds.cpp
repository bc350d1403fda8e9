#include "import/LapSpeeds.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>

#include "lapdata/BinaryFile.h"
#include "lapdata/Errors.h"

namespace kestrion {

namespace {

std::int32_t LittleEndian32(const std::uint8_t* b)
{
    const auto at = [b](int i) { return static_cast<std::uint32_t>(b[i]); };
    return static_cast<std::int32_t>(at(0) | (at(1) << 8) | (at(2) << 16) | (at(3) << 24));
}

// The position work file from its end back to its start, handed out in large blocks whose values
// are visited from the block's end. Values stand at size - 4, size - 8, ... down to the last offset
// that is not negative.
class BackwardPositions {
public:
    explicit BackwardPositions(BinaryFile& file) : m_file(file), m_end(file.Size())
    {
        if (m_end < 4)
            throw IoError("Cannot read the position work file \"" + file.Path() + "\": it is " + std::to_string(m_end) +
                          " bytes long, too short for one position.");
        m_block = std::make_unique_for_overwrite<std::uint8_t[]>(
            static_cast<std::size_t>(4 * std::min<std::int64_t>(kBlockValues, m_end / 4)));
    }

    // Reads the next block towards the start of the file; false when every value has been read.
    bool NextBlock(const std::uint8_t*& begin, const std::uint8_t*& end)
    {
        if (m_end < 4)
            return false;
        const std::int64_t values = std::min(kBlockValues, m_end / 4);
        const std::int64_t start = m_end - 4 * values;
        m_file.ReadAt(start, m_block.get(), static_cast<std::size_t>(4 * values));
        m_end = start;
        begin = m_block.get();
        end = begin + 4 * values;
        return true;
    }

private:
    static constexpr std::int64_t kBlockValues = 1 << 16;

    BinaryFile& m_file;
    std::int64_t m_end;
    std::unique_ptr<std::uint8_t[]> m_block;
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
    LapSampler lap(state);
    bool first = true;
    std::int32_t previous = 0;
    const std::uint8_t* begin = nullptr;
    const std::uint8_t* end = nullptr;
    while (positions.NextBlock(begin, end)) {
        const std::uint8_t* at = end;
        if (first) {
            at -= 4;
            previous = LittleEndian32(at);
            first = false;
        }
        while (at != begin) {
            at -= 4;
            const std::int32_t current = LittleEndian32(at);
            if (current > previous)
                lap.AddStep(static_cast<std::uint32_t>(std::int64_t{current} - std::int64_t{previous}));
            else if (current < previous)
                output.Append(lap.CloseLap());
            previous = current;
        }
    }
}

}  // namespace

Real SampleSpeed(std::int32_t current, std::int32_t previous, const ProgramState& state)
{
    return SampleSpeedOfStep(std::int64_t{current} - std::int64_t{previous}, state);
}

Real SampleSpeedOfStep(std::int64_t units, const ProgramState& state)
{
    const auto step = static_cast<Extended>(units);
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

void LapSampler::Fill(Entry& entry, std::uint32_t step)
{
    const Real speed = SampleSpeedOfStep(step, m_state);
    const bool positive = speed.bytes[0] != 0 && (speed.bytes[5] & 0x80u) == 0;
    entry = {positive ? LapSpeedSum::Split(speed) : LapSpeedSum::Parts{}, 0, step, -1};
}

Real LapSampler::CloseLap()
{
    Real mean;
    if (m_count != 0)
        mean = Real::FromExtended(CheckedDivide(m_sum.Sum().Value(), static_cast<Extended>(m_count)));
    m_sum = LapSpeedSum{};
    m_count = 0;
    return mean;
}

LapSpeedSum::Parts LapSpeedSum::Added(Parts sum, Parts s)
{
    if (sum.significand == 0)
        return s;
    // The larger of the two, shifted to the smaller one's exponent, plus the smaller one: the
    // exact sum, in units of the smaller one's last place.
    int shift = sum.exponent - s.exponent;
    std::uint64_t larger = sum.significand;
    std::uint64_t smaller = s.significand;
    int unitExponent = s.exponent;
    if (shift < 0) {
        shift = -shift;
        std::swap(larger, smaller);
        unitExponent = sum.exponent;
    }
    if (shift <= kMaxExactShift) {
        const std::uint64_t exact = (larger << shift) + smaller;
        // Keep the leading 40 bits; a 1 in the next bit rounds up, as a store to a Real does.
        int dropped = static_cast<int>(std::bit_width(exact)) - kSignificandBits;
        std::uint64_t kept = (exact >> dropped) + ((exact >> (dropped - 1)) & 1u);
        if (kept == (kLeadingBit << 1)) {
            kept >>= 1;
            ++dropped;
        }
        if (unitExponent + dropped <= 255)
            return {kept, unitExponent + dropped};
    }
    // A rounded extended sum, or an overflow: the Real's own store decides (and throws).
    return Split(Real::FromExtended(Joined(sum).Value() + Joined(s).Value()));
}

Real LapSpeedSum::Joined(Parts parts)
{
    Real r;
    if (parts.significand == 0)
        return r;
    const std::uint64_t fraction = parts.significand & (kLeadingBit - 1);
    r.bytes[0] = static_cast<std::uint8_t>(parts.exponent);
    for (int i = 1; i <= 4; ++i)
        r.bytes[i] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
    r.bytes[5] = static_cast<std::uint8_t>(fraction >> 32);
    return r;
}

}  // namespace kestrion
