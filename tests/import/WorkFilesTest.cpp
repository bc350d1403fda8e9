#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "import/DirectoryFile.h"
#include "import/ImportReplay.h"
#include "import/Refusal.h"
#include "import/TextItems.h"
#include "import/TrackTable.h"
#include "import/WorkFiles.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;

// A program directory with a track table of one 1000-unit track, and a lap file folder beside it.
class WorkFiles : public ::testing::Test {
protected:
    WorkFiles() : lapData(std::make_unique<TLapData>())
    {
        ClearLapData(*lapData);
        fs::create_directory(dir.File("prog"));
        state.ProgramDir = dir.File("prog");
        Write("prog/TrackDat.Dat", "testoval\r\n1000\r\n5280\r\n");
    }

    void Write(const std::string& name, const std::string& text) const { dir.Write(name, text); }
    bool InProg(const char* name) const { return dir.Exists(std::string("prog/") + name); }

    // Imports the replay as a session guarding the work files would: an error ends it.
    void ImportGuarded(const std::string& replay)
    {
        const WorkFileSession session(state, {replay});
        std::string fileName = replay;
        bool added = false;
        ImportReplay(fileName, state.ReplayTrackName, *lapData, added, state.ReplayDriverName, state, prompts);
    }

    testing::TempDir dir;
    ProgramState state;
    testing::ScriptedPrompts prompts;
    std::unique_ptr<TLapData> lapData;
};

