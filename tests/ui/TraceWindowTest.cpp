// The analysis window along the lap: the speed trace, the time gap and the segments of a lap
// file's runs from their positions in the run library, their choices, the segments table, the
// readout at a distance, and the runs that have no positions.
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "StatsFixture.h"
#include "library/RunLibrary.h"
#include "qtdraw/AnalysisChart.h"
#include "ui/AnalysisChartView.h"
#include "ui/AnalysisWindow.h"

namespace kestrion {
namespace {

// Positions on "tst" (1000 units) of laps of the given seconds from the line, slower twice a lap
// by `dip` (0 keeps an even pace), then a little past the line once more.
std::vector<std::uint32_t> MadePositions(const std::vector<double>& seconds, double dip)
{
    const double pi = std::acos(-1.0);
    std::vector<std::uint32_t> positions;
    double lapStart = 0;
    for (const double lap : seconds) {
        for (;;) {
            const double t = static_cast<double>(positions.size()) / 15;
            if (t >= lapStart + lap)
                break;
            const double u = (t - lapStart) / lap;
            const double x = 1000 * (u - dip * std::sin(4 * pi * u) / (4 * pi));
            positions.push_back(static_cast<std::uint32_t>(std::clamp(x, 0.0, 999.0)));
        }
        lapStart += lap;
    }
    for (const std::uint32_t p : {0U, 30U, 60U})
        positions.push_back(p);
    return positions;
}

// s.LAP's run as the library holds it (its lap times in seconds, 0 a lap without a speed), with
// the positions of laps of `traced` seconds.
ImportRecord RunWithPositions(const std::string& driver, const std::string& setup, int replay,
                              const std::vector<double>& seconds, const std::vector<double>& traced, double dip)
{
    ImportRecord record;
    record.replay.fileName = "R" + std::to_string(replay) + ".RPL";
    record.replay.size = 1000 + replay;
    record.replay.fingerprint[0] = static_cast<std::uint8_t>(replay);
    record.replay.track = "tst";
    record.replay.driver = driver;
    record.replay.lapUnits = 1000;
    record.replay.trackLength = Real::FromExtended(5280);
    record.replay.positions = MadePositions(traced, dip);
    record.setup = setup;
    record.importedAt = "2026-12-0" + std::to_string(replay) + "T10:00:00+01:00";
    for (const double t : seconds)
        record.lapSpeeds.push_back(Real::FromExtended(t == 0 ? 0.0L : 3600.0L / static_cast<Extended>(t)));
    return record;
}

// s.LAP (StatsLapFile.h) open, its runs 1 (Ann, LOOSE.STG) and 2 (Bob, TIGHT.STG) in the library
// with their positions, run 3 (Cy) not.
class TraceWindowTest : public testing::StatsProgram {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        m_oldDataHome = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_DATA_HOME", programDir.Dir().File("data").c_str(), 1);
        if (MakesLibrary()) {
            RunLibrary library(programDir.Dir().File("data/kestrion/library.sqlite"));
            library.Record(
                RunWithPositions("Ann", "LOOSE.STG", 1, {36, 30, 32, 45, 0, 30}, {36, 30, 32, 45, 31, 30}, 0.5));
            library.Record(
                RunWithPositions("Bob", "TIGHT.STG", 2, {40, 28.125, 30, 30, 0}, {40, 28.125, 30, 30, 31}, 0.3));
        }
        StatsProgram::SetUp();
        Open("s.LAP");
        Stats().show();
    }
    void TearDown() override
    {
        StatsProgram::TearDown();
        m_oldDataHome ? setenv("XDG_DATA_HOME", m_oldDataHome->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    }
    virtual bool MakesLibrary() const { return true; }

    AnalysisWindow& Stats() { return Main().Analysis(); }
    template <class T>
    T* Control(const char* name)
    {
        return testing::Child<T>(Stats(), name);
    }
    void ChooseView(AnalysisView view)
    {
        auto* views = Control<QComboBox>("ViewChoice");
        views->setCurrentIndex(views->findData(static_cast<int>(view)));
        ASSERT_EQ(Stats().View(), view);
    }
    void Choose(const char* name, int data)
    {
        auto* choice = Control<QComboBox>(name);
        choice->setCurrentIndex(choice->findData(data));
    }
    QTableWidget* Table() { return Control<QTableWidget>("StatsTable"); }
    QString Header(int column) { return Table()->horizontalHeaderItem(column)->text(); }
    // The segments named in the table, in order, once each.
    QStringList SegmentsInTable()
    {
        QStringList names;
        for (int row = 0; row < Table()->rowCount(); ++row) {
            const QString name = Table()->item(row, 1)->text();
            if (name != QStringLiteral("Lap") && !names.contains(name))
                names << name;
        }
        return names;
    }
    const ModelSeries* SeriesOf(int run)
    {
        for (const ModelSeries& s : Stats().Model().series)
            if (s.run == run)
                return &s;
        return nullptr;
    }

    const QString ann = QStringLiteral("LOOSE.STG \u00b7 run 1 \u00b7 Ann");
    const QString bob = QStringLiteral("TIGHT.STG \u00b7 run 2 \u00b7 Bob");

private:
    std::optional<std::string> m_oldDataHome;
};

TEST_F(TraceWindowTest, TheViewsAlongTheLapDrawTheRunsWithPositionsAndNameTheOthers)
{
    auto* views = Control<QComboBox>("ViewChoice");
    // After the lap views.
    EXPECT_EQ(views->itemText(views->count() - 3), QStringLiteral("Speed trace"));
    EXPECT_EQ(views->itemText(views->count() - 2), QStringLiteral("Time gap"));
    EXPECT_EQ(views->itemText(views->count() - 1), QStringLiteral("Segments"));
    EXPECT_TRUE(Control<QLabel>("MissingPositionsLabel")->isHidden()) << "a lap view needs no positions";

    ChooseView(AnalysisView::Trace);
    ASSERT_NE(SeriesOf(1), nullptr);
    ASSERT_NE(SeriesOf(2), nullptr);
    ASSERT_NE(SeriesOf(3), nullptr) << "a run without positions keeps its legend entry";
    EXPECT_GT(SeriesOf(1)->points.size(), 400U);
    EXPECT_GT(SeriesOf(2)->points.size(), 400U);
    EXPECT_TRUE(SeriesOf(3)->points.empty());
    // Ann's even laps are slower twice a lap; her speed along the lap is not flat.
    const auto [slowest, fastest] =
        std::minmax_element(SeriesOf(1)->points.begin(), SeriesOf(1)->points.end(),
                            [](const ModelPoint& a, const ModelPoint& b) { return a.value < b.value; });
    EXPECT_GT(fastest->value - slowest->value, 50);
    EXPECT_EQ(Stats().Model().x.max, 5280);

    // Cy is named above the chart, with how to give him positions; the others are not.
    auto* note = Control<QLabel>("MissingPositionsLabel");
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(note->text().contains(QStringLiteral("run 3"), Qt::CaseInsensitive)) << note->text().toStdString();
    EXPECT_TRUE(note->text().contains(QStringLiteral("library add"))) << note->text().toStdString();
    EXPECT_FALSE(note->text().contains(QStringLiteral("run 1"), Qt::CaseInsensitive)) << note->text().toStdString();

    // Per cent of the lap.
    Choose("DistanceChoice", static_cast<int>(TraceDistance::Percent));
    EXPECT_EQ(Stats().Model().x.max, 100);
    EXPECT_LE(SeriesOf(1)->points.back().lap, 100);

    // The gap: the reference without a band, the other run with one at every point.
    ChooseView(AnalysisView::Gap);
    ASSERT_TRUE(Stats().Model().reference.has_value());
    const int other = *Stats().Model().reference == 1 ? 2 : 1;
    EXPECT_TRUE(SeriesOf(*Stats().Model().reference)->bandPoints.empty());
    EXPECT_EQ(SeriesOf(other)->bandPoints.size(), SeriesOf(other)->points.size());
    EXPECT_FALSE(SeriesOf(other)->points.empty());

    // Back in a lap view the note goes.
    ChooseView(AnalysisView::Time);
    EXPECT_TRUE(note->isHidden());
    ExpectNoErrors();
}

TEST_F(TraceWindowTest, OnlyTheChoicesOfTheViewAreShown)
{
    const auto shown = [this](const char* name) { return !Control<QWidget>(name)->isHidden(); };
    ChooseView(AnalysisView::Speed);
    EXPECT_TRUE(shown("WindowChoice"));
    EXPECT_TRUE(shown("EveryLapBox"));
    for (const char* alongLap : {"SegmentKindChoice", "SectorsChoice", "DistanceChoice", "TraceLapsChoice"})
        EXPECT_FALSE(shown(alongLap)) << alongLap;

    struct Case {
        AnalysisView view;
        bool distance;
        bool laps;
    };
    for (const Case& c : {Case{AnalysisView::Trace, true, true}, Case{AnalysisView::Gap, true, false},
                          Case{AnalysisView::Segments, false, false}}) {
        ChooseView(c.view);
        SCOPED_TRACE(AnalysisViewName(c.view));
        EXPECT_FALSE(shown("WindowChoice"));
        EXPECT_FALSE(shown("EveryLapBox"));
        EXPECT_TRUE(shown("SegmentKindChoice"));
        EXPECT_TRUE(shown("SectorsChoice"));
        EXPECT_EQ(shown("DistanceChoice"), c.distance);
        EXPECT_EQ(shown("TraceLapsChoice"), c.laps);
    }
    // The count of sectors is no choice for turns.
    Choose("SegmentKindChoice", static_cast<int>(SegmentKind::Turns));
    EXPECT_FALSE(shown("SectorsChoice"));
    EXPECT_EQ(Control<QSpinBox>("SectorsChoice")->value(), kDefaultSectors);
    EXPECT_EQ(Control<QSpinBox>("SectorsChoice")->minimum(), 1);
    EXPECT_EQ(Control<QSpinBox>("SectorsChoice")->maximum(), kMaxSectors);
}

TEST_F(TraceWindowTest, TheChoicesFollowTheViewAlsoWithoutRuns)
{
    Open("empty.LAP");
    const auto shown = [this](const char* name) { return !Control<QWidget>(name)->isHidden(); };
    ChooseView(AnalysisView::Gap);
    EXPECT_TRUE(shown("SegmentKindChoice"));
    EXPECT_FALSE(shown("WindowChoice"));
    ChooseView(AnalysisView::Rolling);
    EXPECT_FALSE(shown("SegmentKindChoice"));
    EXPECT_FALSE(shown("DistanceChoice"));
    EXPECT_TRUE(shown("WindowChoice"));
}

TEST_F(TraceWindowTest, TheSegmentsTableFollowsTheSectorsAndTurnsChosen)
{
    ChooseView(AnalysisView::Segments);
    EXPECT_EQ(Header(1), QStringLiteral("Sector"));
    EXPECT_EQ(SegmentsInTable(), (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}));
    // A row per sector and run, a lap row per run and the best of every run.
    EXPECT_EQ(Table()->rowCount(), 3 * 3 + 3 + 1);
    EXPECT_EQ(Stats().Model().bars.size(), 3U * 2U) << "bars of the runs with positions";

