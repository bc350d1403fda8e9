#include "charts/ScaleLabels.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace kestrion {

std::array<LabelValue, 5> SpeedScaleLabels(Real scaleHi, Real scaleLo)
{
    const Extended hi = scaleHi.Value();
    const Extended lo = scaleLo.Value();
    const Extended half = (hi - lo) * 0.5L;
    return {{
        {ScaleLabel::Lo, lo},
        {ScaleLabel::Hi, hi},
        {ScaleLabel::Mid, lo + half},
        {ScaleLabel::HiMid, hi - half * 0.5L},
        {ScaleLabel::LoMid, lo + (hi - lo) * 0.5L * 0.5L},
    }};
}

std::array<LabelValue, 5> TimeScaleLabels(Real scaleHi)
{
    const Extended hi = scaleHi.Value();
    return {{
        {ScaleLabel::Hi, hi},
        {ScaleLabel::Lo, hi - 10.0L},
        {ScaleLabel::Mid, hi - 5.0L},
        {ScaleLabel::HiMid, hi - 2.5L},
        {ScaleLabel::LoMid, hi - 7.5L},
    }};
}

namespace {

// The exact decimal expansion of a positive finite value as its digits and the number of them
// that stand before the decimal point.
struct ExactDecimal {
    std::string digits;
    int integerDigits = 0;
};

ExactDecimal ExpandExactly(Extended magnitude)
{
    // magnitude = m * 2^e with a 64-bit m, so 64 - e decimals hold it exactly and to_chars never
    // rounds. Callers pass magnitudes of at least 1e-4, which keeps that count below 80.
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    const int decimals = std::max(0, 64 - exponent);
    std::string text(4940 + static_cast<std::size_t>(decimals), '\0');  // 4933 integer digits at most
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::fixed, decimals);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));

    ExactDecimal exact;
    const auto point = text.find('.');
    exact.integerDigits = static_cast<int>(point == std::string::npos ? text.size() : point);
    exact.digits = text;
    if (point != std::string::npos)
        exact.digits.erase(point, 1);
    return exact;
}

// A value rounded for a label: units * 10^-decimals, where decimals may be negative.
struct RoundedLabel {
    std::uint64_t units = 0;
    int decimals = 0;
};

RoundedLabel RoundForLabel(const ExactDecimal& exact)
{
    const std::string& d = exact.digits;
    const auto first = static_cast<int>(d.find_first_not_of('0'));
    const int leadingPosition = exact.integerDigits - first;  // digits before the point, <= 0 below 1
    RoundedLabel rounded;
    rounded.decimals = std::min(3, 4 - leadingPosition);
    // Index of the last digit kept; every digit up to it belongs to the rounded value.
    const int last = std::min(exact.integerDigits - 1 + rounded.decimals, static_cast<int>(d.size()) - 1);
    for (int i = 0; i <= last; ++i)
        rounded.units = rounded.units * 10 + static_cast<std::uint64_t>(d[static_cast<std::size_t>(i)] - '0');
    const int dropped = last + 1;
    if (dropped < static_cast<int>(d.size()) && d[static_cast<std::size_t>(dropped)] >= '5')
        ++rounded.units;
    return rounded;
}

std::string Scientific(std::string digits, int integerDigits, char separator)
{
    digits.erase(digits.find_last_not_of('0') + 1);
    std::string text(1, digits[0]);
    if (digits.size() > 1) {
        text += separator;
        text.append(digits, 1);
    }
    return text + 'E' + std::to_string(integerDigits - 1);
}

std::string Fixed(std::string digits, int decimals, char separator)
{
    if (static_cast<int>(digits.size()) <= decimals)
        digits.insert(0, static_cast<std::size_t>(decimals + 1) - digits.size(), '0');
    const std::size_t integerDigits = digits.size() - static_cast<std::size_t>(decimals);
    std::string fraction = digits.substr(integerDigits);
    fraction.resize(3, '0');
    return digits.substr(0, integerDigits) + separator + fraction;
}

}  // namespace

std::string FormatScaleLabel(Extended value, char decimalSeparator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    const std::string zero = std::string("0") + decimalSeparator + "000";
    const Extended magnitude = std::fabs(value);
    // Below 0.0005 everything rounds to zero; 1e-4 leaves a wide margin to that edge.
    if (magnitude < 1e-4L)
        return zero;

    const RoundedLabel rounded = RoundForLabel(ExpandExactly(magnitude));
    if (rounded.units == 0)
        return zero;
    const std::string digits = std::to_string(rounded.units);
    const int integerDigits = static_cast<int>(digits.size()) - rounded.decimals;
    const std::string sign = value < 0 ? "-" : "";
    if (integerDigits > 4)
        return sign + Scientific(digits, integerDigits, decimalSeparator);
    return sign + Fixed(digits, rounded.decimals, decimalSeparator);
}

}  // namespace kestrion
