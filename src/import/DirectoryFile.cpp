/*
 * Reads two folder paths from a small text file. ReadDirectoryFile gathers just enough bytes and
 * leaves the splitting to ParseDirectoryText, which sees them as one text, so a line end split
 * between two reads does no harm.
 */
#include "import/DirectoryFile.h"

#include <vector>

#include "import/TextItems.h"
#include "lapdata/BinaryFile.h"
#include "lapdata/Errors.h"

namespace kestrion {

DirectoryLines ParseDirectoryText(std::string_view text)
{
    if (const auto eof = text.find('\x1A'); eof != std::string_view::npos)
        text = text.substr(0, eof);
    std::string lines[2];
    std::size_t pos = 0;
    for (auto& line : lines) {
        if (pos >= text.size())
            break;
        // For "A\r\nB" the first line is "A" and the search resumes at "B"; without skipping the
        // line feed the second line would begin with it.
        const auto cr = text.find('\r', pos);
        if (cr == std::string_view::npos) {
            line = std::string(text.substr(pos));
            pos = text.size();
        } else {
            line = std::string(text.substr(pos, cr - pos));
            pos = cr + 1;
            if (pos < text.size() && text[pos] == '\n')
                ++pos;
        }
    }
    return {std::move(lines[0]), std::move(lines[1])};
}

DirectoryLines ReadDirectoryFile(const std::string& path)
{
    BinaryFile file(path, BinaryFile::Mode::Read, "directory file");
    if (const std::int64_t size = file.Size(); static_cast<std::uint64_t>(size) > kDirectoryFileLimit)
        throw FormatError("The directory file " + Quoted(path) + " is " + std::to_string(size) +
                          " bytes long, more than the " + SizeText(kDirectoryFileLimit) +
                          " that a directory file can be; it was not read.");
    std::string text;
    std::vector<char> buffer(4096);
    std::size_t lineEnds = 0;
    // Only two lines are used: stop reading once they are complete or the text has ended.
    while (lineEnds < 2) {
        const std::size_t n = file.ReadSome(buffer.data(), buffer.size());
        if (n == 0)
            break;
        text.append(buffer.data(), n);
        if (text.find('\x1A', text.size() - n) != std::string::npos)
            break;
        // Counts only the bytes just added. Reading may stop before the line feed that follows the
        // second carriage return, which no line needs.
        for (std::size_t i = text.size() - n; i < text.size(); ++i)
            lineEnds += text[i] == '\r' ? 1 : 0;
    }
    return ParseDirectoryText(text);
}

std::string DialogFolder(const std::string& path)
{
    // "/data/" becomes "/data", while "/" and "C:/" stay as they are.
    if (path.size() > 1 && path.back() == '/' && path[path.size() - 2] != ':')
        return path.substr(0, path.size() - 1);
    return path;
}

}  // namespace kestrion
