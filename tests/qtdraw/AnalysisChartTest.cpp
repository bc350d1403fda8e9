#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "StatsLapFile.h"
#include "analysis/AnalysisData.h"
#include "analysis/AnalysisModel.h"
#include "charts/ChartFrame.h"
#include "lapdata/LapData.h"
#include "qtdraw/AnalysisChart.h"
#include "qtdraw/AnalysisExport.h"
#include "qtdraw/MarkerImages.h"
#include "qtdraw/QtColour.h"

namespace kestrion {
namespace {

// Lap files that leave a view little or nothing to draw, and one that leaves it plenty.
struct LapFileCase {
    const char* name;
    std::function<void(TLapData&, AnalysisOptions&)> make;
};

const LapFileCase kLapFiles[] = {
    {"NoRuns", [](TLapData&, AnalysisOptions&) {}},
    {"EveryRunHidden",
     [](TLapData& data, AnalysisOptions& options) {
         testing::AddTimedRun(data, "Ann", "", {36, 30, 32, 31, 30, 33, 30});
         testing::AddTimedRun(data, "Bob", "", {40, 31, 30, 30, 29, 31, 30});
         options.hidden[0] = options.hidden[1] = true;
     }},
    {"EveryRunHiddenInTheLegend",
     [](TLapData& data, AnalysisOptions& options) {
         testing::AddTimedRun(data, "Ann", "", {36, 30, 32, 31, 30, 33, 30});
         options.legendHidden[0] = true;
     }},
    {"OneLap", [](TLapData& data, AnalysisOptions&) { testing::AddTimedRun(data, "Ann", "", {36}); }},
    {"NoCleanLap",
     [](TLapData& data, AnalysisOptions&) {
         testing::AddTimedRun(data, "Ann", "", {});
         testing::AddTimedRun(data, "Bob", "", {36});
         testing::AddTimedRun(data, "Cy", "", {40, 0});
     }},
    {"OneCleanLap",
     [](TLapData& data, AnalysisOptions&) {
         testing::AddTimedRun(data, "Ann", "", {36, 30});
     }},
    {"ManyLaps",
     [](TLapData& data, AnalysisOptions&) {
         testing::AddTimedRun(data, "Ann", "", {36, 30, 32, 31, 30, 33, 30});
         testing::AddTimedRun(data, "Bob", "", {40, 31, 30, 30, 29, 31, 30});
     }},
};

const char* const kExplanation = "Nothing to draw";

bool DrawsSomething(const AnalysisModel& model)
{
    for (const ModelSeries& s : model.series) {
        if (s.visible && !s.points.empty())
            return true;
    }
    for (const ModelBox& b : model.boxes) {
        if (b.visible)
            return true;
    }
    return false;
}

// Every view of every lap file is drawn on the real chart, into every file format, by one chart
// kept from one model to the next as the window keeps it, and in the report: an empty chart says
// why it is empty, and none crashes.
TEST(AnalysisChartViews, EveryViewOfEveryLapFileDrawsAndAnEmptyOneSaysWhy)
{
    AnalysisChart window;
    const ChartLook look;
    for (const LapFileCase& lapFile : kLapFiles) {
        auto data = std::make_unique<TLapData>();
        ClearLapData(*data);
        data->Status = kStatusSaved;
        data->TrackName.Assign("tst");
        AnalysisOptions hiding;
        lapFile.make(*data, hiding);
        const AnalysisData analysis = ComputeAnalysis(*data, Real::FromExtended(5280), AnalysisSettings{});
        for (const AnalysisView view : kAnalysisViews) {
            AnalysisOptions options = hiding;
            options.view = view;
            const AnalysisModel model = BuildAnalysisModel(*data, analysis.laps, options, analysis.marks);
            SCOPED_TRACE(std::string(lapFile.name) + ", view " + std::to_string(static_cast<int>(view)));
            window.SetModel(model, look);
            for (int run = 1; run <= data->RunCount; ++run)
                window.SetRunShown(run, window.RunShown(run));
            const std::string svg = AnalysisChartFile(model, look, QSize(640, 400), ChartFileFormat::Svg);
            EXPECT_EQ(svg.find(kExplanation) == std::string::npos, DrawsSomething(model));
            if (std::string(lapFile.name) == "ManyLaps") {
                EXPECT_TRUE(DrawsSomething(model)) << "the fixture draws every view";
            }
            EXPECT_FALSE(AnalysisChartFile(model, look, QSize(320, 200), ChartFileFormat::Png).empty());
            EXPECT_FALSE(AnalysisChartFile(model, look, QSize(320, 200), ChartFileFormat::Pdf).empty());
        }
        SCOPED_TRACE(std::string(lapFile.name) + ", report");
        EXPECT_FALSE(
            AnalysisReportPdf(BuildAnalysisReport(*data, analysis, "x.LAP", "2026-12-15", SpeedUnits::Mph)).empty());
    }
}

// The marks of a lap, for every run slot on a light and a dark chart: a clean lap is filled with
// its run's colour (white and yellow too), a lap that is not clean is grey and filled, never a ring
// of the run's colour around the background; and no two kinds of mark look alike.
TEST(LapMarks, EveryRunsMarksAreFilledAndEveryKindLooksDifferent)
{
    ChartLook dark;
    dark.dark = true;
    dark.background = QColor(30, 31, 34);
    dark.text = QColor(230, 230, 230);
    const struct {
        const char* name;
        ChartLook look;
    } looks[] = {{"light", ChartLook{}}, {"dark", dark}};
    constexpr qreal kSize = 11;
    const LapMark kinds[] = {LapMark::Clean, LapMark::Unclean, LapMark::OffScaleAbove, LapMark::OffScaleBelow,
                             LapMark::LeftOut};
    for (const auto& look : looks) {
        for (int run = 1; run <= kMaxRuns; ++run) {
            SCOPED_TRACE(std::string(look.name) + ", run " + std::to_string(run));
            const Rgb colour = *RunColor(run);
            const auto casing = OutlineFor(colour, ToRgb(look.look.background));
            const MarkInk ink{ToQColor(colour), casing ? std::optional<QColor>(ToQColor(*casing)) : std::nullopt,
                              look.look.text, look.look.background};
            std::vector<QImage> images;
            for (const LapMark kind : kinds)
                images.push_back(LapMarkImage(kind, MarkerShapeOfRun(run), kSize, ink));
            const auto centre = [](const QImage& image) {
                return image.pixelColor(image.width() / 2, image.height() / 2);
            };
            EXPECT_EQ(centre(images[0]).rgb(), ToQColor(colour).rgb()) << "a clean lap is filled with the run's colour";
            EXPECT_EQ(centre(images[1]).rgb(), LapMarkGrey(look.look.background).rgb()) << "not clean: filled grey";
            EXPECT_EQ(centre(images[1]).alpha(), 255);
            for (std::size_t a = 0; a < images.size(); ++a) {
                for (std::size_t b = a + 1; b < images.size(); ++b)
                    EXPECT_NE(images[a], images[b]) << "marks " << a << " and " << b;
            }
        }
    }
}

// Twelve library runs: the eleventh and twelfth wear the colours of the first and second, with
// other dashes and marker shapes, and every run has its own line in the chart.
TEST(AnalysisChartManyRuns, RunsOfOneColourHaveOtherDashesAndShapes)
{
    for (int slot = 1; slot <= 20; ++slot)
        EXPECT_NE(MarkerShapeOfRun(slot), MarkerShapeOfRun(slot + 10)) << slot;

    RunSelection selection;
    selection.source = RunSource::Library;
    selection.track = "tst";
    for (int i = 0; i < 12; ++i) {
        SelectedRun run;
        run.number = 50 + i;
        run.setup = "S" + std::to_string(i) + ".STG";
        for (const Extended t : {36.0L, 30.0L + i * 0.1L, 31.0L, 30.5L})
            run.lapSpeeds.push_back(Real::FromExtended(3600.0L / t));
        selection.runs.push_back(run);
    }
    const AnalysisData analysis = ComputeAnalysis(selection, Real::FromExtended(5280), AnalysisSettings{});
    const AnalysisModel model = BuildAnalysisModel(selection, analysis.laps, AnalysisOptions{}, analysis.marks);
    QGraphicsScene scene;
    auto* chart = new AnalysisChart;
    scene.addItem(chart);
    chart->setGeometry(QRectF(0, 0, 1000, 600));
    chart->SetModel(model, ChartLook{});
    std::map<std::string, QPen> pens;  // of each run's line, by its legend label
    for (QAbstractSeries* series : chart->series()) {
        auto* line = dynamic_cast<QLineSeries*>(series);
        if (line != nullptr && !line->name().isEmpty())
            pens[line->name().toStdString()] = line->pen();
    }
    ASSERT_EQ(pens.size(), 12u);
    for (int i = 0; i < 2; ++i) {
        const QPen& first = pens.at(RunLabel(selection, 50 + i));
        const QPen& eleventh = pens.at(RunLabel(selection, 60 + i));
        EXPECT_EQ(first.color(), eleventh.color());
        EXPECT_NE(first.style() == Qt::SolidLine ? QList<qreal>{} : first.dashPattern(), eleventh.dashPattern());
    }
    EXPECT_TRUE(chart->RunShown(61));
    chart->SetRunShown(61, false);
    EXPECT_FALSE(chart->RunShown(61));
    EXPECT_TRUE(chart->RunShown(51));
}

// Ten runs with the longest labels a lap file allows, in a chart the size kestrion-cli plot draws by
// default, and in one too low for a column of ten entries: every legend entry's label is shown
// whole, inside the chart.
TEST(AnalysisChartLegend, TenLongLabelsAreShownWholeAt1000By600AndInALowChart)
{
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    data->Status = kStatusSaved;
    data->TrackName.Assign("tst");
    for (int run = 1; run <= kMaxRuns; ++run) {
        const std::string setup = "SETUP" + std::string(3, static_cast<char>('A' + run - 1)) + ".STG";
        const std::string driver = "Driver Number " + std::to_string(run - 1);
        testing::AddTimedRun(*data, driver, setup, {36, 30 + run * 0.1, 31, 30.5, 30});
    }
    const AnalysisData analysis = ComputeAnalysis(*data, Real::FromExtended(5280), AnalysisSettings{});
    const QSizeF sizes[] = {{1000, 600}, {900, 260}};
    for (const QSizeF size : sizes) {
        for (const AnalysisView view : {AnalysisView::Speed, AnalysisView::Delta, AnalysisView::Distribution}) {
            SCOPED_TRACE(std::string(AnalysisViewName(view)) + " at " + std::to_string(static_cast<int>(size.width())) +
                         " by " + std::to_string(static_cast<int>(size.height())));
            AnalysisOptions options;
            options.view = view;
            const AnalysisModel model = BuildAnalysisModel(*data, analysis.laps, options, analysis.marks);
            QGraphicsScene scene;
            auto* chart = new AnalysisChart;
            scene.addItem(chart);
            chart->setGeometry(QRectF(QPointF(0, 0), size));
            chart->SetModel(model, ChartLook{});
            chart->layout()->activate();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QRectF legend = chart->legend()->sceneBoundingRect();
            EXPECT_TRUE(QRectF(QPointF(0, 0), size).contains(legend));
            // The label each entry shows is the text item inside it; Qt shortens one that has no room.
            std::vector<std::string> shown;
            for (QGraphicsItem* item : scene.items()) {
                auto* text = dynamic_cast<QGraphicsTextItem*>(item);
                if (text == nullptr || !chart->legend()->isAncestorOf(text) || !text->isVisible())
                    continue;
                shown.push_back(text->toPlainText().toStdString());
                const QRectF place = text->sceneBoundingRect();
                EXPECT_TRUE(legend.adjusted(-1, -1, 1, 1).contains(place)) << text->toPlainText().toStdString();
            }
            std::vector<std::string> labels;
            for (QLegendMarker* marker : chart->legend()->markers()) {
                if (marker->isVisible())
                    labels.push_back(marker->label().toStdString());
            }
            ASSERT_EQ(labels.size(), std::size_t{kMaxRuns});
            ASSERT_EQ(labels.front(), RunLabel(*data, 1));
            std::sort(shown.begin(), shown.end());
            std::sort(labels.begin(), labels.end());
            EXPECT_EQ(shown, labels);
        }
    }
}

// A chart laid out at `size` as the exports lay it out, zoomed to `ranges`.
struct LaidOutChart {
    AnalysisChart chart;
    LaidOutChart(const AnalysisModel& model, QSize size, const ChartRanges& ranges)
    {
        chart.setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
        chart.SetModel(model, ChartLook{});
        chart.layout()->activate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (ranges)
            chart.SetRanges(ranges->first, ranges->second);
    }
};

QImage Rasterised(const std::string& svg, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

std::set<std::string> SvgTexts(const std::string& svg)
{
    std::set<std::string> texts;
    const std::regex text(R"(>\s*([^<>]*?)\s*</text>)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it)
        texts.insert((*it)[1].str());
    return texts;
}

// Pixels of a run's colour (saturated, unlike the black, grey and white of text, axes and grid)
// outside `allowed` rectangles.
int ColouredPixelsOutside(const QImage& image, const std::vector<QRectF>& allowed)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.hsvSaturation() < 120 || c.value() < 60)
                continue;
            const QPointF p(x + 0.5, y + 0.5);
            if (std::none_of(allowed.begin(), allowed.end(), [&](const QRectF& r) { return r.contains(p); }))
                ++count;
        }
    }
    return count;
}

