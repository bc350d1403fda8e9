#include "import/ReplayLapSpeeds.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "import/LapSpeeds.h"
#include "import/ReadReplay.h"
#include "import/ReplayFile.h"
#include "import/TrackTable.h"
#include "lapdata/BinaryFile.h"
#include "lapdata/Errors.h"

namespace kestrion {

namespace {

// Builds the lap speeds from positions visited backwards, last record first. The walk meets a lap's
// forward steps in reverse, so they are kept until the decrease below them closes the lap; then
// they are summed from the earliest, in driving order, exactly as the forward builder sums them.
// The stretch after the last decrease is summed too and dropped, so that every sample the forward
// builder computes is computed here as well. Lap speeds come out last lap first.
class BackwardLaps {
public:
    BackwardLaps(const ProgramState& trackState, const ReplaySpeedsLimits& limits)
        : m_sampler(trackState), m_limits(limits)
    {
        m_steps.reserve(std::min<std::size_t>(m_limits.lapSteps, 4096));
    }

    // Takes the next positions of the walk; false when the limits would be passed.
    bool Take(const std::uint32_t* values, std::size_t count)
    {
        std::size_t i = 0;
        if (m_first && count > 0) {
            m_later = values[i++];
            m_first = false;
        }
        for (; i < count; ++i) {
            const std::uint32_t v = values[i];
            if (m_later > v) {
                if (m_steps.size() == m_limits.lapSteps)
                    return false;
                m_steps.push_back(m_later - v);
            } else if (m_later < v && !CloseLap()) {
                return false;
            }
            m_later = v;
        }
        return true;
    }

    // Closes the first lap, the stretch up to the first decrease, or, when the replay never
    // decreases, sums its whole stretch and drops it; false past the limits.
    bool Finish() { return CloseLap(); }

    // Lap speeds in driving order.
    std::vector<Real> Speeds() const { return {m_speeds.rbegin(), m_speeds.rend()}; }

private:
    bool CloseLap()
    {
        for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
            m_sampler.AddStep(*step);
        const Real mean = m_sampler.CloseLap();
        m_steps.clear();
        if (!m_inLap) {
            m_inLap = true;
            return true;
        }
        if (m_speeds.size() == m_limits.laps)
            return false;
        m_speeds.push_back(mean);
        return true;
    }

    LapSampler m_sampler;
    const ReplaySpeedsLimits& m_limits;
    std::vector<std::uint32_t> m_steps;  // forward steps since the last decrease, latest first
    std::vector<Real> m_speeds;          // closed laps, latest first
    std::uint32_t m_later = 0;           // the position after the one visited, in driving order
    bool m_first = true;
    bool m_inLap = false;  // false while the walk is still in the stretch after the last decrease
};

}  // namespace

ReplaySpeedsOutcome ReadReplayLapSpeeds(const std::string& ReplayFileName, ShortString<8>& ReplayTrackName,
                                        const TLapData& LapData, std::string& ReplayDriverName, ProgramState& state,
                                        Prompts& prompts, const ReplaySpeedsLimits& limits, ReplayWalk* walk)
{
    // The traces list every position; only the two-pass import writes them.
    if (state.DiagnosticsOn)
        return ReplaySpeedsOutcome::NeedsTwoPasses;

    const std::string workPath = InProgramDir(state, kPositionWorkFile);
    ReplayFile replay(ReplayFileName, walk != nullptr ? walk->blocks : nullptr);
    BinaryFile work(workPath, BinaryFile::Mode::Create, "position work file");
    work.Close();

    ReplayDriverName = replay.DriverName();
    ReplayTrackName = replay.TrackName();
    if (ReplayTrackRefused(ReplayFileName, ReplayTrackName, LapData, prompts))
        return ReplaySpeedsOutcome::Refused;

    // The speeds need the track's constants before the walk; the two-pass import looks them up
    // after it. A failing lookup is left to that import, which reports it in its own place.
    ProgramState track = state;
    try {
        LoadTrackData(ReplayTrackName, track);
    } catch (const Error&) {
        return ReplaySpeedsOutcome::NeedsTwoPasses;
    }

    std::vector<Real> speeds;
    try {
        BackwardLaps laps(track, limits);
        constexpr std::size_t kBatch = 1 << 14;
        const auto batch = std::make_unique_for_overwrite<std::uint32_t[]>(walk == nullptr ? kBatch : 0);
        for (;;) {
            // With a capture the walk writes its values straight into the log.
            std::uint32_t* const values = walk == nullptr ? batch.get() : walk->positions.Room(kBatch);
            const std::size_t n = replay.NextPositions(values, kBatch);
            if (n == 0)
                break;
            if (!laps.Take(values, n))
                return ReplaySpeedsOutcome::NeedsTwoPasses;
            if (walk != nullptr)
                walk->positions.Took(n);
        }
        if (!laps.Finish())
            return ReplaySpeedsOutcome::NeedsTwoPasses;
        speeds = laps.Speeds();
    } catch (const ArithmeticError&) {
        return ReplaySpeedsOutcome::NeedsTwoPasses;
    }

    state.LapUnits = track.LapUnits;
    state.TrackLength = track.TrackLength;
    BinaryFile output(InProgramDir(state, kSpeedWorkFile), BinaryFile::Mode::Create, "speed work file");
    output.Write(speeds.data(), speeds.size() * sizeof(Real));
    output.Close();
    RemoveFileQuietly(workPath);
    if (walk != nullptr)
        walk->replaySize = replay.Size();
    return ReplaySpeedsOutcome::Written;
}

}  // namespace kestrion
