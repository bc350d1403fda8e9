#include <QAbstractSeries>
#include <QApplication>
#include <QCategoryAxis>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>

#include "StatsFixture.h"
#include "analysis/Statistics.h"
#include "qtdraw/AnalysisChart.h"
#include "qtdraw/MarkerImages.h"
#include "qtdraw/QtColour.h"
#include "ui/AnalysisChartView.h"
#include "ui/AnalysisTableWidget.h"
#include "ui/AnalysisWindow.h"
#include "ui/DeleteRunDialog.h"

namespace kestrion {
namespace {

class AnalysisWindowTest : public testing::StatsProgram {
protected:
    AnalysisWindow& Stats() { return Main().Analysis(); }
    // The analysis window's controls, found by their object names.
    template <class T>
    T* Control(const char* name)
    {
        return testing::Child<T>(Stats(), name);
    }
    QTableWidget* Table() { return Control<QTableWidget>("StatsTable"); }
    AnalysisChartView* ChartWidget() { return Control<AnalysisChartView>("AnalysisChartView"); }
    QStringList Row(int row)
    {
        QStringList cells;
        for (int column = 0; column < Table()->columnCount(); ++column)
            cells << Table()->item(row, column)->text();
        return cells;
    }
    int Rows() { return Table()->isVisible() ? Table()->rowCount() : 0; }
    bool ShowsNoRuns()
    {
        return Control<QLabel>("NoRunsLabel")->isVisible() &&
               Control<QLabel>("NoRunsLabel")->text() == QStringLiteral("No runs");
    }
};

QStringList Cells(const char* tabSeparated)
{
    return QString::fromUtf8(tabSeparated).split(QLatin1Char('\t'));
}

// Ann against Bob on s.LAP: clean laps 30, 32, 30 and 28.125, 30, 30 seconds, a gap of 0.1 s to
// resolve. The sample size routine has tests of its own against R's power.t.test.
QString LapsNeededOfAnn()
{
    const double pooled = std::sqrt((4.0 / 3 + 1.171875) / 2);
    return QString::number(stats::SampleSizeForPower(0.10, pooled).value_or(-1));
}

TEST_F(AnalysisWindowTest, TheStatsButtonShowsOneWindowThatIsNotModal)
{
    EXPECT_FALSE(Stats().isVisible());
    Click(Button("StatsButton"));
    Click(Button("StatsButton"));
    EXPECT_TRUE(Stats().isVisible());
    EXPECT_EQ(Stats().windowTitle(), QStringLiteral("Kestrion - Analysis"));
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        shown += (w->isVisible() && w->windowTitle() == Stats().windowTitle()) ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(ShowsNoRuns()) << "a new program holds no run";

    // The main window stays usable; closing the analysis window only hides it.
    Open("s.LAP");
    EXPECT_EQ(Rows(), 3);
    Stats().close();
    EXPECT_FALSE(Stats().isVisible());
    Click(Button("StatsButton"));
    EXPECT_EQ(Rows(), 3);
    ExpectNoErrors();

    // The program ends with the main window, so the analysis window goes with it.
    Main().close();
    EXPECT_FALSE(Main().isVisible());
    EXPECT_FALSE(Stats().isVisible());
}

TEST_F(AnalysisWindowTest, OneRowPerRunWithTheFiguresOfTheStatisticsRecord)
{
    Click(Button("StatsButton"));
    Open("s.LAP");
    ASSERT_EQ(Rows(), 3);
    // The fastest mean on top: Bob's, then Ann's; Cy without one last.
    EXPECT_EQ(Row(0), Cells("TIGHT.STG \u00B7 run 2 \u00B7 Bob\t3 of 3\t28.125\t29.375\treference\treference\t\t"
                            "2\t128.000\t30.000\t1.083\t122.667\tbest\t-\t+0.938 [+0.000, +1.875]\t-\tBob\tTIGHT.STG\t"
                            "reference"));
    // Beside the verdict its difference, at equal tyre age; the difference of the means at the end.
    EXPECT_EQ(Row(1), Cells("LOOSE.STG \u00B7 run 1 \u00B7 Ann\t3 of 4\t30.000\t30.667\t+1.258 [-2.194, +4.710]\t"
                            "inconclusive") +
                          QStringList{QString::number(LapsNeededOfAnn().toInt() - 3)} +
                          Cells("2\t120.000\t30.000\t1.155\t117.500\t+1.292") + QStringList{LapsNeededOfAnn()} +
                          Cells("+0.000 [-0.667, +2.000]\t-\tAnn\tLOOSE.STG\t+1.292 [-1.250, +3.833]"));
    EXPECT_EQ(Row(2), Cells("Run 3 \u00B7 Cy\t0 of 0\t-\t-\t-\tnot enough laps\t\t-\t-\t-\t-\t-\t-\t-\t-\t-\tCy\t\t-"));
    // Above the table, the answer in words: Ann and Bob have driven 3 clean laps each.
    EXPECT_EQ(Control<QLabel>("HeadlineLabel")->text(),
              QStringLiteral("TIGHT.STG (run 2) is the fastest. LOOSE.STG (run 1): inconclusive at equal tyre age, "
                             "+1.258 s [-2.194, +4.710]; about %1 more clean laps in each run would tell a 0.100 s "
                             "gap. unnamed setup (run 3): not enough laps; a run needs 2 clean laps to be compared.")
                  .arg(LapsNeededOfAnn().toInt() - 3));
    // The verdict in its word and its colour; the reference's row in the text colour.
    EXPECT_NE(Table()->item(0, 5)->foreground().color(), Table()->item(1, 5)->foreground().color());
    // The best run stands out; every run wears its colour as in the legend.
    EXPECT_TRUE(Table()->item(0, 2)->font().bold());
    EXPECT_FALSE(Table()->item(1, 2)->font().bold());
    EXPECT_EQ(Table()->item(0, 0)->foreground().color(), QColor(128, 0, 0));
    EXPECT_EQ(Table()->item(2, 0)->foreground().color(), QColor(0, 128, 0));
    // Read-only.
    EXPECT_EQ(Table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(Table()->item(0, 1)->flags() & Qt::ItemIsEditable);
}

TEST_F(AnalysisWindowTest, ATrackOfNegativeLengthIsRefusedAndShowsNoRows)
{
    // A negative track length would make every lap time negative and leave no lap clean; opening
    // the lap file refuses the table's entry instead, and the window shows nothing of it.
    programDir.Dir().Write("TrackDat.Dat", "tst test track\r\n1000\r\n-5280\r\n");
    Click(Button("StatsButton"));
    Open("s.LAP");
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(Stats().Model().series.empty()) << "nor does the chart";
    ASSERT_EQ(prompts.Errors().size(), 1u);
    EXPECT_NE(prompts.Errors()[0].find("\"-5280\" on line 3"), std::string::npos) << prompts.Errors()[0];
}

TEST_F(AnalysisWindowTest, FollowsImportOpenAndDeletion)
{
    Click(Button("StatsButton"));
    Import("dee.RPL", File("setups/tst/LOOSE.STG"));
    ASSERT_EQ(Rows(), 1) << "the import added a row";
    EXPECT_EQ(Row(0).mid(0, 3), Cells("LOOSE.STG \u00B7 run 1\t2 of 2\t33.333"));  // 108 mph
    EXPECT_EQ(Row(0)[16], QStringLiteral("Dee"));

    prompts.QueueAnswer(Answer::No);  // the import is not saved
    Open("s.LAP");
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Row(1)[16], QStringLiteral("Ann"));

    // Deleting run 2 through the deletion dialog makes run 1 the best and moves Cy up.
    Click(Button("DeleteButton"));
    Click(RunButton(1));
    prompts.QueueAnswer(Answer::Yes);
    Click(DialogButton("OkButton"));
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Row(0)[12], QStringLiteral("best"));
    EXPECT_EQ(Row(0)[5], QStringLiteral("reference")) << "the only run with two clean laps left";
    EXPECT_EQ(Row(0)[16], QStringLiteral("Ann"));
    EXPECT_EQ(Row(1)[0], QStringLiteral("Run 2 \u00B7 Cy"));

