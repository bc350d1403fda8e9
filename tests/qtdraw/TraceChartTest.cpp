#include <gtest/gtest.h>

#include <QBuffer>
#include <QCategoryAxis>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>
#include <memory>
#include <string>
#include <utility>

#include "analysis/AnalysisModel.h"
#include "qtdraw/AnalysisChart.h"
#include "qtdraw/QtColour.h"

namespace kestrion {
namespace {

const QSize kSize(800, 500);

// An analysis chart laid out in a scene of its own, as the window and the exports lay it out, so
// that values map to the pixels of its image.
class SceneChart {
public:
    SceneChart(const AnalysisModel& model, const ChartLook& look = {}) : m_chart(new AnalysisChart)
    {
        m_scene.addItem(m_chart);
        m_chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(kSize)));
        Show(model, look);
    }

    void Show(const AnalysisModel& model, const ChartLook& look = {})
    {
        m_chart->SetModel(model, look);
        LayOut();
        m_chart->ResetZoom();
        LayOut();
        m_scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(kSize)));
    }

    AnalysisChart& Chart() { return *m_chart; }

    QImage Image()
    {
        QImage image(kSize, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        m_scene.render(&painter, QRectF(image.rect()), m_scene.sceneRect());
        return image;
    }

    // The rectangle of the image between two values of the chart.
    QRectF Between(double x0, double y0, double x1, double y1) const
    {
        return QRectF(m_chart->PositionOf({x0, y0}), m_chart->PositionOf({x1, y1})).normalized();
    }

    // The colour of the pixel at a value of the chart.
    QColor At(const QImage& image, double x, double y) const
    {
        return image.pixelColor(m_chart->PositionOf({x, y}).toPoint());
    }

    std::string Svg()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(kSize);
        {
            QPainter painter(&svg);
            m_scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(kSize)), m_scene.sceneRect());
        }
        return bytes.toStdString();
    }

private:
    void LayOut()
    {
        m_chart->layout()->activate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    QGraphicsScene m_scene;
    AnalysisChart* m_chart;
};

// How far apart two colours are, channel by channel.
int Distance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The pixels of the plot area within `tolerance` of a colour.
int PixelsNear(const QImage& image, const QRectF& area, const QColor& colour, int tolerance)
{
    int count = 0;
    const QRect inside = area.toAlignedRect() & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (Distance(image.pixelColor(x, y), colour) <= tolerance)
                ++count;
        }
    }
    return count;
}

// A colour laid over white with the given opacity.
QColor OverWhite(Rgb colour, int alpha)
{
    const auto mix = [alpha](int c) { return (c * alpha + 255 * (255 - alpha)) / 255; };
    return {mix(colour.r), mix(colour.g), mix(colour.b)};
}

ModelSeries Line(int run, std::string label)
{
    ModelSeries s;
    s.run = run;
    s.place = run - 1;
    s.label = std::move(label);
    s.colour = RunColourOfPlace(s.place);
    return s;
}

// The time gap along a lap of 1000 ft on a grid of 10 ft: the reference (run 1) at zero all along;
// run 2 0.53 s behind with its band from 0.31 to 0.77 s, but without values from 400 to 600 ft; the
// turns T1 (100 to 300 ft) and T2 (600 to 800 ft) marked. The values looked at lie off the grid's
// lines.
AnalysisModel GapModel()
{
    AnalysisModel model;
    model.view = AnalysisView::Gap;
    model.title = "Time gap";
    model.xTitle = "Distance (ft)";
    model.yTitle = "Gap (s)";
    model.unit = "s";
    model.reference = 1;
    model.zeroLine = true;
    model.lapLength = 1000;
    model.x = {0, 1000};
    model.y = {-1, 1};
    ModelSeries reference = Line(1, "Run 1");
    ModelSeries behind = Line(2, "Run 2");
    for (double x = 5; x < 1000; x += 10) {
        reference.points.push_back({x, 0});
        if (x > 400 && x < 600)
            continue;
        behind.points.push_back({x, 0.53});
        behind.bandPoints.emplace_back(0.31, 0.77);
    }
    model.series = {reference, behind};
    model.segments = {{1, "T1", 100, 300}, {2, "T2", 600, 800}};
    return model;
}

