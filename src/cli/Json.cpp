/*
 * Turns a JSON document into one line of text by walking it recursively. JsonText starts with an
 * empty string and Append adds to it, calling itself for the items of objects and arrays and
 * leaving strings and floating-point numbers to helpers. The choice of digits is passed down
 * unchanged, so it holds for the whole document. Strings are copied byte by byte without a check
 * of their encoding, so Windows-1252 text has to go through JsonWindows1252 before it enters a
 * document.
 */
#include "cli/Json.h"

#include <cmath>
#include <cstdio>

#include "lapdata/Real.h"
#include "lapdata/Windows1252.h"

namespace kestrion::cli {

namespace {

void AppendString(std::string& out, const std::string& bytes)
{
    out += '"';
    for (const char ch : bytes) {
        // Without the cast, a byte such as 0xE9 is negative where char is signed and would be
        // taken for a control byte below.
        const auto b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            out += escape;
        } else {
            out += ch;
        }
    }
    out += '"';
}

void AppendNumber(std::string& out, double value, JsonDigits digits)
{
    if (!std::isfinite(value)) {
        out += "null";
    } else if (digits == JsonDigits::Shortest) {
        out += ShortestText(value);
    } else {
        // The longest "%.17g" text has 24 characters: a sign, 17 digits, the point and an exponent
        // such as e-308.
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        out += buffer;
    }
}

// nlohmann's own dump writes no blank after separators and its own number text, so the
// documents are written here, in the layout that kestrion-cli has always printed.
void Append(std::string& out, const Json& value, JsonDigits digits)
{
    switch (value.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                out += first ? "" : ", ";
                first = false;
                AppendString(out, key);
                out += ": ";
                Append(out, item, digits);
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            for (std::size_t i = 0; i < value.size(); ++i) {
                out += i ? ", " : "";
                Append(out, value[i], digits);
            }
            out += ']';
            break;
        }
        case Json::value_t::string:
            AppendString(out, value.get_ref<const std::string&>());
            break;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
            out += std::to_string(value.get<std::int64_t>());
            break;
        // Kept apart from the signed case, since a value above the int64_t maximum would come out
        // negative there.
        case Json::value_t::number_unsigned:
            out += std::to_string(value.get<std::uint64_t>());
            break;
        case Json::value_t::number_float:
            AppendNumber(out, value.get<double>(), digits);
            break;
        // Takes null itself and the library's remaining kinds, such as binary values, which have
        // no JSON text.
        default:
            out += "null";
            break;
    }
}

}  // namespace

std::string JsonText(const Json& value, JsonDigits digits)
{
    std::string out;
    Append(out, value, digits);
    return out;
}

Json JsonWindows1252(std::string_view bytes)
{
    return Windows1252ToUtf8(bytes);
}

}  // namespace kestrion::cli
