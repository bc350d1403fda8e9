#pragma once

#include <array>
#include <string>

#include "analysis/RunStats.h"
#include "lapdata/LapData.h"
#include "lapdata/Real.h"

namespace kestrion {

// Returns what a chart of the record shows, in words for a screen reader: the view, the track and,
// for each run held, its driver and setup, best lap and clean average (run statistics), or that it
// is hidden or has no lap that counts. Names are decoded to UTF-8. Throws ArithmeticError when a
// lap time overflows, as the lap-time chart does.
std::string DescribeChart(const TLapData& lapData, Real trackLength, const std::string& viewName,
                          const std::array<bool, kMaxRuns>& hidden);
// The same from the run statistics of the record already computed (an analysis holds them).
std::string DescribeChart(const TLapData& lapData, const RecordStats& stats, const std::string& viewName,
                          const std::array<bool, kMaxRuns>& hidden);

}  // namespace kestrion
