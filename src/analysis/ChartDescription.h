#pragma once

#include <array>
#include <string>

#include "analysis/RunSelection.h"
#include "analysis/RunStats.h"
#include "lapdata/LapData.h"
#include "lapdata/Real.h"

namespace kestrion {

// Returns what a chart of the selection shows, in words for a screen reader: the view, the track
// and, for each run, its driver and setup, best lap and clean average (run statistics over the
// selection's runs), or that it is hidden (by its place) or has no clean lap. Names are decoded to
// UTF-8.
std::string DescribeChart(const RunSelection& selection, const RecordStats& stats, const std::string& viewName,
                          const ByPlace<bool>& hidden);
// The same for a lap data record: nothing held when it is empty. Throws ArithmeticError when a lap
// time overflows, as the lap-time chart does.
std::string DescribeChart(const TLapData& lapData, Real trackLength, const std::string& viewName,
                          const std::array<bool, kMaxRuns>& hidden);
// The same from the run statistics of the record already computed (an analysis holds them).
std::string DescribeChart(const TLapData& lapData, const RecordStats& stats, const std::string& viewName,
                          const std::array<bool, kMaxRuns>& hidden);

}  // namespace kestrion