    prompts.QueueAnswer(Answer::No);
    Open("empty.LAP");
    EXPECT_TRUE(ShowsNoRuns());
    EXPECT_EQ(Rows(), 0);
    ExpectNoErrors();
}

TEST_F(AnalysisWindowTest, CatchesUpWithChangesMadeWhileHidden)
{
    Open("s.LAP");
    Click(Button("StatsButton"));
    EXPECT_EQ(Rows(), 3);
    Stats().close();
    prompts.QueueAnswer(Answer::Yes);  // the deletion's confirmation
    Click(Button("DeleteButton"));
    Click(RunButton(0));
    Click(DialogButton("OkButton"));
    Click(Button("StatsButton"));
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Row(0)[16], QStringLiteral("Bob"));
}

TEST_F(AnalysisWindowTest, CtrlCCopiesTheWholeTableAsTabSeparatedText)
{
    Click(Button("StatsButton"));
    Open("s.LAP");
    QApplication::clipboard()->clear();
    Table()->setCurrentCell(2, 1);  // whatever cell is current
    ASSERT_FALSE(Control<QCheckBox>("DetailsBox")->isChecked());
    QTest::keyClick(Table(), Qt::Key_C, Qt::ControlModifier);
    // Every column, also those the compact table does not show.
    EXPECT_EQ(
        QApplication::clipboard()->text(),
        QString::fromUtf8(
            "Run\tClean laps\tBest (s)\tMean (s)\tTo reference (s/lap) [95%]\tVerdict\tLaps to drive\t"
            "Best lap\tBest speed (mph)\tMedian (s)\tStd dev (s)\tAvg speed (mph)\tTo best (s)\tLaps needed\t"
            "Fall-off (s/lap) [95%]\tBest 5 laps\tDriver\tSetup\tDifference of means (s/lap) [95%]\n"
            "TIGHT.STG \u00B7 run 2 \u00B7 Bob\t3 of 3\t28.125\t29.375\treference\treference\t\t"
            "2\t128.000\t30.000\t1.083\t122.667\tbest\t-\t+0.938 [+0.000, +1.875]\t-\tBob\tTIGHT.STG\treference\n"
            "LOOSE.STG \u00B7 run 1 \u00B7 Ann\t3 of 4\t30.000\t30.667\t+1.258 [-2.194, +4.710]\tinconclusive\t%2\t"
            "2\t120.000\t30.000\t1.155\t117.500\t+1.292\t%1\t+0.000 [-0.667, +2.000]\t-\tAnn\tLOOSE.STG\t"
            "+1.292 [-1.250, +3.833]\n"
            "Run 3 \u00B7 Cy\t0 of 0\t-\t-\t-\tnot enough laps\t\t-\t-\t-\t-\t-\t-\t-\t-\t-\tCy\t\t-\n")
            .arg(LapsNeededOfAnn())
            .arg(LapsNeededOfAnn().toInt() - 3));
}

