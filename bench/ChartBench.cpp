// Cost of one full redraw of the plot area: ten runs of 200 laps in both chart modes, on a canvas
// that does nothing and on the tests' recording canvas, next to the empty frame with its grid.

#include "RecordingCanvas.h"
#include "charts/ChartFrame.h"
#include "charts/TimeChart.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kestrion;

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

// Ten runs of 200 laps between about 170 and 180 mph, every tenth lap without a speed.
std::unique_ptr<TLapData> FullRecord(ProgramState& state)
{
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    data->Status = kStatusSaved;
    data->TrackName.Assign("Daytona");
    data->RunCount = kMaxRuns;
    for (int run = 1; run <= kMaxRuns; ++run) {
        data->Driver(run).Assign("Driver");
        data->Setup(run).Assign("setup.stg");
        data->Laps(run) = kMaxLaps;
        for (int lap = 1; lap <= kMaxLaps; ++lap) {
            const Extended speed = lap % 10 == 0 ? 0.0L : 170.0L + static_cast<Extended>((lap * 7 + run * 13) % 100) / 10.0L;
            data->Speed(lap, run) = Real::FromExtended(speed);
        }
    }
    state.MaxSpeed = Real::FromExtended(179.9L);
    state.MinLapTime = Real::FromExtended(30.84L);
    return data;
}

template <typename CanvasType>
void Redraw(benchmark::State& bench, std::uint8_t plotMode)
{
    ProgramState state;
    state.PlotMode = plotMode;
    const auto data = FullRecord(state);
    NullView view;
    for (auto _ : bench) {
        CanvasType canvas;
        PlotButtonClick(ChartContext{data.get(), state, canvas, view});
        benchmark::ClobberMemory();
    }
}

void RedrawSpeedNullCanvas(benchmark::State& bench) { Redraw<NullCanvas>(bench, kPlotModeSpeed); }
void RedrawTimeNullCanvas(benchmark::State& bench) { Redraw<NullCanvas>(bench, kPlotModeTime); }
void RedrawSpeedRecordingCanvas(benchmark::State& bench) { Redraw<testing::RecordingCanvas>(bench, kPlotModeSpeed); }
void RedrawTimeRecordingCanvas(benchmark::State& bench) { Redraw<testing::RecordingCanvas>(bench, kPlotModeTime); }

void FrameAndGrid(benchmark::State& bench)
{
    ProgramState state;
    const auto data = FullRecord(state);
    for (auto _ : bench) {
        NullCanvas canvas;
        DrawFrame(*data, canvas);
    }
}

BENCHMARK(RedrawSpeedNullCanvas);
BENCHMARK(RedrawTimeNullCanvas);
BENCHMARK(RedrawSpeedRecordingCanvas);
BENCHMARK(RedrawTimeRecordingCanvas);
BENCHMARK(FrameAndGrid);

}  // namespace

BENCHMARK_MAIN();
