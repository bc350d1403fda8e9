#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lapdata/Real.h"

namespace kestrion {

// The whole content of a small text file of at most limit bytes. Throws IoError naming the file and
// the description when it cannot be opened or read, and FormatError naming it and its size when it
// is larger than the limit (nothing of it is kept then).
std::string ReadWholeFile(const std::string& path, const std::string& description, std::size_t limit);

// The first limit bytes of a file, and whether it holds more. Throws IoError as ReadWholeFile.
struct FileHead {
    std::string bytes;
    bool cut = false;
};
FileHead ReadFileHead(const std::string& path, const std::string& description, std::size_t limit);

// "4 MiB", "64 KiB" or "100 bytes", for the messages about sizes.
std::string SizeText(std::uint64_t bytes);

// Walks a text line by line. A line ends at CR LF, at a lone LF or at a lone CR; the last line
// needs no end.
class TextLines {
public:
    explicit TextLines(std::string_view text) : m_text(text) {}

    // The next line without its end; nothing after the last line.
    std::optional<std::string_view> Next();
    // The number (from 1) of the line that Next gave last; 0 before the first.
    std::size_t LineNumber() const { return m_lineNumber; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_lineNumber = 0;
};

// The first item of a line (its characters up to the first blank or tab) and the line's number.
struct TextItem {
    std::string_view text;
    std::size_t line = 0;
};

// The first item of the next line that holds one: lines of blanks only are skipped, and so is the
// rest of the item's line. Nothing when the text ends first.
std::optional<TextItem> NextItem(TextLines& lines);

// The item read whole as a signed 32-bit decimal integer with an optional sign; nothing when it is
// not one or lies outside the range.
std::optional<std::int32_t> ParseInteger(std::string_view item);

// The item read whole as a finite decimal number with an optional sign, fraction and exponent,
// always with "." as the decimal separator (the locale plays no part); nothing when it is not one.
std::optional<Extended> ParseNumber(std::string_view item);

}  // namespace kestrion