TEST_F(AnalysisWindowTest, NumbersUseTheLocalesDecimalSeparator)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Click(Button("StatsButton"));
    Open("s.LAP");
    QLocale::setDefault(previous);
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Row(1).mid(2, 3), Cells("30,000\t30,667\t+1,258 [-2,194, +4,710]"));
    EXPECT_EQ(Row(1).mid(8, 5), Cells("120,000\t30,000\t1,155\t117,500\t+1,292"));
    EXPECT_TRUE(Control<QLabel>("HeadlineLabel")->text().contains(QStringLiteral("a 0,100 s gap")));
}

TEST_F(AnalysisWindowTest, TheDetailsBoxShowsEveryColumn)
{
    Click(Button("StatsButton"));
    Open("s.LAP");
    const auto shown = [this] {
        QStringList headers;
        for (int column = 0; column < Table()->columnCount(); ++column) {
            if (!Table()->isColumnHidden(column))
                headers << Table()->horizontalHeaderItem(column)->text();
        }
        return headers;
    };
    auto* details = Control<QCheckBox>("DetailsBox");
    ASSERT_FALSE(details->isChecked());
    EXPECT_EQ(shown(),
              Cells("Run\tClean laps\tBest (s)\tMean (s)\tTo reference (s/lap) [95%]\tVerdict\tLaps to drive"));
    details->click();
    EXPECT_EQ(shown().size(), 19);
    // A new record keeps the choice.
    Open("s.LAP");
    EXPECT_EQ(shown().size(), 19);
    details->click();
    EXPECT_EQ(shown().size(), 7);
}

TEST_F(AnalysisWindowTest, SpeedsFollowTheUnitsChosen)
{
    Click(Button("StatsButton"));
    Open("s.LAP");
    auto* units = Control<QComboBox>("UnitsChoice");
    const auto speeds = [this] {
        return QStringList{Table()->horizontalHeaderItem(8)->text(), Row(0)[8],
                           Table()->horizontalHeaderItem(11)->text(), Row(0)[11]};
    };
    EXPECT_EQ(speeds(), Cells("Best speed (mph)\t128.000\tAvg speed (mph)\t122.667"));
    units->setCurrentIndex(units->findData(static_cast<int>(SpeedUnits::Kmh)));
    // Bob's 128 and 122.667 mph at 1.609344 km a mile.
    EXPECT_EQ(speeds(), Cells("Best speed (km/h)\t205.996\tAvg speed (km/h)\t197.413"));
}

QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 42, 46));
    dark.setColor(QPalette::Base, QColor(30, 31, 34));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    return dark;
}

TEST_F(AnalysisWindowTest, EveryRunAndVerdictColourIsReadableInEitherPalette)
{
    testing::WriteBytes(File("ten.LAP"), LapFileImage(*testing::TenLongNamedRuns()));
    Click(Button("StatsButton"));
    Open("ten.LAP");
    ASSERT_EQ(Rows(), kMaxRuns);
    // White, yellow and fuchsia runs on a light table; black, maroon, navy and purple on a dark one.
    for (const QPalette& palette : {QPalette(QColor(240, 240, 240)), DarkPalette()}) {
        SCOPED_TRACE(palette.color(QPalette::Base).name().toStdString());
        Stats().setPalette(palette);
        const Rgb base = ToRgb(Table()->palette().color(QPalette::Base));
        for (int row = 0; row < Rows(); ++row) {
            // The run's colour and the verdict's (the reference's is the table's text colour).
            for (const int column : {0, 5}) {
                const QTableWidgetItem* item = Table()->item(row, column);
                if (!item->data(Qt::ForegroundRole).isValid())
                    continue;
                const Rgb text = ToRgb(item->foreground().color());
                EXPECT_GE(ContrastRatio(text, base), 4.5) << Row(row)[column].toStdString();
            }
        }
    }
}

// The table as it stands in an analysis window 1000 pixels wide and in one 800 pixels wide (less
// the window's margins), with ten runs of the longest names.
TEST(AnalysisTableWidgetTest, TenLongNamedRunsNeedNoSidewaysScrolling)
{
    const auto record = testing::TenLongNamedRuns();
    const AnalysisTable table =
        BuildAnalysisTable(*record, ComputeAnalysis(*record, Real::FromExtended(5280.0L), {}), '.');
    AnalysisTableWidget widget(nullptr);
    widget.Fill(table, widget.palette());
    widget.resize(988, 400);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    const QAbstractItemView& view = widget;
    const auto shownWidth = [&widget] {
        int width = 0;
        for (int column = 0; column < widget.columnCount(); ++column)
            width += widget.isColumnHidden(column) ? 0 : widget.columnWidth(column);
        return width;
    };
    for (const int width : {988, 788}) {
        SCOPED_TRACE(width);
        widget.resize(width, 400);
        QScrollBar* sideways = widget.horizontalScrollBar();
        EXPECT_TRUE(QTest::qWaitFor([sideways] { return sideways->maximum() == 0; }, 2000))
            << "scrolls " << sideways->maximum() << " px sideways";
        EXPECT_LE(shownWidth(), widget.viewport()->width());
        // A label the run's column is too narrow for wraps onto a row high enough for it.
        for (int row = 0; row < widget.rowCount(); ++row)
            EXPECT_GE(widget.rowHeight(row), view.sizeHintForRow(row)) << "row " << row;
    }
    EXPECT_LT(widget.columnWidth(0), view.sizeHintForColumn(0)) << "the narrow table wraps the labels";
    EXPECT_GT(widget.rowHeight(0), widget.verticalHeader()->defaultSectionSize());

    // The details show every column, wider than the viewport.
    widget.ShowDetails(true);
    EXPECT_GT(shownWidth(), widget.viewport()->width());
    EXPECT_GE(widget.columnWidth(0), view.sizeHintForColumn(0)) << "at their own widths";
}

