#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>

#include "Process.h"
#include "StatsFixture.h"
#include "ui/PlotArea.h"

namespace kestrion {
namespace {

// The statistics lap file opened in the window. Six lap columns give a lap step of 85.
// Speed chart: the fastest lap, 128 mph, puts the scale at 133 down to 88 mph, so y = 450 - (s -
// 88) x 10: 120 mph at y = 130, 112.5 at 205, 128 at 50; 80 mph lies below the scale.
// Lap-time chart: the shortest lap, 28.125 s, puts the top at 33 s, so y = (33 - t) x 45: 30 s at
// y = 135, 32 s at 45, 28.125 s at 219 (219.375 rounded); 45 s lies far above the top.
class ChartTools : public testing::StatsProgram {
protected:
    void SetUp() override
    {
        StatsProgram::SetUp();
        Open("s.LAP");
        ASSERT_EQ(Data().RunCount, 3);
    }

    // The plot area's context menu and its commands, by their object names.
    QMenu* Menu() { return Find<QMenu>(*Plot(), "ChartContextMenu"); }
    QAction* Action(const char* name) { return Find<QAction>(*Plot(), name); }

    // Rests the pointer at (x, y) of the plot area and returns the tooltip shown, empty for none.
    // As for any widget, a tooltip event left ignored means no tip (a tip shown before fades).
    QString ToolTipAt(int x, int y)
    {
        QHelpEvent rest(QEvent::ToolTip, QPoint(x, y), Plot()->mapToGlobal(QPoint(x, y)));
        QApplication::sendEvent(Plot(), &rest);
        if (!rest.isAccepted())
            return {};
        EXPECT_TRUE(QToolTip::isVisible());
        return QToolTip::text();
    }
    QColor PixelAt(int x, int y) { return Main().ChartImage().pixelColor(x, y); }

    static QString Tip(int run, int lap, const char* time, const char* speed, const char* driver, const char* setup)
    {
        return QStringLiteral("Run %1, lap %2\nLap time: %3 s\nSpeed: %4 mph\nDriver: %5\nSetup: %6")
            .arg(run)
            .arg(lap)
            .arg(QLatin1String(time), QLatin1String(speed), QLatin1String(driver), QLatin1String(setup));
    }

    testing::ProcessResult Cli(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{"--dir", programDir.Path()};
        all.insert(all.end(), args.begin(), args.end());
        return testing::RunProcess(KESTRION_CLI, all, {"QT_QPA_PLATFORM=offscreen"});
    }
};

const QColor kBlack(0, 0, 0);
const QColor kMaroon(128, 0, 0);

TEST_F(ChartTools, TheSpeedChartsTooltipNamesThePointUnderThePointer)
{
    const QString ann6 = Tip(1, 6, "30.000", "120.000", "Ann", "LOOSE.STG");
    const QString bob3 = Tip(2, 3, "30.000", "120.000", "Bob", "TIGHT.STG");
    const struct {
        int x, y;
        QString tip;
    } cases[] = {
        {340, 130, ann6},       // on the point
        {344, 134, ann6},       // 5.7 pixels off
        {346, 130, ann6},       // 6 pixels
        {347, 130, QString()},  // 7
        {85, 205, Tip(1, 3, "32.000", "112.500", "Ann", "LOOSE.STG")},
        {85, 132, bob3},                                              // run 1's lap 3 lies far below
        {0, 52, Tip(2, 2, "28.125", "128.000", "Bob", "TIGHT.STG")},  // the fastest lap
        {170, 448, QString()},                                        // run 1's out-lap: a drop, no point
        {0, 90, QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToolTipAt(c.x, c.y), c.tip) << c.x << "," << c.y;
    }
    // The chart has those points where the readout finds them.
    EXPECT_EQ(PixelAt(340, 130), kBlack);
    EXPECT_EQ(PixelAt(85, 130), kMaroon);
    EXPECT_EQ(PixelAt(0 + 1, 50), kMaroon);
}

TEST_F(ChartTools, TheLapTimeChartsTooltipFollowsItsColumnsAndTheHideBoxes)
{
    Click(Radio("TimeRadioButton"));
    // Run 1's lap 5 has no speed, so lap 6 takes its column at 3 x 85.
    EXPECT_EQ(ToolTipAt(255, 137), Tip(1, 6, "30.000", "120.000", "Ann", "LOOSE.STG"));
    EXPECT_EQ(ToolTipAt(85, 47), Tip(1, 3, "32.000", "112.500", "Ann", "LOOSE.STG"));
    EXPECT_EQ(ToolTipAt(0, 219), Tip(2, 2, "28.125", "128.000", "Bob", "TIGHT.STG"));
    EXPECT_EQ(PixelAt(255, 135), kBlack);
    EXPECT_EQ(PixelAt(1, 219), kMaroon);

    // A hidden run has nothing to read: run 1's lap 3 lies at 32 s, far above run 2's.
    EXPECT_EQ(ToolTipAt(85, 135), Tip(2, 3, "30.000", "120.000", "Bob", "TIGHT.STG"));
    Click(HideBox(1));
    EXPECT_EQ(ToolTipAt(85, 135), QString());
    EXPECT_EQ(ToolTipAt(0, 219), QString());
    EXPECT_EQ(ToolTipAt(0, 135), Tip(1, 2, "30.000", "120.000", "Ann", "LOOSE.STG"));
}

TEST_F(ChartTools, TheContextMenuOffersItsCommandsAndTheRecentLapFiles)
{
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(300, 200), Plot()->mapToGlobal(QPoint(300, 200)));
    QApplication::sendEvent(Plot(), &menu);
    ASSERT_TRUE(Menu()->isVisible());
    QStringList texts;
    for (QAction* action : Menu()->actions())
        texts << action->text();
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("Copy Chart"), QString::fromUtf8("Save Chart As\u2026"),
                           QString::fromUtf8("Export Laps As CSV\u2026"), QString(), QStringLiteral("Open Recent")}));
    Menu()->hide();
}

