// The JSON text of kestrion-cli: its layout, numbers and strings, whatever the document holds.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "cli/Json.h"

namespace kestrion::cli {
namespace {

TEST(JsonText, LayoutNumbersAndStrings)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        // A braced list of pairs that start with a string becomes an object, other lists an array,
        // which is why single strings are given in parentheses. Explicit lengths such as 5 keep a
        // zero byte that would otherwise end the literal.
        Json value;
        // Shortest prints 0.1 as 0.1, Seventeen as 0.10000000000000001; integers are the same in
        // both.
        JsonDigits digits;
        std::string text;
    } cases[] = {
        {"keys keep their order", Json{{"z", 1}, {"a", 2}, {"m", Json::array()}}, JsonDigits::Shortest,
         R"({"z": 1, "a": 2, "m": []})"},
        {"nested", Json{{"a", {1, 2}}, {"b", Json{{"c", nullptr}}}, {"d", true}}, JsonDigits::Shortest,
         R"({"a": [1, 2], "b": {"c": null}, "d": true})"},
        {"shortest round trip", Json{0.1, 30.666666666666668, 150.0, -2.5e-7}, JsonDigits::Shortest,
         "[0.1, 30.666666666666668, 150, -2.5e-07]"},
        {"17 digits", Json{0.1, 150.0, 2.0 / 3.0}, JsonDigits::Seventeen,
         "[0.10000000000000001, 150, 0.66666666666666663]"},
        {"whole numbers stay whole in either", Json{{"n", 7}, {"u", 4000000000U}}, JsonDigits::Seventeen,
         R"({"n": 7, "u": 4000000000})"},
        {"never NaN or infinity", Json{kNaN, kInfinity, -kInfinity}, JsonDigits::Shortest, "[null, null, null]"},
        {"never NaN in 17 digits", Json{kNaN, 1.0}, JsonDigits::Seventeen, "[null, 1]"},
        {"escapes", Json(std::string("a\"b\\c\n\x01\x1f", 8)), JsonDigits::Shortest, R"("a\"b\\c\u000a\u0001\u001f")"},
        {"UTF-8 kept", Json("K\xC3\xA9ll \xE2\x82\xAC"), JsonDigits::Shortest, "\"K\xC3\xA9ll \xE2\x82\xAC\""},
        {"Windows-1252 decoded, zero byte kept", JsonWindows1252(std::string("\xE9\x80\x81\0x", 5)),
         JsonDigits::Shortest, "\"\xC3\xA9\xE2\x82\xAC\xC2\x81\\u0000x\""},
        {"missing optional", JsonOptional(std::optional<double>{}), JsonDigits::Shortest, "null"},
        {"present optional", JsonOptional(std::optional<int>{3}), JsonDigits::Shortest, "3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonText(c.value, c.digits), c.text) << c.name;
}

}  // namespace
}  // namespace kestrion::cli