// The analysis chart of the window, on the statistics lap file s.LAP: Ann's laps 2, 3, 4 and 6
// take 30, 32, 45 (not clean) and 30 s; Bob's laps 2 to 4 take 28.125, 30 and 30 s; Cy has none.
class AnalysisChartTest : public AnalysisWindowTest {
protected:
    void SetUp() override
    {
        AnalysisWindowTest::SetUp();
        Click(Button("StatsButton"));
        Open("s.LAP");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Stats()));
    }
    AnalysisChart& Chart() { return ChartWidget()->Chart(); }
    // Keys reach the window's shortcuts while it is the active window.
    void Activate()
    {
        Stats().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Stats()));
    }
    // The control named, given the focus to take keys from.
    QWidget* FocusOn(const char* name)
    {
        auto* control = Control<QWidget>(name);
        control->setFocus();
        return control;
    }
    QWidget* Viewport() { return ChartWidget()->viewport(); }
    void ChooseView(AnalysisView view) { Control<QComboBox>("ViewChoice")->setCurrentIndex(static_cast<int>(view)); }
    QString AxisTitle(Qt::Orientation orientation) { return Chart().axes(orientation).value(0)->titleText(); }
    // The Qt series of a run drawn as the legend shows it (the one with a name).
    QLineSeries* RunLine(int run)
    {
        for (QAbstractSeries* series : Chart().series()) {
            if (series->property("run").toInt() == run && !series->name().isEmpty())
                return qobject_cast<QLineSeries*>(series);
        }
        return nullptr;
    }
    int SeriesOfRun(int run)
    {
        int count = 0;
        for (QAbstractSeries* series : Chart().series())
            count += series->property("run").toInt() == run ? 1 : 0;
        return count;
    }
    std::vector<int> RunsInChart()
    {
        std::vector<int> runs;
        for (const ModelSeries& s : Stats().Model().series)
            runs.push_back(s.run);
        return runs;
    }
    // The point of the viewport where a value of the chart lies.
    QPoint At(double lap, double value)
    {
        const QPointF scene = Chart().mapToScene(Chart().PositionOf({lap, value}));
        return ChartWidget()->mapFromScene(scene);
    }
    // A pointer moving over the chart without a button held.
    void MovePointer(QPoint position)
    {
        QMouseEvent move(QEvent::MouseMove, position, Viewport()->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(Viewport(), &move);
    }
    std::string ReadFile(const std::string& name)
    {
        std::ifstream in(File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(AnalysisChartTest, EveryViewWithItsAxisTitlesAndUnits)
{
    const struct {
        AnalysisView view;
        const char* x;
        const char* y;
    } cases[] = {
        {AnalysisView::Speed, "Lap", "Lap speed (mph)"},           {AnalysisView::Time, "Lap", "Lap time (s)"},
        {AnalysisView::Delta, "Lap", "Gap to TIGHT.STG (s)"},      {AnalysisView::Rolling, "Lap", "Mean of 5 laps (s)"},
        {AnalysisView::Distribution, "Run", "Clean lap time (s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(AnalysisViewName(c.view));
        ChooseView(c.view);
        EXPECT_EQ(Stats().Model().view, c.view);
        EXPECT_EQ(AxisTitle(Qt::Horizontal), QString::fromLatin1(c.x));
        EXPECT_EQ(AxisTitle(Qt::Vertical), QString::fromLatin1(c.y));
    }
    ChooseView(AnalysisView::Speed);
    Control<QComboBox>("UnitsChoice")->setCurrentIndex(1);
    EXPECT_EQ(AxisTitle(Qt::Vertical), QStringLiteral("Lap speed (km/h)"));
    QLineSeries* ann = RunLine(1);
    ASSERT_NE(ann, nullptr);
    ASSERT_EQ(ann->count(), 4);
    EXPECT_NEAR(ann->at(0).y(), 120 * 1.609344, 1e-9);
    ExpectNoErrors();
}

TEST_F(AnalysisChartTest, UncleanLapsAreMarkedGreyAndTheValueAxisFitsTheCleanLaps)
{
    ChooseView(AnalysisView::Time);
    QLineSeries* ann = RunLine(1);
    ASSERT_NE(ann, nullptr);
    QList<QPointF> points;
    for (int i = 0; i < ann->count(); ++i)
        points << ann->at(i);
    EXPECT_EQ(points, (QList<QPointF>{{2, 30}, {3, 32}, {4, 45}, {6, 30}}));
    // The 45-second lap keeps its value and wears the mark of a lap that is not clean: filled grey,
    // where a clean lap is filled with the run's colour.
    EXPECT_EQ(ann->selectedPoints(), QList<int>{2});
    EXPECT_TRUE(RunLine(2)->selectedPoints().isEmpty());
    const auto centre = [](const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); };
    EXPECT_EQ(centre(ann->lightMarker()).rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(centre(ann->selectedLightMarker()).rgb(), LapMarkGrey(Chart().Look().background).rgb());
    // The clean laps, 28.125 to 32 s, with a tenth of that to spare.
    const AxisRange y = Chart().YRange();
    EXPECT_NEAR(y.min, 28.125 - 0.3875, 1e-9);
    EXPECT_NEAR(y.max, 32 + 0.3875, 1e-9);
    const AxisRange x = Chart().XRange();
    EXPECT_DOUBLE_EQ(x.min, 1.5);
    EXPECT_DOUBLE_EQ(x.max, 6.5);
}

// The lap axis labels laps that exist; the delta's interval bars, right of the last lap, stand
// under a label of their own, not under a lap number that no run has.
TEST_F(AnalysisChartTest, TheLapAxisLabelsOnlyLapsAndTheIntervalBars)
{
    const auto labels = [&] {
        std::vector<std::string> out;
        if (auto* axis = qobject_cast<QCategoryAxis*>(Chart().axes(Qt::Horizontal).value(0))) {
            for (const QString& label : axis->categoriesLabels())
                out.push_back(label.toStdString());
        }
        return out;
    };
    using Labels = std::vector<std::string>;
    const struct {
        AnalysisView view;
        Labels labels;
    } cases[] = {
        {AnalysisView::Time, {"2", "3", "4", "5", "6"}},
        {AnalysisView::Delta, {"2", "3", "4", "5", "6", "95%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(AnalysisViewName(c.view));
        ChooseView(c.view);
        EXPECT_EQ(labels(), c.labels);
        // Zoomed in, only the laps in sight keep their labels.
        Chart().SetRanges({2.5, 4.5}, Chart().YRange());
        EXPECT_EQ(labels(), (Labels{"3", "4"}));
        Chart().ResetZoom();
        EXPECT_EQ(labels(), c.labels);
    }
}

TEST_F(AnalysisChartTest, HideBoxesLeaveARunOutOfTheChartButNotOutOfTheTable)
{
    Click(HideBox(0));
    EXPECT_EQ(RunsInChart(), (std::vector<int>{2, 3}));
    EXPECT_EQ(Rows(), 3);
    Click(HideBox(0));
    EXPECT_EQ(RunsInChart(), (std::vector<int>{1, 2, 3}));
}

TEST_F(AnalysisChartTest, ClickingALegendEntryHidesAndShowsTheRunInThisView)
{
    ChooseView(AnalysisView::Time);
    const auto legendEntry = [this](int run) -> QLegendMarker* {
        for (QLegendMarker* marker : Chart().legend()->markers()) {
            if (!marker->series()->name().isEmpty() && marker->series()->property("run").toInt() == run)
                return marker;
        }
        return nullptr;
    };
    ASSERT_NE(legendEntry(1), nullptr);
    emit legendEntry(1)->clicked();
    EXPECT_FALSE(RunLine(1)->isVisible());
    ASSERT_NE(legendEntry(1), nullptr) << "the entry stays to show the run again";
    // Without Ann's laps the axis fits Bob's.
    EXPECT_LT(Chart().YRange().max, 31);
    // Hidden in every view of the window until shown again, but never in the table.
    ChooseView(AnalysisView::Speed);
    EXPECT_FALSE(RunLine(1)->isVisible());
    EXPECT_EQ(Rows(), 3);
    emit legendEntry(1)->clicked();
    EXPECT_TRUE(RunLine(1)->isVisible());
    EXPECT_LT(Chart().YRange().min, 112.5) << "Ann's slowest clean lap is in sight again";
}

TEST_F(AnalysisChartTest, WheelRubberBandAndPanZoomHomeAndDoubleClickReset)
{
    ChooseView(AnalysisView::Time);
    const AxisRange fittedX = Chart().XRange();
    const AxisRange fittedY = Chart().YRange();
    const auto expectFitted = [&] {
        EXPECT_FALSE(Chart().IsZoomed());
        EXPECT_DOUBLE_EQ(Chart().XRange().min, fittedX.min);
        EXPECT_DOUBLE_EQ(Chart().XRange().max, fittedX.max);
        EXPECT_DOUBLE_EQ(Chart().YRange().max, fittedY.max);
    };
    const QPoint centre = At(4, 30);

    QWheelEvent wheel(centre, Viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &wheel);
    EXPECT_TRUE(Chart().IsZoomed());
    EXPECT_LT(Chart().XRange().max - Chart().XRange().min, fittedX.max - fittedX.min);
    QTest::keyClick(ChartWidget(), Qt::Key_Home);
    expectFitted();

    // A rubber band from lap 3 to lap 5 shows those laps.
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, At(3, 32));
    MovePointer(At(5, 29));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, At(5, 29));
    EXPECT_NEAR(Chart().XRange().min, 3, 0.05);
    EXPECT_NEAR(Chart().XRange().max, 5, 0.05);
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, At(4, 30));
    expectFitted();

    // The right button opens the menu and leaves the zoom alone.
    QTest::keyClick(ChartWidget(), Qt::Key_Plus);
    const AxisRange zoomed = Chart().XRange();
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, centre);
    EXPECT_DOUBLE_EQ(Chart().XRange().min, zoomed.min);
    EXPECT_DOUBLE_EQ(Chart().XRange().max, zoomed.max);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, centre, Viewport()->mapToGlobal(centre));
    QApplication::sendEvent(Viewport(), &menu);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "the chart's menu";
    QStringList items;
    for (QAction* action : popup->actions())
        items << action->text();
    // A lap point under the pointer has its own item first, then a separator.
    if (items.size() == 5 && items[0].startsWith(QStringLiteral("Leave lap ")))
        items = items.mid(2);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Reset Zoom"), QStringLiteral("Save Chart As\u2026"),
                                  QStringLiteral("Save Report\u2026")}));
    popup->close();

    // The middle button pans: the same width, moved with the pointer.
    const double width = zoomed.max - zoomed.min;
    QTest::mousePress(Viewport(), Qt::MiddleButton, {}, At(4, 30));
    QTest::mouseMove(Viewport(), At(3, 30));
    QTest::mouseRelease(Viewport(), Qt::MiddleButton, {}, At(3, 30));
    EXPECT_NEAR(Chart().XRange().max - Chart().XRange().min, width, 1e-9);
    EXPECT_NEAR(Chart().XRange().min, zoomed.min + 1, 0.05);
    QTest::keyClick(ChartWidget(), Qt::Key_Home);
    expectFitted();
}