TEST_F(ChartTools, CopyChartPutsTheChartAsDrawnOnTheClipboard)
{
    Click(HideBox(0));
    QApplication::clipboard()->clear();
    Action("CopyChartAction")->trigger();
    ExpectNoErrors();
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), Main().ChartImage().convertToFormat(QImage::Format_RGB32));
}

TEST_F(ChartTools, SaveChartAsWritesThePngOfThePlotAreaAndTheSvgOfTheCommandLine)
{
    Click(Radio("TimeRadioButton"));
    Click(HideBox(1));
    const QString labelBefore = Label("MPHLabelHi")->text();

    prompts.QueueFile(File("chart.png"));
    Action("SaveChartAction")->trigger();
    ExpectNoErrors();
    const FileDialogRequest& dialog = prompts.History().back().dialog;
    EXPECT_EQ(dialog.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(dialog.filterPattern, "*.png *.svg");
    EXPECT_EQ(dialog.defaultExtension, "png");
    EXPECT_TRUE(dialog.confirmOverwrite);
    const QImage saved(QString::fromStdString(File("chart.png")));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), Main().ChartImage().convertToFormat(QImage::Format_RGB32));

    prompts.QueueFile(File("chart.SVG"));
    Action("SaveChartAction")->trigger();
    ExpectNoErrors();
    const auto cli = Cli({"chart", File("s.LAP"), "--mode", "time", "--hide", "2", "--out", File("cli.svg")});
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    EXPECT_EQ(programDir.Dir().ReadText("chart.SVG"), programDir.Dir().ReadText("cli.svg"));
    EXPECT_NE(programDir.Dir().ReadText("chart.SVG").find("<polyline"), std::string::npos);

    EXPECT_EQ(Label("MPHLabelHi")->text(), labelBefore) << "an export leaves the window as it is";
    EXPECT_EQ(Main().Document().State().PlotMode, 0);
}

TEST_F(ChartTools, SaveChartAsRefusesOtherFormatsAndReportsFailures)
{
    prompts.QueueFile(File("chart.jpg"));
    Action("SaveChartAction")->trigger();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_NE(prompts.Messages().front().find(File("chart.jpg")), std::string::npos) << prompts.Messages().front();
    EXPECT_FALSE(programDir.Dir().Exists("chart.jpg"));

    prompts.QueueFile(File("no/such/folder/chart.png"));
    Action("SaveChartAction")->trigger();
    ASSERT_EQ(prompts.Errors().size(), 1u);
    EXPECT_NE(prompts.Errors().front().find("no/such/folder/chart.png"), std::string::npos) << prompts.Errors().front();

    prompts.QueueFile(std::nullopt);
    Action("SaveChartAction")->trigger();
    EXPECT_EQ(prompts.Errors().size(), 1u) << "a cancelled dialog writes nothing and says nothing";
}

TEST_F(ChartTools, ExportLapsAsCsvWritesWhatTheCommandLineShows)
{
    prompts.QueueFile(File("laps.csv"));
    Action("ExportCsvAction")->trigger();
    ExpectNoErrors();
    const FileDialogRequest& dialog = prompts.History().back().dialog;
    EXPECT_EQ(dialog.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(dialog.filterPattern, "*.csv");
    EXPECT_EQ(dialog.defaultExtension, "csv");
    EXPECT_EQ(dialog.initialFolder, programDir.Path());
    const auto cli = Cli({"show", File("s.LAP"), "--csv"});
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    EXPECT_EQ(programDir.Dir().ReadText("laps.csv"), cli.out);
    EXPECT_EQ(cli.out.substr(0, cli.out.find('\n') + 1), "run,driver,setup,lap,speed_mph,lap_time_s\r\n");
}

}  // namespace
}  // namespace kestrion
