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
// run 2 half a second behind with its band from 0.25 to 0.75 s, but without values from 400 to
// 600 ft; the turns T1 (100 to 300 ft) and T2 (600 to 800 ft) marked.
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
        behind.points.push_back({x, 0.5});
        behind.bandPoints.emplace_back(0.25, 0.75);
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

    // The line of run 2, and its band above and below it in its colour, translucent.
    EXPECT_LT(Distance(scene.At(image, 350, 0.5), ToQColor(behind)), 40);
    const QColor band = scene.At(image, 350, 0.65);
    const QColor outside = scene.At(image, 350, 0.9);
    EXPECT_GT(Distance(band, outside), 20) << "the band is drawn";
    EXPECT_LT(Distance(band, OverWhite(behind, 45)), 25) << "in the run's colour, translucent";
    EXPECT_LT(Distance(scene.At(image, 350, 0.35), band), 8) << "as far below the line as above";

    // Where run 2 has no values neither its line nor its band is drawn: the line breaks.
    EXPECT_LT(Distance(scene.At(image, 500, 0.5), outside), 8);
    EXPECT_LT(Distance(scene.At(image, 500, 0.65), outside), 8);

    // The turns are shaded, one lighter and the next darker, the stretch between them not at all.
    const QColor inT1 = scene.At(image, 200, -0.6);
    const QColor inT2 = scene.At(image, 700, -0.6);
    const QColor between = scene.At(image, 450, -0.6);
    EXPECT_EQ(between, QColor(Qt::white));
    EXPECT_NE(inT1, between);
    EXPECT_NE(inT2, between);
    EXPECT_NE(inT1, inT2);
    // Under the lines: the reference's line at zero keeps its colour inside a turn.
    EXPECT_LT(Distance(scene.At(image, 200, 0), ToQColor(RunColourOfPlace(0))), 40);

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
    scene.Chart().SetRunShown(2, false);
    EXPECT_FALSE(scene.Chart().RunShown(2));
    const QImage image = scene.Image();
    EXPECT_EQ(scene.At(image, 350, 0.5), QColor(Qt::white));
    EXPECT_EQ(scene.At(image, 350, 0.65), QColor(Qt::white));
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
    // Each bar from zero to its value in its run's colour, nothing beyond its value.
    EXPECT_LT(Distance(scene.At(image, 0.2, 0.15), OverWhite(run2, 210)), 25);
    EXPECT_LT(Distance(scene.At(image, 1.2, -0.1), OverWhite(run2, 210)), 25);
    EXPECT_EQ(scene.At(image, 1.2, 0.05), QColor(Qt::white));
    EXPECT_EQ(scene.At(image, 0.05, 0.15), QColor(Qt::white)) << "between the bars of a segment";
    // The whisker of the interval stands above the bar, dark, in the text colour.
    EXPECT_LT(scene.At(image, 0.2, 0.37).lightness(), 160);
    EXPECT_EQ(scene.At(image, 0.2, 0.45), QColor(Qt::white)) << "the whisker ends at the interval";

    const auto axes = scene.Chart().axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    const auto* categories = qobject_cast<QCategoryAxis*>(axes.front());
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->categoriesLabels(), (QStringList{"S1", "S2", "S3"}));

    // A run hidden by its legend entry takes its bars with it; the chart says so when none is left.
    scene.Chart().SetRunShown(2, false);
    EXPECT_EQ(scene.At(scene.Image(), 0.2, 0.15), QColor(Qt::white));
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
