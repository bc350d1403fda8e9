#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace kestrion {

static_assert(std::numeric_limits<long double>::digits == 64,
              "Kestrion needs long double with a 64-bit significand (x86-64 extended precision); "
              "lap speeds would not match bit for bit otherwise");

// The extended precision of every floating-point computation on lap data.
using Extended = long double;

// The extended value nearest to 1/5280 (feet to miles). Speeds and lap times are multiplied by
// it; nothing divides by 5280.
inline constexpr Extended kReciprocalFeetPerMile = 1.0L / 5280.0L;

// The 6-byte floating-point number of the lap file: byte 0 the exponent (bias 129, 0 means zero),
// bytes 1..5 a 39-bit fraction with the sign in the top bit of byte 5. Trivially copyable, byte
// aligned, so it can sit at any offset of the lap data record.
struct Real {
    std::array<std::uint8_t, 6> bytes{};

    // The exact value (every Real converts exactly to an Extended and to a double).
    Extended Value() const;
    double ToDouble() const { return static_cast<double>(Value()); }

    // Stores a computed value: keeps the leading 40 bits of its significand, and when the next
    // bit is 1 adds one (nearest, half-way away from zero). A biased exponent of 0 or less gives
    // zero. Throws ArithmeticError on an exponent above 255 (overflow) and on NaN or infinity.
    static Real FromExtended(Extended value);

    static Real FromBytes(const std::array<std::uint8_t, 6>& raw)
    {
        Real r;
        r.bytes = raw;
        return r;
    }

    bool IsZero() const { return bytes[0] == 0; }

    friend bool operator==(const Real&, const Real&) = default;
};
static_assert(sizeof(Real) == 6 && alignof(Real) == 1);

// Floating-point helpers that turn the invalid, division-by-zero and overflow conditions of the
// extended arithmetic into errors instead of special values.
Extended CheckedDivide(Extended numerator, Extended denominator);
Extended CheckFinite(Extended value, const char* what);

// "1.50000000000000E+0002" preceded by a blank ("-" for a negative value): 15 significant digits,
// 23 characters. The text form of the import's trace files.
std::string FormatTraceReal(Extended value);

// The shortest decimal text that reads back as exactly this double ("." as separator whatever the
// locale).
std::string ShortestText(double value);

}  // namespace kestrion