// Exports draw what the window shows: a zoomed chart keeps its lines, bands and the delta's zero
// line inside the plot area in every format, and labels only the laps in its range.
TEST(AnalysisChartExports, AZoomedChartStaysInsideItsPlotAreaAndLabelsOnlyTheLapsShown)
{
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    data->Status = kStatusSaved;
    data->TrackName.Assign("tst");
    testing::AddTimedRun(*data, "Ann", "LOOSE.STG", {36, 30, 30.2, 29.9, 30.1, 30.3, 30, 29.8, 30.2, 30, 30.1, 30});
    testing::AddTimedRun(*data, "Ann", "TIGHT.STG", {36, 30.3, 30.5, 30.2, 30.6, 30.4, 30.3, 30.5, 30.2, 30.4, 30.6});
    const AnalysisData analysis = ComputeAnalysis(*data, Real::FromExtended(5280), AnalysisSettings{});
    const QSize size(800, 500);
    for (const AnalysisView view : {AnalysisView::Delta, AnalysisView::Time}) {
        AnalysisOptions options;
        options.view = view;
        const AnalysisModel model = BuildAnalysisModel(*data, analysis.laps, options, analysis.marks);
        // Laps 4.6 to 8.4, and a value range that cuts through the lines.
        const double mid = (model.y.min + model.y.max) / 2;
        const double quarter = (model.y.max - model.y.min) / 4;
        const ChartRanges zoom = std::make_pair(AxisRange{4.6, 8.4}, AxisRange{mid - quarter, mid + quarter});
        SCOPED_TRACE(AnalysisViewKey(view));

        LaidOutChart laidOut(model, size, zoom);
        const QRectF plot = laidOut.chart.plotArea();
        const std::vector<QRectF> allowed{plot.adjusted(-6, -6, 6, 6), laidOut.chart.legend()->geometry()};
        const std::string svg = AnalysisChartFile(model, {}, size, ChartFileFormat::Svg, zoom);
        EXPECT_EQ(ColouredPixelsOutside(Rasterised(svg, size), allowed), 0) << "SVG";
        // The texts drawn: laps 5 to 8, none of the laps or the intervals' label outside.
        const std::set<std::string> texts = SvgTexts(svg);
        for (const char* lap : {"5", "6", "7", "8"})
            EXPECT_EQ(texts.count(lap), 1u) << lap;
        for (const char* outside : {"3", "4", "9", "10", "12", "95%"})
            EXPECT_EQ(texts.count(outside), 0u) << outside;
        const std::string png = AnalysisChartFile(model, {}, size, ChartFileFormat::Png, zoom);
        QImage image;
        ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size())));
        EXPECT_EQ(ColouredPixelsOutside(image, allowed), 0) << "PNG";
    }
}

}  // namespace
}  // namespace kestrion
