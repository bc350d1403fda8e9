// kestrion-cli links no Qt and opens its Qt module only for a PNG image. The dynamic loader's own
// record of the files it loads (LD_DEBUG=files) shows what each command brought in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process.h"
#include "ReplayWriter.h"
#include "TempDir.h"

namespace kestrion {
namespace {

// The shared libraries that a run of kestrion-cli loaded, as the loader reports them on stderr.
std::vector<std::string> LoadedLibraries(const std::string& err)
{
    std::vector<std::string> loaded;
    const std::string mark = "file=";
    for (std::size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at)) {
        at += mark.size();
        loaded.push_back(err.substr(at, err.find_first_of(" \t\n[", at) - at));
    }
    return loaded;
}

bool AnyQt(const std::vector<std::string>& libraries)
{
    for (const std::string& library : libraries) {
        if (library.find("libQt") != std::string::npos || library.find("kestrion-cli-qt") != std::string::npos)
            return true;
    }
    return false;
}

class CliQtLoading : public ::testing::Test {
protected:
    CliQtLoading()
    {
        dir.Write("TrackDat.Dat", "testoval\r\n1000\r\n5280.0\r\n");
        std::vector<std::uint32_t> positions;
        for (int lap = 0; lap < 3; ++lap) {
            for (std::uint32_t p = 0; p < 1000; p += 50)
                positions.push_back(p);
        }
        testing::WriteReplay(dir.File("r.RPL"), testing::ReplaySpec::Named("testoval", "d").WithPositions(positions));
        const auto made = Run({"import", "--into", dir.File("a.LAP"), dir.File("r.RPL"), dir.File("r.RPL")});
        EXPECT_EQ(made.exitCode, 0) << made.err;
    }

    testing::ProcessResult Run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--dir", dir.Path()});
        return testing::RunProcess(KESTRION_CLI, args, {"LD_DEBUG=files"});
    }

    testing::TempDir dir;
};

TEST_F(CliQtLoading, CommandsWithoutAnImageLoadNoQt)
{
    const std::vector<std::vector<std::string>> commands = {
        {"--version"},
        {"info", dir.File("r.RPL")},
        {"show", dir.File("a.LAP")},
        {"stats", dir.File("a.LAP")},
        {"compare", dir.File("a.LAP")},
        {"import", "--into", dir.File("b.LAP"), dir.File("r.RPL")},
        {"delete", dir.File("a.LAP"), "--run", "2"},
        {"learn-track", dir.File("r.RPL")},
        {"chart", dir.File("a.LAP"), "--mode", "speed", "--out", dir.File("a.txt")},
    };
    for (const auto& command : commands) {
        const auto r = Run(command);
        const auto loaded = LoadedLibraries(r.err);
        EXPECT_FALSE(loaded.empty()) << command[0] << ": the loader reported nothing\n" << r.err;
        EXPECT_FALSE(AnyQt(loaded)) << command[0] << "\n" << r.err;
    }
}

#ifdef KESTRION_CLI_PNG
TEST_F(CliQtLoading, PngImageLoadsQtWhenItDraws)
{
    const auto r = Run({"chart", dir.File("a.LAP"), "--mode", "time", "--out", dir.File("a.png")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(AnyQt(LoadedLibraries(r.err))) << r.err;
    EXPECT_TRUE(dir.Exists("a.png"));
}
#endif

}  // namespace
}  // namespace kestrion
