#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Process.h"
#include "TempDir.h"

namespace kestrion {
namespace {

std::vector<char> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The replays shipped in data/samples are exactly what our own replay writer makes.
TEST(BundledSamples, AreTheReplayWritersOutput)
{
    testing::TempDir dir;
    const auto made = testing::RunProcess(KESTRION_MAKE_SAMPLES, {dir.Path()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const auto bundled = std::filesystem::path(KESTRION_SAMPLES_DIR) / entry.path().filename();
        ASSERT_TRUE(std::filesystem::exists(bundled)) << bundled;
        EXPECT_EQ(ReadFile(entry.path()), ReadFile(bundled)) << bundled << " differs from the writer's output";
        ++compared;
    }
    EXPECT_GT(compared, 0u);
}

// Each sample run takes the corners a little differently from lap to lap, so its best lap is not
// the best in every sector and turn: its theoretical best lies a few hundredths to a tenth of a
// second below it. The turns are the track's four corners, and LOOSE is the quickest over the lap.
TEST(BundledSamples, NoLapIsBestEverywhere)
{
    testing::TempDir dir;
    const std::string library = dir.Path() + "/library";
    const auto cli = [&library](std::vector<std::string> args) {
        args.insert(args.begin(), {"--dir", KESTRION_DATA_DIR, "--library", library});
        return testing::RunProcess(KESTRION_CLI, args);
    };
    for (const auto* run : {"loose", "baseline", "tight"}) {
        std::string setup = run;
        for (char& c : setup)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const auto added = cli({"library", "add", "--setup", setup + ".STG",
                                std::string(KESTRION_SAMPLES_DIR) + "/kestrel-" + run + ".RPL"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }
    const std::string lapFile = std::string(KESTRION_SAMPLES_DIR) + "/kestrel-setups.LAP";
    for (const auto& [kind, args] :
         {std::pair{"sectors", std::vector<std::string>{"segments", "--json", lapFile}},
          std::pair{"turns", std::vector<std::string>{"segments", "--turns", "--json", lapFile}}}) {
        SCOPED_TRACE(kind);
        const auto r = cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto doc = nlohmann::json::parse(r.out);
        EXPECT_EQ(doc.at("segments").size(), kind == std::string("turns") ? 4u : 3u);
        ASSERT_EQ(doc.at("runs").size(), 3u);
        for (const auto& run : doc["runs"]) {
            SCOPED_TRACE(run.dump().substr(0, 80));
            const double below = run.at("traced_best_lap").get<double>() - run.at("theoretical_best").get<double>();
            EXPECT_GE(below, 0.01);
            EXPECT_LE(below, 0.12);
        }
        EXPECT_EQ(doc.at("reference"), 2) << "LOOSE, run 2, has the lowest mean";
    }
}

}  // namespace
}  // namespace kestrion