TEST_F(WorkFiles, NamesOfTheWorkFilesAreRefusedBeforeAnythingIsTouched)
{
    Write("prog/replytmp.dat", "a replay the user named so");
    Write("other.dat", "x");
    fs::create_symlink(dir.File("prog/speed.dat"), dir.File("link.LAP"));
    fs::create_hard_link(dir.File("prog/replytmp.dat"), dir.File("hard.RPL"));
    struct Case {
        const char* name;
        std::vector<std::string> replays;
        std::string lapFile;
        bool refused;
    };
    const Case cases[] = {
        {"ReplayNamedAsThePositionFile", {dir.File("prog/replytmp.dat")}, "", true},
        {"ReplayAsThePositionFileByAnotherPath", {dir.File("prog/../prog/replytmp.dat")}, "", true},
        {"HardLinkToThePositionFile", {dir.File("hard.RPL")}, "", true},
        {"LapFileNamedAsTheSpeedFile", {}, dir.File("prog/speed.dat"), true},
        {"LinkToTheSpeedFile", {}, dir.File("link.LAP"), true},
        {"SameNameInAnotherFolder", {dir.File("other.dat")}, dir.File("speed.dat"), false},
    };
    for (const Case& c : cases) {
        try {
            const WorkFileSession session(state, c.replays, c.lapFile);
            EXPECT_FALSE(c.refused) << c.name;
        } catch (const Refusal& e) {
            EXPECT_TRUE(c.refused) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("work file"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(dir.ReadText("prog/replytmp.dat"), "a replay the user named so");
    EXPECT_FALSE(InProg("speed.dat"));
}

TEST_F(WorkFiles, AnErrorRemovesThemAndARefusalLeavesThemAsTheImportLeftThem)
{
    // A base of 0 runs the record walk into the header: the replay is damaged.
    auto damaged = testing::ReplaySpec::Named("testoval", "Driver").WithPositions({0, 500, 999, 10, 500});
    damaged.base = 0;
    testing::WriteReplay(dir.File("damaged.RPL"), damaged);
    EXPECT_THROW(ImportGuarded(dir.File("damaged.RPL")), FormatError);
    EXPECT_FALSE(InProg("replytmp.dat"));
    EXPECT_FALSE(InProg("speed.dat"));

    // A track that the table does not list ends the import after the positions were written.
    testing::WriteReplay(dir.File("unlisted.RPL"),
                         testing::ReplaySpec::Named("unknown", "Driver").WithPositions({0, 500, 999, 10, 500}));
    EXPECT_THROW(ImportGuarded(dir.File("unlisted.RPL")), Refusal);
    EXPECT_FALSE(InProg("replytmp.dat"));

    // A replay of another track than the record's: told, and the empty position file stays.
    lapData->Status = kStatusSaved;
    lapData->TrackName.Assign("other");
    testing::WriteReplay(dir.File("good.RPL"),
                         testing::ReplaySpec::Named("testoval", "Driver").WithPositions({0, 500, 999, 10, 500}));
    ImportGuarded(dir.File("good.RPL"));
    ASSERT_TRUE(InProg("replytmp.dat"));
    EXPECT_EQ(fs::file_size(dir.File("prog/replytmp.dat")), 0u);
}

TEST_F(WorkFiles, ALinkOrPipePlantedAsAWorkFileIsRefusedAndLeftAlone)
{
    Write("secret", "keep");
    testing::WriteReplay(dir.File("good.RPL"),
                         testing::ReplaySpec::Named("testoval", "Driver").WithPositions({0, 500, 999, 10, 500}));
    fs::create_symlink(dir.File("secret"), dir.File("prog/replytmp.dat"));
    EXPECT_THROW(ImportGuarded(dir.File("good.RPL")), IoError);
    EXPECT_EQ(dir.ReadText("secret"), "keep");
    EXPECT_TRUE(fs::is_symlink(dir.File("prog/replytmp.dat")));
    fs::remove(dir.File("prog/replytmp.dat"));

    ASSERT_EQ(::mkfifo(dir.File("prog/speed.dat").c_str(), 0600), 0);
    EXPECT_THROW(ImportGuarded(dir.File("good.RPL")), IoError);
    EXPECT_TRUE(fs::is_fifo(dir.File("prog/speed.dat")));
    EXPECT_EQ(lapData->RunCount, 0);
}

// Small text files are read up to a limit that suits them; a larger one is refused by name and
// size without being read (a sparse file stands for one of gigabytes).
TEST_F(WorkFiles, SmallTextFilesLargerThanTheirLimitAreRefusedByNameAndSize)
{
    const auto sparse = [&](const std::string& name, std::uintmax_t size) {
        Write(name, "");
        fs::resize_file(dir.File(name), size);
    };
    sparse("prog/TrackDat.Dat", std::uintmax_t{5} << 30);
    sparse("prog/Directry.TXT", std::uintmax_t{5} << 30);
    ShortString<8> name;
    name.Assign("testoval");
    const auto textOf = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const FormatError& e) {
            return std::string(e.what());
        }
        return std::string("no FormatError");
    };
    const std::string table = textOf([&] { LoadTrackData(name, state); });
    EXPECT_NE(table.find("TrackDat.Dat"), std::string::npos) << table;
    EXPECT_NE(table.find("5368709120 bytes"), std::string::npos) << table;
    const std::string directory = textOf([&] { ReadDirectoryFile(dir.File("prog/Directry.TXT")); });
    EXPECT_NE(directory.find("Directry.TXT"), std::string::npos) << directory;
    EXPECT_NE(directory.find("5368709120 bytes"), std::string::npos) << directory;

    // At the limit a file is read whole; one byte more is cut, and the cut is told, also when the
    // limit falls on the size of the pieces that a file is read in.
    constexpr std::size_t kLimit = 1 << 16;
    Write("help", std::string(kLimit, 'h') + "x");
    EXPECT_EQ(ReadWholeFile(dir.File("help"), "help text", kLimit + 1).size(), kLimit + 1);
    EXPECT_NE(textOf([&] { ReadWholeFile(dir.File("help"), "help text", kLimit); }).find("65537 bytes"),
              std::string::npos);
    const FileHead whole = ReadFileHead(dir.File("help"), "help text", kLimit + 1);
    const FileHead cut = ReadFileHead(dir.File("help"), "help text", kLimit);
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(whole.bytes.size(), kLimit + 1);
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.bytes, std::string(kLimit, 'h'));
}

}  // namespace
}  // namespace kestrion
