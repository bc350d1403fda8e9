#pragma once

#include <array>
#include <string>

#include "charts/ChartView.h"
#include "lapdata/Real.h"

namespace kestrion {

// One scale label and the value it shows.
struct LabelValue {
    ScaleLabel label;
    Extended value;
};

// Returns the values of the five labels of the speed chart, in the order they are set: Lo, Hi,
// Mid, HiMid, LoMid, computed in extended precision from the stored scale.
std::array<LabelValue, 5> SpeedScaleLabels(Real scaleHi, Real scaleLo);

// Returns the values of the five labels of the lap-time chart, in the order they are set: Hi, Lo,
// Mid, HiMid, LoMid, computed in extended precision from the stored top of the scale.
std::array<LabelValue, 5> TimeScaleLabels(Real scaleHi);

// Returns the caption of a scale label: the value rounded to at most four significant digits and
// at most three decimals (ties away from zero, on the exact binary value), shown with three
// decimals, or as 1E5 / 9.999E4 when more than four digits stand before the separator. A value
// that rounds to zero shows as 0.000 without a sign; NaN and infinities as NAN, INF, -INF.
std::string FormatScaleLabel(Extended value, char decimalSeparator);

}  // namespace kestrion
