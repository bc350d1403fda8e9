#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StatsLapFile.h"
#include "analysis/AnalysisData.h"
#include "analysis/AnalysisModel.h"
#include "lapdata/LapData.h"
#include "qtdraw/AnalysisChart.h"
#include "qtdraw/AnalysisExport.h"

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

}  // namespace
}  // namespace kestrion