TEST_F(AnalysisChartTest, EscClosesAnOpenDropDownListFirstAndOtherwiseTheWindow)
{
    ChooseView(AnalysisView::Speed);  // the units apply to this view only
    for (const char* name : {"ViewChoice", "UnitsChoice", "ReferenceChoice", "ExportSizeChoice"}) {
        SCOPED_TRACE(name);
        Click(Button("StatsButton"));
        Activate();
        auto* choice = Control<QComboBox>(name);
        const int chosen = choice->currentIndex();
        FocusOn(name);
        choice->showPopup();
        QWidget* list = QApplication::activePopupWidget();
        ASSERT_NE(list, nullptr) << "the list is open";
        QTest::keyClick(list->focusWidget() != nullptr ? list->focusWidget() : list, Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list closed";
        EXPECT_TRUE(Stats().isVisible()) << "the window stays";
        EXPECT_EQ(choice->currentIndex(), chosen);
        // The offscreen platform does not always give the window its focus back from the list.
        Activate();
        QTest::keyClick(FocusOn(name), Qt::Key_Escape);
        EXPECT_FALSE(Stats().isVisible()) << "with no list open Esc closes the window";
    }
    for (const char* name : {"StatsTable", "AnalysisChartView", "WindowChoice"}) {
        SCOPED_TRACE(name);
        Click(Button("StatsButton"));
        Activate();
        QTest::keyClick(FocusOn(name), Qt::Key_Escape);
        EXPECT_FALSE(Stats().isVisible());
    }
}

TEST_F(AnalysisChartTest, HomeResetsTheZoomWhereverTheFocusIsAndLeavesEveryChoiceAlone)
{
    struct Case {
        const char* focus;
        AnalysisView view;
    };
    const Case cases[] = {
        {"UnitsChoice", AnalysisView::Speed},      {"ViewChoice", AnalysisView::Time},
        {"ReferenceChoice", AnalysisView::Delta},  {"ExportSizeChoice", AnalysisView::Time},
        {"WindowChoice", AnalysisView::Rolling},   {"StatsTable", AnalysisView::Speed},
        {"AnalysisChartView", AnalysisView::Time},
    };
    const auto choices = [this] {
        QStringList texts;
        for (const char* name : {"ViewChoice", "UnitsChoice", "ReferenceChoice", "ExportSizeChoice"})
            texts << Control<QComboBox>(name)->currentText();
        texts << Control<QSpinBox>("WindowChoice")->text();
        return texts.join(QStringLiteral(" | ")).toStdString();
    };
    Activate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        // Every choice away from its first entry, where Home would take a drop-down.
        ChooseView(c.view);
        Control<QComboBox>("UnitsChoice")->setCurrentIndex(1);
        Control<QComboBox>("ReferenceChoice")->setCurrentIndex(2);
        Control<QComboBox>("ExportSizeChoice")->setCurrentIndex(2);
        Control<QSpinBox>("WindowChoice")->setValue(3);
        const std::string before = choices();
        ASSERT_NE(before.find(" | km/h | "), std::string::npos);
        Chart().ZoomAbout(2, Chart().plotArea().center());
        ASSERT_TRUE(Chart().IsZoomed());
        QTest::keyClick(FocusOn(c.focus), Qt::Key_Home);
        EXPECT_FALSE(Chart().IsZoomed());
        EXPECT_EQ(choices(), before);
    }
}

