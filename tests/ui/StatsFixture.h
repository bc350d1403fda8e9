#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "ReplayWriter.h"
#include "StatsLapFile.h"

namespace kestrion::testing {

// Positions of a car that moves `step` units a sample round the 1000 units of "tst" for `laps`
// laps from the line, then a few samples more: each lap is exactly 54 x step mph.
inline std::vector<std::uint32_t> StepLaps(std::uint32_t step, int laps)
{
    std::vector<std::uint32_t> positions;
    std::uint32_t p = 0;
    for (int lap = 0; lap < laps; ++lap) {
        for (std::uint32_t driven = 0; driven < 1000; driven += step) {
            positions.push_back(p);
            p = (p + step) % 1000;
        }
    }
    for (int i = 0; i < 4; ++i) {
        positions.push_back(p);
        p += step;
    }
    return positions;
}

// The program shown in a directory whose table lists "tst", with the statistics lap file s.LAP
// (StatsLapFile.h), an empty lap file, replays of "tst" and another track, and a setups folder.
class StatsProgram : public RunningProgram {
protected:
    void SetUp() override
    {
        const auto& dir = programDir.Dir();
        dir.Write("TrackDat.Dat", std::string(kStatsTrackTable) + "other\r\n1000\r\n2640\r\n");
        std::filesystem::create_directories(dir.File("setups/tst"));
        dir.Write("setups/tst/LOOSE.STG", "");
        dir.Write("setups/tst/TIGHT.STG", "");
        WriteBytes(dir.File("s.LAP"), LapFileImage(*StatsRecord()));
        auto empty = StatsRecord();
        ClearLapData(*empty);
        WriteBytes(dir.File("empty.LAP"), LapFileImage(*empty));
        WriteReplay(dir.File("dee.RPL"), ReplaySpec::Named("tst", "Dee").WithPositions(StepLaps(2, 3), 20));
        WriteReplay(dir.File("eve.RPL"), ReplaySpec::Named("tst", "Eve").WithPositions(StepLaps(3, 4), 20));
        WriteReplay(dir.File("other.RPL"), ReplaySpec::Named("other", "Fay").WithPositions(StepLaps(2, 2), 20));
        Start((dir.Path() + "/setups\r\n" + dir.Path() + "\r\n").c_str());
        app->ShowMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    }

    std::string File(const std::string& name) const { return programDir.Dir().File(name); }
    TLapData& Data() { return *Main().Document().LapData(); }
    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Opens a lap file with the Open button, as the user would.
    void Open(const std::string& name)
    {
        prompts.QueueFile(File(name));
        QTest::mouseClick(Button("OpenButton"), Qt::LeftButton);
    }
    // Imports a replay with the Import Replay button and answers its setup dialog.
    void Import(const std::string& replay, std::optional<std::string> setup)
    {
        prompts.QueueFile(File(replay));
        prompts.QueueFile(std::move(setup));
        QTest::mouseClick(Button("ProcessReplayButton"), Qt::LeftButton);
    }
    void ExpectNoErrors()
    {
        for (const auto& e : prompts.Errors())
            ADD_FAILURE() << e;
    }
};

}  // namespace kestrion::testing
