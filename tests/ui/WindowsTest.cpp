/*
 * Tests the help and about windows, the deletion dialog and the reading of start-up arguments. The
 * window tests start the program with a chosen help text, click its buttons and look widgets up by
 * object name to check what they show. In the dialog tests the picked run lives in the document's
 * state as DeleteRunNo, where 0 means no pick, and it outlasts the dialog's being hidden. The
 * answer to a confirmation must be queued before OK is clicked; the record and the prompt history
 * are read afterwards.
 */
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTest>
#include <QTextDocument>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "ReplayWriter.h"
#include "lapdata/LapData.h"
#include "ui/AboutWindow.h"
#include "ui/AnalysisWindow.h"
#include "ui/DeleteRunDialog.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"
#include "ui/StartupArguments.h"

namespace kestrion {
namespace {

// Starting the program is left to each test, because the help text has to be chosen before the
// start: a given text, the default one, or null to have none written.
class HelpAndAbout : public testing::RunningProgram {};

TEST_F(HelpAndAbout, HelpShowsTheHelpTextReadOnlyAndWrapped)
{
    // Mixes CR LF, a lone CR and a lone LF, since each of them has to end exactly one line. A CR
    // LF taken as two ends would put an empty line between the first two and shift the indexes
    // checked below.
    std::string longText = "First line\r\nSecond line\rThird line\nFourth\r\n";
    longText += std::string(300, 'w') + "\r\n";
    // Enough lines to overflow the box, so that the scroll bar gets a range above 0.
    for (int i = 0; i < 200; ++i)
        longText += "Line " + std::to_string(i) + "\r\n";
    Start("/s\r\n/r\r\n", longText.c_str());
    app->ShowMainWindow();
    QTest::mouseClick(Button("HelpButton"), Qt::LeftButton);
    HelpWindow& help = app->Help();
    ASSERT_TRUE(help.isVisible());
    auto* helpText = Find<QPlainTextEdit>(help, "HelpText");
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Kestrionr Ver 1.1 - Help"));
    EXPECT_EQ(Find<QLabel>(help, "TitleLabel")->text(), QStringLiteral("Kestrion Help"));
    EXPECT_EQ(helpText->geometry(), QRect(2, 45, 420, 287));
    EXPECT_EQ(Find<QPushButton>(help, "CloseButton")->geometry(), QRect(179, 360, 75, 25));
    const QStringList lines = helpText->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.mid(0, 4), (QStringList{QStringLiteral("First line"), QStringLiteral("Second line"),
                                            QStringLiteral("Third line"), QStringLiteral("Fourth")}));
    // The plain text holds line breaks only where the source has them, not where the screen wraps,
    // so the 300 letters come back as one entry.
    EXPECT_EQ(lines[4].size(), 300) << "a long line is kept whole and wraps on screen";
    EXPECT_EQ(helpText->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(helpText->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_GT(helpText->verticalScrollBar()->maximum(), 0) << "the long text scrolls";

    // Typing changes nothing.
    const QString before = helpText->toPlainText();
    helpText->setFocus();
    QTest::keyClicks(helpText, QStringLiteral("typed"));
    // Letters try an insertion and Delete a removal; a read-only box has to refuse both.
    QTest::keyClick(helpText, Qt::Key_Delete);
    EXPECT_EQ(helpText->toPlainText(), before);
    EXPECT_TRUE(helpText->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// The help text shipped beside the program is read without sideways wrapping: every line of it
// fits the text box's width.
TEST_F(HelpAndAbout, ShippedHelpTextFitsTheHelpWindow)
{
    // Opened as binary so that the line ends reach the program as they are stored.
    std::ifstream file(KESTRION_DATA_DIR "/README.TXT", std::ios::binary);
    ASSERT_TRUE(file) << KESTRION_DATA_DIR "/README.TXT";
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Start("/s\r\n/r\r\n", text.c_str());
    app->ShowMainWindow();
    QTest::mouseClick(Button("HelpButton"), Qt::LeftButton);
    auto* memo = Find<QPlainTextEdit>(app->Help(), "HelpText");
    // The viewport has its real width only once the window has been laid out and shown, so the
    // measuring waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->Help()));
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    // Guards the loop below, which would pass without checking anything if the text had not been
    // loaded.
    ASSERT_GT(lines.size(), 50);
    ASSERT_TRUE(memo->verticalScrollBar()->isVisible()) << "the width is measured beside the scroll bar";
    // The document keeps its margin on the left and the right, so both come off: a viewport of 400
    // pixels with a margin of 4 leaves 392 for a line.
    const qreal room = memo->viewport()->width() - 2 * memo->document()->documentMargin();
    for (const QString& line : lines)
        EXPECT_LE(memo->fontMetrics().horizontalAdvance(line), room) << "wraps: " << line.toStdString();
}

TEST_F(HelpAndAbout, EachWindowIsOneInstanceBroughtToTheFrontAndHiddenByClose)
{
    Start();
    app->ShowMainWindow();
    // The second round clicks while both windows are already open, which is when a second instance
    // could appear.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(Button("HelpButton"), Qt::LeftButton);
        QTest::mouseClick(Button("AboutButton"), Qt::LeftButton);
    }
    EXPECT_EQ(QApplication::topLevelWidgets().count(&app->Help()), 1);
    // The count above looks for one known pointer and can't notice another help window; counting
    // the visible ones by object name does.
    int visibleHelp = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        visibleHelp += (w->isVisible() && w->objectName() == QStringLiteral("HelpWindow")) ? 1 : 0;
    EXPECT_EQ(visibleHelp, 1);
    EXPECT_TRUE(app->About().isVisible());
    EXPECT_TRUE(Main().isVisible()) << "neither window is modal";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QTest::mouseClick(Find<QPushButton>(app->About(), "AboutCloseButton"), Qt::LeftButton);
    EXPECT_FALSE(app->About().isVisible());
    app->Help().close();  // the title bar's close box
    EXPECT_FALSE(app->Help().isVisible());
    QTest::mouseClick(Button("HelpButton"), Qt::LeftButton);
    EXPECT_TRUE(app->Help().isVisible());
    // Filling the window again on its second showing must not double the text.
    EXPECT_EQ(Find<QPlainTextEdit>(app->Help(), "HelpText")->toPlainText(), QStringLiteral("Help text\n"));
}

// The help text's layout and the statistics window wait until they are first shown.
TEST_F(HelpAndAbout, WhatTheFirstFrameDoesNotShowIsMadeWhenFirstShown)
{
    Start();
    // Counts by object name rather than through Main().Analysis(), which returns a reference and
    // so can't report that there is no window yet.
    auto analysisWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->objectName() == QStringLiteral("AnalysisWindow") ? 1 : 0;
        return n;
    };
    // The help window itself exists from the start; only its text is put off, so an empty document
    // is the sign that the layout has not been paid for.
    auto* helpText = Find<QPlainTextEdit>(app->Help(), "HelpText");
    EXPECT_TRUE(helpText->document()->isEmpty());
    EXPECT_EQ(analysisWindows(), 0);

    QTest::mouseClick(Button("HelpButton"), Qt::LeftButton);
    EXPECT_EQ(helpText->toPlainText(), QStringLiteral("Help text\n"));
    QTest::mouseClick(Button("StatsButton"), Qt::LeftButton);
    EXPECT_EQ(analysisWindows(), 1);
    EXPECT_TRUE(Main().Analysis().isVisible());
    Main().Analysis().hide();
    QTest::mouseClick(Button("StatsButton"), Qt::LeftButton);
    EXPECT_EQ(analysisWindows(), 1) << "one window, shown again";
}

TEST_F(HelpAndAbout, AboutShowsNameAndVersion)
{
    Start();
    AboutWindow& about = app->About();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Kestrion Ver 1.1 - About"));
    EXPECT_EQ(Find<QLabel>(about, "NameLabel")->text(), QStringLiteral("Kestrion"));
    EXPECT_EQ(Find<QLabel>(about, "VersionLabel")->text(), QStringLiteral("Version 1.1"));
    EXPECT_EQ(Find<QPushButton>(about, "AboutCloseButton")->text(), QStringLiteral("&Close"));
    EXPECT_EQ(Find<QPushButton>(about, "AboutCloseButton")->geometry(), QRect(174, 126, 52, 25));
    // Qt derives Alt+C from the ampersand in the button's text, so a changed text can change the
    // shortcut as well. Both windows use the same key for closing.
    EXPECT_EQ(Find<QPushButton>(about, "AboutCloseButton")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    EXPECT_EQ(Find<QPushButton>(app->Help(), "CloseButton")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
}

TEST_F(HelpAndAbout, MissingHelpTextIsReportedAndStartUpGoesOn)
{
    // Null leaves the program without a README.TXT. That costs one error message and an empty help
    // window, but the program and its Help button go on working.
    Start("/s\r\n/r\r\n", nullptr);
    const auto errors = prompts.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("README.TXT"), std::string::npos) << errors[0];
    EXPECT_EQ(Find<QPlainTextEdit>(app->Help(), "HelpText")->toPlainText(), QString());
    QTest::mouseClick(Button("HelpButton"), Qt::LeftButton);
    EXPECT_TRUE(app->Help().isVisible());
}

// The deletion dialog, driven through its buttons with scripted answers to the confirmation.
class DeletionDialog : public testing::RunningProgram {
protected:
    // Fills the record by hand with three runs, numbered from 1, after the window is up. The
    // dialog reads the runs when it is opened, so a test may still change the record before it
    // calls OpenDialog. The status starts as saved, which lets a test see that a deletion marks
    // the record as changed.
    void SetUp() override
    {
        Start();
        app->ShowMainWindow();
        TLapData& data = *Main().Document().LapData();
        data.Status = kStatusSaved;
        data.TrackName.Assign("kestrel");
        data.RunCount = 3;
        for (int run = 1; run <= 3; ++run) {
            data.Laps(run) = 5;
            data.Driver(run).Assign("Driver " + std::to_string(run));
        }
    }
    DeleteRunDialog& DeleteDialog() { return app->DeleteDialog(); }
    // Takes the run's number as the user sees it; the buttons are indexed from 0, so run 3 is
    // button 2.
    void Pick(int run) { QTest::mouseClick(RunButton(run - 1), Qt::LeftButton); }
    void Ok() { QTest::mouseClick(DialogButton("OkButton"), Qt::LeftButton); }
    void OpenDialog() { QTest::mouseClick(Button("DeleteButton"), Qt::LeftButton); }
    // Counts only confirmations, so that a test can tell an OK that asked from one that just
    // closed the dialog.
    std::size_t Questions() const
    {
        std::size_t n = 0;
        for (const auto& s : prompts.History())
            n += s.kind == testing::ScriptedPrompts::Shown::Kind::Question ? 1 : 0;
        return n;
    }
};

TEST_F(DeletionDialog, ButtonsFollowTheRunsHeldWhenOpened)
{
    OpenDialog();
    ASSERT_TRUE(DeleteDialog().isVisible());
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(RunButton(n - 1)->isEnabled(), n <= 3) << n;
    EXPECT_EQ(DeleteDialog().windowTitle(), QStringLiteral("Kestrion - Delete Lap Data"));
    // The sixth button starts a second column: run 5 sits low at x 98, run 6 at the top at x 138.
    EXPECT_EQ(RunButton(5)->geometry(), QRect(138, 80, 26, 25));
    EXPECT_EQ(RunButton(4)->geometry(), QRect(98, 184, 26, 25));
    // No widget has the keyboard focus until the window is active, so the focus checks have to
    // wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&DeleteDialog()));
    EXPECT_EQ(QApplication::focusWidget(), DialogButton("CancelButton")) << "the focus starts on Cancel";
    QTest::keyClick(DialogButton("CancelButton"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), RunButton(0)) << "the run buttons are reached by Tab";
    QTest::keyClick(RunButton(0), Qt::Key_Space);
    EXPECT_EQ(Main().Document().State().DeleteRunNo, 1) << "Space picks the run";
    // Like radio buttons: the arrow keys move the pick within the runs, Tab leaves them.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), RunButton(1));
    EXPECT_EQ(Main().Document().State().DeleteRunNo, 2);
    // Tab goes from run 2 straight to OK and not to run 3, because the run buttons form one stop
    // in the tab order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), DialogButton("OkButton"));

    // The dialog is still open here; clicking Delete again must read the record anew and disable
    // the buttons that were enabled before.
    Main().Document().LapData()->RunCount = 0;
    OpenDialog();
    for (int n = 1; n <= 10; ++n)
        EXPECT_FALSE(RunButton(n - 1)->isEnabled()) << n;
}

// The picked run stays pressed until the pick is dropped, and the confirmation names it (names
// decoded from the record's Windows-1252).
TEST_F(DeletionDialog, ThePickShowsAndTheConfirmationNamesTheRun)
{
    Main().Document().LapData()->Setup(3).Assign("\xD6lk\xFChler.STG");
    // The explicit length keeps the two zero bytes in the string, which a plain literal would
    // lose. They must not turn up in the question, where the name ends after the é.
    Main().Document().LapData()->Driver(3).Assign(std::string("Ren\xE9\0\0", 6));
    OpenDialog();
    // Lists every pressed button by run number, so a comparison also catches an earlier pick that
    // stayed down.
    const auto pressed = [this] {
        std::vector<int> runs;
        for (int n = 1; n <= 10; ++n)
            if (RunButton(n - 1)->isChecked())
                runs.push_back(n);
        return runs;
    };
    EXPECT_EQ(pressed(), std::vector<int>{});
    Pick(1);
    Pick(3);
    EXPECT_EQ(pressed(), std::vector<int>{3}) << "a later pick replaces the earlier one";

    prompts.QueueAnswer(Answer::No);
    Ok();
    // The single bytes D6, FC and E9 of the record come out as the two-byte UTF-8 forms of Ö, ü
    // and é.
    EXPECT_EQ(prompts.History().back().question.text,
              "Confirm Delete Run \nRun 3, driver Ren\xC3\xA9, setup \xC3\x96lk\xC3\xBChler.STG");
    EXPECT_EQ(pressed(), std::vector<int>{}) << "No drops the pick";

    // Cancel keeps the pick, and the dialog shows it when opened again.
    Pick(2);
    QTest::mouseClick(DialogButton("CancelButton"), Qt::LeftButton);
    OpenDialog();
    EXPECT_EQ(pressed(), std::vector<int>{2});
    prompts.QueueAnswer(Answer::Yes);
    Ok();
    EXPECT_EQ(pressed(), std::vector<int>{});
    EXPECT_EQ(Main().Document().LapData()->RunCount, 2);
}

TEST_F(DeletionDialog, YesDeletesThePickedRun)
{
    OpenDialog();
    Pick(2);
    prompts.QueueAnswer(Answer::Yes);
    Ok();
    const auto& asked = prompts.History().back().question;
    EXPECT_EQ(asked.title, "Kestrion - Confirm Delete");
    EXPECT_EQ(asked.text, "Confirm Delete Run \nRun 2, driver Driver 2, setup (none)");
    EXPECT_EQ(asked.buttons, (std::vector<Answer>{Answer::Yes, Answer::No, Answer::Cancel}));
    EXPECT_EQ(asked.defaultButton, Answer::No);
    EXPECT_EQ(asked.icon, Icon::None);
    EXPECT_FALSE(DeleteDialog().isVisible());
    const TLapData& data = *Main().Document().LapData();
    EXPECT_EQ(data.RunCount, 2);
    // The runs behind the deleted one move up, so the former run 3 is now run 2.
    EXPECT_EQ(data.Driver(2).Str(), "Driver 3");
    EXPECT_EQ(data.Status, kStatusChanged);
    EXPECT_EQ(Main().Document().State().DeleteRunNo, 0);
}

// Of the three ways to back out, answering No drops the pick but keeps the dialog, answering
// Cancel drops the pick and hides it, and the dialog's own Cancel button hides it and keeps the
// pick.
TEST_F(DeletionDialog, NoKeepsTheDialogOpenAndForgetsThePick)
{
    OpenDialog();
    Pick(3);
    prompts.QueueAnswer(Answer::No);
    Ok();
    EXPECT_TRUE(DeleteDialog().isVisible());
    EXPECT_EQ(Main().Document().LapData()->RunCount, 3);
    Ok();  // no pick now: hides without a question
    EXPECT_FALSE(DeleteDialog().isVisible());
    EXPECT_EQ(Questions(), 1u);
}

TEST_F(DeletionDialog, CancelButtonKeepsThePickForTheNextTime)
{
    OpenDialog();
    Pick(3);
    QTest::mouseClick(DialogButton("CancelButton"), Qt::LeftButton);
    EXPECT_FALSE(DeleteDialog().isVisible());
    OpenDialog();
    // Nothing is picked after the reopening, so the deletion can only come from the pick that was
    // kept. Run 3 is the last one, hence Driver 2 stays in place.
    prompts.QueueAnswer(Answer::Yes);
    Ok();
    EXPECT_EQ(Questions(), 1u);
    EXPECT_EQ(Main().Document().LapData()->RunCount, 2);
    EXPECT_EQ(Main().Document().LapData()->Driver(2).Str(), "Driver 2");
}

TEST_F(DeletionDialog, CancelAnswerForgetsThePickAndHides)
{
    OpenDialog();
    Pick(1);
    prompts.QueueAnswer(Answer::Cancel);
    Ok();
    EXPECT_FALSE(DeleteDialog().isVisible());
    EXPECT_EQ(Main().Document().State().DeleteRunNo, 0);
    EXPECT_EQ(Main().Document().LapData()->RunCount, 3);
}

TEST_F(DeletionDialog, StalePickDeletesNothingAndSaysWhy)
{
    OpenDialog();
    Pick(3);
    // The record shrinks while the dialog is open (it is not modal).
    Main().Document().LapData()->RunCount = 1;
    // Taken after the count was lowered, so the comparison covers only what OK does. With Yes
    // queued, the answer can't be the reason that nothing is deleted.
    const auto before = LapFileImage(*Main().Document().LapData());
    prompts.QueueAnswer(Answer::Yes);
    Ok();
    EXPECT_EQ(LapFileImage(*Main().Document().LapData()), before);
    const auto messages = prompts.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Run 3 is no longer held"), std::string::npos) << messages[0];
    EXPECT_FALSE(RunButton(2)->isEnabled()) << "the buttons follow the record again";
}

TEST_F(DeletionDialog, DeletingTheOnlyRunEmptiesTheRecord)
{
    // Lowering the count leaves the names and laps of runs 2 and 3 in the record. The image must
    // still be all zero afterwards, so emptying has to clear the whole record, status and track
    // name included, and not just run 1.
    Main().Document().LapData()->RunCount = 1;
    OpenDialog();
    Pick(1);
    prompts.QueueAnswer(Answer::Yes);
    Ok();
    const auto image = LapFileImage(*Main().Document().LapData());
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](auto b) { return b == 0; }));
}

}  // namespace
}  // namespace kestrion

