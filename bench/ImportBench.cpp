// Import of synthetic replays against the floor: a plain sequential read of the same file, run
// next to it. Replays of 10, 50 and 200 laps (records of 90 to 110 bytes) come from the tests'
// replay writer; a replay of 1 GiB is written once into a temporary folder when a benchmark first
// needs it and removed when the program ends. The peak resident memory of an import is taken from
// a child process that does nothing but that one import, so that the peaks of the cases do not mix.
//
// The import with a capture for the run library (positions and the blocks read) runs next to the
// same import without one, on session replays of about 1 MB and 200 MB: with a capture, with a
// capture whose block observer does nothing, and alone; its peak memory is measured the same way.
//
// The program also runs as that child: kestrion_import_bench --import-once FOLDER [--capture]
// imports FOLDER/bench.RPL with FOLDER as the program directory (with a capture when asked) and
// exits 0 when a run was added.
// kestrion_import_bench --write-replay BYTES FILE writes a session replay of at least BYTES bytes
// on the default track (for bench/run's measurements of the whole command-line program).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "RunBenchmarks.h"
#include "import/ImportReplay.h"
#include "import/ReplayCapture.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"
#include "library/ImportRecording.h"
#include "library/ReplayFingerprint.h"
#include "library/RunLibrary.h"

namespace kestrion {
namespace {

constexpr std::int64_t kLargeReplayBytes = std::int64_t{1} << 30;
// A case number for the 1 GiB replay among the lap counts.
constexpr std::int64_t kLargeReplay = 0;
// Case numbers from this one on are the sizes in bytes of session replays.
constexpr std::int64_t kSessionBytes = 1000;
// The floor and the import read files in blocks of this size (the import's own reader does).
constexpr std::size_t kFloorBlock = 1 << 18;

// Answers nothing: the benchmarked imports never ask, and the messages they show (laps cut to 200)
// need no answer.
class SilentPrompts : public Prompts {
public:
    void ShowMessage(const std::string&, const std::string&) override {}
    Answer Ask(const Question&) override { return Answer::Cancel; }
    void ReportError(const std::string&) override {}
    std::optional<std::string> PickFile(const FileDialogRequest&) override { return std::nullopt; }
};

// Record lengths of 90 to 110 bytes, about 100 on average.
std::uint16_t RecordLength(std::size_t i)
{
    return static_cast<std::uint16_t>(90 + i * 7 % 21);
}

double LapSpeed(std::size_t lap)
{
    return 165.0 + static_cast<double>(lap % 11);
}

struct SessionReplay {
    std::size_t records = 0;
    std::size_t laps = 0;
};

// A replay of at least bytes bytes on the default track, in the replay writer's layout, written
// record by record: the header of a replay without records, then a session driven until the file
// is large enough. Returns its records and completed laps.
SessionReplay WriteSessionReplay(const std::string& path, std::int64_t bytesWanted)
{
    std::vector<std::uint8_t> bytes = testing::BuildReplay(testing::ReplaySpec::Named("atlanta", "Bench Driver"));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write the replay " + path);
    const testing::SpeedProfile profile;  // the default track
    const double unitsPerFoot = profile.lapUnits / profile.trackLengthFeet;
    double distance = 0.0;
    std::int64_t size = static_cast<std::int64_t>(bytes.size());
    SessionReplay written;
    for (std::size_t i = 0; size < bytesWanted; ++i) {
        const std::uint16_t length = RecordLength(i);
        const auto position = static_cast<std::uint32_t>(std::fmod(distance, profile.lapUnits));
        const std::size_t at = bytes.size();
        bytes.resize(at + length, 0xCD);
        std::uint8_t* record = bytes.data() + at;
        record[0] = record[1] = 0xEE;
        record[2] = static_cast<std::uint8_t>(position);
        record[3] = static_cast<std::uint8_t>(position >> 8);
        record[4] = static_cast<std::uint8_t>(position >> 16);
        record[5] = 0xFF;
        record[length - 4] = static_cast<std::uint8_t>(length);
        record[length - 3] = static_cast<std::uint8_t>(length >> 8);
        record[length - 2] = record[length - 1] = 0xBB;
        size += length;
        ++written.records;
        distance += LapSpeed(written.laps) * 5280.0 / 3600.0 / 15.0 * unitsPerFoot;
        if (distance >= static_cast<double>(written.laps + 1) * profile.lapUnits)
            ++written.laps;
        if (bytes.size() >= (1 << 22)) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            bytes.clear();
        }
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Written back now, so that no write-back runs under the measurements.
    const bool flushed = std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
    if (std::fclose(file) != 0 || !flushed)
        throw std::runtime_error("cannot write the replay " + path);
    return written;
}

// A program directory holding the track table and one replay on the default track; removed when
// the object goes.
class Workspace {
public:
    // A replay of the given number of laps, a session replay of 1 GiB for kLargeReplay, or one
    // of at least laps bytes from kSessionBytes on.
    explicit Workspace(std::int64_t laps)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrion-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        m_dir = pattern;
        std::ofstream(m_dir + "/TrackDat.Dat", std::ios::binary) << "atlanta\r\n188546\r\n8131.2\r\n";
        if (laps == kLargeReplay)
            WriteSessionReplay(kLargeReplayBytes);
        else if (laps >= kSessionBytes)
            WriteSessionReplay(laps);
        else
            WriteReplay(static_cast<std::size_t>(laps));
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
    std::size_t Laps() const { return m_laps; }

private:
    void WriteReplay(std::size_t laps)
    {
        testing::SpeedProfile profile;
        for (std::size_t lap = 0; lap < laps; ++lap)
            profile.lapSpeedsMph.push_back(LapSpeed(lap));
        const auto positions = testing::PositionsFromProfile(profile);
        testing::ReplaySpec replaySpec = testing::ReplaySpec::Named("atlanta", "Bench Driver");
        for (std::size_t i = 0; i < positions.size(); ++i)
            replaySpec.records.push_back({positions[i], RecordLength(i)});
        testing::WriteReplay(ReplayPath(), replaySpec);
        m_records = positions.size();
        m_laps = laps;
    }

