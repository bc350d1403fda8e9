#include "lapdata/Real.h"

#include "lapdata/Errors.h"

#include <charconv>
#include <cmath>

namespace kestrion {

namespace {
constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kFractionBits;
}  // namespace

Extended Real::Value() const
{
    if (bytes[0] == 0)
        return 0.0L;
    std::uint64_t fraction = 0;
    for (int i = 4; i >= 1; --i)
        fraction = (fraction << 8) | bytes[i];
    fraction |= std::uint64_t{bytes[5] & 0x7Fu} << 32;
    const Extended magnitude =
        std::ldexp(static_cast<Extended>(kHiddenBit | fraction), bytes[0] - kBias - kFractionBits);
    return (bytes[5] & 0x80u) != 0 ? -magnitude : magnitude;
}

Real Real::FromExtended(Extended value)
{
    if (std::isnan(value))
        throw ArithmeticError("Invalid floating point operation: a value that is not a number "
                              "cannot be stored.");
    if (std::isinf(value))
        throw ArithmeticError("Floating point overflow: an infinite value cannot be stored.");
    Real result;
    if (value == 0.0L)
        return result;

    const bool negative = std::signbit(value);
    int exponent = 0;
    // magnitude = m * 2^exponent with m in [0.5, 1); the 64 bits of m are exact in an integer.
    const Extended m = std::frexp(std::fabs(value), &exponent);
    const auto significand = static_cast<std::uint64_t>(std::ldexp(m, 64));
    std::uint64_t kept = significand >> 24;  // leading 1 and 39 fraction bits
    if (((significand >> 23) & 1u) != 0)
        ++kept;
    int biased = exponent - 1 + kBias;
    if (kept == (kHiddenBit << 1)) {  // carry out of the top bit
        kept >>= 1;
        ++biased;
    }
    if (biased <= 0)
        return result;
    if (biased > 255)
        throw ArithmeticError("Floating point overflow: the value is too large for a 6-byte Real.");

    const std::uint64_t fraction = kept & (kHiddenBit - 1);
    result.bytes[0] = static_cast<std::uint8_t>(biased);
    for (int i = 1; i <= 4; ++i)
        result.bytes[i] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
    result.bytes[5] = static_cast<std::uint8_t>((fraction >> 32) | (negative ? 0x80u : 0u));
    return result;
}

Extended CheckedDivide(Extended numerator, Extended denominator)
{
    if (denominator == 0.0L) {
        if (numerator == 0.0L || std::isnan(numerator))
            throw ArithmeticError("Invalid floating point operation: 0 divided by 0.");
        throw ArithmeticError("Floating point division by zero.");
    }
    return CheckFinite(numerator / denominator, "a division");
}

Extended CheckFinite(Extended value, const char* what)
{
    if (std::isnan(value))
        throw ArithmeticError(std::string("Invalid floating point operation in ") + what + '.');
    if (std::isinf(value))
        throw ArithmeticError(std::string("Floating point overflow in ") + what + '.');
    return value;
}

std::string FormatTraceReal(Extended value)
{
    // to_chars gives "1.50000000000000e+02" (independent of the locale); the trace form wants a
    // sign column, a capital E and a four-digit exponent.
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
    (void)ec;
    const std::string text(buffer, end);
    const auto e = text.find('e');
    const std::string mantissa = text.substr(0, e);
    const char expSign = text[e + 1];
    std::string digits = text.substr(e + 2);
    while (digits.size() < 4)
        digits.insert(digits.begin(), '0');
    return std::string(std::signbit(value) && value != 0.0L ? "-" : " ") + mantissa + 'E' + expSign +
           digits;
}

std::string ShortestText(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;  // 64 characters always hold a double
    return std::string(buffer, end);
}

}  // namespace kestrion
