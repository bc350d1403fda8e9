#pragma once

#include <cstddef>
#include <string>

#include "import/ReplayCapture.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"

namespace kestrion {

enum class ReplaySpeedsOutcome {
    Written,         // "speed.dat" holds the lap speeds, the track constants are set
    Refused,         // the replay's track differs from the record's; the user was told
    NeedsTwoPasses,  // nothing decided: the import must read the replay through the work file
};

// What one reading may hold in memory: the forward steps of the lap being walked and the speeds
// of the laps already closed. Past either, the reading gives up for the two-pass import.
struct ReplaySpeedsLimits {
    std::size_t lapSteps = std::size_t{1} << 18;  // 1 MiB, some five hours of driving in one lap
    std::size_t laps = std::size_t{1} << 17;      // 768 KiB, about six GiB of an ordinary session
};

// What a walk over the replay collects for a capture of the run.
struct ReplayWalk {
    ReplayBlockObserver* blocks = nullptr;  // in: told of every block read, may be null
    PositionLog positions;                  // out: the values of the walk
    std::int64_t replaySize = 0;            // out
};

// The replay reader, the track lookup and the lap speed builder in one backward walk over the
// replay's record chain, without the position work file in between. Creates "replytmp.dat" empty
// at the start, as the reader does, so that the same files are touched and the same errors arise;
// on a refusal for the track it stays, empty. When the speeds are written, the work file is gone,
// "speed.dat" holds exactly the Reals that BuildLapSpeeds would write and state.LapUnits and
// state.TrackLength hold the replay's track.
// Gives NeedsTwoPasses, having changed nothing in state, when diagnostics are on, when the track
// lookup fails, when the arithmetic fails (the two-pass import then reports it where it arises)
// or when the reading would pass limits. Throws IoError and FormatError as ReadReplay does.
// With walk given, its observer is told of the blocks read, and when the speeds are written its
// log holds every value walked and its size the replay's.
ReplaySpeedsOutcome ReadReplayLapSpeeds(const std::string& ReplayFileName, ShortString<8>& ReplayTrackName,
                                        const TLapData& LapData, std::string& ReplayDriverName, ProgramState& state,
                                        Prompts& prompts, const ReplaySpeedsLimits& limits = {},
                                        ReplayWalk* walk = nullptr);

}  // namespace kestrion
