#include "cli/Json.h"

#include <cmath>
#include <cstdio>

#include "lapdata/Real.h"

namespace kestrion::cli {

std::string JsonString(std::string_view latin1)
{
    std::string out = "\"";
    for (const char ch : latin1) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            out += escape;
        } else if (b >= 0x80) {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        } else {
            out += ch;
        }
    }
    return out + '"';
}

std::string JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    return ShortestText(value);
}

}  // namespace kestrion::cli
