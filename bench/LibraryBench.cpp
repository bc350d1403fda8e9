// The run library's own costs: recording one run with its positions, listing a library of 1,000
// runs of 50 laps and finding a lap file's run in it.
//
// kestrion_library_bench --make-library FILE [RUNS] makes the library the command-line figures of
// bench/run are measured on: RUNS runs (default 1,000) of 50 laps, each with its positions, 450 a
// lap (a track lapped in 30 s), on two tracks, so that `--track` has something to leave out.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "MadeLibrary.h"
#include "RunBenchmarks.h"
#include "lapdata/Real.h"
#include "library/RunLibrary.h"
#include "library/SelectionPositions.h"

namespace {

using kestrion::ImportRecord;
using kestrion::RunLibrary;
using kestrion::bench::MadeRun;
using kestrion::bench::MakeLibrary;

std::string BenchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp");
}

void LibraryRecordRun(benchmark::State& state)
{
    const std::string path = BenchFolder() + "/kestrion-bench-record.sqlite";
    std::filesystem::remove(path);
    RunLibrary library(path);
    int seed = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(library.Record(MadeRun(++seed)));
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
}
BENCHMARK(LibraryRecordRun)->Unit(benchmark::kMillisecond)->UseRealTime();

class ThousandRuns : public benchmark::Fixture {
public:
    void SetUp(benchmark::State&) override
    {
        if (!std::filesystem::exists(Path()))
            MakeLibrary(Path(), 1000);
    }
    static std::string Path() { return BenchFolder() + "/kestrion-bench-1000.sqlite"; }
};

BENCHMARK_DEFINE_F(ThousandRuns, ListEveryRun)(benchmark::State& state)
{
    const RunLibrary library(Path(), RunLibrary::Access::ReadOnly);
    for (auto _ : state)
        benchmark::DoNotOptimize(library.Runs());
}
BENCHMARK_REGISTER_F(ThousandRuns, ListEveryRun)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_DEFINE_F(ThousandRuns, FindALapFilesRun)(benchmark::State& state)
{
    const RunLibrary library(Path(), RunLibrary::Access::ReadOnly);
    const ImportRecord run = MadeRun(777);
    for (auto _ : state)
        benchmark::DoNotOptimize(library.FindRun(run.replay.track, run.replay.driver, run.setup, run.lapSpeeds));
}
BENCHMARK_REGISTER_F(ThousandRuns, FindALapFilesRun)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_DEFINE_F(ThousandRuns, ReadOneReplaysPositions)(benchmark::State& state)
{
    const RunLibrary library(Path(), RunLibrary::Access::ReadOnly);
    for (auto _ : state)
        benchmark::DoNotOptimize(library.ReplayOfRun(500));
}
BENCHMARK_REGISTER_F(ThousandRuns, ReadOneReplaysPositions)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The segments of thirty runs of one track, as `segments --runs` computes them: the runs and their
// positions read from the library, traced, and cut into sectors or turns (state.range(0): 1 turns).
BENCHMARK_DEFINE_F(ThousandRuns, SegmentsOfThirtyRuns)(benchmark::State& state)
{
    const RunLibrary library(Path(), RunLibrary::Access::ReadOnly);
    kestrion::TraceSettings settings;
    settings.kind = state.range(0) == 1 ? kestrion::SegmentKind::Turns : kestrion::SegmentKind::Sectors;
    for (auto _ : state) {
        kestrion::RunSelection selection;
        selection.source = kestrion::RunSource::Library;
        selection.track = "kestrel";
        kestrion::Real trackLength;
        for (std::int64_t id = 1; selection.runs.size() < 30; ++id) {
            const auto run = library.Run(id);
            if (!run || run->track != selection.track)
                continue;
            trackLength = run->trackLength;
            selection.runs.push_back({static_cast<int>(id), run->driver, run->setup, run->lapSpeeds, run->excluded});
        }
        const kestrion::TraceInput input = kestrion::TraceInputOf(selection, trackLength, &library);
        const kestrion::TraceAnalysis trace = kestrion::ComputeTrace(input, settings, kestrion::TraceDetail::LapsOnly);
        benchmark::DoNotOptimize(kestrion::ComputeSegments(trace, settings));
    }
}
BENCHMARK_REGISTER_F(ThousandRuns, SegmentsOfThirtyRuns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--make-library") == 0) {
        MakeLibrary(argv[2], argc == 4 ? std::atoi(argv[3]) : 1000);
        return 0;
    }
    return kestrion::bench::RunBenchmarks(argc, argv);
}
