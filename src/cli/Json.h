#pragma once

#include <string>
#include <string_view>

namespace kestrion::cli {

// A JSON string literal for Windows-1252 bytes: every byte becomes its character (a zero byte is
// \u0000, 0xE9 is é, 0x80 is €, and the five unmapped bytes the character of the same number).
std::string JsonString(std::string_view bytes);

// A JSON string literal for text that is UTF-8 already: its bytes kept, control bytes escaped.
std::string JsonUtf8String(std::string_view utf8);

// A JSON number: the shortest text that reads back as exactly this value.
std::string JsonNumber(double value);

}  // namespace kestrion::cli