    void WriteSessionReplay(std::int64_t bytes)
    {
        const SessionReplay written = kestrion::WriteSessionReplay(ReplayPath(), bytes);
        m_records = written.records;
        m_laps = written.laps;
    }

    std::string m_dir;
    std::size_t m_records = 0;
    std::size_t m_laps = 0;
    std::int64_t m_bytes = 0;
};

// One workspace per case, made when first needed and kept until the program ends.
const Workspace& WorkspaceFor(std::int64_t laps)
{
    static std::map<std::int64_t, std::unique_ptr<Workspace>> workspaces;
    auto& workspace = workspaces[laps];
    if (!workspace)
        workspace = std::make_unique<Workspace>(laps);
    return *workspace;
}

void Report(benchmark::State& bench, const Workspace& work)
{
    bench.SetBytesProcessed(bench.iterations() * work.Bytes());
    bench.counters["records/s"] = benchmark::Counter(
        static_cast<double>(work.Records()) * static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
    bench.counters["records"] = static_cast<double>(work.Records());
    bench.counters["bytes"] = static_cast<double>(work.Bytes());
}

// Sees every block and does nothing with it: what telling an observer costs the import.
class IdleObserver : public ReplayBlockObserver {
public:
    void BlockRead(std::int64_t, const std::uint8_t* bytes, std::size_t) override { benchmark::DoNotOptimize(bytes); }
};

// Library: the capture with the fingerprint of the blocks, and the run recorded in a run library,
// as the window and `import` do.
enum class Capture { None, Positions, PositionsAndBlocks, Library };

// The library the Library case records into, beside the replay.
std::string LibraryOf(const std::string& dir)
{
    return dir + "/library.sqlite";
}

// One whole import, as the Import Replay command runs it. Returns the laps of the run added, -1
// when none was added or the capture asked for is missing.
int ImportOnce(const std::string& dir, const std::string& replayPath, Capture capture = Capture::None)
{
    ProgramState state;
    state.ProgramDir = dir;
    SilentPrompts prompts;
    auto lapData = std::make_unique<TLapData>();
    ClearLapData(*lapData);
    IdleObserver observer;
    std::optional<ReplayFingerprinter> fingerprinter;
    ReplayCapture captured;
    if (capture == Capture::PositionsAndBlocks)
        captured.blocks = &observer;
    if (capture == Capture::Library) {
        fingerprinter.emplace(static_cast<std::int64_t>(std::filesystem::file_size(replayPath)));
        captured.blocks = &*fingerprinter;
    }
    const ImportOutcome outcome =
        ImportOneReplay(state, *lapData, replayPath, prompts, {}, capture == Capture::None ? nullptr : &captured);
    benchmark::DoNotOptimize(lapData->LapSpeed);
    benchmark::DoNotOptimize(captured.positions.data());
    if (capture != Capture::None && (!captured.captured || captured.positions.empty()))
        return -1;
    if (capture == Capture::Library && outcome.runAdded) {
        const RecordingOutcome recorded = RecordImport(
            LibraryOf(dir), RecordOfImport(replayPath, captured, fingerprinter->Finish(replayPath), *lapData, 1));
        if (!recorded.runId) {
            std::fprintf(stderr, "%s\n", recorded.failure.c_str());
            return -1;
        }
    }
    return outcome.runAdded ? lapData->Laps(1) : -1;
}

// Takes the runs a Library case recorded out of its library again, replay and all, so that every
// import records its replay anew as a first import does.
void EmptyLibrary(const std::string& dir)
{
    RunLibrary library(LibraryOf(dir));
    for (const LibraryRun& run : library.Runs())
        library.Remove(run.id);
}

void Import(benchmark::State& bench)
{
    const Workspace& work = WorkspaceFor(bench.range(0));
    const auto expectedLaps = static_cast<int>(std::min<std::size_t>(work.Laps(), kMaxLaps));
    for (auto _ : bench) {
        if (ImportOnce(work.Dir(), work.ReplayPath()) != expectedLaps) {
            bench.SkipWithError("the import did not give one lap speed per lap");
            break;
        }
    }
    Report(bench, work);
}

// The import of a session replay (range 0: its bytes) without a capture and with one (range 1: a
// Capture), interleaved case by case when run with --benchmark_enable_random_interleaving.
void ImportCapture(benchmark::State& bench)
{
    const Workspace& work = WorkspaceFor(bench.range(0));
    const auto capture = static_cast<Capture>(bench.range(1));
    const auto expectedLaps = static_cast<int>(std::min<std::size_t>(work.Laps(), kMaxLaps));
    for (auto _ : bench) {
        if (ImportOnce(work.Dir(), work.ReplayPath(), capture) != expectedLaps) {
            bench.SkipWithError("the import did not give one lap speed per lap and the capture");
            break;
        }
        if (capture == Capture::Library) {
            bench.PauseTiming();
            EmptyLibrary(work.Dir());
            bench.ResumeTiming();
        }
    }
    Report(bench, work);
}

// The floor: the replay read once from start to end, as plainly as a program can.
void SequentialRead(benchmark::State& bench)
{
    const Workspace& work = WorkspaceFor(bench.range(0));
    std::vector<char> block(kFloorBlock);
    for (auto _ : bench) {
        std::FILE* file = std::fopen(work.ReplayPath().c_str(), "rb");
        if (file == nullptr) {
            bench.SkipWithError("cannot open the replay");
            break;
        }
        std::size_t total = 0;
        while (const std::size_t n = std::fread(block.data(), 1, block.size(), file))
            total += n;
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
    Report(bench, work);
}

// The peak resident memory of a process that starts, imports the replay once and ends; the case -1
// starts and ends without importing, the floor of any such process. The child reports its own
// high-water mark (VmHWM): the kernel's ru_maxrss of a child also counts the parent's memory from
// before the child's exec.
void PeakMemory(benchmark::State& bench, std::int64_t laps, Capture capture)
{
    const std::string dir = laps < 0 ? std::string() : WorkspaceFor(laps).Dir();
    long peakKiB = 0;
    for (auto _ : bench) {
        int out[2];
        if (::pipe(out) != 0) {
            bench.SkipWithError("cannot make a pipe");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {"kestrion_import_bench"};
        if (dir.empty())
            args.emplace_back("--start-only");
        else
            args.insert(args.end(), {"--import-once", dir});
        if (capture == Capture::PositionsAndBlocks)
            args.emplace_back("--capture");
        if (capture == Capture::Library)
            args.emplace_back("--record");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t child = -1;
        const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        int status = 0;
        if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            text.empty()) {
            bench.SkipWithError("the import in a child process failed");
            break;
        }
        peakKiB = std::max(peakKiB, std::stol(text));
    }
    bench.counters["peak_rss_KiB"] = static_cast<double>(peakKiB);
}

void ImportPeakMemory(benchmark::State& bench)
{
    PeakMemory(bench, bench.range(0), Capture::None);
}

// The same with a capture (range 1: a Capture) of a session replay (range 0: its bytes).
void CapturePeakMemory(benchmark::State& bench)
{
    PeakMemory(bench, bench.range(0), static_cast<Capture>(bench.range(1)));
}

// Each read next to its import, from the smallest replay to the largest.
BENCHMARK(SequentialRead)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Import)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SequentialRead)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Import)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SequentialRead)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Import)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SequentialRead)->Arg(kLargeReplay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Import)->Arg(kLargeReplay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImportPeakMemory)
    ->Arg(-1)
    ->Arg(200)
    ->Arg(kLargeReplay)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr std::int64_t kSession1MB = 1000000;
