/*
 * Checks the conversion between Windows-1252 bytes and UTF-8 in both directions against fixed
 * tables. Decoding has an answer for all 256 bytes, so a byte that is decoded and encoded again
 * comes back unchanged. Encoding puts a question mark for what it cannot express and can stop
 * after a given number of characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "lapdata/Windows1252.h"

namespace kestrion {
namespace {

struct DecodeCase {
    const char* name;
    // Strings with a length, not C strings, so that a case can hold zero bytes.
    std::string bytes;
    std::string utf8;
};

TEST(Windows1252, DecodesEveryByte)
{
    const DecodeCase cases[] = {
        {"letters with accents", "\xD6lk\xFChler.STG", "\xC3\x96lk\xC3\xBChler.STG"},
        {"euro sign and ellipsis", "\x80\x85", "\xE2\x82\xAC\xE2\x80\xA6"},
        {"last of 0x80-0x9F and of the byte range", "\x9F\xFF", "\xC5\xB8\xC3\xBF"},
        {"the five unmapped bytes keep their number", "\x81\x8D\x8F\x90\x9D",
         "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"zero bytes stay", std::string("A\0B", 3), std::string("A\0B", 3)},
        {"no-break space", "\xA0", "\xC2\xA0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Windows1252ToUtf8(c.bytes), c.utf8) << c.name;
}

TEST(Windows1252, EveryByteSurvivesDecodingAndEncoding)
{
    // The counter is an int because an unsigned 8-bit one would wrap after 255 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(byte)), byte) << "byte " << b;
    }
}

struct EncodeCase {
    const char* name;
    std::string utf8;
    std::size_t maxChars;
    std::string bytes;
};

TEST(Windows1252, EncodesWholeCharactersAndMarksTheOthers)
{
    const auto all = std::string::npos;
    // A valid character without a Windows-1252 byte becomes one question mark, however many bytes
    // it takes, while malformed input gives one for each bad byte: the three-byte surrogate gives
    // three. A lead byte without its continuation does not swallow the character after it.
    const EncodeCase cases[] = {
        {"accented setup name", "\xC3\x96lk\xC3\xBChler.STG", 12, "\xD6lk\xFChler.STG"},
        {"cut after the 12th character, not the 12th byte", "\xC3\x96lk\xC3\xBChlerei.STG", 12, "\xD6lk\xFChlerei.S"},
        {"cut right after a two-byte character", "\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xE9\xE9"},
        {"characters of 0x80-0x9F", "\xE2\x82\xAC \xC5\xA0 \xE2\x84\xA2", all, "\x80 \x8A \x99"},
        {"characters outside Windows-1252", "\xC4\x85\xE6\x97\xA5\xF0\x9F\x98\x80x", all, "???x"},
        {"cut counts a replaced character as one", "\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5", 2, "??"},
        {"sequence cut at the end", "ab\xC3", all, "ab?"},
        {"stray continuation byte", "a\xA9z", all, "a?z"},
        {"lead byte without its continuation", "\xC3(", all, "?("},
        {"overlong form", "\xC0\xAF", all, "??"},
        {"surrogate", "\xED\xA0\x80", all, "???"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", all, "????"},
        {"zero character", std::string("a\0b", 3), all, std::string("a\0b", 3)},
        {"empty", "", 12, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToWindows1252(c.utf8, c.maxChars), c.bytes) << c.name;
}

}  // namespace
}  // namespace kestrion
