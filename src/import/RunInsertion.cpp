#include "import/RunInsertion.h"

#include <algorithm>
#include <memory>

#include "import/ImportMessages.h"
#include "lapdata/BinaryFile.h"
#include "lapdata/Errors.h"
#include "lapdata/LapTime.h"

namespace kestrion {

namespace {

// Code below indexes the record by its counts; a record from elsewhere must not lead it outside.
void RequireBounds(const TLapData& lapData)
{
    if (const std::string problem = CheckLapDataBounds(lapData); !problem.empty())
        throw FormatError(problem);
}

// "LapRun1.Txt" with diagnostics, nothing without.
class RunTrace {
public:
    explicit RunTrace(const ProgramState& state)
    {
        if (state.DiagnosticsOn)
            m_file = std::make_unique<BinaryFile>(InProgramDir(state, kRunTraceFile), BinaryFile::Mode::Create,
                                                  "trace file");
    }

    void Line(const Real& value)
    {
        if (!m_file)
            return;
        const std::string line = FormatTraceReal(value.Value()) + "\r\n";
        m_file->Write(line.data(), line.size());
    }

    void Close()
    {
        if (m_file)
            m_file->Close();
    }

private:
    std::unique_ptr<BinaryFile> m_file;
};

// The next Real of the speed work file, read in order; false at its end. A file that ends inside a
// Real cannot be read whole and is an error.
bool ReadNextReal(BinaryFile& speeds, Real& value)
{
    const std::size_t got = speeds.ReadSome(value.bytes.data(), value.bytes.size());
    if (got == 0)
        return false;
    if (got != value.bytes.size())
        throw IoError("Cannot read the speed work file " + Quoted(speeds.Path()) + ": it ends inside a 6-byte Real.");
    return true;
}

// Copies the Reals of the speed work file as laps 1, 2, ... of the run, as they stand; those past
// the last lap of the record are traced but not kept. Returns how many the file holds.
std::uint64_t CopyLapSpeeds(BinaryFile& speeds, RunTrace& trace, TLapData& lapData, int run)
{
    std::uint64_t laps = 0;
    Real speed;
    while (ReadNextReal(speeds, speed)) {
        trace.Line(speed);
        ++laps;
        if (laps <= kMaxLaps)
            lapData.Speed(static_cast<int>(laps), run) = speed;
    }
    return laps;
}

void TellLapsCut(Prompts& prompts, std::uint64_t laps)
{
    prompts.ShowMessage("Kestrion", "The replay has " + std::to_string(laps) + " laps, more than the " +
                                        std::to_string(kMaxLaps) + " that a run can hold. Its first " +
                                        std::to_string(kMaxLaps) + " laps were kept.");
}

}  // namespace

void AddRunFromSpeeds(const ShortString<8>& trackName, TLapData& lapData, const std::string& speedFileName,
                      const std::string& driverName, bool& runAdded, const ProgramState& state, Prompts& prompts)
{
    RequireBounds(lapData);
    BinaryFile speeds(speedFileName, BinaryFile::Mode::Read, "speed work file");
    RunTrace trace(state);
    lapData.TrackName.Assign(trackName.View());

    if (lapData.RunCount >= kMaxRuns) {
        prompts.ShowMessage("Data File Full", DataFileFullText(state.ReplayFileName));
        runAdded = false;
        speeds.Close();
        trace.Close();
        return;
    }

    const int run = ++lapData.RunCount;
    runAdded = true;
    const std::uint64_t laps = CopyLapSpeeds(speeds, trace, lapData, run);
    lapData.Laps(run) = static_cast<std::uint8_t>(std::min<std::uint64_t>(laps, kMaxLaps));
    lapData.Driver(run).Assign(driverName);
    speeds.Close();
    trace.Close();
    RemoveFileQuietly(speedFileName);
    if (laps > kMaxLaps)
        TellLapsCut(prompts, laps);
}

void FindSpeedRange(const TLapData& lapData, ProgramState& state)
{
    RequireBounds(lapData);
    state.MaxSpeed = Real{};
    state.MinLapTime = Real::FromExtended(99999.999L);
    for (int run = 1; run <= lapData.RunCount; ++run) {
        for (int lap = 2; lap <= lapData.Laps(run); ++lap) {
            const Real& s = lapData.Speed(lap, run);
            if (!(s.Value() > 0.0L))
                continue;
            if (s.Value() > state.MaxSpeed.Value())
                state.MaxSpeed = s;
            Real t;
            try {
                t = LapTime(state.TrackLength, s);
            } catch (const ArithmeticError& e) {
                throw ArithmeticError(e.what() +
                                      ("\nRun " + std::to_string(run) + ", lap " + std::to_string(lap) +
                                       ": the lap time of the speed " + ShortestText(s.ToDouble()) + " mph over " +
                                       ShortestText(state.TrackLength.ToDouble()) + " feet cannot be held."));
            }
            if (t.Value() < state.MinLapTime.Value())
                state.MinLapTime = t;
        }
    }
}

}  // namespace kestrion
