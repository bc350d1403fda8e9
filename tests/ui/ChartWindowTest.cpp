/*
 * Clicks through the chart controls of the real main window and checks the result in two ways: by
 * the text of the labels and by counting exact colours in the chart image. SetUp fills the lap
 * record and the speed range in memory, and the clicks that follow make the window draw from them.
 * Runs count from 1 in the record but from 0 in the label and hide-box helpers, so run 2 is
 * DriverLabel(1) and HideBox(1).
 */
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "AppFixture.h"
#include "ui/PlotArea.h"

namespace kestrion {
namespace {

// The main window with two runs on the sample track, speeds set in code.
class ChartWindow : public testing::RunningProgram {
protected:
    void SetUp() override
    {
        // The document can be filled only once the program runs, and the window is shown last,
        // when the record is complete.
        Start();
        TLapData& data = *Main().Document().LapData();
        data.Status = kStatusChanged;
        data.TrackName.Assign("kestrel");
        data.RunCount = 2;
        for (int run = 1; run <= 2; ++run) {
            data.Laps(run) = 10;
            data.Driver(run).Assign(run == 1 ? "Ann" : "B\xE9la");
            data.Setup(run).Assign(run == 1 ? "LOOSE.STG" : "TIGHT.STG");
            // Run 1 climbs from 172.25 to 174.5 and run 2 from 174.25 to 176.5, so run 2's last
            // lap is the fastest.
            for (int lap = 1; lap <= 10; ++lap)
                data.Speed(lap, run) = Real::FromExtended(170.0L + run * 2 + lap * 0.25L);
        }
        // No import has worked out the range for these speeds, so it is set by hand; the expected
        // top of the speed scale, 181.5, lies 5 above this maximum.
        Main().Document().State().MaxSpeed = Real::FromExtended(176.5L);
        Main().Document().State().MinLapTime = Real::FromExtended(30.84L);
        app->ShowMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    }

    // Ordered from the top of the scale to the bottom, so front() is the highest value.
    QStringList ScaleCaptions()
    {
        return {Label("MPHLabelHi")->text(), Label("MPHLabelHiMid")->text(), Label("MPHLabelMid")->text(),
                Label("MPHLabelLoMid")->text(), Label("MPHLabelLo")->text()};
    }
    // How many pixels of the plot area wear the colour.
    int Pixels(QColor colour)
    {
        // Only exact matches count: a pixel blended with its background would be left out.
        const QImage& image = Main().ChartImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    }
};

TEST_F(ChartWindow, PlotLapsDrawsTheSpeedChartWithItsCaptions)
{
    QTest::mouseClick(Button("PlotButton"), Qt::LeftButton);
    // The scale spans 45 mph in four steps of 11.25. The captions round to one decimal before
    // showing three, so 170.25 reads 170.300 and 147.75 reads 147.800.
    EXPECT_EQ(ScaleCaptions(),
              (QStringList{QStringLiteral("181.500"), QStringLiteral("170.300"), QStringLiteral("159.000"),
                           QStringLiteral("147.800"), QStringLiteral("136.500")}));
    EXPECT_EQ(Label("TrackNameLabel")->text(), QStringLiteral("kestrel"));
    EXPECT_EQ(DriverLabel(1)->text(), QString::fromUtf8("B\u00e9la"));
    EXPECT_EQ(SetupLabel(0)->text(), QStringLiteral("LOOSE.STG"));
    EXPECT_GT(Pixels(QColor(128, 0, 0)), 100) << "run 2's line in maroon";
    EXPECT_GT(Pixels(QColor(128, 128, 128)), 1000) << "the grid";
}

TEST_F(ChartWindow, RadioButtonsSwitchTheChart)
{
    // The plot button is not clicked here: the radio button alone has to redraw the chart.
    QTest::mouseClick(Radio("TimeRadioButton"), Qt::LeftButton);
    EXPECT_EQ(Main().Document().State().PlotMode, 0);
    EXPECT_TRUE(Radio("TimeRadioButton")->isChecked());
    EXPECT_FALSE(Radio("MphRadioButton")->isChecked());
    // The shortest lap is 30.84 s and the top is 35, which is its whole seconds plus 5; the five
    // captions then go down by 2.5 s.
    EXPECT_EQ(ScaleCaptions(),
              (QStringList{QStringLiteral("35.000"), QStringLiteral("32.500"), QStringLiteral("30.000"),
                           QStringLiteral("27.500"), QStringLiteral("25.000")}));
    QTest::mouseClick(Radio("MphRadioButton"), Qt::LeftButton);
    EXPECT_EQ(Main().Document().State().PlotMode, 1);
    EXPECT_EQ(ScaleCaptions().front(), QStringLiteral("181.500"));
}

TEST_F(ChartWindow, HideBoxRemovesTheRunsLineAndKeepsItsLegend)
{
    QTest::mouseClick(Button("PlotButton"), Qt::LeftButton);
    ASSERT_GT(Pixels(QColor(128, 0, 0)), 0);
    QTest::mouseClick(HideBox(1), Qt::LeftButton);
    EXPECT_TRUE(HideBox(1)->isChecked());
    EXPECT_EQ(Pixels(QColor(128, 0, 0)), 0);
    EXPECT_GT(Pixels(QColor(0, 0, 0)), 0) << "run 1 is still drawn";
    EXPECT_EQ(DriverLabel(1)->text(), QString::fromUtf8("B\u00e9la"));
    QTest::mouseClick(HideBox(1), Qt::LeftButton);
    EXPECT_GT(Pixels(QColor(128, 0, 0)), 0);
}

TEST_F(ChartWindow, EmptyRecordShowsTheFrameAndNone)
{
    QTest::mouseClick(Button("PlotButton"), Qt::LeftButton);
    // The first plot gave the scale its captions; emptying the record before the second one shows
    // which of them survive.
    ClearLapData(*Main().Document().LapData());
    QTest::mouseClick(Button("PlotButton"), Qt::LeftButton);
    EXPECT_EQ(Label("TrackNameLabel")->text(), QStringLiteral("None"));
    EXPECT_EQ(DriverLabel(0)->text(), QString());
    EXPECT_EQ(ScaleCaptions().front(), QStringLiteral("181.500")) << "the scale labels keep their captions";
    EXPECT_EQ(Pixels(QColor(128, 128, 128)), 0) << "no grid without laps";
    EXPECT_GT(Pixels(QColor(0, 0, 0)), 0) << "the frame";
}

TEST_F(ChartWindow, PaintingTheWindowRedrawsThePlotArea)
{
    QTest::mouseClick(Button("PlotButton"), Qt::LeftButton);
    ASSERT_GT(Pixels(QColor(128, 0, 0)), 0);
    Main().Document().LapData()->Laps(2) = 0;  // changed without a redraw
    // repaint() paints before it returns, so the image can be checked on the next line; update()
    // would only schedule the paint.
    Plot()->repaint();
    EXPECT_EQ(Pixels(QColor(128, 0, 0)), 0) << "a paint draws the record anew";
    // Images of different formats never compare equal, so the grabbed picture is converted first.
    const QImage shown = Plot()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, Main().ChartImage()) << "the plot area shows the chart as drawn";
}

TEST_F(ChartWindow, ScaleLabelsUseTheLocaleDecimalSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTest::mouseClick(Button("PlotButton"), Qt::LeftButton);
    // The label already holds its text, so the default can go back before the check; the other
    // tests expect a decimal point.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Label("MPHLabelHi")->text(), QStringLiteral("181,500"));
}

}  // namespace
}  // namespace kestrion
