/*
 * Converts between Windows-1252 bytes and UTF-8. Towards UTF-8, each byte is mapped to a code
 * point, which is then encoded; the name variants stop at the first NUL, and one of them also
 * escapes control characters and backslashes. Towards Windows-1252, a strict decoder yields one
 * code point at a time for a reverse lookup, and a failure in either step becomes a question mark.
 */
#include "lapdata/Windows1252.h"

#include <array>
#include <cstdint>
#include <optional>

#include "lapdata/Errors.h"

namespace kestrion {

namespace {

// Bytes 0x80 to 0x9F; the others are the code point of the same number.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The inverse of Windows1252CodePoint: U+20AC gives 0x80. U+0081 stands in the table and gives
// 0x81, but U+0080 does not and gives nothing.
std::optional<unsigned char> EncodeOne(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<unsigned char>(codePoint);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == codePoint)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

// Reads one UTF-8 sequence at pos; nothing (and one byte consumed) for a malformed one: a stray
// continuation byte, a cut sequence, an overlong form, a surrogate or a value above U+10FFFF.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;
    std::size_t extra = 0;
    char32_t value = 0;
    // The smallest value that needs a sequence of this length. C0 80 decodes to 0, which is below
    // 0x80, so it is refused as overlong.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return std::nullopt;
    }
    // pos is already past the lead byte and at most the text's size, so the subtraction cannot
    // wrap.
    if (text.size() - pos < extra)
        return std::nullopt;
    for (std::size_t i = 0; i < extra; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    // Continuation bytes are consumed only on success. After a failure, decoding resumes right
    // behind the lead byte, so E2 41 becomes "?" and then "A".
    pos += extra;
    return value;
}

}  // namespace

char32_t Windows1252CodePoint(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char32_t{byte};
}

void AppendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // U+20AC is split into 4, 6 and 6 bits and gives E2 82 AC.
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string utf8;
    utf8.reserve(bytes.size());
    for (const char ch : bytes)
        AppendUtf8(utf8, Windows1252CodePoint(static_cast<unsigned char>(ch)));
    return utf8;
}

std::string NameToUtf8(std::string_view bytes)
{
    // Without a NUL, find returns npos and substr keeps the whole field.
    return Windows1252ToUtf8(bytes.substr(0, bytes.find('\0')));
}

std::string NameForText(std::string_view bytes)
{
    std::string out;
    for (const char ch : bytes.substr(0, bytes.find('\0'))) {
        const auto b = static_cast<unsigned char>(ch);
        const char32_t codePoint = Windows1252CodePoint(b);
        // The code point is tested, not the byte: 0x80 is the euro sign and stays readable, while
        // 0x81 maps to a control character and is escaped.
        if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || b == '\\') {
            AppendHexEscape(out, b);
        } else {
            AppendUtf8(out, codePoint);
        }
    }
    return out;
}

std::string Utf8ToWindows1252(std::string_view utf8, std::size_t maxChars)
{
    std::string bytes;
    std::size_t pos = 0;
    // The limit counts output bytes, one for each character or malformed byte, so a cut never
    // splits a character.
    while (pos < utf8.size() && bytes.size() < maxChars) {
        const auto codePoint = DecodeUtf8(utf8, pos);
        const auto byte = codePoint ? EncodeOne(*codePoint) : std::nullopt;
        bytes += byte ? static_cast<char>(*byte) : '?';
    }
    return bytes;
}

}  // namespace kestrion