TEST_F(AnalysisChartTest, CtrlZAndCtrlShiftZUndoAndRedoAsInTheMainWindow)
{
    auto* undo = Main().findChild<QAction*>(QStringLiteral("UndoAction"));
    auto* redo = Main().findChild<QAction*>(QStringLiteral("RedoAction"));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_FALSE(undo->isEnabled()) << "an opened file has nothing to undo";
    EXPECT_FALSE(redo->isEnabled());
    prompts.QueueAnswer(Answer::Yes);  // the deletion's confirmation
    Click(Button("DeleteButton"));
    Click(RunButton(0));
    Click(DialogButton("OkButton"));
    ASSERT_EQ(Rows(), 2);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    for (const char* name : {"UnitsChoice", "StatsTable", "AnalysisChartView", "ExportSizeChoice"}) {
        SCOPED_TRACE(name);
        Activate();
        QWidget* focus = FocusOn(name);
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Rows(), 3) << "the deletion undone";
        EXPECT_EQ(Row(1)[16], QStringLiteral("Ann"));
        EXPECT_FALSE(undo->isEnabled());
        EXPECT_TRUE(redo->isEnabled());
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Rows(), 2) << "and done again";
        EXPECT_EQ(Row(1)[16], QStringLiteral("Cy"));
        EXPECT_TRUE(undo->isEnabled());
        EXPECT_FALSE(redo->isEnabled());
    }
    ExpectNoErrors();
}

