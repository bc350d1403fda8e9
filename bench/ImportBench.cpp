// Import of synthetic replays against a plain sequential read of the same file.

#include "ReplayWriter.h"
#include "import/ImportReplay.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrion {
namespace {

// Answers nothing: the benchmarked imports never ask.
class SilentPrompts : public Prompts {
public:
    void ShowMessage(const std::string&, const std::string&) override {}
    Answer Ask(const Question&) override { return Answer::Cancel; }
    void ReportError(const std::string&) override {}
    std::optional<std::string> PickFile(const FileDialogRequest&) override { return std::nullopt; }
};

// A program directory holding the track table and a replay of the given number of laps on the
// default track, records of 90 to 110 bytes; removed at the end.
class Workspace {
public:
    explicit Workspace(std::size_t laps)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrion-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        m_dir = pattern;
        std::ofstream(m_dir + "/TrackDat.Dat", std::ios::binary) << "atlanta\r\n188546\r\n8131.2\r\n";

        testing::SpeedProfile profile;
        for (std::size_t lap = 0; lap < laps; ++lap)
            profile.lapSpeedsMph.push_back(165.0 + static_cast<double>(lap % 11));
        const auto positions = testing::PositionsFromProfile(profile);
        testing::ReplaySpec spec = testing::ReplaySpec::Named("atlanta", "Bench Driver");
        for (std::size_t i = 0; i < positions.size(); ++i)
            spec.records.push_back({positions[i], static_cast<std::uint16_t>(90 + i * 7 % 21)});
        testing::WriteReplay(ReplayPath(), spec);
        m_records = positions.size();
        m_bytes = static_cast<std::int64_t>(std::filesystem::file_size(ReplayPath()));
    }
    ~Workspace()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::string& Dir() const { return m_dir; }
    std::string ReplayPath() const { return m_dir + "/bench.RPL"; }
    std::size_t Records() const { return m_records; }
    std::int64_t Bytes() const { return m_bytes; }

private:
    std::string m_dir;
    std::size_t m_records = 0;
    std::int64_t m_bytes = 0;
};

void Report(benchmark::State& bench, const Workspace& work)
{
    bench.SetBytesProcessed(bench.iterations() * work.Bytes());
    bench.counters["records/s"] = benchmark::Counter(static_cast<double>(work.Records()) *
                                                         static_cast<double>(bench.iterations()),
                                                     benchmark::Counter::kIsRate);
    bench.counters["records"] = static_cast<double>(work.Records());
}

void ImportReplayBench(benchmark::State& bench)
{
    const auto laps = static_cast<std::size_t>(bench.range(0));
    const Workspace work(laps);
    ProgramState state;
    state.ProgramDir = work.Dir();
    SilentPrompts prompts;
    auto lapData = std::make_unique<TLapData>();
    for (auto _ : bench) {
        ClearLapData(*lapData);
        std::string replay = work.ReplayPath();
        ShortString<8> track;
        std::string driver;
        bool runAdded = false;
        ImportReplay(replay, track, *lapData, runAdded, driver, state, prompts);
        benchmark::DoNotOptimize(lapData->LapSpeed);
        if (!runAdded || lapData->Laps(1) != laps) {
            bench.SkipWithError("the import did not give one lap speed per lap");
            break;
        }
    }
    Report(bench, work);
}

void SequentialReadBench(benchmark::State& bench)
{
    const Workspace work(static_cast<std::size_t>(bench.range(0)));
    std::vector<char> block(1 << 16);
    for (auto _ : bench) {
        std::FILE* file = std::fopen(work.ReplayPath().c_str(), "rb");
        std::size_t total = 0;
        while (const std::size_t n = std::fread(block.data(), 1, block.size(), file))
            total += n;
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
    Report(bench, work);
}

BENCHMARK(ImportReplayBench)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(SequentialReadBench)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrion

BENCHMARK_MAIN();
