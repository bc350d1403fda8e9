// kestrion-cli links no Qt and hands only the drawing that needs Qt to its companion program
// kestrion-cli-qt. The dynamic loader's own record of the files it loads (LD_DEBUG=files) shows
// what each command brought in, and every program it started ("initialize program: ...").

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Process.h"
#include "ReplayWriter.h"
#include "TempDir.h"
#include "cli/CompanionHandOver.h"

namespace kestrion {
namespace {

// The shared libraries that a run of kestrion-cli loaded, as the loader reports them on stderr.
std::vector<std::string> LoadedLibraries(const std::string& err)
{
    std::vector<std::string> loaded;
    const std::string mark = "file=";
    for (std::size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at)) {
        at += mark.size();
        loaded.push_back(err.substr(at, err.find_first_of(" \t\n[", at) - at));
    }
    return loaded;
}

bool AnyQt(const std::vector<std::string>& libraries)
{
    for (const std::string& library : libraries) {
        if (library.find("libQt") != std::string::npos)
            return true;
    }
    return false;
}

// Whether the companion program was started, as the loader reports it.
bool CompanionRan(const std::string& err)
{
    return err.find("kestrion-cli-qt") != std::string::npos;
}

class CliQtLoading : public ::testing::Test {
protected:
    CliQtLoading()
    {
        dir.Write("TrackDat.Dat", "testoval\r\n1000\r\n5280.0\r\n");
        std::vector<std::uint32_t> positions;
        for (int lap = 0; lap < 3; ++lap) {
            for (std::uint32_t p = 0; p < 1000; p += 50)
                positions.push_back(p);
        }
        testing::WriteReplay(dir.File("r.RPL"), testing::ReplaySpec::Named("testoval", "d").WithPositions(positions));
        const auto made = Run({"import", "--into", dir.File("a.LAP"), dir.File("r.RPL"), dir.File("r.RPL")});
        EXPECT_EQ(made.exitCode, 0) << made.err;
    }

    testing::ProcessResult Run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--dir", dir.Path()});
        return testing::RunProcess(KESTRION_CLI, args, {"LD_DEBUG=files"});
    }

    testing::TempDir dir;
};

TEST_F(CliQtLoading, CommandsWithoutAnImageLoadNoQt)
{
    const std::vector<std::vector<std::string>> commands = {
        {"--version"},
        {"info", dir.File("r.RPL")},
        {"show", dir.File("a.LAP")},
        {"stats", dir.File("a.LAP")},
        {"compare", dir.File("a.LAP")},
        {"import", "--into", dir.File("b.LAP"), dir.File("r.RPL")},
        {"delete", dir.File("a.LAP"), "--run", "2"},
        {"learn-track", dir.File("r.RPL")},
        {"chart", dir.File("a.LAP"), "--mode", "speed", "--out", dir.File("a.svg")},
    };
    for (const auto& command : commands) {
        const auto r = Run(command);
        EXPECT_EQ(r.exitCode, 0) << command[0] << "\n" << r.err;
        const auto loaded = LoadedLibraries(r.err);
        EXPECT_FALSE(loaded.empty()) << command[0] << ": the loader reported nothing\n" << r.err;
        EXPECT_FALSE(AnyQt(loaded)) << command[0] << "\n" << r.err;
        EXPECT_FALSE(CompanionRan(r.err)) << command[0] << "\n" << r.err;
    }
    EXPECT_TRUE(dir.Exists("a.svg"));
}

#ifdef KESTRION_CLI_PNG
TEST_F(CliQtLoading, ImageCommandsRunTheCompanionWhichLoadsQt)
{
    const std::vector<std::vector<std::string>> commands = {
        {"chart", dir.File("a.LAP"), "--mode", "time", "--out", dir.File("a.png")},
        {"plot", dir.File("a.LAP"), "--view", "speed", "--out", dir.File("p.svg")},
        {"report", dir.File("a.LAP"), "--out", dir.File("r.pdf")},
    };
    for (const auto& command : commands) {
        const auto r = Run(command);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(CompanionRan(r.err)) << command[0];
        EXPECT_TRUE(AnyQt(LoadedLibraries(r.err))) << command[0];
        EXPECT_TRUE(dir.Exists(command.back().substr(dir.Path().size() + 1))) << command[0];
    }
}

