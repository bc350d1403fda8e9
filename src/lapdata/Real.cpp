#include "lapdata/Real.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "lapdata/Errors.h"

namespace kestrion {

namespace {
constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kFractionBits;

// 2^(e - 168) for every exponent byte e: the weight of the last place of a 40-bit significand.
constexpr std::array<Extended, 256> kPlaceWeights = [] {
    std::array<Extended, 256> weights{};
    Extended w = 1.0L;
    for (int i = 0; i < 168; ++i)
        w /= 2.0L;
    for (Extended& weight : weights) {
        weight = w;
        w *= 2.0L;
    }
    return weights;
}();
}  // namespace

// The x86-64 extended format: a 64-bit significand with an explicit leading bit, then 15 bits of
// exponent (bias 16383) and the sign. Conversions work on these bits directly; they run for every
// replay sample, and the library's frexp/ldexp would dominate an import.
struct ExtendedBits {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
};
constexpr int kExtendedBias = 16383;

Extended Real::Value() const
{
    if (bytes[0] == 0)
        return 0.0L;
    std::uint64_t fraction = 0;
    for (int i = 4; i >= 1; --i)
        fraction = (fraction << 8) | bytes[i];
    fraction |= std::uint64_t{bytes[5] & 0x7Fu} << 32;
    // The significand as an integer times the weight of its last place: both steps are exact, and
    // unlike assembling the extended value's bytes in memory they do not wait on the stores.
    const Extended value =
        static_cast<Extended>(static_cast<std::int64_t>(kHiddenBit | fraction)) * kPlaceWeights[bytes[0]];
    return (bytes[5] & 0x80u) != 0 ? -value : value;
}

Real Real::FromExtended(Extended value)
{
    ExtendedBits bits{};
    std::memcpy(&bits, &value, 10);
    const int exponentField = bits.signAndExponent & 0x7FFF;
    const bool negative = (bits.signAndExponent & 0x8000u) != 0;
    if (exponentField == 0x7FFF) {
        if ((bits.significand << 1) != 0)
            throw ArithmeticError(
                "Invalid floating point operation: a value that is not a number "
                "cannot be stored.");
        throw ArithmeticError("Floating point overflow: an infinite value cannot be stored.");
    }
    Real result;
    // Zero and the extended format's subnormals lie far below the smallest Real.
    if (exponentField == 0 || (bits.significand >> 63) == 0)
        return result;

    std::uint64_t kept = bits.significand >> 24;  // leading 1 and 39 fraction bits
    if (((bits.significand >> 23) & 1u) != 0)
        ++kept;
    int biased = exponentField - kExtendedBias + kBias;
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
    return std::string(std::signbit(value) && value != 0.0L ? "-" : " ") + mantissa + 'E' + expSign + digits;
}

std::string ShortestText(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;  // 64 characters always hold a double
    return std::string(buffer, end);
}

}  // namespace kestrion