    Control<QSpinBox>("SectorsChoice")->setValue(5);
    EXPECT_EQ(SegmentsInTable(), (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"),
                                              QStringLiteral("S4"), QStringLiteral("S5")}));
    EXPECT_EQ(Table()->rowCount(), 5 * 3 + 3 + 1);
    ASSERT_NE(Stats().Segments(), nullptr);
    EXPECT_EQ(Stats().Segments()->segments.size(), 5U);
    EXPECT_EQ(Stats().Model().segments.size(), 5U);

    Choose("SegmentKindChoice", static_cast<int>(SegmentKind::Turns));
    EXPECT_EQ(Header(1), QStringLiteral("Turn"));
    ASSERT_NE(Stats().Segments(), nullptr);
    EXPECT_EQ(Stats().Segments()->kind, SegmentKind::Turns);
    const QStringList turns = SegmentsInTable();
    EXPECT_EQ(static_cast<std::size_t>(turns.size()), Stats().Segments()->segments.size());
    for (const QString& turn : turns)
        EXPECT_TRUE(turn.startsWith(QLatin1Char('T'))) << turn.toStdString();

    // The verdict of a run's segment in its column, the lap rows with the theoretical best.
    bool lapRowOfAnn = false;
    for (int row = 0; row < Table()->rowCount(); ++row) {
        if (Table()->item(row, 0)->text() == ann && Table()->item(row, 1)->text() == QStringLiteral("Lap")) {
            lapRowOfAnn = true;
            EXPECT_NE(Table()->item(row, 5)->text(), QStringLiteral("-"));
        }
    }
    EXPECT_TRUE(lapRowOfAnn);

