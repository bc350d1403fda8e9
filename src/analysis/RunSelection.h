#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lapdata/ExcludedLap.h"
#include "lapdata/LapData.h"
#include "lapdata/Real.h"

namespace kestrion {

// One run that an analysis looks at, from a lap file or from the run library.
struct SelectedRun {
    int number = 0;                     // a lap file's run number (1 to 10) or the run's library id
    std::string driver;                 // bytes as stored (Windows-1252, zero bytes kept)
    std::string setup;                  // bytes as stored
    std::vector<Real> lapSpeeds;        // laps 1 to the run's lap count, as stored
    std::vector<ExcludedLap> excluded;  // laps left out, by lap; never clean
};

// Where the runs of a selection come from, which decides how a run is named: "run 2" for a lap
// file's second run, "#12" for the library's run 12.
enum class RunSource { LapFile, Library };

// The runs an analysis looks at: any number of runs of one track.
struct RunSelection {
    RunSource source = RunSource::LapFile;
    std::string track;  // bytes
    std::vector<SelectedRun> runs;
};

// The runs 1 to RunCount of a lap data record, with no lap left out.
RunSelection SelectionOfLapData(const TLapData& lapData);

}  // namespace kestrion