// Environments that name a display which cannot be reached: Qt aborts when it is asked to start on
// one. A bare name removes the variable.
struct DisplayCase {
    const char* name;
    std::vector<std::string> environment;
};
const DisplayCase kUnreachableDisplays[] = {
    {"XcbWithoutDisplay", {"QT_QPA_PLATFORM=xcb", "DISPLAY", "WAYLAND_DISPLAY"}},
    {"DeadXDisplay", {"QT_QPA_PLATFORM", "DISPLAY=:dead", "WAYLAND_DISPLAY"}},
    {"XcbOnDeadDisplay", {"QT_QPA_PLATFORM=xcb", "DISPLAY=:dead", "WAYLAND_DISPLAY"}},
    {"WaylandWithoutCompositor", {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=nonexistent", "DISPLAY"}},
};

// The images need no display: they are drawn on Qt's offscreen platform whatever the environment
// names, and they are the very images drawn where no display is named at all.
TEST_F(CliQtLoading, ImagesAreDrawnOffscreenWhateverDisplayTheEnvironmentNames)
{
    const auto draw = [&](const std::string& prefix, const std::vector<std::string>& environment) {
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"chart", dir.File("a.LAP"), "--mode", "time", "--out", dir.File(prefix + "chart.png")},
                 {"plot", dir.File("a.LAP"), "--view", "speed", "--out", dir.File(prefix + "plot.png")},
                 {"report", dir.File("a.LAP"), "--out", dir.File(prefix + "report.pdf")},
             }) {
            std::vector<std::string> all{"--dir", dir.Path()};
            all.insert(all.end(), args.begin(), args.end());
            const auto r = testing::RunProcess(KESTRION_CLI, all, environment);
            EXPECT_EQ(r.exitCode, 0) << args[0] << "\n" << r.err;  // 134: Qt aborted
            EXPECT_TRUE(std::filesystem::exists(args.back())) << args[0];
        }
    };
    draw("plain-", {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
    for (const DisplayCase& c : kUnreachableDisplays) {
        SCOPED_TRACE(c.name);
        draw(c.name, c.environment);
        if (dir.Exists(std::string(c.name) + "chart.png")) {
            EXPECT_EQ(dir.ReadBytes(std::string(c.name) + "chart.png"), dir.ReadBytes("plain-chart.png"));
            EXPECT_EQ(dir.ReadBytes(std::string(c.name) + "plot.png"), dir.ReadBytes("plain-plot.png"));
        }
    }
}

// With too few file descriptors Qt aborts (at 4) or draws the analysis charts without their text
// (at 5) without a word; the image commands refuse before Qt starts and leave no file.
TEST_F(CliQtLoading, TooFewFileDescriptorsAreSaidAndLeaveNoImage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own (a pipe) to check memory";
#endif
    for (const int limit : {4, 5}) {
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"chart", dir.File("a.LAP"), "--mode", "time", "--out", dir.File("few.png")},
                 {"plot", dir.File("a.LAP"), "--view", "speed", "--out", dir.File("few.png")},
                 {"plot", dir.File("a.LAP"), "--view", "speed", "--out", dir.File("few.pdf")},
                 {"report", dir.File("a.LAP"), "--out", dir.File("few.pdf")},
             }) {
            SCOPED_TRACE(args[0] + " " + args.back() + " with ulimit -n " + std::to_string(limit));
            std::vector<std::string> all{"--dir", dir.Path()};
            all.insert(all.end(), args.begin(), args.end());
            const auto r = testing::RunProcess(KESTRION_CLI, all, {}, {{RLIMIT_NOFILE, std::uint64_t(limit)}});
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_EQ(r.err.rfind("kestrion-cli: too few file descriptors are allowed (ulimit -n " +
                                      std::to_string(limit) + ") to draw",
                                  0),
                      0u)
                << r.err;
            EXPECT_FALSE(std::filesystem::exists(args.back()));
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
                EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        }
    }
}

// Under an address space limit the companion's libraries may not fit, and Qt's allocations fail
// at different places as the limit grows: a std::bad_alloc that Qt lets out of a painter's
// destructor aborted the program, the PDF engine crashed, the dynamic loader blamed a library.
// Whatever the limit, a command succeeds or ends with exit code 1 and a message that names memory.
TEST_F(CliQtLoading, ShortMemoryIsSaidNotAborted)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot start under an address space limit";
#else
    for (std::uint64_t mib = 40; mib <= 132; mib += 4) {
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"chart", dir.File("a.LAP"), "--mode", "time", "--out", dir.File("mem.png")},
                 {"plot", dir.File("a.LAP"), "--view", "speed", "--out", dir.File("mem.pdf")},
                 {"report", dir.File("a.LAP"), "--out", dir.File("mem-report.pdf")},
             }) {
            SCOPED_TRACE(args[0] + " " + args.back() + " in " + std::to_string(mib) + " MiB");
            std::vector<std::string> all{"--dir", dir.Path()};
            all.insert(all.end(), args.begin(), args.end());
            const auto r = testing::RunProcess(KESTRION_CLI, all, {}, {{RLIMIT_AS, mib << 20}});
            EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode << "\n" << r.err;
            if (r.exitCode != 0) {
                EXPECT_NE(r.err.find("memory"), std::string::npos) << r.err;
                EXPECT_FALSE(std::filesystem::exists(args.back()));
            }
            std::filesystem::remove(args.back());
        }
    }
