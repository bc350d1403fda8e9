// Cost of one full redraw of the plot area as the window does it: ten runs of 200 laps in both
// chart modes, drawn by DrawChartImage through QPainter into a QImage of the plot area's size, next
// to the empty frame with its grid drawn the same way in the same run. The chart routines alone
// (on a canvas that does nothing) show what the drawing itself costs.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>

#include "FullChartRecord.h"
#include "RunBenchmarks.h"
#include "charts/ChartFrame.h"
#include "charts/TimeChart.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"
#include "qtdraw/ChartImage.h"
#include "qtdraw/QtCanvas.h"

namespace {

using namespace kestrion;

const QColor kFace(240, 240, 240);

// Keeps the last point so that the drawing calls cannot be optimised away.
class NullCanvas : public Canvas {
public:
    void SetPenColor(Rgb color) override { benchmark::DoNotOptimize(color); }
    void SetPenWidth(int width) override { benchmark::DoNotOptimize(width); }
    void Rectangle(int x1, int y1, int x2, int y2) override { m_last = {x1 + x2, y1 + y2}; }
    void MoveTo(int x, int y) override { m_last = {x, y}; }
    void LineTo(int x, int y) override { m_last = {x, y}; }
    void Polyline(std::span<const Point> points) override { m_last = points.back(); }
    ~NullCanvas() override { benchmark::DoNotOptimize(m_last); }

private:
    Point m_last;
};

class NullView : public ChartView {
public:
    void SetTrackCaption(const std::string& caption) override { benchmark::DoNotOptimize(caption.data()); }
    void SetScaleCaption(ScaleLabel, const std::string& caption) override { benchmark::DoNotOptimize(caption.data()); }
    void SetDriverCaption(int, const std::string& caption) override { benchmark::DoNotOptimize(caption.data()); }
    void SetSetupCaption(int, const std::string& caption) override { benchmark::DoNotOptimize(caption.data()); }
    bool IsHideChecked(int) const override { return false; }
};

using testing::FullChartRecord;

void RedrawImage(benchmark::State& bench, std::uint8_t plotMode)
{
    ProgramState state;
    state.PlotMode = plotMode;
    const auto data = FullChartRecord(state);
    NullView view;
    QImage image = NewPlotImage(kFace);
    for (auto _ : bench) {
        DrawChartImage(image, data.get(), state, view, '.', kFace);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void ChartSpeedImage(benchmark::State& bench)
{
    RedrawImage(bench, kPlotModeSpeed);
}
void ChartTimeImage(benchmark::State& bench)
{
    RedrawImage(bench, kPlotModeTime);
}

// The empty frame and its grid of 200 lap columns, with the painter set up as for a redraw.
void ChartFrameImage(benchmark::State& bench)
{
    ProgramState state;
    const auto data = FullChartRecord(state);
    QImage image = NewPlotImage(kFace);
    for (auto _ : bench) {
        QPainter painter(&image);
        QtCanvas canvas(painter, kFace);
        DrawFrame(*data, canvas);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

template <std::uint8_t plotMode>
void ChartRoutinesOnly(benchmark::State& bench)
{
    ProgramState state;
    state.PlotMode = plotMode;
    const auto data = FullChartRecord(state);
    NullView view;
    for (auto _ : bench) {
        NullCanvas canvas;
        PlotButtonClick(ChartContext{data.get(), state, canvas, view});
        benchmark::ClobberMemory();
    }
}

BENCHMARK(ChartFrameImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChartSpeedImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChartTimeImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChartRoutinesOnly<kPlotModeSpeed>)->Name("ChartSpeedRoutinesOnly")->Unit(benchmark::kMicrosecond);
BENCHMARK(ChartRoutinesOnly<kPlotModeTime>)->Name("ChartTimeRoutinesOnly")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // QPainter on a QImage needs the GUI application's font and colour set-up, not a display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    return kestrion::bench::RunBenchmarks(argc, argv);
}
