#include "cli/Json.h"

#include <cmath>
#include <cstdio>

#include "lapdata/Real.h"
#include "lapdata/Windows1252.h"

namespace kestrion::cli {

std::string JsonString(std::string_view bytes)
{
    std::string out = "\"";
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            out += escape;
        } else {
            AppendUtf8(out, Windows1252CodePoint(b));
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
