// Start-up: from the start of a process to the first paint of its window on Qt's offscreen
// platform, for Kestrion in its bundled program directory and for two minimal Qt Widgets programs,
// one showing an empty window and one a window with one text label, run in turns. Each program is started with
// KESTRION_EXIT_AFTER_FIRST_PAINT set, prints one line at its first paint and quits; the time runs
// from just before the process is spawned to the moment that line arrives.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// The time from spawning program (with its working directory) to its first-paint line; negative
// when it did not print one or failed.
double SecondsToFirstPaint(const std::string& program, const std::string& workingDirectory,
                           const std::vector<std::string>& args)
{
    std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen", "KESTRION_EXIT_AFTER_FIRST_PAINT=1"};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("KESTRION_EXIT_AFTER_FIRST_PAINT=", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());

    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    double seconds = -1;
    if (spawned == 0) {
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        if (line.rfind("first paint", 0) == 0)
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return seconds;
}

void StartUp(benchmark::State& bench, const std::string& program, const std::vector<std::string>& args = {})
{
    for (auto _ : bench) {
        const double seconds = SecondsToFirstPaint(program, KESTRION_DATA_DIR, args);
        if (seconds < 0) {
            bench.SkipWithError("the program did not report its first paint");
            break;
        }
        bench.SetIterationTime(seconds);
    }
}

void StartUpMinimalWindow(benchmark::State& bench)
{
    StartUp(bench, KESTRION_MINIMAL_WINDOW);
}
void StartUpLabelWindow(benchmark::State& bench)
{
    StartUp(bench, KESTRION_MINIMAL_WINDOW, {"--label"});
}
void StartUpKestrion(benchmark::State& bench)
{
    StartUp(bench, KESTRION_PROGRAM);
}

BENCHMARK(StartUpMinimalWindow)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(StartUpLabelWindow)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(StartUpKestrion)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
