#pragma once

#include <string>
#include <vector>

#include "analysis/RunSelection.h"
#include "analysis/TraceAnalysis.h"
#include "lapdata/Real.h"

namespace kestrion {

class RunLibrary;

// The positions of a selection's runs from the run library: a library run's own replay, or for a
// lap file's run the library run it matches (track, driver, setup and lap speeds, as FindRun
// matches them). A run the library does not hold, or whose replay kept no positions, has none.
// library may be null (no library): then no run has positions. Throws LibraryError when the
// library cannot be read.
TraceInput TraceInputOf(const RunSelection& selection, Real trackLength, const RunLibrary* library);

// The runs of the input without positions, named, and how to give them some: empty when every run
// has positions. E.g. "Run 2 and run 3 have no positions in the run library: add their replays
// with kestrion-cli library add --setup NAME REPLAY (or import them again)."
std::string MissingPositionsNote(const TraceInput& input);

}  // namespace kestrion
