#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Process.h"
#include "ReplayWriter.h"
#include "StatsLapFile.h"
#include "TempDir.h"
#include "analysis/AnalysisModel.h"
#include "cli/CommandTable.h"
#include "lapdata/LapData.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;

// Lap files that leave a command little or nothing to work on. The hidden runs are given to the
// commands that can hide runs.
struct LapFileCase {
    const char* name;
    std::function<void(TLapData&)> make;
    std::string hide;  // --hide of chart and plot; empty: none
};

const LapFileCase kLapFiles[] = {
    {"no runs", [](TLapData&) {}, ""},
    {"every run hidden",
     [](TLapData& data) {
         testing::AddTimedRun(data, "Ann", "A.STG", {36, 30, 32, 31});
         testing::AddTimedRun(data, "Bob", "B.STG", {40, 31, 30, 30});
     },
     "1,2"},
    {"one lap", [](TLapData& data) { testing::AddTimedRun(data, "Ann", "A.STG", {36}); }, ""},
    {"no clean lap",
     [](TLapData& data) {
         testing::AddTimedRun(data, "Ann", "", {});
         testing::AddTimedRun(data, "Bob", "", {36});
         testing::AddTimedRun(data, "Cy", "", {40, 0});
     },
     ""},
    {"one clean lap",
     [](TLapData& data) {
         testing::AddTimedRun(data, "Ann", "A.STG", {36, 30});
     },
     ""},
};

// The runs of a command over the lap file "x.LAP" in the program directory dir: each is one
// command line, its arguments after the command's name; an output named "out.*" must be written.
using CommandLines = std::vector<std::vector<std::string>>;

CommandLines LinesOf(const std::string& command, const LapFileCase& lapFile, const testing::TempDir& dir)
{
    const std::string lap = dir.File("x.LAP");
    const std::vector<std::string> hide =
        lapFile.hide.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--hide", lapFile.hide};
    const auto with = [](std::vector<std::string> line, const std::vector<std::string>& more) {
        line.insert(line.end(), more.begin(), more.end());
        return line;
    };
    const std::map<std::string, std::function<CommandLines()>> lines = {
        // Commands on a replay alone: the lap file does not reach them.
        {"info", [] { return CommandLines{}; }},
        {"learn-track", [] { return CommandLines{}; }},
        {"show",
         [&] {
             return CommandLines{{lap}, {lap, "--json"}, {lap, "--csv"}};
         }},
        {"stats",
         [&] {
             return CommandLines{{lap}, {lap, "--json"}};
         }},
        {"trace",
         [&] {
             return CommandLines{{lap}, {lap, "--json"}};
         }},
        {"segments",
         [&] {
             return CommandLines{{lap}, {lap, "--json", "--turns"}};
         }},
        {"compare",
         [&] {
             return CommandLines{{lap}, {lap, "--json"}, {lap, "--reference", "1"}};
         }},
        {"import",
         [&] {
             return CommandLines{{"--into", lap, dir.File("tst.RPL")}};
         }},
        {"chart",
         [&] {
             return CommandLines{with({lap, "--mode", "speed", "--out", dir.File("out.svg")}, hide),
                                 with({lap, "--mode", "time", "--out", dir.File("out.png")}, hide)};
         }},
        {"plot",
         [&] {
             CommandLines views;
             for (const AnalysisView view : kAnalysisViews) {
                 views.push_back(with({lap, "--view", AnalysisViewKey(view), "--out", dir.File("out.svg")}, hide));
                 views.push_back(with({lap, "--view", AnalysisViewKey(view), "--out", dir.File("out.pdf")}, hide));
             }
             return views;
         }},
        {"report",
         [&] {
             return CommandLines{{lap, "--out", dir.File("out.pdf")}};
         }},
        {"delete",
         [&] {
             return CommandLines{{lap, "--run", "1"}};
         }},
    };
    const auto found = lines.find(command);
    if (found == lines.end()) {
        ADD_FAILURE() << "the command " << command << " has no case here: add how it runs on a lap file";
        return {};
    }
    return found->second();
}

// Every command of the command table, every analysis view, over every degenerate lap file: each
// ends with an answer (its output, or a message saying why there is none), never a crash.
TEST(CliEmptyLapFiles, EveryCommandAndViewAnswersForEveryDegenerateLapFile)
{
    for (const LapFileCase& lapFile : kLapFiles) {
        for (const cli::Command& command : cli::Commands()) {
            const std::string name(command.name);
            // The run library's commands read no lap file.
            if (name.starts_with("library "))
                continue;
            testing::TempDir dir;
            dir.Write("TrackDat.Dat", testing::kStatsTrackTable);
            testing::WriteReplay(dir.File("tst.RPL"),
                                 testing::ReplaySpec::Named("tst", "Dee").WithPositions(testing::SteadyLaps(5, 3)));
            auto data = std::make_unique<TLapData>();
            ClearLapData(*data);
            data->Status = kStatusSaved;
            data->TrackName.Assign("tst");
            lapFile.make(*data);
            for (const std::vector<std::string>& line : LinesOf(name, lapFile, dir)) {
                testing::WriteBytes(dir.File("x.LAP"), LapFileImage(*data));
                for (const char* output : {"out.svg", "out.png", "out.pdf"})
                    fs::remove(dir.File(output));
                std::vector<std::string> args{"--dir", dir.Path(), name};
                args.insert(args.end(), line.begin(), line.end());
                SCOPED_TRACE(std::string(lapFile.name) + ": " + ::testing::PrintToString(args));
                const auto r = testing::RunProcess(KESTRION_CLI, args);
                // Run 1 named in a lap file without runs: refused (delete) or a usage error
                // (--reference), with a message, and nothing else.
                const bool namesAMissingRun = data->RunCount == 0 && (name == "delete" || line.back() == "1");
                if (namesAMissingRun) {
                    EXPECT_EQ(r.exitCode, name == "delete" ? 2 : 64) << r.err;
                    EXPECT_NE(r.err.find("kestrion-cli: "), std::string::npos);
                    EXPECT_EQ(r.out, "");
                    continue;
                }
                // Along the lap the runs need positions, which a lap file takes from the run library:
                // without one there is nothing to trace, which is refused with a message.
                if ((name == "trace" || name == "segments") && data->RunCount > 0) {
                    EXPECT_EQ(r.exitCode, 2) << r.err;
                    EXPECT_NE(r.err.find("nothing to trace"), std::string::npos) << r.err;
                    EXPECT_EQ(r.out, "");
                    continue;
                }
                EXPECT_EQ(r.exitCode, 0) << r.err;
                for (const std::string& arg : line) {
                    if (fs::path(arg).filename().string().starts_with("out.")) {
                        EXPECT_GT(fs::file_size(arg), 0u);
                    }
                }
                const bool prints = name != "chart" && name != "plot" && name != "report";
                EXPECT_EQ(r.out.empty(), !prints) << r.out;
            }
        }
    }
}

}  // namespace
}  // namespace kestrion