TEST_F(AnalysisChartTest, TheCrosshairReadsEveryVisibleRunAtTheLapUnderThePointer)
{
    ChooseView(AnalysisView::Time);
    MovePointer(At(2.2, 30));
    EXPECT_EQ(ChartWidget()->ReadoutText(),
              QStringLiteral(
                  "Lap 2\nLOOSE.STG \u00B7 run 1 \u00B7 Ann: 30.000 s\nTIGHT.STG \u00B7 run 2 \u00B7 Bob: 28.125 s"));
    // Ann's 45-second lap, off the scale, reads its true value.
    MovePointer(At(3.9, 30));
    EXPECT_EQ(ChartWidget()->ReadoutText(),
              QStringLiteral("Lap 4\nLOOSE.STG \u00B7 run 1 \u00B7 Ann: 45.000 s (not clean, off scale)\n"
                             "TIGHT.STG \u00B7 run 2 \u00B7 Bob: 30.000 s"));
    // Outside the plot area there is nothing to read.
    MovePointer(QPoint(2, 2));
    EXPECT_TRUE(ChartWidget()->ReadoutText().isEmpty());
}

TEST_F(AnalysisChartTest, ALapOffTheScaleIsMarkedAtTheEdgeUntilEveryLapIsShown)
{
    ChooseView(AnalysisView::Time);
    auto* everyLap = Control<QCheckBox>("EveryLapBox");
    ASSERT_FALSE(everyLap->isChecked());
    // Ann's 45-second lap lies above the clean laps' scale: a mark at the top edge above lap 4.
    const std::vector<AnalysisChart::OffScaleMark> marks = Chart().OffScaleMarks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].lap, (OffScaleLap{1, 4, 45, true}));
    const QRectF area = Chart().plotArea();
    EXPECT_NEAR(marks[0].centre.x(), Chart().PositionOf({4, 30}).x(), 1e-6);
    EXPECT_GT(marks[0].centre.y(), area.top());
    EXPECT_LT(marks[0].centre.y(), area.top() + 10);
    const QPoint at = ChartWidget()->mapFromScene(Chart().mapToScene(marks[0].centre));
    const auto lightnessAt = [&] {
        const QImage shown = ChartWidget()->grab().toImage();
        return QColor(shown.pixel((QPointF(at) * shown.devicePixelRatio()).toPoint())).lightness();
    };
    EXPECT_LT(lightnessAt(), 60) << "drawn in Ann's black";

    // Every lap: the axis takes the lap in, and the mark goes.
    everyLap->click();
    EXPECT_TRUE(Stats().Model().everyLap);
    EXPECT_GT(Chart().YRange().max, 45);
    EXPECT_LT(Chart().YRange().max, 46);
    EXPECT_TRUE(Chart().OffScaleMarks().empty());
    EXPECT_GT(lightnessAt(), 100) << "no black arrow there (the lap itself may lie close by, in grey)";
    // The distribution has only clean laps to fit.
    ChooseView(AnalysisView::Distribution);
    EXPECT_FALSE(everyLap->isEnabled());
    ChooseView(AnalysisView::Speed);
    EXPECT_TRUE(everyLap->isEnabled());
    EXPECT_LT(Chart().YRange().min, 80);
    everyLap->click();
    EXPECT_GT(Chart().YRange().min, 110);
    ExpectNoErrors();
}

// The window can be made as small as 800 by 500; every view then keeps its value axis's title
// whole and, from a chart 300 pixels high, at least four value labels.
TEST_F(AnalysisChartTest, ShrinksTo800By500WithWholeAxisTitlesAndFourValueLabels)
{
    EXPECT_LE(Stats().minimumSizeHint().width(), 800);
    EXPECT_LE(Stats().minimumSizeHint().height(), 500);
    const auto labels = [&] {
        const auto* axis = qobject_cast<QValueAxis*>(Chart().axes(Qt::Vertical).value(0));
        const double step = axis->tickInterval();
        return std::floor(axis->max() / step + 1e-9) - std::ceil(axis->min() / step - 1e-9) + 1;
    };
    for (const QSize size : {QSize(800, 500), QSize(900, 640), QSize(1400, 900)}) {
        Stats().resize(size);
        QApplication::processEvents();
        ASSERT_EQ(Stats().size(), size);
        // The compact table needs no sideways scrolling.
        EXPECT_LE(Table()->horizontalHeader()->length(), Table()->viewport()->width()) << size.width();
        for (const AnalysisView view : kAnalysisViews) {
            SCOPED_TRACE(std::to_string(size.height()) + " high, " + AnalysisViewName(view));
            ChooseView(view);
            QApplication::processEvents();
            const QString title = AxisTitle(Qt::Vertical);
            const QFontMetricsF metrics(Chart().axes(Qt::Vertical).value(0)->titleFont());
            EXPECT_FALSE(title.isEmpty());
            EXPECT_LE(metrics.horizontalAdvance(title), Chart().plotArea().height()) << title.toStdString();
            if (ChartWidget()->height() >= 300) {
                EXPECT_GE(labels(), 4);
            }
        }
    }
    ExpectNoErrors();
}

