// The scale label format on every bit pattern of the extended format: bytes 0..9 are the value
// (x86-64 long double), byte 10 the decimal separator. A finite value gives a caption in the label
// format that reads back within the rounding to four significant digits and three decimals; NaN,
// the infinities and the encodings that the hardware takes for NaN give their names.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "charts/ScaleLabels.h"

namespace kestrion::fuzz {
namespace {

enum class Kind { Number, Infinity, NotANumber };

// Classifies the ten bytes as the x87 unit does: unnormals, pseudo-NaNs and pseudo-infinities
// (integer bit clear with a non-zero exponent) are invalid operands, which arithmetic treats as NaN.
Kind Classify(const std::uint8_t* bytes)
{
    std::uint64_t significand = 0;
    std::memcpy(&significand, bytes, 8);
    const unsigned exponent = (bytes[8] | bytes[9] << 8) & 0x7FFFu;
    const bool integerBit = (significand >> 63) != 0;
    if (exponent == 0)
        return Kind::Number;  // zero, denormals and pseudo-denormals have a value
    if (!integerBit)
        return Kind::NotANumber;
    if (exponent == 0x7FFF)
        return (significand << 1) == 0 ? Kind::Infinity : Kind::NotANumber;
    return Kind::Number;
}

}  // namespace
}  // namespace kestrion::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kestrion;
    using namespace kestrion::fuzz;
    if (size < 10)
        return 0;
    Extended value = 0.0L;
    std::memcpy(&value, data, 10);
    const bool negative = (data[9] & 0x80u) != 0;
    char separator = size > 10 ? static_cast<char>(data[10]) : '.';
    if ((separator >= '0' && separator <= '9') || separator == '-' || separator == 'E')
        separator = ',';  // a locale's separator is none of the characters of a number

    const std::string caption = FormatScaleLabel(value, separator);
    switch (Classify(data)) {
        case Kind::NotANumber:
            Require(caption == "NAN", "a value that arithmetic takes for NaN is not shown as NAN");
            return 0;
        case Kind::Infinity:
            Require(caption == (negative ? "-INF" : "INF"), "an infinity is not shown by its name");
            return 0;
        case Kind::Number:
            break;
    }
    if (!IsScaleCaption(caption, separator))
        Fail("\"" + caption + "\" is not in the label format");
    Require(
        FormatScaleLabel(value, '.') ==
            [&] {
                std::string same = caption;
                if (const auto at = same.find(separator); at != std::string::npos && separator != '.')
                    same[at] = '.';
                return same;
            }(),
        "the separator changes more than itself");

    const std::string pointed = FormatScaleLabel(value, '.');
    const Extended shown = std::strtold(pointed.c_str(), nullptr);
    const Extended magnitude = std::fabs(value);
    // Four significant digits leave at most half a unit of the fourth digit, three decimals at
    // most 0.0005; a little more for the reading back of the caption.
    const Extended allowed = (0.0005L + 0.0005L * magnitude) * (1.0L + 1e-12L);
    // Near the largest extended value the rounded caption may read back beyond it.
    const bool beyondRange = !std::isfinite(shown) && magnitude > 1e4931L;
    Require(beyondRange || std::fabs(shown - value) <= allowed,
            "the caption lies farther from the value than its rounding allows");
    Require(shown == 0.0L || std::signbit(shown) == negative, "the caption's sign differs from the value's");
    Require(!(shown == 0.0L && pointed.starts_with('-')), "zero is shown with a minus sign");
    return 0;
}
