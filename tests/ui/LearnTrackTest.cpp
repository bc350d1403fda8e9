/*
 * Drives the learning of an unlisted track, first through the running program and then through the
 * dialog alone. The window tests queue scripted answers, arm a timer that handles the dialog, and
 * only then click the import button. That click returns when the import is over, so the checks
 * after it can read the table file, the lap record and the prompt history directly. The dialog
 * test reuses one dialog for a list of typed inputs and compares the OK button, the hint and the
 * values read.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "AppFixture.h"
#include "ReplayWriter.h"
#include "import/TrackLearning.h"
#include "import/TrackTable.h"
#include "ui/LearnTrackDialog.h"

namespace kestrion {
namespace {

using Kind = testing::ScriptedPrompts::Shown::Kind;

// Tests compare the whole file with this text, plain or with one entry appended, so a changed byte
// or line ending shows as a failure.
const std::string kTable = "Track table\r\n\r\ntst test track\r\n1000\r\n5280\r\n";

// Three laps of the track "newtrk", which the table does not list: a mile oval of 188546 units.
std::vector<std::uint32_t> NewTrackPositions()
{
    testing::SpeedProfile profile;
    profile.lapSpeedsMph = {170, 175, 176};
    profile.startFraction = 0.3;
    return testing::PositionsFromProfile(profile);
}

// The window with a table that does not list the replay's track.
class LearnTrackFromTheWindow : public testing::RunningProgram {
protected:
    // The table and the replay are in place before the program starts. The text given to Start has
    // two lines, the setup folder and then the replay folder. A failed wait at the end is fatal,
    // and GoogleTest then skips the test body.
    void SetUp() override
    {
        const auto& dir = programDir.Dir();
        dir.Write("TrackDat.Dat", kTable);
        WriteReplay("new.RPL", "newtrk", NewTrackPositions());
        Start((dir.Path() + "/setups\r\n" + dir.Path() + "\r\n").c_str());
        app->ShowMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    }
    void WriteReplay(const std::string& name, const char* track, const std::vector<std::uint32_t>& positions)
    {
        testing::WriteReplay(File(name), testing::ReplaySpec::Named(track, "Ann").WithPositions(positions, 24));
    }
    std::string File(const std::string& name) const { return programDir.Dir().File(name); }
    std::string Table() const { return programDir.Dir().ReadText("TrackDat.Dat"); }

    // Runs act on the learning dialog once it is open; a dialog that act leaves open is cancelled,
    // so that a failing test never waits for it.
    void WhenTheDialogOpens(std::function<void(LearnTrackDialog&)> act)
    {
        // Arm this before Import: the click there does not return while the dialog is open, so the
        // dialog has to be reached from a timer that its event loop serves. Assigning a new timer
        // destroys the one before, which may still be ticking when its dialog never opened, as
        // after a No.
        m_dialogWatch = std::make_unique<QTimer>();
        m_dialogWatch->setInterval(5);
        QObject::connect(m_dialogWatch.get(), &QTimer::timeout, [this, act = std::move(act)] {
            auto* dialog = Main().findChild<LearnTrackDialog*>();
            if (dialog == nullptr || !dialog->isVisible())
                return;
            // Stopped before act runs, so that events processed inside act cannot start it a
            // second time on the same dialog.
            m_dialogWatch->stop();
            m_dialogOpened = true;
            act(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        m_dialogWatch->start();
    }
    static void TypeLength(LearnTrackDialog& dialog, const char* length)
    {
        QTest::keyClicks(dialog.LapLengthEdit, QLatin1String(length));
        // A click on a disabled button does nothing, so the state is checked first, with the hint
        // as the explanation.
        EXPECT_TRUE(dialog.OkButton->isEnabled()) << dialog.HintLabel->text().toStdString();
        QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    }
    // Clicks "Import Replay" for the replay; the setup dialog, when it is expected, is cancelled.
    void Import(const std::string& replay, bool setupAsked = false)
    {
        // File dialogs take their answers in queue order, the replay first and then the setup,
        // where nullopt stands for a cancelled dialog. Both must be queued before the click, which
        // runs the whole import.
        prompts.QueueFile(File(replay));
        if (setupAsked)
            prompts.QueueFile(std::nullopt);
        QTest::mouseClick(Button("ProcessReplayButton"), Qt::LeftButton);
    }
    std::size_t Count(Kind kind) const
    {
        std::size_t n = 0;
        for (const auto& s : prompts.History())
            n += s.kind == kind ? 1 : 0;
        return n;
    }
    const testing::ScriptedPrompts::Shown& FirstQuestion() const
    {
        for (const auto& s : prompts.History())
            if (s.kind == Kind::Question)
                return s;
        throw std::logic_error("nothing was asked");
    }
    TLapData& Data() { return *Main().Document().LapData(); }

    bool m_dialogOpened = false;

private:
    std::unique_ptr<QTimer> m_dialogWatch;
};

TEST_F(LearnTrackFromTheWindow, YesLearnsTheTrackAndTheImportGoesOnWithTheNewEntry)
{
    // The expected units are computed from the same positions the replay holds, so the test does
    // not assume that the estimate equals the nominal 188546.
    const auto estimate = EstimateLapUnits(NewTrackPositions());
    ASSERT_TRUE(estimate.lapUnits.has_value());
    prompts.QueueAnswer(Answer::Yes);
    WhenTheDialogOpens([&](LearnTrackDialog& dialog) {
        EXPECT_EQ(dialog.LapUnitsEdit->text(), QString::number(*estimate.lapUnits));
        EXPECT_NE(dialog.EstimateLabel->text().indexOf(QStringLiteral("3 crossings")), -1);
        EXPECT_FALSE(dialog.OkButton->isEnabled()) << "no length typed yet";
        // 1.54 miles is 1.54 * 5280 = 8131.2 feet, the length the expected entry below is built
        // with.
        TypeLength(dialog, "1.54mi");
    });
    Import("new.RPL", true);

    ASSERT_TRUE(m_dialogOpened);
    EXPECT_TRUE(prompts.Errors().empty()) << prompts.Errors().front();
    const auto& asked = FirstQuestion();
    EXPECT_EQ(asked.text, "Track newtrk is not in TrackDat.Dat. Learn it from this replay?");
    EXPECT_EQ(asked.question.buttons, (std::vector<Answer>{Answer::Yes, Answer::No}));

    // The table keeps its bytes and gains the entry, which the lookup finds.
    const std::string entry =
        TrackEntryText({"newtrk", *estimate.lapUnits, 1.54L * 5280, File("new.RPL"), TodayText()});
    EXPECT_EQ(Table(), kTable + entry);
    const TrackConstants learned = FindTrackConstants(Table(), "newtrk", "TrackDat.Dat");
    EXPECT_EQ(learned.lapUnits, *estimate.lapUnits);

    // The import went on with the new entry.
    ASSERT_EQ(Data().RunCount, 1);
    EXPECT_EQ(Main().Document().State().LapUnits, *estimate.lapUnits);
    EXPECT_EQ(Main().Document().State().TrackLength, learned.trackLength);
    EXPECT_EQ(Data().Laps(1), 3);
    // Speed takes the lap first and the run second: laps 2 and 3 of run 1 have 175 and 176 mph in
    // the profile.
    EXPECT_NEAR(Data().Speed(2, 1).ToDouble(), 175.0, 0.1);
    EXPECT_NEAR(Data().Speed(3, 1).ToDouble(), 176.0, 0.1);
    EXPECT_EQ(Label("ReplayTrackNameLabel")->text(), QStringLiteral("newtrk"));
    EXPECT_EQ(Count(Kind::FileDialog), 2u) << "the setup was asked for";

    // The next replay of the track is imported without a question.
    Import("new.RPL", true);
    EXPECT_EQ(Data().RunCount, 2);
    EXPECT_EQ(Count(Kind::Question), 1u);
    EXPECT_EQ(Table(), kTable + entry);
}

TEST_F(LearnTrackFromTheWindow, CorrectedUnitsAndALengthInFeetGoIntoTheEntry)
{
    prompts.QueueAnswer(Answer::Yes);
    WhenTheDialogOpens([](LearnTrackDialog& dialog) {
        // The field already holds the estimate, so it is selected first and the typed digits
        // replace it instead of joining it. A length without a suffix counts as feet: 8131.2 is
        // the same length as 1.54mi.
        dialog.LapUnitsEdit->selectAll();
        QTest::keyClicks(dialog.LapUnitsEdit, QStringLiteral("188546"));
        TypeLength(dialog, "8131.2");
    });
    Import("new.RPL", true);

    ASSERT_TRUE(m_dialogOpened);
    EXPECT_EQ(Table(), kTable + TrackEntryText({"newtrk", 188546, 8131.2L, File("new.RPL"), TodayText()}));
    EXPECT_EQ(Main().Document().State().LapUnits, 188546);
    EXPECT_EQ(Main().Document().State().TrackLength, Real::FromExtended(8131.2L));
    EXPECT_EQ(Data().RunCount, 1);
}

TEST_F(LearnTrackFromTheWindow, NoOrCancelEndsTheImportAndKeepsTheTable)
{
    struct Case {
        const char* name;
        Answer answer;
        bool dialogOpens;
    };
    for (const Case& c : {Case{"No", Answer::No, false}, Case{"Yes, then Cancel", Answer::Yes, true}}) {
        SCOPED_TRACE(c.name);
        m_dialogOpened = false;
        prompts.QueueAnswer(c.answer);
        WhenTheDialogOpens([](LearnTrackDialog& dialog) {
            // A valid length is typed before Escape, so it is the cancelling, not a missing value,
            // that keeps the entry out of the table.
            QTest::keyClicks(dialog.LapLengthEdit, QStringLiteral("5280"));
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        Import("new.RPL");

        EXPECT_EQ(m_dialogOpened, c.dialogOpens);
        EXPECT_TRUE(prompts.Idle());
        EXPECT_EQ(Table(), kTable);
        EXPECT_EQ(Data().RunCount, 0);
        EXPECT_EQ(Data().Status, kStatusEmpty);
        EXPECT_EQ(Label("ReplayTrackNameLabel")->text(), QStringLiteral("None"));
        EXPECT_TRUE(prompts.Errors().empty()) << prompts.Errors().front();
    }
    // One replay dialog for each of the two cases makes 2; a setup dialog would raise the count.
    EXPECT_EQ(Count(Kind::FileDialog), 2u) << "no setup dialog";
}

TEST_F(LearnTrackFromTheWindow, AReplayWithoutACrossingIsReportedAndTheTableKept)
{
    // These positions only rise, from 0 to 1600, and never drop back as they would at the line, so
    // there is no lap to measure. The question is still answered with Yes, but an error takes the
    // place of the dialog. The empty act is there so that the flag would record an opening.
    WriteReplay("short.RPL", "newtrk", {0, 400, 800, 1200, 1600});
    prompts.QueueAnswer(Answer::Yes);
    WhenTheDialogOpens([](LearnTrackDialog&) {});
    Import("short.RPL");

    EXPECT_FALSE(m_dialogOpened);
    ASSERT_EQ(prompts.Errors().size(), 1u);
    EXPECT_NE(prompts.Errors()[0].find("never crosses the line"), std::string::npos) << prompts.Errors()[0];
    EXPECT_EQ(Table(), kTable);
    EXPECT_EQ(Data().RunCount, 0);
}

TEST_F(LearnTrackFromTheWindow, ATrackWithoutANameIsRefusedAsBeforeWithoutAQuestion)
{
    WriteReplay("nameless.RPL", "", NewTrackPositions());
    Import("nameless.RPL");

    EXPECT_EQ(Count(Kind::Question), 0u);
    ASSERT_EQ(prompts.Errors().size(), 1u);
    EXPECT_NE(prompts.Errors()[0].find("empty"), std::string::npos) << prompts.Errors()[0];
    EXPECT_EQ(Table(), kTable);
}

// The dialog on its own, typed into as a user would.
class LearnTrackDialogInput : public ::testing::Test {
protected:
    LearnTrackDialog dialog{"\xE9t\xE9", 188550, 1};

    void Type(QLineEdit* edit, const char* text)
    {
        // Cases reuse the same fields, so the old text is selected and overwritten. Typing an
        // empty string would send no keys and leave the old text, hence the Delete key.
        edit->selectAll();
        if (*text == '\0')
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, QLatin1String(text));
    }
};

TEST_F(LearnTrackDialogInput, OkWaitsForUnitsAndALengthThatCanBeRead)
{
    EXPECT_NE(dialog.EstimateLabel->text().indexOf(QString::fromLatin1("\xE9t\xE9")), -1);
    // The trailing blank pins the singular: "1 crossings" would not match.
    EXPECT_NE(dialog.EstimateLabel->text().indexOf(QStringLiteral("1 crossing ")), -1);
    struct Case {
        const char* units;
        const char* length;
        bool accepted;
        const char* hint;  // part of the reason shown while OK is disabled
    };
    // Each refused row has one bad field, so the hint must speak of that field. The row with 61234
    // has to stay last, because its values are checked after the loop; it also shows that blanks
    // around the units are accepted.
    const Case cases[] = {
        {"188550", "", false, "length of one lap"},
        {"188550", "1,54mi", false, "miles ending in"},
        {"188550", "1.54 km", false, "miles ending in"},
        {"188550", "0.5", false, "from 1 foot"},
        {"0", "5280", false, "whole number"},
        {"abc", "5280", false, "whole number"},
        {"16777217", "5280", false, "whole number"},
        {"", "5280", false, "whole number"},
        {"188550", "1.54mi", true, nullptr},
        {" 61234 ", "2640", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.units) + " / " + c.length);
        Type(dialog.LapUnitsEdit, c.units);
        Type(dialog.LapLengthEdit, c.length);
        EXPECT_EQ(dialog.OkButton->isEnabled(), c.accepted);
        if (c.accepted)
            EXPECT_TRUE(dialog.HintLabel->text().isEmpty()) << dialog.HintLabel->text().toStdString();
        else
            EXPECT_NE(dialog.HintLabel->text().indexOf(QLatin1String(c.hint)), -1)
                << dialog.HintLabel->text().toStdString();
        // Both values are present exactly when OK is enabled; in a refused case at least one of
        // them is empty.
        EXPECT_EQ(dialog.LapUnits().has_value() && dialog.LapLengthFeet().has_value(), c.accepted);
    }
    EXPECT_EQ(dialog.LapUnits(), 61234);
    EXPECT_EQ(dialog.LapLengthFeet(), 2640.0L);
}

}  // namespace
}  // namespace kestrion
