// The analysis window's history of a track from the run library: the list, its sorting, filter
// and ticks, notes and tags edited in place, laps left out from the chart's menu, the lap file
// made of ticked runs, and a library that is missing or damaged.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "StatsFixture.h"
#include "lapdata/Errors.h"
#include "library/RunLibrary.h"
#include "qtdraw/AnalysisChart.h"
#include "ui/AnalysisChartView.h"
#include "ui/AnalysisWindow.h"
#include "ui/HistoryModel.h"

namespace kestrion {
namespace {

using Ids = std::vector<std::int64_t>;

// A run of the library as an import records it, its lap times in seconds on "tst" (5280 feet a
// lap, so a lap of t seconds is 3600 / t mph), lap 1 first; 0 is a lap without a speed.
ImportRecord TimedImport(const std::string& track, const std::string& driver, const std::string& setup, int day,
                         const std::vector<double>& seconds, double feet = 5280)
{
    // The counter runs on through all tests of the process, so each record gets its own file name
    // and size. The first fingerprint byte holds only the low eight bits of it.
    static int replays = 0;
    ImportRecord record;
    record.replay.fileName = "R" + std::to_string(++replays) + ".RPL";
    record.replay.size = 1000 + replays;
    record.replay.fingerprint[0] = static_cast<std::uint8_t>(replays);
    record.replay.fingerprint[1] = static_cast<std::uint8_t>(day);
    record.replay.track = track;
    record.replay.driver = driver;
    record.replay.lapUnits = 1000;
    // The length is stored but does not enter the speeds below, which are worked out for 5280 feet
    // whatever is passed. A 33 second lap is therefore 109.09 mph, and a run recorded with 5000
    // feet reads as 33 * 5000 / 5280 = 31.25 seconds.
    record.replay.trackLength = Real::FromExtended(static_cast<Extended>(feet));
    record.setup = setup;
    // The leading zero is part of the text, so day has to be a single digit from 1 to 9.
    record.importedAt = "2026-12-0" + std::to_string(day) + "T10:00:00+01:00";
    for (const double t : seconds)
        record.lapSpeeds.push_back(Real::FromExtended(t == 0 ? 0.0L : 3600.0L / static_cast<Extended>(t)));
    return record;
}

// The library of every test, made before the program starts: #1 is run 1 of s.LAP (Ann's
// LOOSE.STG), #2 is not s.LAP's Bob (another setup), #3 lies on another track, #4 was imported
// with other track constants, #5 to #9 are the latest five.
class HistoryWindowTest : public testing::StatsProgram {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        m_oldDataHome = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        // The program finds its library through this variable. It has to point into the test's own
        // folder before StatsProgram::SetUp runs, or the program would work on the library of
        // whoever runs the tests.
        setenv("XDG_DATA_HOME", programDir.Dir().File("data").c_str(), 1);
        // Being called from SetUp and not from a constructor, this reaches the override of a
        // derived fixture, which can also use the call to prepare files of its own. The library
        // object ends with the block, before the program starts.
        if (MakesLibrary()) {
            RunLibrary library(LibraryPath());
            // Ids are given in the order of these calls, and the tests name runs by them. A new
            // record belongs at the end; one put in between would shift the ids after it.
            library.Record(TimedImport("tst", "Ann", "LOOSE.STG", 1, {36, 30, 32, 45, 0, 30}));
            library.Record(TimedImport("tst", "Bob", "TIGHT2.STG", 2, {40, 28.125, 30, 30, 0}));
            library.Record(TimedImport("other", "Fay", "OTHER.STG", 3, {40, 31, 31, 31}));
            library.Record(TimedImport("tst", "Gus", "ODD.STG", 4, {36, 33, 33, 33}, 5000));
            library.Record(TimedImport("tst", "Dee", "WING.STG", 5, {36, 29.5, 29.75, 30, 29.5}));
            library.Record(TimedImport("tst", "Eve", "WING.STG", 6, {36, 30.5, 30.25, 30.5}));
            library.Record(TimedImport("tst", "Eve", "LOOSE.STG", 7, {36, 29.25, 29.75, 29.5, 29.5}));
            library.Record(TimedImport("tst", "Dee", "SOFT.STG", 8, {36, 31, 31.5, 31}));
            library.Record(TimedImport("tst", "Ann", "HARD.STG", 9, {36, 30, 30.5, 30.25}));
            library.SetNote(1, "dry track");
            library.AddTags(1, {"baseline"});
            library.AddTags(7, {"new tyres"});
        }
        StatsProgram::SetUp();
    }
    void TearDown() override
    {
        StatsProgram::TearDown();
        // A variable that was not set is removed again instead of being left empty. The optional
        // tells the two apart, as an empty old value still counts as set.
        m_oldDataHome ? setenv("XDG_DATA_HOME", m_oldDataHome->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    }
    virtual bool MakesLibrary() const { return true; }
    // Has to match the place the program derives from XDG_DATA_HOME, since the tests open the same
    // file beside it.
    std::string LibraryPath() const { return programDir.Dir().File("data/kestrion/library.sqlite"); }

    AnalysisWindow& Stats() { return Main().Analysis(); }
    template <class T>
    T* Control(const char* name)
    {
        return testing::Child<T>(Stats(), name);
    }
    void ShowHistory()
    {
        // The window has to be shown for the isVisible checks to mean anything: Qt reports a child
        // of a hidden window as not visible. Entry 1 of the source choice is the history, entry 0
        // the lap file.
        Stats().show();
        Control<QComboBox>("SourceChoice")->setCurrentIndex(1);
    }
    QTableView* List() { return Control<QTableView>("HistoryList"); }
    QAbstractItemModel* ListModel() { return List()->model(); }
    // Finds the row by the run's id because sorting, filtering and new runs move the rows; fetch
    // the index again after such a change. A run that is not listed records a failure and gives an
    // invalid index, whose data is empty, so the caller's comparison fails too instead of
    // crashing.
    QModelIndex Cell(std::int64_t id, int column)
    {
        for (int row = 0; row < ListModel()->rowCount(); ++row)
            if (ListModel()->index(row, 0).data(HistoryModel::kIdRole).toLongLong() == id)
                return ListModel()->index(row, column);
        ADD_FAILURE() << "no row of #" << id;
        return {};
    }
    // The runs listed, top to bottom.
    Ids Listed()
    {
        Ids ids;
        for (int row = 0; row < ListModel()->rowCount(); ++row)
            ids.push_back(ListModel()->index(row, 0).data(HistoryModel::kIdRole).toLongLong());
        return ids;
    }
    void Tick(std::int64_t id, bool ticked)
    {
        // Goes through the view's model with the check state role, the way a click on the box
        // would, so the window reacts as it does to a user.
        ListModel()->setData(Cell(id, HistoryModel::Date), ticked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    // The analysis table's rows as (run label, clean laps).
    std::map<QString, QString> TableCleanLaps()
    {
        auto* table = Control<QTableWidget>("StatsTable");
        std::map<QString, QString> rows;
        // A hidden table counts as having no rows, whatever its cells still hold. Tests use the
        // empty map to tell that nothing is analysed.
        if (!table->isVisible())
            return rows;
        // Rows with equal labels would merge into one entry, so the size of the map counts
        // distinct labels. Looking up a label that is missing gives an empty text, which fails the
        // comparison.
        for (int row = 0; row < table->rowCount(); ++row)
            rows[table->item(row, 0)->text()] = table->item(row, 1)->text();
        return rows;
    }
    // Opens the chart's menu on the point of a lap and returns it.
    QMenu* MenuAtLap(int lap, double seconds)
    {
        auto* view = Control<AnalysisChartView>("AnalysisChartView");
        // The point goes from lap and seconds to the chart item, then to the scene and then to the
        // view's viewport, where the event is sent. The seconds only hit the lap's mark while the
        // chart shows lap times, so call LapTimeView first.
        const QPointF scene = view->Chart().mapToScene(view->Chart().PositionOf({static_cast<double>(lap), seconds}));
        const QPoint at = view->mapFromScene(scene);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        // sendEvent returns after the event is handled, so the menu can be looked up right away;
        // the result is null if none was made. The menu is still open, and the tests close it
        // before they trigger one of its actions.
        return view->findChild<QMenu*>(QStringLiteral("ChartMenu"));
    }
    // A lap can be left out or taken back depending on its present state, so either action is
    // accepted; the caller tells them apart by text. Null means that the menu offers neither.
    QAction* LapAction(QMenu* menu)
    {
        for (QAction* action : menu->actions())
            if (action->objectName() == QStringLiteral("LeaveLapOutAction") ||
                action->objectName() == QStringLiteral("TakeLapBackAction"))
                return action;
        return nullptr;
    }
    // Answers the reason dialog that the next action opens.
    static void AnswerReason(const QString& reason)
    {
        // Call this before triggering the action. The dialog blocks trigger() in an event loop of
        // its own, and the timer fires inside that loop; queued afterwards, the answer would come
        // too late. Events must not be processed in between, or the timer would find no dialog.
        // The reason is captured by value because this function has returned by then.
        QTimer::singleShot(0, [reason] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "the reason dialog";
            dialog->setTextValue(reason);
            dialog->accept();
        });
    }
    void LapTimeView()
    {
        auto* views = Control<QComboBox>("ViewChoice");
        // The entry is found by its stored view value, so the order of the choices does not
        // matter.
        views->setCurrentIndex(views->findData(static_cast<int>(AnalysisView::Time)));
    }

private:
    // Empty when the variable was not set before the test.
    std::optional<std::string> m_oldDataHome;
};

TEST_F(HistoryWindowTest, ListsEveryRunOfTheLatestTrackWithTheLatestFiveTickedAndTheBestEver)
{
    ShowHistory();
    // No lap file is open, so the track comes from the library: run 9, the latest import, was on
    // tst.
    EXPECT_EQ(Stats().HistoryTrack(), "tst");
    EXPECT_EQ(Control<QComboBox>("SourceChoice")->currentText(), QStringLiteral("History of tst"));
    auto* tracks = Control<QComboBox>("TrackChoice");
    ASSERT_EQ(tracks->count(), 2);
    EXPECT_EQ(tracks->itemText(0), QStringLiteral("other"));
    EXPECT_EQ(tracks->itemText(1), QStringLiteral("tst"));
    // Newest on top; the other track's run is not listed.
    EXPECT_EQ(Listed(), (Ids{9, 8, 7, 6, 5, 4, 2, 1}));
    EXPECT_EQ(Cell(1, HistoryModel::Date).data().toString(), QStringLiteral("2026-12-01 10:00"));
    EXPECT_EQ(Cell(1, HistoryModel::Setup).data().toString(), QStringLiteral("LOOSE.STG"));
    EXPECT_EQ(Cell(1, HistoryModel::Driver).data().toString(), QStringLiteral("Ann"));
    EXPECT_EQ(Cell(1, HistoryModel::BestLap).data().toString(), QStringLiteral("30.000"));
    // Of Ann's 36, 30, 32, 45, 0 and 30 seconds only laps 2, 3 and 6 count: (30 + 32 + 30) / 3 =
    // 30.667. That also gives the 3 / 6 of the next column, where the second figure is all laps of
    // the run.
    EXPECT_EQ(Cell(1, HistoryModel::CleanMean).data().toString(), QStringLiteral("30.667"));
    EXPECT_EQ(Cell(1, HistoryModel::Laps).data().toString(), QStringLiteral("3 / 6"));
    EXPECT_EQ(Cell(1, HistoryModel::Note).data().toString(), QStringLiteral("dry track"));
    EXPECT_EQ(Cell(1, HistoryModel::Tags).data().toString(), QStringLiteral("baseline"));
    // Gus's laps on his own track constants: 33 s at 5280 feet is 31.25 s at 5000.
    EXPECT_EQ(Cell(4, HistoryModel::BestLap).data().toString(), QStringLiteral("31.250"));

    for (const std::int64_t id : Listed())
        EXPECT_EQ(Cell(id, 0).data(Qt::CheckStateRole).toInt(), id >= 5 ? Qt::Checked : Qt::Unchecked) << id;
    EXPECT_EQ(TableCleanLaps().size(), 5U);
    EXPECT_EQ(Stats().Model().series.size(), 5U);
    // The best values cover all runs of the track and not just the ticked ones: run 2 is unticked
    // and still holds both. Its clean mean is (28.125 + 30 + 30) / 3 = 29.375, ahead of run 7 with
    // 29.5.
    EXPECT_EQ(Control<QLabel>("BestLapEverLabel")->text(),
              QStringLiteral("Best lap ever: 28.125 s (TIGHT2.STG, #2, 2026-12-02)"));
    EXPECT_EQ(Control<QLabel>("BestCleanMeanLabel")->text(),
              QStringLiteral("Best clean mean: 29.375 s (TIGHT2.STG, #2, 2026-12-02)"));
    EXPECT_FALSE(Control<QLabel>("HistoryMessage")->isVisible());
    ExpectNoErrors();
}

TEST_F(HistoryWindowTest, ABestRunWithoutASetupIsNamedByItsNumberAlone)
{
    ShowHistory();
    {
        // The block closes this second connection before the window is told to read the library
        // again.
        RunLibrary library(LibraryPath());
        library.Record(TimedImport("tst", "Hal", "", 9, {36, 27.5, 28, 28}));
    }
    // The run was recorded past the program, so the signal its own import would send is emitted by
    // hand. 27.5 seconds then beats the 28.125 of run 2.
    emit Main().RunRecorded();
    EXPECT_EQ(Control<QLabel>("BestLapEverLabel")->text(), QStringLiteral("Best lap ever: 27.500 s (#10, 2026-12-09)"));
    ExpectNoErrors();
}

TEST_F(HistoryWindowTest, TheOpenLapFilesTrackIsShownAndAnotherCanBePicked)
{
    Open("s.LAP");
    ShowHistory();
    EXPECT_EQ(Stats().HistoryTrack(), "tst");
    auto* tracks = Control<QComboBox>("TrackChoice");
    tracks->setCurrentIndex(tracks->findText(QStringLiteral("other")));
    EXPECT_EQ(Stats().HistoryTrack(), "other");
    EXPECT_EQ(Listed(), (Ids{3}));
    // The only run of that track is among its latest five and so is ticked from the start.
    EXPECT_EQ(TableCleanLaps().size(), 1U);
    EXPECT_EQ(Control<QComboBox>("SourceChoice")->currentText(), QStringLiteral("History of other"));
}

TEST_F(HistoryWindowTest, ARunImportedInTheMainWindowJoinsTheHistoryShown)
{
    ShowHistory();
    Import("dee.RPL", File("setups/tst/LOOSE.STG"));
    ExpectNoErrors();
    // Eight runs of tst were listed and one joins them. Its id is 10 because the run on the other
    // track has used up a number as well.
    ASSERT_EQ(Listed().size(), 9U);
    EXPECT_EQ(Listed().front(), 10);
    EXPECT_EQ(Cell(10, HistoryModel::Driver).data().toString(), QStringLiteral("Dee"));
    EXPECT_EQ(Cell(10, HistoryModel::Setup).data().toString(), QStringLiteral("LOOSE.STG"));
}

TEST_F(HistoryWindowTest, SortsByEveryColumnAndFiltersByTheTexts)
{
    ShowHistory();
    // Each column sorts by its value (figures as numbers), the run named here first.
    struct Sorting {
        int column;
        Qt::SortOrder order;
        std::int64_t first;
    };
    // The first rows follow from the records in SetUp. Run 4 leads the falling clean mean with
    // 31.25 against 31.167 of run 8, and run 1 leads the laps with six in all, although other runs
    // have more clean ones.
    const Sorting sortings[] = {
        {HistoryModel::Date, Qt::AscendingOrder, 1},       {HistoryModel::Setup, Qt::AscendingOrder, 9},
        {HistoryModel::Driver, Qt::DescendingOrder, 4},    {HistoryModel::BestLap, Qt::AscendingOrder, 2},
        {HistoryModel::CleanMean, Qt::DescendingOrder, 4}, {HistoryModel::Laps, Qt::DescendingOrder, 1},
        {HistoryModel::Note, Qt::DescendingOrder, 1},      {HistoryModel::Tags, Qt::DescendingOrder, 7},
    };
    for (const Sorting& s : sortings) {
        // By a click on the column's header, twice for the other order.
        QHeaderView* header = List()->horizontalHeader();
        // The middle of the column's section, in the coordinates of the header's viewport, which
        // is the widget that gets the click.
        const QPoint at(header->sectionViewportPosition(s.column) + header->sectionSize(s.column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        // The first click on a column may already give the wanted order, and a second one would
        // then turn it round.
        if (header->sortIndicatorOrder() != s.order)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        ASSERT_EQ(header->sortIndicatorSection(), s.column);
        ASSERT_EQ(Listed().size(), 8U);
        EXPECT_EQ(Listed().front(), s.first) << "column " << s.column;
        for (int row = 1; row < ListModel()->rowCount(); ++row) {
            const QVariant before = ListModel()->index(row - 1, s.column).data(Qt::UserRole);
            const QVariant after = ListModel()->index(row, s.column).data(Qt::UserRole);
            const QPartialOrdering order = QVariant::compare(before, after);
            // Only the wrong order fails. Equal neighbours are allowed, since several runs share a
            // driver, a setup or an empty note.
            EXPECT_NE(order, s.order == Qt::AscendingOrder ? QPartialOrdering::Greater : QPartialOrdering::Less)
                << "column " << s.column << ", row " << row;
        }
    }

    // With the oldest run on top the expected ids below can be written in rising order.
    List()->sortByColumn(HistoryModel::Date, Qt::AscendingOrder);
    // The filter ignores case and looks at date, setup, driver, note and tags. "30.0" finds
    // nothing although run 1 shows 30.000 as its best lap, so the figures are not searched.
    const std::pair<const char*, Ids> filters[] = {
        {"bob", {2}},
        {"2026-12-05", {5}},
        {"NEW TYRES", {7}},
        {"dry", {1}},
        {"wing", {5, 6}},
        {"30.0", {}},
        {"", {1, 2, 4, 5, 6, 7, 8, 9}},
    };
    auto* filter = Control<QLineEdit>("HistoryFilterEdit");
    for (const auto& [text, ids] : filters) {
        filter->clear();
        // Typing sends one change per character, as a user would. For the empty text nothing is
        // typed, and clear() alone has to bring all runs back.
        QTest::keyClicks(filter, QString::fromLatin1(text));
        EXPECT_EQ(Listed(), ids) << text;
    }
}

TEST_F(HistoryWindowTest, TheTickedRunsAreAnalysedAndRememberedPerTrack)
{
    ShowHistory();
    Tick(8, false);
    Tick(2, true);
    Tick(1, true);
    const auto rows = TableCleanLaps();
    // Five runs are ticked at first; taking one away and adding two leaves six.
    ASSERT_EQ(rows.size(), 6U);
    EXPECT_EQ(rows.count(QStringLiteral("TIGHT2.STG \u00b7 #2 \u00b7 Bob")), 1U);
    EXPECT_EQ(rows.count(QStringLiteral("SOFT.STG \u00b7 #8 \u00b7 Dee")), 0U);
    // The reference can be any ticked run, by its library id.
    auto* reference = Control<QComboBox>("ReferenceChoice");
    // A run may not stand at position 0 of the choice, and a run that is not ticked is not found
    // at all, which findData reports as -1.
    EXPECT_GE(reference->findData(2), 1);
    EXPECT_EQ(reference->findData(8), -1);

    auto* tracks = Control<QComboBox>("TrackChoice");
    tracks->setCurrentIndex(tracks->findText(QStringLiteral("other")));
    EXPECT_EQ(TableCleanLaps().size(), 1U);
    tracks->setCurrentIndex(tracks->findText(QStringLiteral("tst")));
    EXPECT_EQ(TableCleanLaps().size(), 6U);
    EXPECT_EQ(Cell(8, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(Cell(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // Back to the lap file and again to the history: the ticks stay.
    Control<QComboBox>("SourceChoice")->setCurrentIndex(0);
    // No lap file has been opened in this test, so that source has nothing to analyse.
    EXPECT_TRUE(TableCleanLaps().empty());
    Control<QComboBox>("SourceChoice")->setCurrentIndex(1);
    EXPECT_EQ(TableCleanLaps().size(), 6U);

    // Listed() returns a copy of the ids, so the loop is not disturbed by what the ticks do to the
    // model.
    for (const std::int64_t id : Listed())
        Tick(id, false);
    EXPECT_TRUE(TableCleanLaps().empty());
    EXPECT_TRUE(Control<QLabel>("NoRunsLabel")->text().contains(QStringLiteral("No runs ticked")));
}

TEST_F(HistoryWindowTest, NotesAndTagsEditedInTheListAreStored)
{
    ShowHistory();
    // The editor is found through the keyboard focus further down, which needs the window to be on
    // the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Stats()));
    const auto edit = [this](std::int64_t id, int column, const QString& text, const QString& shown) {
        const QModelIndex cell = Cell(id, column);
        // visualRect only gives a point that can be clicked if the cell is inside the visible part
        // of the list.
        List()->scrollTo(cell);
        const QPoint at = List()->visualRect(cell).center();
        // The first click selects, the double-click edits.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "the cell's editor";
        // The old text is removed by keys first, so an empty new text clears the cell.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits and closes the editor from the event loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(Cell(id, column).data().toString(), shown) << "#" << id;
    };
    edit(1, HistoryModel::Note, QStringLiteral("wet, cold"), QStringLiteral("wet, cold"));
    // Tags are split at the commas and trimmed; the blank one and the second "wet" are dropped,
    // and the rest is shown in alphabetical order. The note above keeps its comma as typed.
    edit(1, HistoryModel::Tags, QStringLiteral(" wet,new tyres, ,wet"), QStringLiteral("new tyres, wet"));
    edit(7, HistoryModel::Tags, QString(), QString());

    // A note still being typed when the program ends is kept too.
    const QModelIndex note = Cell(5, HistoryModel::Note);
    List()->setCurrentIndex(note);
    List()->edit(note);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("typed last"));
    ExpectNoErrors();
    // Ends the program with the editor still open and no Return pressed. The library is opened
    // only after this, so the checks below see what reached the file.
    app.reset();

    const RunLibrary library(LibraryPath(), RunLibrary::Access::ReadOnly);
    EXPECT_EQ(library.Run(5)->note, "typed last");
    EXPECT_EQ(library.Run(1)->note, "wet, cold");
    EXPECT_EQ(library.Run(1)->tags, (std::vector<std::string>{"new tyres", "wet"}));
    EXPECT_TRUE(library.Run(7)->tags.empty());
}

TEST_F(HistoryWindowTest, ALapLeftOutFromTheChartsMenuChangesTheAnalysisAndIsStored)
{
    ShowHistory();
    // Run 2 is not among the latest five, and without its tick the chart would have no point to
    // open the menu on.
    Tick(2, true);
    LapTimeView();
    const QString bob = QStringLiteral("TIGHT2.STG \u00b7 #2 \u00b7 Bob");
    // The table counts differently from the list: lap 1 and the lap without a speed are not in the
    // total, so Bob's five laps give 3 of 3. A lap left out later stays in the total, hence 2 of
    // 3.
    EXPECT_EQ(TableCleanLaps()[bob], QStringLiteral("3 of 3"));

    QMenu* menu = MenuAtLap(2, 28.125);
    ASSERT_NE(menu, nullptr);
    QAction* leave = LapAction(menu);
    ASSERT_NE(leave, nullptr);
    EXPECT_EQ(leave->text(), QStringLiteral("Leave lap 2 of %1 out\u2026").arg(bob));
    EXPECT_TRUE(leave->isEnabled());
    menu->close();
    AnswerReason(QStringLiteral("cut the chicane"));
    leave->trigger();

    EXPECT_EQ(TableCleanLaps()[bob], QStringLiteral("2 of 3"));
    // Stays false if the point is missing from the model, so a lap that was removed instead of
    // marked fails as well.
    bool leftOut = false;
    for (const ModelSeries& series : Stats().Model().series)
        for (const ModelPoint& point : series.points)
            if (series.run == 2 && point.lap == 2)
                leftOut = point.leftOut;
    EXPECT_TRUE(leftOut);
    // Bob's 28.125 no longer counts for the best ever either.
    EXPECT_EQ(Control<QLabel>("BestLapEverLabel")->text(),
              QStringLiteral("Best lap ever: 29.250 s (LOOSE.STG, #7, 2026-12-07)"));
    {
        const RunLibrary library(LibraryPath(), RunLibrary::Access::ReadOnly);
        ASSERT_EQ(library.Run(2)->excluded.size(), 1U);
        EXPECT_EQ(library.Run(2)->excluded[0].lap, 2);
        EXPECT_EQ(library.Run(2)->excluded[0].reason, "cut the chicane");
    }

    // The lap, drawn as left out off the clean laps' scale, is taken back from its mark.
    Control<QCheckBox>("EveryLapBox")->setChecked(true);
    menu = MenuAtLap(2, 28.125);
    QAction* back = LapAction(menu);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), QStringLiteral("Take lap 2 of %1 back").arg(bob));
    menu->close();
    back->trigger();
    EXPECT_EQ(TableCleanLaps()[bob], QStringLiteral("3 of 3"));
    EXPECT_TRUE(RunLibrary(LibraryPath(), RunLibrary::Access::ReadOnly).Run(2)->excluded.empty());
    ExpectNoErrors();
}

TEST_F(HistoryWindowTest, LapFileRunsFoundInTheLibraryHaveItsLapsLeftOutAndTheOthersSayWhyNot)
{
    // Stored straight in the library before s.LAP is opened, so the analysis has to pick it up by
    // matching the file's run 1 with run 1 of the library.
    RunLibrary(LibraryPath()).Exclude(1, 3, "traffic");
    Open("s.LAP");
    Stats().show();
    LapTimeView();
    const QString ann = QStringLiteral("LOOSE.STG \u00b7 run 1 \u00b7 Ann");
    const QString bob = QStringLiteral("TIGHT.STG \u00b7 run 2 \u00b7 Bob");
    // Ann's laps 2, 3 and 6 are clean; lap 3 is left out in the library.
    EXPECT_EQ(TableCleanLaps()[ann], QStringLiteral("2 of 4"));
    // Bob's run has TIGHT.STG here and TIGHT2.STG in the library, so it matches nothing there and
    // keeps all its laps.
    EXPECT_EQ(TableCleanLaps()[bob], QStringLiteral("3 of 3"));

    QMenu* menu = MenuAtLap(2, 28.125);
    QAction* bobs = LapAction(menu);
    ASSERT_NE(bobs, nullptr);
    // The action is still offered but disabled, and its tool tip gives the reason: a lap left out
    // is stored with a library run, and this run has none.
    EXPECT_FALSE(bobs->isEnabled());
    EXPECT_TRUE(bobs->toolTip().contains(QStringLiteral("not in the run library")));
    menu->close();

    menu = MenuAtLap(6, 30);
    QAction* anns = LapAction(menu);
    ASSERT_NE(anns, nullptr);
    EXPECT_TRUE(anns->isEnabled());
    menu->close();
    AnswerReason(QStringLiteral("spin"));
    anns->trigger();
    // Laps 3 and 6 are out now, which leaves lap 2 alone. The total stays at four: the laps after
    // the first that have a speed.
    EXPECT_EQ(TableCleanLaps()[ann], QStringLiteral("1 of 4"));
    EXPECT_EQ(RunLibrary(LibraryPath(), RunLibrary::Access::ReadOnly).Run(1)->excluded.size(), 2U);
    // The lap file itself is not changed.
    EXPECT_EQ(Data().Status, kStatusSaved);
    ExpectNoErrors();
}

TEST_F(HistoryWindowTest, OpenAsLapFileWritesTheTickedRunsAndOpensThem)
{
    ShowHistory();
    const std::string path = File("from-history.LAP");
    // The click runs the whole action before it returns, so the file dialog's answer has to be
    // waiting already.
    prompts.QueueFile(path);
    QTest::mouseClick(Control<QPushButton>("OpenAsLapFileButton"), Qt::LeftButton);
    ExpectNoErrors();

    auto written = std::make_unique<TLapData>();
    ReadLapFile(path, *written);
    const RunLibrary library(LibraryPath(), RunLibrary::Access::ReadOnly);
    EXPECT_EQ(written->TrackName.Str(), "tst");
    ASSERT_EQ(written->RunCount, 5);
    for (int slot = 1; slot <= 5; ++slot) {
        // The file holds the ticked runs oldest first, the reverse of the list: slot 1 is run 5
        // and slot 5 is run 9.
        const LibraryRun run = *library.Run(4 + slot);
        EXPECT_EQ(written->Driver(slot).Str(), run.driver) << slot;
        EXPECT_EQ(written->Setup(slot).Str(), run.setup) << slot;
        ASSERT_EQ(written->Laps(slot), run.lapSpeeds.size()) << slot;
        // Laps count from 1 in the lap data and from 0 in the library's vector. The speeds have to
        // be exactly equal, with no tolerance for rounding.
        for (int lap = 1; lap <= written->Laps(slot); ++lap)
            EXPECT_EQ(written->Speed(lap, slot), run.lapSpeeds[static_cast<std::size_t>(lap) - 1])
                << slot << " " << lap;
    }
    // The main window opened it.
    EXPECT_EQ(Main().Document().State().LapFileName, path);
    EXPECT_EQ(Data().RunCount, 5);
}

TEST_F(HistoryWindowTest, OpenAsLapFileRefusesRunsOfOtherTrackConstants)
{
    ShowHistory();
    // Run 4 is on the same track by name but has a length of 5000 feet, while the five runs ticked
    // already have 5280.
    Tick(4, true);
    const std::string path = File("refused.LAP");
    prompts.QueueFile(path);
    QTest::mouseClick(Control<QPushButton>("OpenAsLapFileButton"), Qt::LeftButton);
    ASSERT_EQ(prompts.Messages().size(), 1U);
    EXPECT_NE(prompts.Messages()[0].find("other track constants"), std::string::npos) << prompts.Messages()[0];
    // A path was on offer, so a missing file shows that the refusal came before anything was
    // written.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(HistoryLapFile, RefusesWhatALapFileCannotHold)
{
    const auto run = [](std::int64_t id, const char* track, double feet, std::size_t laps) {
        LibraryRun r;
        r.id = id;
        r.track = track;
        r.lapUnits = 1000;
        r.trackLength = Real::FromExtended(static_cast<Extended>(feet));
        r.lapSpeeds.assign(laps, Real::FromExtended(120));
        return r;
    };
    struct Case {
        const char* what;
        std::vector<LibraryRun> runs;
        const char* refusal;  // nullptr: written
    };
    // Both limits are tried on either side: ten runs of 200 laps are written, while eleven runs or
    // 201 laps are refused. The ten are copies of one run, so repeated ids are no reason to
    // refuse.
    const std::vector<Case> cases = {
        {"none", {}, "No run"},
        {"ten", std::vector<LibraryRun>(10, run(1, "tst", 5280, 200)), nullptr},
        {"eleven", std::vector<LibraryRun>(11, run(1, "tst", 5280, 3)), "up to 10 runs"},
        {"two tracks", {run(1, "tst", 5280, 3), run(2, "oth", 5280, 3)}, "other track constants"},
        {"two lengths", {run(1, "tst", 5280, 3), run(2, "tst", 5000, 3)}, "other track constants"},
        {"201 laps", {run(1, "tst", 5280, 201)}, "up to 200 laps"},
    };
    for (const Case& c : cases) {
        if (c.refusal == nullptr) {
            EXPECT_EQ(LapDataOfRuns(c.runs)->RunCount, static_cast<int>(c.runs.size())) << c.what;
            continue;
        }
        try {
            LapDataOfRuns(c.runs);
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test through the framework.
            ADD_FAILURE() << c.what << " was written";
        } catch (const ArgumentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// Puts a file that is no database where the program expects its library. This happens inside
// MakesLibrary because SetUp calls it after setting the data folder and before starting the
// program; returning false keeps SetUp from opening the file to record its runs. SQLite refuses
// the file because it does not begin with the header of its format.
class DamagedLibraryTest : public HistoryWindowTest {
protected:
    bool MakesLibrary() const override
    {
        std::filesystem::create_directories(programDir.Dir().File("data/kestrion"));
        programDir.Dir().Write("data/kestrion/library.sqlite", std::string(8192, 'x'));
        return false;
    }
};

TEST_F(DamagedLibraryTest, ItsMessageIsShownAndTheLapFileIsStillAnalysed)
{
    ShowHistory();
    auto* message = Control<QLabel>("HistoryMessage");
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("The run library cannot be read")))
        << message->text().toStdString();
    EXPECT_FALSE(List()->isVisible());

    Control<QComboBox>("SourceChoice")->setCurrentIndex(0);
    Open("s.LAP");
    // The three runs of s.LAP are analysed although the library cannot tell which of their laps
    // were left out.
    EXPECT_EQ(TableCleanLaps().size(), 3U);
    ExpectNoErrors();
}

class NoLibraryTest : public HistoryWindowTest {
protected:
    bool MakesLibrary() const override { return false; }
};

TEST_F(NoLibraryTest, TheHistorySaysHowRunsGetIntoTheLibraryAndMakesNone)
{
    ShowHistory();
    auto* message = Control<QLabel>("HistoryMessage");
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().contains(QStringLiteral("recorded")));
    EXPECT_TRUE(message->text().contains(QStringLiteral("kestrion-cli library add REPLAY...")));
    // Looking at the history must not create a library as a side effect, which opening it for
    // writing could do.
    EXPECT_FALSE(std::filesystem::exists(LibraryPath()));
    EXPECT_FALSE(Control<QPushButton>("OpenAsLapFileButton")->isEnabled());
}

}  // namespace
}  // namespace kestrion
