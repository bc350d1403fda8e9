// The "Directry.TXT" reader on arbitrary text: the two lines taken from the text agree with the
// ones read from a file (which stops reading once it has them), each line is the text up to its
// carriage return, and nothing after a Ctrl+Z counts.
#include "FuzzSupport.h"
#include "import/DirectoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kestrion;
    using namespace kestrion::fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const DirectoryLines lines = ParseDirectoryText(text);

    const std::string_view beforeEof = text.substr(0, text.find('\x1A'));
    for (const std::string* line : {&lines.setupDir, &lines.replayDir}) {
        Require(line->find('\r') == std::string::npos, "a line holds its carriage return");
        Require(line->find('\x1A') == std::string::npos, "a line runs past Ctrl+Z");
    }
    Require(beforeEof.starts_with(lines.setupDir), "line 1 is not the start of the text");
    if (const auto cr = beforeEof.find('\r'); cr == std::string_view::npos) {
        Require(lines.setupDir.size() == beforeEof.size() && lines.replayDir.empty(),
                "a text without a carriage return is not line 1 alone");
    } else {
        Require(lines.setupDir.size() == cr, "line 1 does not end at the first carriage return");
        std::string_view rest = beforeEof.substr(cr + 1);
        if (rest.starts_with('\n'))
            rest.remove_prefix(1);
        Require(rest.starts_with(lines.replayDir) && rest.substr(0, rest.find('\r')) == lines.replayDir,
                "line 2 is not the text up to the next carriage return");
    }

    const std::string path = ScratchFile("Directry.TXT");
    WriteFile(path, text);
    const DirectoryLines read = ReadDirectoryFile(path);
    Require(read.setupDir == lines.setupDir && read.replayDir == lines.replayDir,
            "the directory file reads other lines than its text holds");

    for (const std::string* line : {&lines.setupDir, &lines.replayDir}) {
        const std::string folder = DialogFolder(*line);
        Require(folder.size() + 1 >= line->size() && line->starts_with(folder),
                "a dialog folder is more than the line without one separator");
    }
    return 0;
}
