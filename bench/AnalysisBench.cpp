// Cost of the analysis chart with ten runs of 200 laps, as the analysis window shows it on a 1000
// by 600 view: a change of view (the chart built anew from the record's analysis, then painted),
// and a redraw of the chart as it stands (painted again), for each view.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>

#include "FullChartRecord.h"
#include "RunBenchmarks.h"
#include "analysis/AnalysisData.h"
#include "analysis/AnalysisModel.h"
#include "lapdata/ProgramState.h"
#include "qtdraw/AnalysisChart.h"
#include "ui/AnalysisChartView.h"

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
