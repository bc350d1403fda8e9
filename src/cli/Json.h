#pragma once

#include <string>
#include <string_view>

namespace kestrion::cli {

// A JSON string literal for bytes taken as Latin-1: every byte becomes the character of the same
// number (so a zero byte is \u0000 and 0xE9 is é).
std::string JsonString(std::string_view latin1);

// A JSON number: the shortest text that reads back as exactly this value.
std::string JsonNumber(double value);

}  // namespace kestrion::cli
