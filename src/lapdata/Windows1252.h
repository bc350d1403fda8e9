#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrion {

// Names in lap files and replays are the single-byte text of the simulation's platform,
// Windows-1252. These convert between it and the UTF-8 that the rest of the system shows.

// The code point of one byte. The five bytes that Windows-1252 leaves unmapped (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) give the code point of the same number, so every byte decodes to something.
char32_t Windows1252CodePoint(unsigned char byte);

// Returns the bytes decoded as UTF-8, every byte included (a zero byte stays U+0000).
std::string Windows1252ToUtf8(std::string_view bytes);

// Returns a name as captions show it, decoded: up to its first zero byte (replays pad names with
// them).
std::string NameToUtf8(std::string_view bytes);

// Returns a name as every text output prints it: as NameToUtf8 does, with control characters, the
// five unmapped bytes and the backslash as escapes ("\x09", "\x81", "\x5C"), so that a name from a
// replay or a lap file can neither break a line nor drive the terminal.
std::string NameForText(std::string_view bytes);

// Returns UTF-8 text encoded as Windows-1252, at most maxChars characters, so a cut never falls
// inside a character. A character that Windows-1252 cannot hold, and each byte of a malformed
// UTF-8 sequence, becomes '?'.
std::string Utf8ToWindows1252(std::string_view utf8, std::size_t maxChars = std::string::npos);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace kestrion
