#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process.h"
#include "StatsLapFile.h"
#include "TempDir.h"

namespace kestrion::testing {

// The statistics record of StatsLapFile.h as "s.LAP" in a program directory whose table lists
// its track, and kestrion-cli run there.
class StatsRecordCli : public ::testing::Test {
protected:
    StatsRecordCli()
    {
        dir.Write("TrackDat.Dat", kStatsTrackTable);
        WriteBytes(dir.File("s.LAP"), LapFileImage(*StatsRecord()));
    }

    ProcessResult Cli(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--dir", dir.Path()});
        return RunProcess(KESTRION_CLI, args);
    }

    struct Failure {
        std::vector<std::string> args;  // an argument ending in ".LAP" names a file of dir
        int exitCode;
        const char* message;  // found on stderr
    };

    // Runs each case: it must exit with its code, say its message and print nothing on stdout.
    void ExpectFailures(const std::vector<Failure>& cases) const
    {
        for (const Failure& c : cases) {
            std::vector<std::string> args = c.args;
            for (auto& a : args)
                if (a.ends_with(".LAP"))
                    a = dir.File(a);
            const auto result = Cli(args);
            EXPECT_EQ(result.exitCode, c.exitCode) << ::testing::PrintToString(c.args) << ' ' << result.err;
            EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
            EXPECT_EQ(result.out, "");
        }
    }

    TempDir dir;
};

}  // namespace kestrion::testing
