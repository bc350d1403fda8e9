#include "charts/ChartGeometry.h"

#include <algorithm>
#include <cmath>

#include "lapdata/Errors.h"

namespace kestrion {

namespace {
// Beyond this a tenth-of-a-second count could overflow while the scale is rounded up.
constexpr Extended kTenthsLimit = 0x1p62L;

// Below this magnitude a value's nearest integer fits 64 bits with room to spare.
constexpr Extended kFastRoundLimit = 0x1p62L;

// The nearest integer to value (|value| < kFastRoundLimit), a half to the even neighbour. Every
// chart coordinate is rounded here, so it avoids what is slow on extended values: floor and fmod,
// and the change of the rounding mode that a truncating conversion needs. llrint rounds in the
// current mode, which leaves it at most one away; the exact difference corrects that.
std::int64_t NearestEven(Extended value)
{
    std::int64_t nearest = std::llrint(value);
    const Extended difference = value - static_cast<Extended>(nearest);
    const bool odd = (nearest & 1) != 0;
    if (difference > 0.5L || (difference == 0.5L && odd))
        ++nearest;
    else if (difference < -0.5L || (difference == -0.5L && odd))
        --nearest;
    return nearest;
}
}  // namespace

int LapStep(int maxLaps)
{
    // Integer division equals the truncated floating-point quotient for positive operands.
    return kPlotWidth / (std::max(maxLaps, 0) + 1);
}

Extended RoundHalfEven(Extended value)
{
    if (!std::isfinite(value))
        return value;
    if (std::fabs(value) < kFastRoundLimit) {
        const std::int64_t nearest = NearestEven(value);
        return static_cast<Extended>(nearest) == value ? value : static_cast<Extended>(nearest);
    }
    const Extended below = std::floor(value);
    const Extended fraction = value - below;  // exact: it only keeps the fraction bits of value
    if (fraction > 0.5L)
        return below + 1.0L;
    if (fraction < 0.5L)
        return below;
    return std::fmod(below, 2.0L) == 0.0L ? below : below + 1.0L;
}

int ToPixel(Extended value)
{
    if (std::isnan(value))
        throw ArithmeticError("Invalid floating point operation: a chart coordinate is not a number.");
    if (std::fabs(value) < kFastRoundLimit)
        return static_cast<int>(std::clamp<std::int64_t>(NearestEven(value), -kCoordinateLimit, kCoordinateLimit));
    return value > 0.0L ? kCoordinateLimit : -kCoordinateLimit;
}

std::array<Point, 4> LapMarker(int x, int y)
{
    return {Point{x - 1, y - 2}, Point{x - 1, y + 2}, Point{x + 1, y + 2}, Point{x + 1, y - 2}};
}

SpeedScale ComputeSpeedScale(Real maxSpeed)
{
    SpeedScale scale;
    scale.hi = Real::FromExtended(maxSpeed.Value() + 5.0L);
    scale.lo = Real::FromExtended(scale.hi.Value() - 45.0L);
    return scale;
}

bool HasSpeedPoint(Real speed, Real scaleLo)
{
    const Extended s = speed.Value();
    return s > 0.0L && s > scaleLo.Value();
}

int SpeedPointY(Real speed, Real scaleLo)
{
    const Extended above = (speed.Value() - scaleLo.Value()) * 10.0L;
    return ToPixel(static_cast<Extended>(kPlotHeight) - above);
}

std::int64_t TimeScaleTop(Real minLapTime)
{
    const Extended tenths = std::trunc(minLapTime.Value() * 10.0L);
    if (!(std::fabs(tenths) < kTenthsLimit))
        throw ArithmeticError(
            "Invalid floating point operation: the shortest lap time is too large "
            "for the lap-time scale.");
    auto t = static_cast<std::int64_t>(tenths);
    while (t % 10 != 0)
        ++t;
    t += 45;
    return t / 10;
}

Real TimeScaleHiOf(Real minLapTime)
{
    return Real::FromExtended(static_cast<Extended>(TimeScaleTop(minLapTime)));
}

int TimePointY(Real lapTime, Real scaleHi)
{
    return ToPixel((scaleHi.Value() - lapTime.Value()) * 45.0L);
}

int TimeStartY(Real firstLapTime, Real scaleHi)
{
    return ToPixel((firstLapTime.Value() - scaleHi.Value()) * 45.0L);
}

}  // namespace kestrion
