/*
 * Runs the window's commands from start to finish on real files in a temporary program folder:
 * import, save, open, delete, undo, redo and exit. A test queues the answers to coming dialogs in
 * ScriptedPrompts, clicks a button, and then checks the record, the captions, the files and the
 * history of prompts shown. Answers must be queued before the click that needs them, because the
 * command asks for them while the click is being handled. Most checks compare whole record images,
 * so a change in any stored byte counts. The last tests hold a folder lock or rewrite a file to
 * act as a second program.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "AppFixture.h"
#include "ReplayWriter.h"
#include "import/ImportReplay.h"
#include "import/RunInsertion.h"
#include "import/TrackTable.h"
#include "library/RunLibrary.h"
#include "ui/DeleteRunDialog.h"
#include "ui/HelpWindow.h"

namespace kestrion {
namespace {

using Kind = testing::ScriptedPrompts::Shown::Kind;

// Positions of a car that moves `step` units a sample on a track of 1000 units, for `laps`
// crossings of the line and a few samples after the last one.
std::vector<std::uint32_t> SteadyLaps(std::uint32_t step, int laps, std::uint32_t start = 0)
{
    std::vector<std::uint32_t> positions;
    std::uint32_t p = start;
    int crossed = 0;
    // A lap ends when the position wraps, so SteadyLaps(2, 4) gives the 500 positions 0 to 998
    // four times and then the 0 of the fourth crossing, 2001 in all.
    while (crossed < laps || positions.size() < 3 || positions.back() < 3 * step) {
        positions.push_back(p);
        p += step;
        if (p >= 1000) {
            // Keeping the overshoot holds the speed steady across the line: with a step of 3,
            // position 998 is followed by 1.
            p -= 1000;
            ++crossed;
        }
        if (crossed == laps && p >= 3 * step)
            break;
    }
    positions.push_back(p);
    return positions;
}

// The program in a directory with a track table, three replays of the test track "tst" (1000
// units, 5280 feet: a step of one unit is exactly 54 mph) and setups.
class Commands : public testing::RunningProgram {
protected:
    void SetUp() override
    {
        const auto& dir = programDir.Dir();
        // Each track takes three lines: a name line whose first word is the track's short name,
        // the length in units and the length in feet. With 5.28 feet to a unit, 54 mph is 79.2
        // feet or 15 units a second, so the replays run at 15 samples a second.
        dir.Write("TrackDat.Dat", "tst test track\r\n1000\r\n5280\r\nother\r\n1000\r\n2640\r\n");
        std::filesystem::create_directories(dir.File("setups/tst"));
        dir.Write("setups/tst/LOOSE.STG", "");
        WriteReplay("a.RPL", "tst", "Ann", SteadyLaps(2, 4));  // 108 mph
        // Starts half a lap round, so its first crossing comes after only 500 units; a step of 3
        // is 162 mph.
        WriteReplay("b.RPL", "tst", "Bob", SteadyLaps(3, 5, 500));
        WriteReplay("c.RPL", "tst", "Cy", SteadyLaps(4, 3));  // 216 mph
        WriteReplay("other.RPL", "other", "Dee", SteadyLaps(2, 2));
        // The first line of this text is the setups folder, which the window later reports as
        // Folders().setupFile without the closing slash.
        Start((dir.Path() + "/setups/\r\n" + dir.Path() + "\r\n").c_str());
        app->ShowMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    }
    void WriteReplay(const std::string& name, const char* track, const char* driver,
                     const std::vector<std::uint32_t>& positions)
    {
        // The qualified name is needed: inside the class, a plain WriteReplay would find this
        // method and not the helper.
        testing::WriteReplay(programDir.Dir().File(name),
                             testing::ReplaySpec::Named(track, driver).WithPositions(positions, 20));
    }
    std::string File(const std::string& name) const { return programDir.Dir().File(name); }

    // Clicks "Import Replay" with the replay and the setup answered (nullopt: dialog cancelled).
    void Import(const std::string& replay, std::optional<std::string> setup)
    {
        // The replay dialog comes first and the setup dialog second, so the answers are queued in
        // that order. A refused import opens no setup dialog and would leave the second answer for
        // a later one, which is why tests of refusals queue the replay by themselves.
        prompts.QueueFile(File(replay));
        prompts.QueueFile(std::move(setup));
        QTest::mouseClick(Button("ProcessReplayButton"), Qt::LeftButton);
    }
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    const FileDialogRequest& LastDialog() const
    {
        // Searches from the newest prompt back, since questions and messages may have been shown
        // after the dialog.
        for (auto it = prompts.History().rbegin(); it != prompts.History().rend(); ++it)
            if (it->kind == Kind::FileDialog)
                return it->dialog;
        throw std::logic_error("no file dialog");
    }
    // Counts from the start of the test, so a check after several commands has to include the
    // dialogs of the earlier ones.
    std::size_t Count(Kind kind) const
    {
        std::size_t n = 0;
        for (const auto& s : prompts.History())
            n += s.kind == kind ? 1 : 0;
        return n;
    }
    // Must not be called after the program has exited, because LapData() is null from then on.
    TLapData& Data() { return *Main().Document().LapData(); }
};

TEST_F(Commands, ImportSaveReopenDeleteFromStartToFinish)
{
    Import("a.RPL", File("setups/tst/LOOSE.STG"));
    // This setup file is not on disk; the name alone goes into the record.
    Import("b.RPL", File("setups/tst/A_VERY_LONG_NAME.STG"));
    Import("c.RPL", std::nullopt);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(prompts.Errors().empty()) << prompts.Errors().front();
    ASSERT_EQ(Data().RunCount, 3);
    EXPECT_EQ(Data().Status, kStatusChanged);
    EXPECT_EQ(Label("ReplayTrackNameLabel")->text(), QStringLiteral("tst"));
    EXPECT_EQ(Label("TrackNameLabel")->text(), QStringLiteral("tst"));
    EXPECT_EQ(SetupLabel(0)->text(), QStringLiteral("LOOSE.STG"));
    EXPECT_EQ(SetupLabel(1)->text(), QStringLiteral("A_VERY_LONG_")) << "the first 12 characters";
    EXPECT_EQ(SetupLabel(2)->text(), QString()) << "a cancelled setup dialog leaves the name empty";
    EXPECT_EQ(DriverLabel(2)->text(), QStringLiteral("Cy"));
    EXPECT_EQ(Data().Laps(1), 4);
    EXPECT_EQ(Data().Speed(2, 1).ToDouble(), 108.0);
    EXPECT_EQ(Data().Speed(3, 3).ToDouble(), 216.0);
    // The fastest run does 216 mph, and the speed scale ends 5 above it.
    EXPECT_EQ(Label("MPHLabelHi")->text(), QStringLiteral("221.000")) << "the chart was redrawn with the runs";

    // The window's import gives the record that the import routines give on their own.
    {
        auto expected = std::make_unique<TLapData>();
        ClearLapData(*expected);
        ProgramState state;
        state.ProgramDir = programDir.Path();
        testing::ScriptedPrompts quiet;
        for (const char* name : {"a.RPL", "b.RPL", "c.RPL"}) {
            // The routine itself sets no setup name, so the two that were picked are assigned
            // below and the third stays empty, as after the cancelled dialog.
            ImportOneReplay(state, *expected, File(name), quiet);
        }
        expected->Setup(1).Assign("LOOSE.STG");
        // The full name goes in here: Assign has to cut it to the same 12 characters for the
        // images to match.
        expected->Setup(2).Assign("A_VERY_LONG_NAME.STG");
        EXPECT_EQ(LapFileImage(Data()), LapFileImage(*expected));
    }

    // Every setup dialog opened in the track's folder with an empty name.
    std::vector<FileDialogRequest> setupDialogs;
    for (const auto& s : prompts.History())
        if (s.kind == Kind::FileDialog && s.dialog.title == "Select Setup Used For This Plot")
            setupDialogs.push_back(s.dialog);
    ASSERT_EQ(setupDialogs.size(), 3u);
    for (const auto& d : setupDialogs) {
        EXPECT_EQ(d.initialFolder, programDir.Path() + "/setups/tst");
        EXPECT_EQ(d.fileName, "");
        EXPECT_EQ(d.filterDescription, "Nascar3 Setup Files (*.STG)");
        EXPECT_TRUE(d.fileMustExist);
    }
    // The track's subfolder is added for each dialog and not kept, so a replay of another track
    // does not start from inside "tst".
    EXPECT_EQ(Main().Folders().setupFile, programDir.Path() + "/setups");

    // Hide run 2, switch to lap times.
    QTest::mouseClick(HideBox(1), Qt::LeftButton);
    QTest::mouseClick(Radio("TimeRadioButton"), Qt::LeftButton);
    // A lap here is one mile, so 216 mph takes 3600 / 216 = 16.667 s; the whole seconds plus 5
    // give 21.
    EXPECT_EQ(Label("MPHLabelHi")->text(), QStringLiteral("21.000")) << "216 mph: 16.667 s, scale top 21";

    // Save.
    prompts.QueueFile(File("runs.LAP"));
    Click(Button("SaveExistingButton"));
    EXPECT_EQ(LastDialog().kind, FileDialogRequest::Kind::Save);
    EXPECT_TRUE(LastDialog().confirmOverwrite);
    EXPECT_EQ(LastDialog().initialFolder, programDir.Path());
    EXPECT_EQ(Data().Status, kStatusSaved);
    auto saved = programDir.Dir().ReadBytes("runs.LAP");
    auto image = LapFileImage(Data());
    EXPECT_EQ(saved, image);

    // Reopen: nothing to ask, the record and the captions come back from the file.
    ClearLapData(Data());
    prompts.QueueFile(File("runs.LAP"));
    Click(Button("OpenButton"));
    EXPECT_EQ(LapFileImage(Data()), saved);
    EXPECT_EQ(Main().Document().State().LapFileName, File("runs.LAP"));
    EXPECT_EQ(DriverLabel(0)->text(), QStringLiteral("Ann"));
    EXPECT_EQ(Main().Document().State().MaxSpeed.ToDouble(), 216.0);

    // Delete run 1 through the dialog, then Exit: the question, No, and the program ends.
    Click(Button("DeleteButton"));
    QTest::mouseClick(RunButton(0), Qt::LeftButton);
    prompts.QueueAnswer(Answer::Yes);
    Click(DialogButton("OkButton"));
    EXPECT_EQ(Data().RunCount, 2);
    EXPECT_EQ(Data().Status, kStatusChanged);
    Click(Button("PlotButton"));
    // The runs after the deleted one move up, so Bob is now run 1.
    EXPECT_EQ(DriverLabel(0)->text(), QStringLiteral("Bob"));

    prompts.QueueAnswer(Answer::No);
    Click(Button("ExitButton"));
    EXPECT_EQ(prompts.History().back().question.text, "Current Data Not Saved. Save changes?");
    EXPECT_FALSE(Main().isVisible());
    // The record is released on exit, so from here on only the files and the prompts can be
    // checked.
    EXPECT_EQ(Main().Document().LapData(), nullptr);
    EXPECT_EQ(programDir.Dir().ReadBytes("runs.LAP"), saved) << "No writes nothing";
}

// Names are Windows-1252 in the record: a picked setup name is stored so, cut after 12 whole
// characters, and every caption shows names decoded.
TEST_F(Commands, EveryImportIsRecordedInTheRunLibraryOrTheUserIsToldWhy)
{
    const auto& dir = programDir.Dir();
    // The variable has to be set when the test begins, since a string cannot be made from a null
    // pointer.
    const std::string dataHome = std::getenv("XDG_DATA_HOME");
    // Serves as a scope guard that puts the variable back even when an ASSERT leaves the test
    // early. The pointer is never used, but it must not be null, or the deleter would not run. It
    // is declared after dataHome, so it is destroyed first and the name is still there to restore.
    const std::unique_ptr<void, std::function<void(void*)>> restore(
        this, [&](void*) { ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1); });
    ::setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    // The program was started before the variable changed, so this also shows that the library's
    // place is looked up at import.
    Import("a.RPL", File("setups/tst/LOOSE.STG"));
    ASSERT_TRUE(prompts.Messages().empty()) << prompts.Messages().front();
    {
        // The inner block closes the library again before the next import.
        const RunLibrary library(dir.File("data/kestrion/library.sqlite"), RunLibrary::Access::ReadOnly);
        const auto runs = library.Runs();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].setup, "LOOSE.STG") << "recorded after the setup was chosen";
        EXPECT_TRUE(runs[0].hasPositions);
        std::vector<Real> speeds;
        for (int lap = 1; lap <= Data().Laps(1); ++lap)
            speeds.push_back(Data().Speed(lap, 1));
        // Track, driver, setup and lap speeds together identify a run, and a lookup with the
        // record's own values has to find the one just stored.
        EXPECT_EQ(library.FindRun(Data().TrackName.Str(), Data().Driver(1).Str(), Data().Setup(1).Str(), speeds),
                  runs[0].id);
    }

    // A library that cannot be made: the import stands, and the user is told why not.
    dir.Write("blocked", "a file where the library's folder would go");
    ::setenv("XDG_DATA_HOME", dir.File("blocked").c_str(), 1);
    Import("b.RPL", File("setups/tst/LOOSE.STG"));
    EXPECT_EQ(Data().RunCount, 2);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_NE(
        prompts.Messages()[0].find("Run Not Recorded: The run was imported, but the run library did not record it."),
        std::string::npos)
        << prompts.Messages()[0];
    EXPECT_NE(prompts.Messages()[0].find("blocked"), std::string::npos) << prompts.Messages()[0];
}

TEST_F(Commands, AccentedNamesAreStoredInWindows1252AndShownDecoded)
{
    struct Case {
        const char* name;
        std::string picked;  // UTF-8, as the file dialog gives it
        std::string stored;
        QString shown;
    };
    // The limit counts characters and not UTF-8 bytes: "Été_sec_long" is 12 characters but 14
    // bytes, and a cut at 12 bytes would leave "Été_sec_lo". Separate accent marks are joined to
    // their letters first, since Windows-1252 has only the joined forms. The euro sign is byte
    // 0x80 there, while a letter it lacks becomes a question mark.
    const Case cases[] = {
        {"composed accents", "\xC3\x96lk\xC3\xBChler.STG", "\xD6lk\xFChler.STG",
         QString::fromUtf8("\xC3\x96lk\xC3\xBChler.STG")},
        {"accents as separate marks", "O\xCC\x88lku\xCC\x88hler.STG", "\xD6lk\xFChler.STG",
         QString::fromUtf8("\xC3\x96lk\xC3\xBChler.STG")},
        {"cut at the 12th character", "\xC3\x89t\xC3\xA9_sec_long.STG", "\xC9t\xE9_sec_long",
         QString::fromUtf8("\xC3\x89t\xC3\xA9_sec_long")},
        {"characters beyond Windows-1252", "\xE2\x82\xAC\xC5\x81.STG", "\x80?.STG",
         QString::fromUtf8("\xE2\x82\xAC?.STG")},
    };
    int run = 0;
    for (const auto& c : cases) {
        // The same replay is imported each time and still adds a run, so duplicates are accepted.
        Import("a.RPL", programDir.Path() + "/setups/tst/" + c.picked);
        ++run;
        ASSERT_EQ(Data().RunCount, run) << c.name;
        EXPECT_EQ(Data().Setup(run).Str(), c.stored) << c.name;
        EXPECT_EQ(SetupLabel(run - 1)->text(), c.shown) << c.name;
    }

    // A driver and a track named with bytes of 0x80-0x9F and above: captions decode them, and the
    // setup dialog opens in the track's folder as the file system names it (UTF-8).
    programDir.Dir().Write("TrackDat.Dat", "k\xE9\x80 track\r\n1000\r\n5280\r\n");
    WriteReplay("e.RPL", "k\xE9\x80", "Ren\xE9\x9C", SteadyLaps(2, 3));
    // The record must be emptied first, because a replay of another track is refused while it
    // holds runs. Answering No discards them even though the open dialog is then cancelled.
    prompts.QueueAnswer(Answer::No);  // the unsaved-data question of Open
    prompts.QueueFile(std::nullopt);
    Click(Button("OpenButton"));
    ASSERT_EQ(Data().RunCount, 0);
    Import("e.RPL", std::nullopt);
    ASSERT_TRUE(prompts.Errors().empty()) << prompts.Errors().front();
    EXPECT_EQ(DriverLabel(0)->text(), QString::fromUtf8("Ren\xC3\xA9\xC5\x93"));
    EXPECT_EQ(Label("TrackNameLabel")->text(), QString::fromUtf8("k\xC3\xA9\xE2\x82\xAC"));
    EXPECT_EQ(Label("ReplayTrackNameLabel")->text(), QString::fromUtf8("k\xC3\xA9\xE2\x82\xAC"));
    EXPECT_EQ(LastDialog().initialFolder, programDir.Path() + "/setups/k\xC3\xA9\xE2\x82\xAC");
}

// What an undo step must bring back: the record's bytes and the values beside it.
struct Moment {
    std::vector<std::uint8_t> image;
    double maxSpeed, minLapTime, trackLength;
    std::int32_t lapUnits;
    // Doubles are compared exactly, so an undo that only came close to the old values would fail.
    bool operator==(const Moment&) const = default;
};

Moment Now(MainWindow& window)
{
    // Needs a program that still has its record, as LapData() is dereferenced.
    const ProgramState& s = window.Document().State();
    return {LapFileImage(*window.Document().LapData()), s.MaxSpeed.ToDouble(), s.MinLapTime.ToDouble(),
            s.TrackLength.ToDouble(), s.LapUnits};
}

void Undo(MainWindow& window)
{
    // Goes through the keyboard shortcut, so the window's own handling is tested along with the
    // history.
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
}

void Redo(MainWindow& window)
{
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

TEST_F(Commands, UndoAndRedoTakeImportsAndDeletionsBackAndForth)
{
    // The list grows to four moments: empty, with a.RPL, with c.RPL as well, and with c.RPL
    // deleted. Undo walks it backwards and redo forwards.
    std::vector<Moment> moments{Now(Main())};
    Import("a.RPL", File("setups/tst/LOOSE.STG"));
    moments.push_back(Now(Main()));
    Import("c.RPL", std::nullopt);
    moments.push_back(Now(Main()));
    // Deleting run 2 (the fastest) leaves the speed range; undo must not recompute it either.
    Main().Document().State().DeleteRunNo = 2;
    prompts.QueueAnswer(Answer::Yes);
    Click(Button("DeleteButton"));
    Click(DialogButton("OkButton"));
    ASSERT_EQ(Data().RunCount, 1);
    moments.push_back(Now(Main()));
    // Both moments hold just a.RPL's run, but the maximum is 108 in the first and still 216 in the
    // second. Working the range out from the runs could not tell them apart, so the history has to
    // store it.
    ASSERT_NE(moments[1], moments[3]) << "the speed range stays from before the deletion";

    for (int step = 3; step > 0; --step) {
        Undo(Main());
        EXPECT_EQ(Now(Main()), moments[step - 1]) << "undo to step " << step - 1;
    }
    EXPECT_EQ(Data().Status, kStatusEmpty);
    EXPECT_EQ(Label("TrackNameLabel")->text(), QStringLiteral("None")) << "the window shows the record undone";
    // With the history used up, the shortcut must leave everything as it is.
    Undo(Main());  // nothing more to undo
    EXPECT_EQ(Now(Main()), moments[0]);
    for (int step = 1; step <= 3; ++step) {
        Redo(Main());
        EXPECT_EQ(Now(Main()), moments[step]) << "redo to step " << step;
    }
    EXPECT_EQ(Data().Status, kStatusChanged);
    EXPECT_EQ(SetupLabel(0)->text(), QStringLiteral("LOOSE.STG"));
    EXPECT_TRUE(prompts.Errors().empty()) << prompts.Errors().front();
}

TEST_F(Commands, UndoingBackToTheSavedStateMakesTheRecordCleanAgain)
{
    Import("a.RPL", std::nullopt);
    prompts.QueueFile(File("runs.LAP"));
    Click(Button("SaveExistingButton"));
    ASSERT_EQ(Data().Status, kStatusSaved);
    Import("b.RPL", std::nullopt);
    Undo(Main());
    // The history now runs from empty through a.RPL, which is the saved state, to b.RPL. Saving
    // adds no step of its own, so two undos lead from b.RPL back to empty.
    EXPECT_EQ(Data().Status, kStatusSaved) << "back at the file as saved";
    Undo(Main());
    EXPECT_EQ(Data().Status, kStatusEmpty);
    Redo(Main());
    EXPECT_EQ(Data().Status, kStatusSaved);
    Redo(Main());
    // Moving past the saved state marks the record as changed again, though nothing new was
    // imported.
    EXPECT_EQ(Data().Status, kStatusChanged);
    Undo(Main());
    const std::size_t asked = Count(Kind::Question);
    Main().close();
    EXPECT_EQ(Count(Kind::Question), asked) << "closing asks nothing when back at the saved state";
}

TEST_F(Commands, OpenAndANewTrackClearTheHistory)
{
    Import("a.RPL", std::nullopt);
    prompts.QueueFile(File("runs.LAP"));
    Click(Button("SaveExistingButton"));
    prompts.QueueFile(File("runs.LAP"));
    Click(Button("OpenButton"));
    // Undoing past an Open would mix the runs of the earlier record into the file just loaded.
    EXPECT_FALSE(Main().Document().History().CanUndo()) << "Open starts a new history";
    Import("c.RPL", std::nullopt);
    Undo(Main());
    EXPECT_EQ(Data().Status, kStatusSaved) << "clean as opened";
    EXPECT_EQ(Data().RunCount, 1);

    // The record emptied by deleting its only run, then a replay of another track (2640 feet a lap).
    Main().Document().State().DeleteRunNo = 1;
    prompts.QueueAnswer(Answer::Yes);
    Click(Button("DeleteButton"));
    Click(DialogButton("OkButton"));
    ASSERT_EQ(Data().Status, kStatusEmpty);
    // Deleting the last run empties the record but leaves the old track's constants in the state,
    // so this moment still has a length of 5280.
    const Moment empty = Now(Main());
    Import("other.RPL", std::nullopt);
    ASSERT_EQ(Data().TrackName.Str(), "other");
    EXPECT_EQ(Main().Document().State().TrackLength.ToDouble(), 2640.0);
    Undo(Main());
    EXPECT_EQ(Now(Main()), empty) << "the track constants of before the import come back";
    EXPECT_EQ(Main().Document().State().TrackLength.ToDouble(), 5280.0);
    // The single undo took back the import of "other"; had the deletion before it been kept, there
    // would be one more step to undo.
    EXPECT_FALSE(Main().Document().History().CanUndo()) << "the old track's history is gone";
}

TEST_F(Commands, RefusedImportChangesNoCaptionAndAsksNoSetup)
{
    Import("a.RPL", File("setups/tst/LOOSE.STG"));
    prompts.QueueFile(File("other.RPL"));
    Click(Button("ProcessReplayButton"));
    const std::string message = prompts.Messages().back();
    // rfind with position 0 can match only at the very start, so this checks that the message
    // begins with the text.
    EXPECT_EQ(message.rfind("Track Mis-match: Replay Track Does Not Match Lap Data Track !\nThe replay \"" +
                                File("other.RPL") + "\"",
                            0),
              0u)
        << message;
    EXPECT_EQ(Label("ReplayTrackNameLabel")->text(), QStringLiteral("tst"));
    // Two dialogs belong to the first import and one to the refused replay.
    EXPECT_EQ(Count(Kind::FileDialog), 3u) << "no setup dialog after a refusal";
    EXPECT_EQ(Data().RunCount, 1);
}

TEST_F(Commands, CancelledReplayDialogChangesNothing)
{
    const auto before = LapFileImage(Data());
    prompts.QueueFile(std::nullopt);
    Click(Button("ProcessReplayButton"));
    EXPECT_EQ(LapFileImage(Data()), before);
    // The caption still has its starting text, as no replay has been read.
    EXPECT_EQ(Label("ReplayTrackNameLabel")->text(), QStringLiteral("None"));
    EXPECT_EQ(LastDialog().filterDescription, "Nascar3 Replay File (*.RPL)");
    EXPECT_EQ(LastDialog().initialFolder, programDir.Path());
}

TEST_F(Commands, MissingReplayIsReportedAndAddsNoRun)
{
    // A name typed into the dialog need not exist, so the failure shows up only when the replay is
    // opened.
    prompts.QueueFile(File("typed-name.RPL"));
    Click(Button("ProcessReplayButton"));
    ASSERT_EQ(prompts.Errors().size(), 1u);
    EXPECT_NE(prompts.Errors()[0].find("typed-name.RPL"), std::string::npos);
    EXPECT_EQ(Data().RunCount, 0);
}

TEST_F(Commands, FailedSaveKeepsTheChangesMarkedAndThePreviousFile)
{
    Import("a.RPL", std::nullopt);
    programDir.Dir().Write("runs.LAP", "previous");
    // A folder with the chosen name cannot be replaced by a file, and the second save fails for
    // another reason: its folder does not exist.
    std::filesystem::create_directory(File("folder.LAP"));
    prompts.QueueFile(File("folder.LAP"));
    Click(Button("SaveExistingButton"));
    ASSERT_EQ(prompts.Errors().size(), 1u);
    EXPECT_EQ(Data().Status, kStatusChanged);
    prompts.QueueFile(File("missing/runs.LAP"));
    Click(Button("SaveExistingButton"));
    EXPECT_EQ(prompts.Errors().size(), 2u);
    EXPECT_EQ(Data().Status, kStatusChanged);
    EXPECT_EQ(programDir.Dir().ReadText("runs.LAP"), "previous");

    // Exit: Yes, and the save fails again: the program goes on with its data.
    prompts.QueueAnswer(Answer::Yes);
    prompts.QueueFile(File("missing/runs.LAP"));
    Click(Button("ExitButton"));
    // A failed save calls off the exit, because closing now would lose the run the user asked to
    // keep.
    EXPECT_TRUE(Main().isVisible());
    ASSERT_NE(Main().Document().LapData(), nullptr);
    EXPECT_EQ(Data().RunCount, 1);
}

TEST_F(Commands, YesThenCancelledSaveDialogEndsOpenAndExit)
{
    Import("a.RPL", std::nullopt);
    prompts.QueueAnswer(Answer::Yes);
    prompts.QueueFile(std::nullopt);  // the save dialog
    Click(Button("OpenButton"));
    // The import accounts for two dialogs and the save for the third; an open dialog would be the
    // fourth.
    EXPECT_EQ(Count(Kind::FileDialog), 3u) << "no open dialog after the cancelled save";
    EXPECT_EQ(Data().RunCount, 1);
    EXPECT_EQ(Data().Status, kStatusChanged);

    prompts.QueueAnswer(Answer::Yes);
    prompts.QueueFile(std::nullopt);
    Click(Button("ExitButton"));
    EXPECT_TRUE(Main().isVisible());
    EXPECT_EQ(Data().RunCount, 1);
}

TEST_F(Commands, OpenAnsweredNoDiscardsEvenWhenTheDialogIsCancelled)
{
    Import("a.RPL", std::nullopt);
    prompts.QueueAnswer(Answer::No);
    prompts.QueueFile(std::nullopt);
    Click(Button("OpenButton"));
    // The record is cleared as soon as No is given, before the open dialog, so cancelling that
    // dialog does not bring the run back.
    EXPECT_EQ(Data().Status, kStatusEmpty);
    EXPECT_EQ(Data().RunCount, 0);
    EXPECT_EQ(Main().Document().State().LapFileName, "");
    // Save now proposes no name.
    prompts.QueueFile(std::nullopt);
    Click(Button("SaveExistingButton"));
    EXPECT_EQ(LastDialog().fileName, "");
}

TEST_F(Commands, CloseBoxAsksWhenThereAreUnsavedChanges)
{
    Import("a.RPL", std::nullopt);
    prompts.QueueAnswer(Answer::Cancel);
    Main().close();
    // Cancel has to stop the close event itself, not just skip the save.
    EXPECT_TRUE(Main().isVisible());
    EXPECT_EQ(prompts.History().back().question.title, "Confirm");
    EXPECT_EQ(prompts.History().back().question.defaultButton, Answer::Yes);
    EXPECT_EQ(prompts.History().back().question.icon, Icon::Question);

    // The help window is opened so that the end of the program has a second window to close.
    Click(Button("HelpButton"));
    prompts.QueueAnswer(Answer::Yes);
    prompts.QueueFile(File("kept.LAP"));
    Main().close();
    EXPECT_FALSE(Main().isVisible());
    EXPECT_FALSE(app->Help().isVisible()) << "the program ends with its main window";
    // The file holds the whole record, so its size is 12320 bytes even with a single run.
    EXPECT_EQ(programDir.Dir().ReadBytes("kept.LAP").size(), 12320u);
}

TEST_F(Commands, NothingIsAskedWhenTheDataAreSavedOrEmpty)
{
    prompts.QueueFile(std::nullopt);
    Click(Button("OpenButton"));
    // An empty record counts as nothing to save, so Exit closes the window at once.
    Click(Button("ExitButton"));
    EXPECT_EQ(Count(Kind::Question), 0u);
    EXPECT_FALSE(Main().isVisible());
}

TEST_F(Commands, OpenRefusesBadFilesAndKeepsTheRecord)
{
    Import("a.RPL", std::nullopt);
    prompts.QueueFile(File("saved.LAP"));
    Click(Button("SaveExistingButton"));
    const auto before = LapFileImage(Data());

    auto image = before;
    // Three files are made from one good image. A value of 11 at byte 304 is enough to have the
    // file refused; it is set to 1 before the other two are written.
    image[304] = 11;
    testing::WriteBytes(File("bad.LAP"), image);
    image[304] = 1;
    // The track name is stored as a length byte at 4 with its characters from 5 on, so both are
    // changed together.
    image[4] = 5;
    std::copy_n("other", 5, image.begin() + 5);
    testing::WriteBytes(File("elsewhere.LAP"), image);
    image[4] = 3;
    // The "er" of "other" stays behind these three letters, but the length of 3 ends the name
    // before it.
    std::copy_n("zzz", 3, image.begin() + 5);
    testing::WriteBytes(File("unknown.LAP"), image);

    for (const char* name : {"bad.LAP", "unknown.LAP", "missing.LAP"}) {
        prompts.QueueFile(File(name));
        Click(Button("OpenButton"));
        EXPECT_EQ(LapFileImage(Data()), before) << name;
        // The unknown track is reported by its name and the other two by their file. Building a
        // std::string makes the comparison go by content and not by pointer.
        EXPECT_NE(prompts.Errors().back().find(name == std::string("unknown.LAP") ? "zzz" : name), std::string::npos)
            << prompts.Errors().back();
    }
    EXPECT_EQ(prompts.Errors().size(), 3u);

    // A sound file of another track brings that track's constants.
    prompts.QueueFile(File("elsewhere.LAP"));
    // The failed opens left the record in its saved state, so no question comes up here.
    Click(Button("OpenButton"));
    EXPECT_EQ(Label("TrackNameLabel")->text(), QStringLiteral("other"));
    EXPECT_EQ(Main().Document().State().TrackLength.ToDouble(), 2640.0);
}

TEST_F(Commands, EmptyLapFileLoadsAsAClearedRecord)
{
    Import("a.RPL", std::nullopt);
    prompts.QueueFile(File("a.LAP"));
    Click(Button("SaveExistingButton"));
    programDir.Dir().Write("empty.LAP", "");
    prompts.QueueFile(File("empty.LAP"));
    Click(Button("OpenButton"));
    EXPECT_TRUE(prompts.Errors().empty());
    // A file of no bytes is accepted as an empty record, unlike a damaged one, which is reported.
    EXPECT_EQ(Data().Status, kStatusEmpty);
    EXPECT_EQ(Label("TrackNameLabel")->text(), QStringLiteral("None"));
    EXPECT_EQ(LastDialog().fileName, "") << "the open dialog's name field starts empty the first time";
    prompts.QueueFile(std::nullopt);
    Click(Button("OpenButton"));
    EXPECT_EQ(LastDialog().fileName, File("empty.LAP")) << "then with the name last picked in it";
}

TEST_F(Commands, LapFileNamedAtStartIsOpened)
{
    Import("a.RPL", std::nullopt);
    prompts.QueueFile(File("start.LAP"));
    Click(Button("SaveExistingButton"));
    const auto saved = programDir.Dir().ReadBytes("start.LAP");
    // Declared before the application that holds a pointer to it, so it is destroyed after it.
    testing::ScriptedPrompts secondPrompts;
    Application second(&secondPrompts);
    second.OpenFromArguments({File("start.LAP")});
    EXPECT_EQ(LapFileImage(*second.Main().Document().LapData()), saved);
    EXPECT_EQ(second.Main().Document().State().LapFileName, File("start.LAP"));
    // The fixture's Label() looks in the first program's window, so the label is searched for in
    // the second one.
    EXPECT_EQ(testing::Child<QLabel>(second.Main(), "TrackNameLabel")->text(), QStringLiteral("tst"));
}

}  // namespace
}  // namespace kestrion

namespace kestrion {
namespace {

// Holds the lock of a folder as another Kestrion would while it imports or saves there.
class OtherKestrion {
public:
    explicit OtherKestrion(const std::string& folder) : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY))
    {
        // flock belongs to the opened file and not to the process, so this descriptor shuts out
        // the program under test even though both run in one process. EXPECT is used because
        // ASSERT returns from the function, which a constructor does not allow. A failed open
        // shows up here too, as the lock then fails.
        EXPECT_EQ(::flock(m_fd, LOCK_EX), 0);
    }
    // Closing the only descriptor releases the lock.
    ~OtherKestrion() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    OtherKestrion(const OtherKestrion&) = delete;
    OtherKestrion& operator=(const OtherKestrion&) = delete;

private:
    int m_fd;
};

TEST_F(Commands, WhileAnotherKestrionUsesTheFilesTheWindowOffersRetryOrCancel)
{
    Import("a.RPL", std::nullopt);
    {
        // Taken after the first import, which needs the folder itself, and released at the end of
        // the block.
        const OtherKestrion other(programDir.Path());
        // Save: Retry finds the folder still busy and asks again; Cancel keeps the changes marked.
        prompts.QueueFile(File("runs.LAP"));
        prompts.QueueAnswer(Answer::Retry);
        prompts.QueueAnswer(Answer::Cancel);
        Click(Button("SaveExistingButton"));
        // Import: cancelled before anything is read or written.
        prompts.QueueFile(File("b.RPL"));
        prompts.QueueAnswer(Answer::Cancel);
        Click(Button("ProcessReplayButton"));
    }
    ASSERT_TRUE(prompts.Idle());
    // The save asks twice, for Retry and then Cancel, and the import once.
    ASSERT_EQ(Count(Kind::Question), 3u);
    for (const auto& shown : prompts.History()) {
        if (shown.kind != Kind::Question)
            continue;
        EXPECT_EQ(shown.question.buttons, (std::vector<Answer>{Answer::Retry, Answer::Cancel}));
        EXPECT_NE(shown.question.text.find("Another Kestrion is using"), std::string::npos) << shown.question.text;
    }
    EXPECT_TRUE(prompts.Errors().empty());
    EXPECT_FALSE(programDir.Dir().Exists("runs.LAP"));
    EXPECT_FALSE(programDir.Dir().Exists("replytmp.dat"));
    EXPECT_EQ(Data().RunCount, 1);
    EXPECT_EQ(Data().Status, kStatusChanged);

    // Once the other program has finished, both go through without a question.
    Import("b.RPL", std::nullopt);
    prompts.QueueFile(File("runs.LAP"));
    Click(Button("SaveExistingButton"));
    // The total stays at the three questions asked while the folder was locked.
    EXPECT_EQ(Count(Kind::Question), 3u);
    EXPECT_EQ(Data().RunCount, 2);
    EXPECT_EQ(Data().Status, kStatusSaved);
}

TEST_F(Commands, SaveAsksBeforeReplacingALapFileChangedByAnotherProgram)
{
    Import("a.RPL", std::nullopt);
    prompts.QueueFile(File("runs.LAP"));
    Click(Button("SaveExistingButton"));
    // Saved again by this window: nothing to ask.
    Import("b.RPL", std::nullopt);
    prompts.QueueFile(File("runs.LAP"));
    Click(Button("SaveExistingButton"));
    // The file existed at the second save, but its content was still what this window had written,
    // so no question was due.
    ASSERT_EQ(Count(Kind::Question), 0u);

    // Another program writes the file: Cancel keeps its version, Yes replaces it.
    programDir.Dir().Write("runs.LAP", "written elsewhere");
    Import("c.RPL", std::nullopt);
    prompts.QueueFile(File("runs.LAP"));
    prompts.QueueAnswer(Answer::Cancel);
    Click(Button("SaveExistingButton"));
    ASSERT_EQ(Count(Kind::Question), 1u);
    EXPECT_NE(prompts.History().back().question.text.find("changed by another program"), std::string::npos);
    EXPECT_EQ(programDir.Dir().ReadText("runs.LAP"), "written elsewhere");
    EXPECT_EQ(Data().Status, kStatusChanged);
    // The refused save did not make the window accept the other version, so the same question has
    // to come again.
    prompts.QueueFile(File("runs.LAP"));
    prompts.QueueAnswer(Answer::Yes);
    Click(Button("SaveExistingButton"));
    EXPECT_EQ(programDir.Dir().ReadBytes("runs.LAP").size(), kLapDataSize);
    EXPECT_EQ(Data().Status, kStatusSaved);
    EXPECT_TRUE(prompts.Errors().empty());
}

TEST_F(Commands, SavingUnderAWorkFileNameIsRefused)
{
    Import("a.RPL", std::nullopt);
    // The name is one the program keeps for its own work files, so the save is refused before a
    // file is created and the run stays marked as unsaved.
    prompts.QueueFile(File("speed.dat"));
    Click(Button("SaveExistingButton"));
    ASSERT_EQ(prompts.Errors().size(), 1u);
    EXPECT_NE(prompts.Errors()[0].find("work file"), std::string::npos) << prompts.Errors()[0];
    EXPECT_FALSE(programDir.Dir().Exists("speed.dat"));
    EXPECT_EQ(Data().Status, kStatusChanged);
}

}  // namespace
}  // namespace kestrion
