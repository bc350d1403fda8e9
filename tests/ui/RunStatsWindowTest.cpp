/*
 * Drives the run statistics window through the buttons of a running program and compares its
 * table, cell by cell, with known figures. The fixture starts the program beside prepared lap
 * files; a test then opens the window, loads or changes data and reads the table back as text.
 * Rows count only while the table is visible, so the window has to be shown before they are read.
 * Answers to questions are queued before the click that asks them.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "StatsFixture.h"
#include "ui/DeleteRunDialog.h"
#include "ui/RunStatsWindow.h"

namespace kestrion {
namespace {

class RunStatsWindowTest : public testing::StatsProgram {
protected:
    RunStatsWindow& Stats() { return Main().StatsWindow(); }
    // Reads each cell through its item, so a cell with nothing to say, such as a missing setup,
    // must still hold an empty item; a null one would be dereferenced here.
    QStringList Row(int row)
    {
        QStringList cells;
        for (int column = 0; column < Stats().StatsTable->columnCount(); ++column)
            cells << Stats().StatsTable->item(row, column)->text();
        return cells;
    }
    // isVisible is false for a child of a hidden window too, so a full table in a closed window
    // counts as 0 rows.
    int Rows() { return Stats().StatsTable->isVisible() ? Stats().StatsTable->rowCount() : 0; }
    bool ShowsNoRuns()
    {
        return Stats().NoRunsLabel->isVisible() && Stats().NoRunsLabel->text() == QStringLiteral("No runs");
    }
};

QStringList Cells(const char* tabSeparated)
{
    return QString::fromUtf8(tabSeparated).split(QLatin1Char('\t'));
}

TEST_F(RunStatsWindowTest, TheStatsButtonShowsOneWindowThatIsNotModal)
{
    EXPECT_FALSE(Stats().isVisible());
    Click(Button("StatsButton"));
    Click(Button("StatsButton"));
    EXPECT_TRUE(Stats().isVisible());
    EXPECT_EQ(Stats().windowTitle(), QStringLiteral("Kestrion - Run Statistics"));
    int shown = 0;
    // Matching by title also finds a second window object made by the second click, which asking
    // Stats() alone could not reveal.
    for (QWidget* w : QApplication::topLevelWidgets())
        shown += (w->isVisible() && w->windowTitle() == Stats().windowTitle()) ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(ShowsNoRuns()) << "a new program holds no run";

    // The main window stays usable; closing the statistics window only hides it.
    Open("s.LAP");
    EXPECT_EQ(Rows(), 3);
    Stats().close();
    EXPECT_FALSE(Stats().isVisible());
    Click(Button("StatsButton"));
    EXPECT_EQ(Rows(), 3);
    ExpectNoErrors();

    // The program ends with the main window, so the statistics window goes with it.
    Main().close();
    EXPECT_FALSE(Main().isVisible());
    EXPECT_FALSE(Stats().isVisible());
}

TEST_F(RunStatsWindowTest, OneRowPerRunWithTheFiguresOfTheStatisticsRecord)
{
    Click(Button("StatsButton"));
    Open("s.LAP");
    ASSERT_EQ(Rows(), 3);
    // Ann's three clean laps take 30, 32 and 30 s: average 92 / 3 = 30.667, median 30, deviation
    // sqrt(2.667 / 2) = 1.155, with one less than the count as divisor. The average speed is the
    // mean of the lap speeds, (120 + 112.5 + 120) / 3 = 117.5, not the speed of the average lap.
    // The last column compares averages with Bob's: 30.667 - 29.375 = 1.292.
    EXPECT_EQ(Row(0), Cells("Run 1\tAnn\tLOOSE.STG\t3/4\t2\t30.000\t120.000\t30.667\t30.000\t1.155\t117.500\t+1.292"));
    EXPECT_EQ(Row(1), Cells("Run 2\tBob\tTIGHT.STG\t3/3\t2\t28.125\t128.000\t29.375\t30.000\t1.083\t122.667\tbest"));
    EXPECT_EQ(Row(2), Cells("Run 3\tCy\t\t0/0\t-\t-\t-\t-\t-\t-\t-\t-"));
    // The best run stands out; every run wears its colour as in the legend.
    EXPECT_TRUE(Stats().StatsTable->item(1, 5)->font().bold());
    EXPECT_FALSE(Stats().StatsTable->item(0, 5)->font().bold());
    EXPECT_EQ(Stats().StatsTable->item(1, 0)->foreground().color(), QColor(128, 0, 0));
    EXPECT_EQ(Stats().StatsTable->item(2, 0)->foreground().color(), QColor(0, 128, 0));
    // Read-only.
    EXPECT_EQ(Stats().StatsTable->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(Stats().StatsTable->item(0, 1)->flags() & Qt::ItemIsEditable);
}

TEST_F(RunStatsWindowTest, ATrackOfNegativeLengthIsRefusedAndShowsNoRows)
{
    // A negative track length would make every lap time negative and leave no lap clean; opening
    // the lap file refuses the table's entry instead, and the window shows nothing of it.
    programDir.Dir().Write("TrackDat.Dat", "tst test track\r\n1000\r\n-5280\r\n");
    Click(Button("StatsButton"));
    Open("s.LAP");
    EXPECT_EQ(Rows(), 0);
    ASSERT_EQ(prompts.Errors().size(), 1u);
    EXPECT_NE(prompts.Errors()[0].find("\"-5280\" on line 3"), std::string::npos) << prompts.Errors()[0];
}

TEST_F(RunStatsWindowTest, FollowsImportOpenAndDeletion)
{
    Click(Button("StatsButton"));
    Import("dee.RPL", File("setups/tst/LOOSE.STG"));
    ASSERT_EQ(Rows(), 1) << "the import added a row";
    // Dee drives three laps at 2 units a sample, 3600 / 108 = 33.333 s each; the row counts two of
    // them and names lap 2 the best.
    EXPECT_EQ(Row(0).mid(0, 6), Cells("Run 1\tDee\tLOOSE.STG\t2/2\t2\t33.333"));  // 108 mph

    prompts.QueueAnswer(Answer::No);  // the import is not saved
    Open("s.LAP");
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Row(0)[1], QStringLiteral("Ann"));

    // Deleting run 2 through the deletion dialog makes run 1 the best and moves Cy up.
    Click(Button("DeleteButton"));
    Click(RunButton(1));
    prompts.QueueAnswer(Answer::Yes);
    Click(DialogButton("OkButton1"));
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Row(0).last(), QStringLiteral("best"));
    EXPECT_EQ(Row(1)[1], QStringLiteral("Cy"));

    // The deletion changed the record again, so opening another file needs a second answer about
    // saving.
    prompts.QueueAnswer(Answer::No);
    Open("empty.LAP");
    EXPECT_TRUE(ShowsNoRuns());
    EXPECT_EQ(Rows(), 0);
    ExpectNoErrors();
}

TEST_F(RunStatsWindowTest, CatchesUpWithChangesMadeWhileHidden)
{
    Open("s.LAP");
    Click(Button("StatsButton"));
    EXPECT_EQ(Rows(), 3);
    Stats().close();
    prompts.QueueAnswer(Answer::Yes);  // the deletion's confirmation
    Click(Button("DeleteButton"));
    Click(RunButton(0));
    Click(DialogButton("OkButton1"));
    Click(Button("StatsButton"));
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Row(0)[1], QStringLiteral("Bob"));
}

TEST_F(RunStatsWindowTest, CtrlCCopiesTheWholeTableAsTabSeparatedText)
{
    Click(Button("StatsButton"));
    Open("s.LAP");
    QApplication::clipboard()->clear();
    Stats().StatsTable->setCurrentCell(2, 1);  // whatever cell is current
    QTest::keyClick(Stats().StatsTable, Qt::Key_C, Qt::ControlModifier);
    // The header line comes first, each row ends in a newline, the last one too, and Cy's missing
    // setup stays as two tabs in a row.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Run\tDriver\tSetup\tClean/total laps\tBest lap\tBest time (s)\tBest speed (mph)\t"
                             "Average (s)\tMedian (s)\tStd dev (s)\tAvg speed (mph)\tTo best (s)\n"
                             "Run 1\tAnn\tLOOSE.STG\t3/4\t2\t30.000\t120.000\t30.667\t30.000\t1.155\t117.500\t+1.292\n"
                             "Run 2\tBob\tTIGHT.STG\t3/3\t2\t28.125\t128.000\t29.375\t30.000\t1.083\t122.667\tbest\n"
                             "Run 3\tCy\t\t0/0\t-\t-\t-\t-\t-\t-\t-\t-\n"));
}

TEST_F(RunStatsWindowTest, NumbersUseTheLocalesDecimalSeparator)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Click(Button("StatsButton"));
    Open("s.LAP");
    // Restored before the first assertion, because a failing ASSERT returns at once and would
    // leave later tests with German numbers. The cells keep the text they were given on opening.
    QLocale::setDefault(previous);
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Row(0).mid(5), Cells("30,000\t120,000\t30,667\t30,000\t1,155\t117,500\t+1,292"));
}

}  // namespace
}  // namespace kestrion
