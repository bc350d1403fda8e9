#include "cli/Json.h"

#include <cmath>
#include <cstdio>

#include "lapdata/Real.h"
#include "lapdata/Windows1252.h"

namespace kestrion::cli {

namespace {

// A JSON string literal: quotes, backslashes and control bytes escaped, every other byte as
// `append` gives it.
template <class Append>
std::string Quote(std::string_view bytes, Append append)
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
            append(out, b);
        }
    }
    return out + '"';
}

}  // namespace

std::string JsonString(std::string_view bytes)
{
    return Quote(bytes, [](std::string& out, unsigned char b) { AppendUtf8(out, Windows1252CodePoint(b)); });
}

std::string JsonUtf8String(std::string_view utf8)
{
    return Quote(utf8, [](std::string& out, unsigned char b) { out += static_cast<char>(b); });
}

std::string JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    return ShortestText(value);
}

}  // namespace kestrion::cli
