// Cost of the analysis chart with ten runs of 200 laps, as the analysis window shows it on a 1000
// by 600 view: a change of view (the chart built anew from the record's analysis, then painted),
// and a redraw of the chart as it stands (painted again), for each view. And the filling of the
// history list from a run library of 1,000 runs of 50 laps (its 900 runs of one track), as the
// window fills it: read, figures worked out, listed, sorted and its columns fitted. And along the
// lap, ten runs of 50 laps traced from their positions: what a user's change of the time gap view
// costs, from the figures it changes to the chart painted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "FullChartRecord.h"
#include "MadeLibrary.h"
#include "RunBenchmarks.h"
#include "analysis/AnalysisData.h"
#include "analysis/AnalysisModel.h"
#include "analysis/TraceAnalysis.h"
#include "analysis/TraceModel.h"
#include "lapdata/ProgramState.h"
#include "qtdraw/AnalysisChart.h"
#include "ui/AnalysisChartView.h"
#include "ui/HistoryModel.h"

namespace {

using namespace kestrion;

const QSize kViewSize(1000, 600);

struct Fixture {
    Fixture()
    {
        data = testing::FullChartRecord(state);
        analysis = ComputeAnalysis(*data, state.TrackLength, AnalysisSettings{});
        view = std::make_unique<AnalysisChartView>();
        view->resize(kViewSize);
        view->show();
        image = QImage(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    AnalysisModel Model(AnalysisView shown) const
    {
        AnalysisOptions options;
        options.view = shown;
        return BuildAnalysisModel(*data, analysis.laps, options, analysis.marks);
    }
    // Paints the view as the screen would get it.
    void Paint()
    {
        QPainter painter(&image);
        view->render(&painter);
    }

    ProgramState state;
    std::unique_ptr<TLapData> data;
    AnalysisData analysis;
    std::unique_ptr<AnalysisChartView> view;
    QImage image;
};

// Made at the first benchmark and destroyed in main, while the QApplication still stands: its
// widgets must not outlive it.
std::unique_ptr<Fixture> g_fixture;

Fixture& Shared()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// Qt Charts deletes the drawing items of a removed series later, from the event loop, which the
// window runs after every change; here it is done at once, so that they neither pile up in the
// scene nor go unmeasured.
void DeleteRemovedItems()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ChangeOfView(benchmark::State& bench)
{
    Fixture& f = Shared();
    const auto to = static_cast<AnalysisView>(bench.range(0));
    // Each change comes from another view, as a user's does.
    const auto from = to == AnalysisView::Speed ? AnalysisView::Time : AnalysisView::Speed;
    const ChartLook look;
    for (auto _ : bench) {
        bench.PauseTiming();
        f.view->Chart().SetModel(f.Model(from), look);
        f.Paint();
        DeleteRemovedItems();
        bench.ResumeTiming();
        f.view->Chart().SetModel(f.Model(to), look);
        f.Paint();
        DeleteRemovedItems();
    }
    bench.SetLabel(AnalysisViewName(to));
}

void Redraw(benchmark::State& bench)
{
    Fixture& f = Shared();
    const auto shown = static_cast<AnalysisView>(bench.range(0));
    f.view->Chart().SetModel(f.Model(shown), ChartLook{});
    f.Paint();
    DeleteRemovedItems();
    for (auto _ : bench)
        f.Paint();
    bench.SetLabel(AnalysisViewName(shown));
}

void FillHistoryList(benchmark::State& bench)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/kestrion-bench-history-1000.sqlite";
    if (!std::filesystem::exists(path))
        bench::MakeLibrary(path, 1000);
    const RunLibrary library(path, RunLibrary::Access::ReadOnly);
    HistoryModel model;
    HistoryFilter sorted;
    sorted.setSourceModel(&model);
    QTableView view;
    view.resize(1000, 300);
    view.horizontalHeader()->setResizeContentsPrecision(200);
    view.setModel(&sorted);
    view.setSortingEnabled(true);
    view.sortByColumn(HistoryModel::Date, Qt::DescendingOrder);
    view.show();
    for (auto _ : bench) {
        std::vector<HistoryRow> rows = HistoryRowsOfTrack(library.Runs(), "kestrel");
        benchmark::DoNotOptimize(BestEverOf(rows));
        model.Fill(std::move(rows), nullptr, {});
        view.resizeColumnsToContents();
    }
    bench.SetLabel(std::to_string(model.rowCount()) + " runs");
}

// Ten runs of 50 laps of about 30 s on a track of 5280 ft (1000 units): each run's own pace, slower
// twice a lap (two turns), a little different from lap to lap.
struct TraceFixture {
    static constexpr int kRuns = 10;
    static constexpr int kLaps = 50;

