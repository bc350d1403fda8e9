/*
 * Checks how a text of two lines, the setup folder and the replay folder, is split, read from disk
 * and shortened for a dialog.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "import/DirectoryFile.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

// A carriage return ends a line and takes a following line feed with it, while a line feed alone
// is ordinary text. Missing lines come back empty.
TEST(DirectoryFile, LineRules)
{
    struct Case {
        const char* name;
        std::string text;
        std::string setup;
        std::string replay;
    };
    // The literal with \x1A before a c is written in two pieces, since c would otherwise count as
    // another hex digit.
    const Case cases[] = {
        {"Empty", "", "", ""},
        {"OneLine", "C:\\setups\r\n", "C:\\setups", ""},
        {"OneLineWithoutEnd", "/home/setups", "/home/setups", ""},
        {"TwoLines", "/s\r\n/r\r\n", "/s", "/r"},
        {"CarriageReturnAlone", "/s\r/r\r", "/s", "/r"},
        {"LoneLineFeedIsPartOfTheLine", "/s\n/r\r\n/x\r\n", "/s\n/r", "/x"},
        {"BlanksAreKept", "  /s  \r\n /r \r\n", "  /s  ", " /r "},
        {"LinesAfterTheSecondAreIgnored", "a\r\nb\r\nc\r\n", "a", "b"},
        {"CtrlZEndsTheFile",
         "a\r\nb\x1A"
         "c\r\n",
         "a", "b"},
        {"CtrlZBeforeTheSecondLine", "a\x1A\r\nb\r\n", "a", ""},
        {"EmptyFirstLine", "\r\n/r\r\n", "", "/r"},
        {"TrailingSeparatorKept", "/setups/\r\n", "/setups/", ""},
    };
    for (const auto& c : cases) {
        const auto lines = ParseDirectoryText(c.text);
        EXPECT_EQ(lines.setupDir, c.setup) << c.name;
        EXPECT_EQ(lines.replayDir, c.replay) << c.name;
    }
}

TEST(DirectoryFile, ReadsTheFileAndReportsAMissingOne)
{
    testing::TempDir dir;
    // A line this long shows that reading does not cut it at a fixed buffer size.
    std::string longLine(100000, 'x');
    dir.Write("Directry.TXT", longLine + "\r\n/r\r\n");
    const auto lines = ReadDirectoryFile(dir.File("Directry.TXT"));
    EXPECT_EQ(lines.setupDir, longLine);
    EXPECT_EQ(lines.replayDir, "/r");
    try {
        ReadDirectoryFile(dir.File("missing.TXT"));
        FAIL();
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.TXT"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos);
    }
}

// A root keeps its separator, because "C:" without it would mean the current folder of that drive,
// and "/" would become empty.
TEST(DirectoryFile, DialogFolderDropsOneTrailingSeparator)
{
    EXPECT_EQ(DialogFolder("/setups/"), "/setups");
    EXPECT_EQ(DialogFolder("/setups//"), "/setups/");
    EXPECT_EQ(DialogFolder("/setups"), "/setups");
    EXPECT_EQ(DialogFolder("/"), "/");
    EXPECT_EQ(DialogFolder("C:/"), "C:/");
    EXPECT_EQ(DialogFolder(""), "");
}

}  // namespace
}  // namespace kestrion