TEST_F(AnalysisChartTest, RunsThatFadeIntoTheBackgroundGetAThinCasingInEitherPalette)
{
    ChooseView(AnalysisView::Time);
    EXPECT_FALSE(Chart().Look().dark);
    EXPECT_EQ(SeriesOfRun(1), 1) << "black stands out on a light chart";
    // Runs differ by their dashes too: Ann solid, Bob dashed.
    EXPECT_EQ(RunLine(1)->pen().style(), Qt::SolidLine);
    EXPECT_EQ(RunLine(2)->pen().style(), Qt::CustomDashLine);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 42, 46));
    dark.setColor(QPalette::Base, QColor(30, 31, 34));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    Stats().setPalette(dark);
    EXPECT_TRUE(Chart().Look().dark);
    EXPECT_LT(Chart().backgroundBrush().color().lightness(), 64);
    EXPECT_EQ(SeriesOfRun(1), 2) << "a black run gets a light casing under its line";
    EXPECT_EQ(SeriesOfRun(2), 2) << "so does maroon";
    EXPECT_EQ(SeriesOfRun(3), 1) << "green stands out alone";
    // The casing shows a pixel on each side of the line, in the line's dashes.
    for (const int run : {1, 2}) {
        SCOPED_TRACE(run);
        for (QAbstractSeries* series : Chart().series()) {
            auto* casing = qobject_cast<QLineSeries*>(series);
            if (casing == nullptr || series->property("run").toInt() != run || !series->name().isEmpty())
                continue;
            const QPen line = RunLine(run)->pen();
            EXPECT_EQ(casing->pen().color(), QColor(Qt::white));
            EXPECT_DOUBLE_EQ(casing->pen().widthF(), line.widthF() + 2);
            EXPECT_EQ(casing->pen().style(), line.style());
        }
    }
}

// In the delta view the run in focus, under the pointer or on its legend entry, or picked by a
// click, shows its interval as a band across its laps; the others keep only their bars.
TEST_F(AnalysisChartTest, TheRunInFocusShowsItsIntervalAcrossItsLaps)
{
    ChooseView(AnalysisView::Delta);
    const AnalysisModel& model = Chart().Model();
    const auto ann =
        std::find_if(model.series.begin(), model.series.end(), [](const ModelSeries& s) { return s.run == 1; });
    ASSERT_NE(ann, model.series.end());
    ASSERT_TRUE(ann->band);
    const double middle = (ann->band->first + ann->band->second) / 2;
    // Left of Ann's first lap, inside her band, where no line passes.
    const QPoint inBand = At(ann->points.front().lap - 0.4, middle);
    const auto pixel = [&] {
        QApplication::processEvents();
        const QImage shown = ChartWidget()->grab().toImage();
        return QColor(shown.pixel((QPointF(inBand) * shown.devicePixelRatio()).toPoint()));
    };
    EXPECT_FALSE(Chart().FocusRun());
    const QColor withoutBand = pixel();
    EXPECT_GT(withoutBand.lightness(), 200) << "no band without a run in focus";

    MovePointer(At(ann->bandX, middle));
    EXPECT_EQ(Chart().FocusRun(), 1) << "the pointer on Ann's bar";
    EXPECT_LT(pixel().lightness(), withoutBand.lightness() - 20) << "Ann's band in her black, faint";
    MovePointer(QPoint(2, 2));
    EXPECT_FALSE(Chart().FocusRun());

    const auto legendEntry = [this](int run) -> QLegendMarker* {
        for (QLegendMarker* marker : Chart().legend()->markers()) {
            if (!marker->series()->name().isEmpty() && marker->series()->property("run").toInt() == run)
                return marker;
        }
        return nullptr;
    };
    ASSERT_NE(legendEntry(2), nullptr);
    emit legendEntry(2)->hovered(true);
    EXPECT_EQ(Chart().FocusRun(), 2);
    emit legendEntry(2)->hovered(false);
    EXPECT_FALSE(Chart().FocusRun());

    // A click on Ann's bar picks her until a click elsewhere.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At(ann->bandX, middle));
    MovePointer(QPoint(2, 2));
    EXPECT_EQ(Chart().FocusRun(), 1);
    EXPECT_LT(pixel().lightness(), withoutBand.lightness() - 20);
    // Near the top left of the plot, lap 2 lies far below.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier,
                      At(Chart().XRange().min + 0.05, Chart().YRange().max - 0.01));
    EXPECT_FALSE(Chart().FocusRun());
}

TEST_F(AnalysisChartTest, SaveChartAsWritesTheFormatOfTheNameAndSaveReportAPdf)
{
    const struct {
        const char* name;
        const char* start;
    } cases[] = {{"c.png", "\x89PNG"}, {"c.svg", "<?xml"}, {"c.pdf", "%PDF-"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.QueueFile(File(c.name));
        Click(Control<QPushButton>("SaveChartButton"));
        EXPECT_EQ(ReadFile(c.name).substr(0, std::string(c.start).size()), c.start);
    }
    EXPECT_NE(ReadFile("c.svg").find("Lap time") == std::string::npos &&
                  ReadFile("c.svg").find("Lap speed") == std::string::npos,
              true)
        << "the axis title is in the drawing";

    prompts.QueueFile(File("c.bmp"));
    Click(Control<QPushButton>("SaveChartButton"));
    EXPECT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(ReadFile("c.bmp").empty());

    prompts.QueueFile(File("r.pdf"));
    Click(Control<QPushButton>("SaveReportButton"));
    const std::string report = ReadFile("r.pdf");
    ASSERT_EQ(report.substr(0, 5), "%PDF-");
    // The table's page and one page for each of the four charts.
    const std::regex page("/Type\\s*/Page[^s]");
    EXPECT_EQ(std::distance(std::sregex_iterator(report.begin(), report.end(), page), std::sregex_iterator()), 5);
    ExpectNoErrors();
}

}  // namespace
}  // namespace kestrion
