#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrion {

inline constexpr const char* kDirectoryFile = "Directry.TXT";

struct DirectoryLines {
    std::string setupDir;   // line 1
    std::string replayDir;  // line 2
};

// Splits the text of "Directry.TXT" into its first two lines: a carriage return ends a line (a
// line feed right after it belongs to the line end), a lone line feed is part of the line, Ctrl+Z
// ends the text. Lines are taken whole, without trimming; a missing line is empty.
DirectoryLines ParseDirectoryText(std::string_view text);

// Two folder paths need far less; a larger file is not a directory file.
inline constexpr std::size_t kDirectoryFileLimit = 1u << 20;

// Reads "Directry.TXT" at path. Throws IoError when it cannot be opened or read, FormatError naming
// it and its size when it is larger than kDirectoryFileLimit.
DirectoryLines ReadDirectoryFile(const std::string& path);

// The initial folder that a file dialog gets for path: one trailing separator is dropped, unless
// it follows a colon or is the whole path (a root stays a root).
std::string DialogFolder(const std::string& path);

}  // namespace kestrion