    // Another view gives the runs' statistics back.
    ChooseView(AnalysisView::Time);
    EXPECT_EQ(Header(1), QStringLiteral("Clean laps"));
    ExpectNoErrors();
}

TEST_F(TraceWindowTest, TheReadoutListsEveryRunAtOneDistance)
{
    ChooseView(AnalysisView::Gap);
    auto* view = Control<AnalysisChartView>("AnalysisChartView");
    const AnalysisModel& model = Stats().Model();
    const double x = model.x.min + 0.4 * (model.x.max - model.x.min);
    const double y = (model.y.min + model.y.max) / 2;
    const QPointF scene = view->Chart().mapToScene(view->Chart().PositionOf({x, y}));
    view->ShowReadoutAt(view->mapFromScene(scene));
    const QStringList lines = view->ReadoutText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << view->ReadoutText().toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" ft"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(ann) || lines[2].startsWith(ann)) << view->ReadoutText().toStdString();
    EXPECT_TRUE(lines[1].startsWith(bob) || lines[2].startsWith(bob)) << view->ReadoutText().toStdString();
    // A run hidden in the legend leaves the readout.
    view->Chart().SetRunShown(2, false);
    view->ShowReadoutAt(view->mapFromScene(scene));
    EXPECT_FALSE(view->ReadoutText().contains(bob));
    EXPECT_TRUE(view->ReadoutText().contains(ann));
}

class TraceWithoutLibraryTest : public TraceWindowTest {
protected:
    bool MakesLibrary() const override { return false; }
};

TEST_F(TraceWithoutLibraryTest, NoRunWithPositionsIsSaidInTheChartAndEveryRunIsNamed)
{
    for (const AnalysisView view : kTraceViews) {
        ChooseView(view);
        SCOPED_TRACE(AnalysisViewName(view));
        auto* note = Control<QLabel>("MissingPositionsLabel");
        EXPECT_FALSE(note->isHidden());
        for (const char* run : {"un 1", "un 2", "un 3"})
            EXPECT_TRUE(note->text().contains(QString::fromLatin1(run))) << note->text().toStdString();
        auto& chart = Control<AnalysisChartView>("AnalysisChartView")->Chart();
        EXPECT_TRUE(chart.EmptyText().contains(QStringLiteral("positions"))) << chart.EmptyText().toStdString();
        for (const ModelSeries& s : Stats().Model().series)
            EXPECT_TRUE(s.points.empty());
        EXPECT_TRUE(Stats().Model().bars.empty());
    }
    ExpectNoErrors();
}

}  // namespace
}  // namespace kestrion