constexpr std::int64_t kSession200MB = 200000000;
BENCHMARK(ImportCapture)
    ->ArgsProduct({{kSession1MB, kSession200MB},
                   {static_cast<std::int64_t>(Capture::None), static_cast<std::int64_t>(Capture::Positions),
                    static_cast<std::int64_t>(Capture::PositionsAndBlocks),
                    static_cast<std::int64_t>(Capture::Library)}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(CapturePeakMemory)
    ->ArgsProduct({{kSession1MB, kSession200MB},
                   {static_cast<std::int64_t>(Capture::None), static_cast<std::int64_t>(Capture::PositionsAndBlocks),
                    static_cast<std::int64_t>(Capture::Library)}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace kestrion

namespace {

// Prints this process's peak resident memory in KiB; false when the system does not tell it.
bool PrintPeakMemory()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::printf("%ld\n", std::stol(line.substr(6)));
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--start-only") == 0)
        return PrintPeakMemory() ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "--write-replay") == 0) {
        try {
            const auto written = kestrion::WriteSessionReplay(argv[3], std::stoll(argv[2]));
            std::printf("%zu records, %zu laps\n", written.records, written.laps);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    const bool capture = argc == 4 && std::strcmp(argv[3], "--capture") == 0;
    const bool record = argc == 4 && std::strcmp(argv[3], "--record") == 0;
    if ((argc == 3 || capture || record) && std::strcmp(argv[1], "--import-once") == 0) {
        const std::string dir = argv[2];
        try {
            const auto how = record    ? kestrion::Capture::Library
                             : capture ? kestrion::Capture::PositionsAndBlocks
                                       : kestrion::Capture::None;
            if (kestrion::ImportOnce(dir, dir + "/bench.RPL", how) <= 0)
                return 1;
            if (record)
                kestrion::EmptyLibrary(dir);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return PrintPeakMemory() ? 0 : 1;
    }
    return kestrion::bench::RunBenchmarks(argc, argv);
}
