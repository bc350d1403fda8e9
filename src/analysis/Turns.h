#pragma once

#include <optional>
#include <vector>

namespace kestrion {

// The boundaries of the turns of a lap, from 0 to length, found from the mean speed along the lap
// at the grid's positions: one segment per corner.
std::vector<double> TurnBoundaries(const std::vector<double>& grid, const std::vector<std::optional<double>>& speed,
                                   double length);

}  // namespace kestrion
