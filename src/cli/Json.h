#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrion::cli {

// A JSON document of kestrion-cli: keys in the order they were added.
using Json = nlohmann::ordered_json;

// How a document's floating-point numbers are written.
enum class JsonDigits {
    Shortest,   // the shortest text that reads back as exactly the value
    Seventeen,  // 17 significant digits ("%.17g")
};

// The document as one line: ", " between items, ": " after keys, strings with quotes,
// backslashes and control bytes escaped and every other byte as it is, whole numbers as
// integers, and null for a number that is not finite (never NaN or infinity).
std::string JsonText(const Json& value, JsonDigits digits = JsonDigits::Shortest);

// A JSON string of Windows-1252 bytes: every byte becomes its character (a zero byte is U+0000,
// 0xE9 is é, 0x80 is €, and the five unmapped bytes the character of the same number).
Json JsonWindows1252(std::string_view bytes);

// A number, or null when there is none.
template <class T>
Json JsonOptional(const std::optional<T>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace kestrion::cli