namespace kestrion {
namespace {

// A help text longer than the window shows is cut with a notice; one of exactly that length is
// shown whole. 4 MiB is also a multiple of the pieces that the file is read in.
TEST_F(HelpAndAbout, ALongHelpTextIsCutWithANotice)
{
    // 4 x 1048576 = 4194304 bytes, the longest text shown whole. The loop tries this length and
    // one byte more, the two sides of the limit.
    constexpr std::size_t kShown = 4u << 20;
    const QString notice = QStringLiteral("The help text is longer than Kestrion shows");
    for (const std::size_t size : {kShown, kShown + 1}) {
        SCOPED_TRACE(size);
        programDir.Dir().Write("README.TXT", std::string(size, 'h'));
        // Null keeps the start from replacing the README.TXT just written.
        Start("/s\r\n/r\r\n", nullptr);
        // The text goes into the window when it is first shown; a show event without showing the
        // window spares the test the layout of 4 MiB on one line.
        QShowEvent showEvent;
        QApplication::sendEvent(&app->Help(), &showEvent);
        const QString text = Find<QPlainTextEdit>(app->Help(), "HelpText")->toPlainText();
        EXPECT_EQ(text.contains(notice), size > kShown);
        const auto shown = static_cast<qsizetype>(kShown);
        // Looks one character past the limit. The text of exactly that length has nothing there,
        // while the longer one has the line break before the notice, so its last h is cut off.
        EXPECT_EQ(text.left(shown + 1),
                  QString(shown, QLatin1Char('h')) + (size > kShown ? QStringLiteral("\n") : QString()));
        // Ends this program so that the next round starts a new one, which reads the longer file.
        app.reset();
    }
}

TEST(StartupArguments, EmptyNamesAreUsageErrorsAndFileNamesKeepTheirBytes)
{
    struct Case {
        std::vector<std::string> args;
        // No value means that the program goes on to open its window; 0 ends it after help or
        // version, and 64 reports wrong usage. A lap file given beside --version is dropped.
        std::optional<int> exitCode;
        std::vector<std::string> lapFiles;
    };
    const Case cases[] = {
        {{}, std::nullopt, {}},
        {{"caf\xE9.LAP"}, std::nullopt, {"caf\xE9.LAP"}},
        {{"/laps/\xC3\xA9t\xC3\xA9.LAP"}, std::nullopt, {"/laps/\xC3\xA9t\xC3\xA9.LAP"}},
        {{""}, 64, {}},
        {{"--frobnicate"}, 64, {}},
        {{"x.LAP", "--version"}, 0, {}},
        {{"--help"}, 0, {}},
    };
    for (const Case& c : cases) {
        const StartupArguments read = ReadStartupArguments(c.args);
        EXPECT_EQ(read.exitCode, c.exitCode) << read.err;
        EXPECT_EQ(read.lapFiles, c.lapFiles);
        // Ties the usage text to code 64 in both directions. An exit code without a value compares
        // unequal to 64, so a normal start must not print it either.
        EXPECT_EQ(read.exitCode == 64, read.err.find("Usage: kestrion") != std::string::npos) << read.err;
    }
}

class StartUp : public testing::RunningProgram {};

TEST_F(StartUp, ALapFileWhoseNameIsNotUtf8IsOpened)
{
    programDir.Dir().Write("TrackDat.Dat", "tst\r\n1000\r\n5280\r\n");
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    data->Status = kStatusSaved;
    data->TrackName.Assign("tst");
    // The byte E9 before a dot is not valid UTF-8. Turning the name into a QString as UTF-8 and
    // back would replace it, and the file would not be found.
    testing::WriteBytes(programDir.Dir().File("caf\xE9.LAP"), LapFileImage(*data));
    Start();
    app->OpenFromArguments({"caf\xE9.LAP"});
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(prompts.Errors().empty()) << prompts.Errors().front();
    EXPECT_EQ(Main().Document().LapData()->TrackName.Str(), "tst");
}

}  // namespace
}  // namespace kestrion
