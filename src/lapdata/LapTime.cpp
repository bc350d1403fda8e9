/*
 * Turns feet and mph into seconds: 5280 feet at 60 mph gives 88, 5280, 316800, then about 60.
 */
#include "lapdata/LapTime.h"

namespace kestrion {

Real LapTime(Real trackLength, Real speed)
{
    Extended t = CheckedDivide(trackLength.Value(), speed.Value());
    t = t * 60.0L;
    t = t * 60.0L;
    t = t * kReciprocalFeetPerMile;
    return Real::FromExtended(t);
}

}  // namespace kestrion