TEST(TraceChart, TheGapHasItsBandItsBreaksAndTheTurnsShadedUnderTheLines)
{
    SceneChart scene(GapModel());
    const QImage image = scene.Image();
    const Rgb behind = RunColourOfPlace(1);

    // The line of run 2 (dashed), and its band above and below it in its colour, translucent.
    EXPECT_GT(PixelsNear(image, scene.Between(300, 0.45, 390, 0.61), ToQColor(behind), 10), 20);
    const QColor band = scene.At(image, 330, 0.67);
    const QColor outside = scene.At(image, 330, 0.93);
    EXPECT_EQ(outside, QColor(Qt::white));
    EXPECT_GT(Distance(band, outside), 20) << "the band is drawn";
    EXPECT_LT(Distance(band, OverWhite(behind, 45)), 25) << "in the run's colour, translucent";
    EXPECT_LT(Distance(scene.At(image, 330, 0.39), band), 8) << "as far below the line as above";

    // Where run 2 has no values neither its line nor its band is drawn: the line breaks.
    EXPECT_EQ(PixelsNear(image, scene.Between(410, 0.45, 590, 0.61), ToQColor(behind), 60), 0);
    EXPECT_EQ(scene.At(image, 470, 0.67), QColor(Qt::white));

    // The turns are shaded, one lighter and the next darker, the stretch between them not at all.
    const QColor inT1 = scene.At(image, 170, -0.63);
    const QColor inT2 = scene.At(image, 730, -0.63);
    const QColor between = scene.At(image, 470, -0.63);
    EXPECT_EQ(between, QColor(Qt::white));
    EXPECT_NE(inT1, between);
    EXPECT_NE(inT2, between);
    EXPECT_NE(inT1, inT2);
    // Under the lines: the reference's line at zero keeps its colour inside a turn.
    EXPECT_LT(Distance(scene.At(image, 170, 0), ToQColor(RunColourOfPlace(0))), 40);

    // The turns are named at the top; the distance is a plain value axis.
    const std::string svg = scene.Svg();
    EXPECT_NE(svg.find(">T1</text>"), std::string::npos);
    EXPECT_NE(svg.find(">T2</text>"), std::string::npos);
    const auto axes = scene.Chart().axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    EXPECT_EQ(qobject_cast<QCategoryAxis*>(axes.front()), nullptr);
    EXPECT_EQ(qobject_cast<QValueAxis*>(axes.front())->max(), 1000);
}

TEST(TraceChart, AHiddenRunTakesItsLineAndBandWithIt)
{
    SceneChart scene(GapModel());
    const QColor behind = ToQColor(RunColourOfPlace(1));
    const QColor band = OverWhite(RunColourOfPlace(1), 45);
    const QImage shown = scene.Image();
    EXPECT_GT(PixelsNear(shown, scene.Chart().plotArea(), behind, 10), 100);
    EXPECT_GT(PixelsNear(shown, scene.Chart().plotArea(), band, 10), 5000);
    scene.Chart().SetRunShown(2, false);
    EXPECT_FALSE(scene.Chart().RunShown(2));
    const QImage hidden = scene.Image();
    EXPECT_EQ(PixelsNear(hidden, scene.Chart().plotArea(), behind, 10), 0);
    EXPECT_EQ(PixelsNear(hidden, scene.Chart().plotArea(), band, 10), 0);
}

// On a dark chart the band of a run whose colour fades into the background (run 1's black) is
// drawn in its outline's colour, so that it can be seen.
TEST(TraceChart, ABandStandsOutOnADarkChart)
{
    AnalysisModel model = GapModel();
    model.reference = 2;
    std::swap(model.series[0].points, model.series[1].points);
    std::swap(model.series[0].bandPoints, model.series[1].bandPoints);
    ChartLook dark;
    dark.dark = true;
    dark.background = QColor(30, 31, 34);
    dark.text = QColor(230, 230, 230);
    dark.grid = QColor(70, 70, 70);
    ASSERT_TRUE(OutlineFor(RunColourOfPlace(0), ToRgb(dark.background)).has_value());
    SceneChart scene(model, dark);
    const QImage image = scene.Image();
    const QColor band = scene.At(image, 330, 0.67);
    const QColor outside = scene.At(image, 330, 0.93);
    EXPECT_GT(band.lightness() - outside.lightness(), 20);
}

