#pragma once

#include <string>

namespace kestrion {

// A lap that the user left out of the statistics, with the reason given. Such a lap is never
// clean: the statistics, the verdict and the analysis views pass over it, while the classic chart
// and the lap file keep it as it is.
struct ExcludedLap {
    int lap = 0;
    std::string reason;  // UTF-8
};

}  // namespace kestrion
