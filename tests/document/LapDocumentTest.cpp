/*
 * Runs a document through imports, saves, opens, deletions, undo and redo on real files in a
 * temporary directory, then checks the lap record, its status, the values in the program state and
 * the number of announcements. The tests share one fixture class, but each gets a fresh directory,
 * document and counter. Several compare a snapshot taken before a step with one taken after
 * undoing it, so a leftover in the record or in the program state shows up. An answer to a
 * question has to be queued before the call that asks it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "ReplayWriter.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "document/LapDocument.h"
#include "import/Refusal.h"
#include "lapdata/LapFile.h"
#include "library/ReplayFingerprint.h"

namespace kestrion {
namespace {

// The record and the values that undo restores beside it, as one comparable value.
struct Moment {
    std::vector<std::uint8_t> image;
    double maxSpeed, minLapTime, trackLength;
    std::int32_t lapUnits;
    bool operator==(const Moment&) const = default;
};

// A document in a program directory with a track table (the test track "tst": 1000 units, 5280
// feet; "other": 2640 feet), replays of both and an observer that counts the announcements.
class Document : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.Write("TrackDat.Dat", "tst test track\r\n1000\r\n5280\r\nother\r\n1000\r\n2640\r\n");
        Replay("a.RPL", "tst", "Ann", testing::SteadyLaps(2, 4));
        Replay("b.RPL", "tst", "Bob", testing::SteadyLaps(3, 5, 500));
        Replay("other.RPL", "other", "Dee", testing::SteadyLaps(2, 2));
        Replay("unknown.RPL", "nowhere", "Eve", testing::SteadyLaps(2, 2));
        document.State().ProgramDir = dir.Path();
    }
    void Replay(const std::string& name, const char* track, const char* driver,
                const std::vector<std::uint32_t>& positions)
    {
        testing::WriteReplay(dir.File(name), testing::ReplaySpec::Named(track, driver).WithPositions(positions, 20));
    }
    void Import(const std::string& replay) { document.Import(dir.File(replay)); }
    // Dereferences the pointer unchecked, so call it only while the document holds a record; after
    // Release() the pointer is null.
    TLapData& Data() { return *document.LapData(); }
    // The image is held by value and the three reals become doubles, so a Moment stays as taken
    // while the document moves on.
    Moment Now()
    {
        const ProgramState& s = document.State();
        return {LapFileImage(Data()), s.MaxSpeed.ToDouble(), s.MinLapTime.ToDouble(), s.TrackLength.ToDouble(),
                s.LapUnits};
    }

    // The order of declaration matters: the document is built with the prompts, and the
    // subscription needs the document and the counter. Destruction runs backwards, so the
    // subscription ends before the document, and the directory goes last.
    testing::TempDir dir;
    testing::ScriptedPrompts prompts;
    LapDocument document{prompts};
    int announced = 0;
    LapDocument::Subscription counting = document.OnChanged([this] { ++announced; });
};

// moments[n] is the state after n operations: 0 empty, 1 Ann's run, 2 Ann's and Bob's, 3 Bob's
// deleted again. Undoing from 3 must therefore meet 2, 1 and 0, and redoing 1, 2 and 3.
TEST_F(Document, UndoAndRedoTakeImportsAndDeletionsBackAndForth)
{
    std::vector<Moment> moments{Now()};
    Import("a.RPL");
    moments.push_back(Now());
    Import("b.RPL");
    moments.push_back(Now());
    ASSERT_TRUE(document.DeleteRun(2));
    moments.push_back(Now());
    EXPECT_EQ(document.History().UndoText(), "Delete Run 2");

    for (int step = 3; step > 0; --step) {
        EXPECT_TRUE(document.Undo());
        EXPECT_EQ(Now(), moments[step - 1]) << "undo to step " << step - 1;
    }
    EXPECT_EQ(Data().Status, kStatusEmpty);
    EXPECT_FALSE(document.Undo()) << "nothing more to undo";
    EXPECT_EQ(Now(), moments[0]);
    EXPECT_EQ(document.History().RedoText(), "Import a.RPL");
    for (int step = 1; step <= 3; ++step) {
        EXPECT_TRUE(document.Redo());
        EXPECT_EQ(Now(), moments[step]) << "redo to step " << step;
    }
    EXPECT_FALSE(document.Redo());
    EXPECT_EQ(Data().Status, kStatusChanged);
    EXPECT_TRUE(prompts.Errors().empty());
}

// The status follows the position in the history. With 0 for the empty record, 1 for the file as
// saved and 2 after Bob's import, the table walks from 2 through 1, 0, 1 and 2 back to 1.
TEST_F(Document, BackAtTheSavedStateTheRecordIsSavedAgain)
{
    Import("a.RPL");
    ASSERT_TRUE(document.Save(dir.File("runs.LAP")));
    ASSERT_EQ(Data().Status, kStatusSaved);
    Import("b.RPL");
    EXPECT_TRUE(document.HasUnsavedChanges());
    const struct {
        const char* step;
        bool (LapDocument::*operation)();
        std::int32_t status;
    } steps[] = {
        {"undo to the file as saved", &LapDocument::Undo, kStatusSaved},
        {"undo to the empty record", &LapDocument::Undo, kStatusEmpty},
        {"redo to the file as saved", &LapDocument::Redo, kStatusSaved},
        {"redo past it", &LapDocument::Redo, kStatusChanged},
        {"undo to it again", &LapDocument::Undo, kStatusSaved},
    };
    for (const auto& s : steps) {
        EXPECT_TRUE((document.*s.operation)()) << s.step;
        EXPECT_EQ(Data().Status, s.status) << s.step;
    }
    EXPECT_FALSE(document.HasUnsavedChanges());

    // A change made below the saved state makes that state unreachable: nothing is clean any more.
    ASSERT_TRUE(document.Undo());
    // This import replaces the undone step that led to the saved state. Position 1 now holds Bob's
    // run while the file holds Ann's, so the redo below must report a change, although it stands
    // one step from empty just as the saved state did.
    Import("b.RPL");
    ASSERT_TRUE(document.Undo());
    ASSERT_EQ(Data().RunCount, 0);
    ASSERT_TRUE(document.Redo());
    EXPECT_EQ(Data().Status, kStatusChanged);
}

TEST_F(Document, OpenDiscardAndANewTrackStartANewHistory)
{
    Import("a.RPL");
    ASSERT_TRUE(document.Save(dir.File("runs.LAP")));
    document.Open(dir.File("runs.LAP"));
    EXPECT_EQ(document.State().LapFileName, dir.File("runs.LAP"));
    EXPECT_FALSE(document.History().CanUndo()) << "Open starts a new history";
    Import("b.RPL");
    // The history starts at the opened file, so one undo is enough to be clean again, with Ann's
    // run from the file still there.
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(Data().Status, kStatusSaved) << "clean as opened";
    EXPECT_EQ(Data().RunCount, 1);

    // The record emptied by deleting its only run, then a replay of another track.
    ASSERT_TRUE(document.DeleteRun(1));
    ASSERT_EQ(Data().Status, kStatusEmpty);
    // The record has no runs, but the program state still holds the 5280 feet of "tst". The import
    // replaces them with 2640, and undo has to bring them back.
    const Moment empty = Now();
    Import("other.RPL");
    ASSERT_EQ(Data().TrackName.Str(), "other");
    EXPECT_EQ(document.State().TrackLength.ToDouble(), 2640.0);
    // The history now begins with the import: this undo takes it back, and the deletion before it
    // can no longer be undone.
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(Now(), empty) << "the track constants of before the import come back";
    EXPECT_EQ(document.State().TrackLength.ToDouble(), 5280.0);
    EXPECT_FALSE(document.History().CanUndo()) << "the old track's history is gone";

    ASSERT_TRUE(document.Redo());
    document.Discard();
    EXPECT_EQ(Data().Status, kStatusEmpty);
    EXPECT_EQ(Data().RunCount, 0);
    EXPECT_FALSE(document.History().CanUndo());
    EXPECT_FALSE(document.History().CanRedo());
}

TEST_F(Document, FailedOpenAndMissingRunLeaveRecordAndHistory)
{
    Import("a.RPL");
    const Moment before = Now();
    EXPECT_THROW(document.Open(dir.File("missing.LAP")), std::exception);
    EXPECT_FALSE(document.DeleteRun(2)) << "the record holds one run";
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(document.History().UndoText(), "Import a.RPL");
    EXPECT_EQ(Data().Status, kStatusChanged);
}

// The steps run in order on one document, so each starts from what the one before left. The batch
// relies on the earlier undo: Redo brings back Ann's run, the import adds Bob's, and deleting run
// 1 leaves Bob's alone.
TEST_F(Document, EachOperationAnnouncesOnceWhenItChangedTheRecord)
{
    const struct {
        const char* name;
        std::function<void()> operation;
        int announced;
    } steps[] = {
        {"an import", [&] { Import("a.RPL"); }, 1},
        {"a replay of another track, refused before the record is touched", [&] { Import("other.RPL"); }, 0},
        {"a deletion of a run not held", [&] { document.DeleteRun(5); }, 0},
        {"a save", [&] { document.Save(dir.File("runs.LAP")); }, 1},
        {"an undo", [&] { document.Undo(); }, 1},
        {"an undo with nothing to undo", [&] { document.Undo(); }, 0},
        {"a failed open", [&] { EXPECT_ANY_THROW(document.Open(dir.File("missing.LAP"))); }, 0},
        {"three changes in a batch",
         [&] {
             document.Batch([&] {
                 document.Redo();
                 Import("b.RPL");
                 document.DeleteRun(1);
             });
         },
         1},
        {"a batch that discards and then fails",
         [&] {
             // The exception leaves Batch, yet the discard before it has already changed the
             // record, so one announcement is still due.
             EXPECT_ANY_THROW(document.Batch([&] {
                 document.Discard();
                 document.Open(dir.File("missing.LAP"));
             }));
         },
         1},
        {"a batch without change", [&] { document.Batch([] {}); }, 0},
        {"releasing the record", [&] { document.Release(); }, 1},
        {"an import once released", [&] { Import("a.RPL"); }, 0},
    };
    for (const auto& step : steps) {
        announced = 0;
        step.operation();
        EXPECT_EQ(announced, step.announced) << step.name;
    }
    EXPECT_EQ(document.LapData(), nullptr);
    EXPECT_FALSE(document.Undo());
}

TEST_F(Document, AnObserverIsToldForAsLongAsItsSubscriptionLives)
{
    int told = 0;
    {
        const LapDocument::Subscription subscription = document.OnChanged([&] { ++told; });
        Import("a.RPL");
        EXPECT_EQ(told, 1);
    }
    Import("b.RPL");
    EXPECT_EQ(told, 1);
    EXPECT_EQ(announced, 2);
    // A subscription may outlive its document.
    auto other = std::make_unique<LapDocument>(prompts);
    // Declared after the document, the subscription would normally be destroyed first. The reset
    // turns that order round, so its destructor runs at the end of the test with the document
    // already gone.
    LapDocument::Subscription late = other->OnChanged([&] { ++told; });
    other.reset();
}

// The hook is asked within the import, and its answer is stored as the setup of run 1. Were that a
// change of its own in the history, a single undo would clear the setup and leave the run behind.
TEST_F(Document, TheSetupChosenAfterAnImportIsPartOfItsStep)
{
    int asked = 0;
    ImportHooks hooks;
    hooks.chooseSetup = [&]() -> std::optional<std::string> {
        ++asked;
        return std::string("LOOSE.STG");
    };
    const Moment empty = Now();
    EXPECT_TRUE(document.Import(dir.File("a.RPL"), hooks).runAdded);
    EXPECT_EQ(Data().Setup(1).Str(), "LOOSE.STG");
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(Now(), empty) << "one step takes back the run and its setup";

    EXPECT_THROW(document.Import(dir.File("unknown.RPL"), hooks), Refusal);
    EXPECT_EQ(asked, 1) << "no setup is asked for a refused import";
}

TEST_F(Document, AnImportHandsTheLibraryTheRunAsStoredAndItsReplay)
{
    std::vector<RunToRecord> recorded;
    ImportHooks hooks;
    hooks.chooseSetup = [] { return std::optional<std::string>("LOOSE.STG"); };
    hooks.recordRun = [&](const RunToRecord& run) { recorded.push_back(run); };
    document.Import(dir.File("a.RPL"), hooks);
    document.Import(dir.File("b.RPL"), hooks);
    EXPECT_FALSE(document.Import(dir.File("other.RPL"), hooks).runAdded);  // another track than the record's

    ASSERT_EQ(recorded.size(), 2u) << "refused imports record nothing";
    for (int run = 1; run <= 2; ++run) {
        // The record may be absent, with the reason in failure, so it is tested before it is
        // dereferenced.
        ASSERT_TRUE(recorded[run - 1].record) << recorded[run - 1].failure;
        const ImportRecord& record = *recorded[run - 1].record;
        EXPECT_EQ(record.setup, "LOOSE.STG");
        EXPECT_EQ(record.replay.track, Data().TrackName.Str());
        EXPECT_EQ(record.replay.driver, Data().Driver(run).Str());
        // The sizes must match before the loop indexes the vector. The speeds are then compared by
        // their bytes, which allows no rounding.
        ASSERT_EQ(record.lapSpeeds.size(), Data().Laps(run));
        for (int lap = 1; lap <= Data().Laps(run); ++lap)
            EXPECT_EQ(record.lapSpeeds[lap - 1].bytes, Data().Speed(lap, run).bytes);
        EXPECT_EQ(record.replay.lapUnits, 1000);
        EXPECT_EQ(record.replay.fingerprint, FingerprintOfFile(dir.File(run == 1 ? "a.RPL" : "b.RPL")));
        EXPECT_FALSE(record.replay.positions.empty());
    }
    EXPECT_EQ(recorded[0].record->replay.fileName, "a.RPL");
    EXPECT_NE(recorded[0].record->replay.fingerprint, recorded[1].record->replay.fingerprint);
}

// NotOffered ends in a Refusal, Declined returns quietly without a run, and Learned goes on to add
// one. The cases share a document, so the one that adds a run has to come last: the others expect
// a count of 0.
TEST_F(Document, AnUnknownTrackIsLearnedOrTheImportLeftAsTheUserSays)
{
    const struct {
        const char* name;
        LearnOutcome outcome;
        bool refused;
        int runsAfter;
    } cases[] = {
        {"not offered", LearnOutcome::NotOffered, true, 0},
        {"declined", LearnOutcome::Declined, false, 0},
        {"learned (the table then lists the track)", LearnOutcome::Learned, false, 1},
    };
    for (const auto& c : cases) {
        int offered = 0;
        ImportHooks hooks;
        // For Learned the hook must have listed the track before it returns, because the same
        // import then goes on with the constants from the table.
        hooks.offerToLearnTrack = [&] {
            ++offered;
            if (c.outcome == LearnOutcome::Learned)
                dir.Write("TrackDat.Dat", "tst test track\r\n1000\r\n5280\r\nnowhere\r\n1000\r\n5280\r\n");
            return c.outcome;
        };
        bool refused = false;
        try {
            document.Import(dir.File("unknown.RPL"), hooks);
        } catch (const Refusal&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused) << c.name;
        EXPECT_EQ(offered, 1) << c.name;
        EXPECT_EQ(Data().RunCount, c.runsAfter) << c.name;
        EXPECT_EQ(document.History().CanUndo(), c.runsAfter > 0) << c.name;
    }
}

TEST_F(Document, SaveAsksBeforeReplacingAFileChangedByAnotherProgram)
{
    Import("a.RPL");
    const std::string path = dir.File("runs.LAP");
    ASSERT_TRUE(document.Save(path));
    Import("b.RPL");
    // Another program writes the file (a different size, so that its stamp differs).
    dir.Write("runs.LAP", "changed elsewhere");
    prompts.QueueAnswer(Answer::Cancel);
    EXPECT_FALSE(document.Save(path));
    EXPECT_EQ(Data().Status, kStatusChanged);
    EXPECT_EQ(std::filesystem::file_size(path), 17u) << "the other program's file stays";
    // One question in total also shows that the first save, to a path where no file existed, asked
    // nothing.
    ASSERT_EQ(prompts.History().size(), 1u);
    EXPECT_NE(prompts.History()[0].question.text.find("was changed by another program"), std::string::npos);

    prompts.QueueAnswer(Answer::Yes);
    EXPECT_TRUE(document.Save(path));
    EXPECT_EQ(Data().Status, kStatusSaved);
    EXPECT_EQ(std::filesystem::file_size(path), sizeof(TLapData));
    EXPECT_TRUE(prompts.Idle());
}

}  // namespace
}  // namespace kestrion