// Three sectors; run 1 is the reference, run 2 is 0.3 s slower in S1 ([0.1, 0.4]), 0.2 s faster in
// S2 and 0.1 s slower in S3.
AnalysisModel SegmentsModel()
{
    AnalysisModel model;
    model.view = AnalysisView::Segments;
    model.title = "Sectors";
    model.xTitle = "Sector";
    model.yTitle = "To reference (s)";
    model.unit = "s";
    model.reference = 1;
    model.zeroLine = true;
    model.x = {-0.5, 2.5};
    model.y = {-0.5, 0.5};
    model.series = {Line(1, "Run 1"), Line(2, "Run 2")};
    const double values[] = {0.3, -0.2, 0.1};
    for (int s = 0; s < 3; ++s) {
        const std::string name = "S" + std::to_string(s + 1);
        model.segments.push_back({s + 1, name, s * 100.0, (s + 1) * 100.0});
        for (const int run : {1, 2}) {
            ModelBar bar;
            bar.run = run;
            bar.place = run - 1;
            bar.label = "Run " + std::to_string(run);
            bar.colour = RunColourOfPlace(bar.place);
            bar.segment = s;
            bar.x = s + (run == 1 ? -0.2 : 0.2);
            bar.width = 0.35;
            bar.value = run == 1 ? 0 : values[s];
            if (run == 2)
                bar.interval = std::pair{bar.value - 0.2, bar.value + 0.1};
            model.bars.push_back(bar);
        }
    }
    return model;
}

TEST(TraceChart, SegmentsAreGroupedBarsWithTheirIntervalsUnderCategoryLabels)
{
    SceneChart scene(SegmentsModel());
    const QImage image = scene.Image();
    const Rgb run2 = RunColourOfPlace(1);
    // Each bar from zero to its value in its run's colour (beside its whisker), nothing beyond.
    EXPECT_LT(Distance(scene.At(image, 0.3, 0.15), OverWhite(run2, 210)), 25);
    EXPECT_LT(Distance(scene.At(image, 1.3, -0.1), OverWhite(run2, 210)), 25);
    EXPECT_EQ(scene.At(image, 1.3, 0.05), QColor(Qt::white));
    EXPECT_GT(Distance(scene.At(image, 0.0, 0.15), OverWhite(run2, 210)), 60) << "between the bars of a segment";
    // The whisker of the interval stands above the bar, dark, in the text colour.
    EXPECT_LT(scene.At(image, 0.2, 0.37).lightness(), 160);
    EXPECT_GT(scene.At(image, 0.2, 0.45).lightness(), 200) << "the whisker ends at the interval";

    const auto axes = scene.Chart().axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    auto* categories = qobject_cast<QCategoryAxis*>(axes.front());
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->categoriesLabels(),
              (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}));

    // A run hidden by its legend entry takes its bars with it; the chart says so when none is left.
    const QColor bar = OverWhite(run2, 210);
    EXPECT_GT(PixelsNear(image, scene.Chart().plotArea(), bar, 10), 1000);
    scene.Chart().SetRunShown(2, false);
    EXPECT_EQ(PixelsNear(scene.Image(), scene.Chart().plotArea(), bar, 10), 0);
    scene.Chart().SetRunShown(1, false);
    EXPECT_NE(scene.Svg().find("Nothing to draw"), std::string::npos);
}

TEST(TraceChart, AnEmptyChartAlongTheLapSaysWhatItIsGiven)
{
    AnalysisModel model = GapModel();
    for (ModelSeries& s : model.series) {
        s.points.clear();
        s.bandPoints.clear();
    }
    SceneChart scene(model);
    scene.Chart().SetEmptyText(QStringLiteral("No run analysed has positions"));
    EXPECT_NE(scene.Svg().find("No run analysed has positions"), std::string::npos);
    // Back to the chart's own words when the text is taken away.
    scene.Chart().SetEmptyText({});
    EXPECT_NE(scene.Svg().find("Nothing to draw"), std::string::npos);
    // A lap view after it gets laps on a lap axis again.
    AnalysisModel laps;
    laps.view = AnalysisView::Time;
    laps.x = {0.5, 3.5};
    laps.y = {29, 31};
    ModelSeries run = Line(1, "Run 1");
    run.points = {{1, 30}, {2, 30.5}, {3, 29.5}};
    laps.series = {run};
    scene.Show(laps);
    const auto axes = scene.Chart().axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    EXPECT_NE(qobject_cast<QCategoryAxis*>(axes.front()), nullptr);
    EXPECT_EQ(scene.Svg().find("Nothing to draw"), std::string::npos);
}

}  // namespace
}  // namespace kestrion