#endif
}
#endif

// A kestrion-cli copied without its companion still does everything but the image commands,
// which say what is missing.
TEST_F(CliQtLoading, WithoutTheCompanionImageCommandsFailAndSaySo)
{
    const testing::TempDir alone;
    const std::string program = alone.File("kestrion-cli");
    std::filesystem::copy_file(KESTRION_CLI, program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--dir", dir.Path()});
        return testing::RunProcess(program, args);
    };

    const auto svg = run({"chart", dir.File("a.LAP"), "--mode", "speed", "--out", dir.File("alone.svg")});
    EXPECT_EQ(svg.exitCode, 0) << svg.err;
    ASSERT_EQ(Run({"chart", dir.File("a.LAP"), "--mode", "speed", "--out", dir.File("a.svg")}).exitCode, 0);
    EXPECT_EQ(dir.ReadBytes("alone.svg"), dir.ReadBytes("a.svg"));

    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"chart", dir.File("a.LAP"), "--mode", "time", "--out", dir.File("alone.png")},
         "cannot write PNG images without its companion program kestrion-cli-qt"},
        {{"plot", dir.File("a.LAP"), "--view", "speed", "--out", dir.File("alone.pdf")},
         "cannot draw the analysis chart without its companion program kestrion-cli-qt"},
        {{"report", dir.File("a.LAP"), "--out", dir.File("alone-report.pdf")},
         "cannot draw the report without its companion program kestrion-cli-qt"},
    };
    for (const Case& c : cases) {
        const auto r = run(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(alone.File("kestrion-cli-qt") + ": No such file or directory"), std::string::npos)
            << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(std::filesystem::exists(c.args.back())) << c.args[0];
    }
}

// A companion that is there but cannot be started for lack of memory or of file descriptors is
// said to be so, not to be missing.
TEST(CompanionFailure, NamesMemoryOrDescriptorsWhenTheyStoppedTheStart)
{
    struct Case {
        std::vector<std::pair<std::string, int>> failures;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{{"/a/libexec/kestrion-cli-qt", ENOENT}, {"/a/kestrion-cli-qt", ENOMEM}},
         "There is not enough memory to start kestrion-cli's companion program kestrion-cli-qt, which would write PNG "
         "images "
         "(/a/libexec/kestrion-cli-qt: No such file or directory; /a/kestrion-cli-qt: Cannot allocate memory)"},
        {{{"/a/kestrion-cli-qt", E2BIG}}, "There is not enough memory to start kestrion-cli's companion program"},
        {{{"/a/kestrion-cli-qt", EMFILE}}, "Too many files are open to start kestrion-cli's companion program"},
        {{{"/a/libexec/kestrion-cli-qt", ENOENT}, {"/a/kestrion-cli-qt", ENOENT}},
         "This kestrion-cli cannot write PNG images without its companion program kestrion-cli-qt"},
        {{}, "cannot write PNG images without its companion program kestrion-cli-qt (the program's own folder"},
    };
    for (const Case& c : cases) {
        const std::string text = cli::CompanionFailure("write PNG images", "; write an SVG file instead", c.failures);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("; write an SVG file instead.")) << text;
    }
}

// The companion is looked for only by absolute paths from the program's own place: a program
// whose place is unknown must not fall back on the current directory or PATH.
TEST(CompanionCandidates, OnlyAbsolutePathsFromTheProgramsOwnFolder)
{
    struct Case {
        std::string program;
        std::string folder;  // every candidate lies below it; empty: no candidate at all
    };
    const std::vector<Case> cases = {
        {"/opt/k/bin/kestrion-cli", "/opt/k/bin/"},
        {"/kestrion-cli", "/"},
        {"", ""},
        {"kestrion-cli", ""},
        {"bin/kestrion-cli", ""},
        {"./kestrion-cli", ""},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> candidates = cli::CompanionCandidates(c.program);
        if (c.folder.empty()) {
            EXPECT_TRUE(candidates.empty()) << "program: " << c.program;
            continue;
        }
        ASSERT_EQ(candidates.size(), 2u) << "program: " << c.program;
        EXPECT_EQ(candidates.back(), c.folder + "kestrion-cli-qt");
        for (const std::string& candidate : candidates) {
            EXPECT_EQ(candidate.rfind(c.folder, 0), 0u) << candidate;
            EXPECT_TRUE(candidate.ends_with("/kestrion-cli-qt")) << candidate;
        }
    }
}

}  // namespace
}  // namespace kestrion
