#pragma once

#include "lapdata/Real.h"

namespace kestrion {

// The time in seconds of a lap driven at speed (mph) on a track of trackLength feet:
// trackLength / speed x 60 x 60 x (the extended value nearest 1/5280), left to right in extended
// precision, stored once as a Real. The speed range and the lap-time chart both use it, so the
// fastest lap's time equals MinLapTime bit for bit. Throws ArithmeticError for a speed of 0.
Real LapTime(Real trackLength, Real speed);

}  // namespace kestrion
