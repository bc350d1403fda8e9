// Cost of the analysis chart with ten runs of 200 laps, as the analysis window shows it on a 1000
// by 600 view: a change of view (the chart built anew from the record's analysis, then painted),
// and a redraw of the chart as it stands (painted again), for each view. And the filling of the
// history list from a run library of 1,000 runs of 50 laps (its 900 runs of one track), as the
// window fills it: read, figures worked out, listed, sorted and its columns fitted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "FullChartRecord.h"
#include "MadeLibrary.h"
#include "RunBenchmarks.h"
#include "analysis/AnalysisData.h"
#include "analysis/AnalysisModel.h"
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
