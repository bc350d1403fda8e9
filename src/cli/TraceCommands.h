#pragma once

#include <optional>
#include <string>

#include "analysis/TraceAnalysis.h"
#include "cli/Arguments.h"
#include "cli/CommandTable.h"
#include "cli/RunInput.h"

namespace kestrion::cli {

// trace LAPFILE|--runs ID,ID... [--points G] [--reference N] [--units mph|kmh] [--json]: each run's
// mean speed, time into the lap and gap to the reference along the lap, from the runs' positions
// in the run library. Returns the exit code; throws UsageError, Refusal and the core's errors.
int TraceCommand(const CommandCall& call);

// segments LAPFILE|--runs ID,ID... [--sectors N | --turns] [--reference N] [--json]: each run's
// time in every sector or turn against the reference's, and the theoretical best laps.
int SegmentsCommand(const CommandCall& call);

// The analysis along the lap of the runs read: their positions, traces and segments.
struct AlongTheLap {
    TraceInput input;
    TraceAnalysis trace;
    SegmentAnalysis segments;
    std::string note;  // the runs without positions and how to add them; empty when every run has them
};

// The settings of --points, --sectors, --turns and --reference (the options a command does not
// take are never given). Throws UsageError for a value out of range and for --sectors with --turns.
TraceSettings ParseTraceSettings(const CommandArgs& parsed);

// The positions of the input's runs from the run library (none without a library; a lap file's
// library that cannot be read gives none), traced and cut into segments. A reference that names
// none of the runs is a usage error, one with fewer than 2 analysed laps is refused. When none of
// the runs has positions (and there is a run): throws Refusal when requirePositions, else returns
// nothing. With TraceDetail::LapsOnly the trace holds no values along the grid (segments need none).
std::optional<AlongTheLap> AnalyseAlongTheLap(const CommandCall& call, const RunInput& input,
                                              const TraceSettings& settings, bool requirePositions,
                                              TraceDetail detail = TraceDetail::AlongTheLap);

}  // namespace kestrion::cli