    TraceFixture()
    {
        input.selection.source = RunSource::LapFile;
        input.selection.track = "kestrel";
        input.trackLength = Real::FromExtended(5280);
        const double pi = std::acos(-1.0);
        for (int run = 1; run <= kRuns; ++run) {
            SelectedRun selected;
            selected.number = run;
            selected.setup = "SETUP" + std::to_string(run) + ".STG";
            RunPositions positions;
            positions.lapUnits = 1000;
            positions.trackLength = input.trackLength;
            double lapStart = 0;
            for (int lap = 1; lap <= kLaps; ++lap) {
                const double seconds = 30 + 0.05 * run + 0.1 * ((lap * 7 + run) % 5);
                selected.lapSpeeds.push_back(Real::FromExtended(3600.0L / static_cast<Extended>(seconds)));
                const double dip = 0.3 + 0.02 * run;
                for (;;) {
                    const double t = static_cast<double>(positions.samples.size()) / 15;
                    if (t >= lapStart + seconds)
                        break;
                    const double u = (t - lapStart) / seconds;
                    const double x = 1000 * (u - dip * std::sin(4 * pi * u) / (4 * pi));
                    positions.samples.push_back(static_cast<std::uint32_t>(std::clamp(x, 0.0, 999.0)));
                }
                lapStart += seconds;
            }
            for (const std::uint32_t p : {0U, 30U, 60U})
                positions.samples.push_back(p);
            input.selection.runs.push_back(std::move(selected));
            input.positions.emplace_back(std::move(positions));
        }
        trace = ComputeTrace(input, settings);
        segments = ComputeSegments(trace, settings);
        options.view = AnalysisView::Gap;
    }

    TraceInput input;
    TraceSettings settings;
    TraceAnalysis trace;
    SegmentAnalysis segments;
    AnalysisOptions options;
};

// A change in the time gap view with ten runs of 50 laps: the sectors counted anew (the segments
// computed again), the distance in per cent rather than feet, a run hidden; each time the chart's
// model built and the chart drawn and painted, as the window does. Target: under 50 ms.
void TimeGapChange(benchmark::State& bench)
{
    Fixture& f = Shared();
    TraceFixture trace;
    const ChartLook look;
    const int change = static_cast<int>(bench.range(0));
    f.view->Chart().SetModel(BuildTraceModel(trace.input.selection, trace.trace, trace.segments, trace.options), look);
    f.Paint();
    DeleteRemovedItems();
    bool other = false;
    for (auto _ : bench) {
        other = !other;
        if (change == 0) {
            trace.settings.sectors = other ? 4 : 3;
            trace.segments = ComputeSegments(trace.trace, trace.settings);
        } else if (change == 1) {
            trace.options.distance = other ? TraceDistance::Percent : TraceDistance::Feet;
        } else {
            trace.options.hidden[3] = other;
        }
        f.view->Chart().SetModel(BuildTraceModel(trace.input.selection, trace.trace, trace.segments, trace.options),
                                 look);
        f.Paint();
        DeleteRemovedItems();
    }
    bench.SetLabel(change == 0 ? "sectors" : change == 1 ? "distance" : "run hidden");
}

BENCHMARK(TimeGapChange)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FillHistoryList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ChangeOfView)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Redraw)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int code = kestrion::bench::RunBenchmarks(argc, argv);
    g_fixture.reset();
    return code;
}
