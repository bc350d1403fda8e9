/*
 * Counts the change notices of the lap document while commands run one after another on the same
 * record. Each step works the window by clicks, with its answers queued before the click that
 * needs them, and then the notices and the remaining runs are compared with the step's row.
 */
#include <QTest>
#include <functional>

#include "StatsFixture.h"
#include "ui/DeleteRunDialog.h"

namespace kestrion {
namespace {

class RecordChanged : public testing::StatsProgram {};

// One command after another on the same record: each announces a change exactly when it made one,
// also when it failed after making it, and once however many parts of the record it touched.
TEST_F(RecordChanged, EachCommandThatChangesTheRecordSaysSoOnce)
{
    // The order matters, since each step starts from the record the one before left: the run count
    // goes from 3 to 4 with the import, back to 3 with the deletion, and to 0 at the end.
    const struct {
        const char* name;
        std::function<void()> command;
        int announced;
        int runsAfter;
    } steps[] = {
        {"opening the statistics lap file", [&] { Open("s.LAP"); }, 1, 3},
        {"Plot Laps only redraws", [&] { Click(Button("PlotButton")); }, 0, 3},
        {"the lap-time chart only redraws", [&] { Click(Radio("TimeRadioButton")); }, 0, 3},
        {"a replay of another track is refused before the record is touched",
         [&] {
             prompts.QueueFile(File("other.RPL"));
             Click(Button("ProcessReplayButton"));
         },
         0, 3},
        {"an import with its setup choice", [&] { Import("dee.RPL", File("setups/tst/LOOSE.STG")); }, 1, 4},
        {"a cancelled save",
         [&] {
             prompts.QueueFile(std::nullopt);
             Click(Button("SaveExistingButton"));
         },
         0, 4},
        {"a save marks the record saved",
         [&] {
             prompts.QueueFile(File("saved.LAP"));
             Click(Button("SaveExistingButton"));
         },
         1, 4},
        {"deleting run 1 through the dialog",
         [&] {
             Click(Button("DeleteButton"));
             Click(RunButton(0));
             prompts.QueueAnswer(Answer::Yes);
             Click(DialogButton("OkButton"));
         },
         1, 3},
        {"an open that fails after No cleared the unsaved record",
         [&] {
             // The deletion made the record unsaved again, so opening asks first. No clears the
             // record before the missing file fails, which gives one notice and 0 runs.
             prompts.QueueAnswer(Answer::No);
             prompts.QueueFile(File("missing.LAP"));
             Click(Button("OpenButton"));
         },
         1, 0},
    };
    int announced = 0;
    // Declared after the counter, so it is destroyed before the counter its callback writes to.
    const LapDocument::Subscription counting = Main().Document().OnChanged([&] { ++announced; });
    for (const auto& step : steps) {
        announced = 0;
        step.command();
        EXPECT_EQ(announced, step.announced) << step.name;
        EXPECT_EQ(Data().RunCount, step.runsAfter) << step.name;
    }
    const auto errors = prompts.Errors();
    ASSERT_EQ(errors.size(), 1u) << "only the failed open is an error";
    EXPECT_NE(errors[0].find("missing.LAP"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace kestrion
