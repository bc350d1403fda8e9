#include "analysis/Turns.h"

namespace kestrion {

// The whole lap as one stretch until the turn finder is in.
std::vector<double> TurnBoundaries(const std::vector<double>& /*grid*/,
                                   const std::vector<std::optional<double>>& /*speed*/, double length)
{
    return {0.0, length};
}

}  // namespace kestrion
