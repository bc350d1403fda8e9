// Two programs writing at once, a program killed while it writes, and a full disk: the library
// keeps every run whole or not at all and stays sound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "LibraryFixture.h"
#include "TempDir.h"
#include "library/RunLibrary.h"

namespace kestrion {
namespace {

using testing::MadeImport;
using testing::TempDir;

// Records runs first, first + 1, ... in a child process; the child ends with 0 when all went in.
pid_t RecordInChild(const std::string& path, int first, int count)
{
    const pid_t child = fork();
    if (child == 0) {
        int status = 0;
        try {
            RunLibrary library(path);
            for (int i = first; i < first + count; ++i)
                library.Record(MadeImport(i, 50, 4000));
        } catch (const std::exception& e) {
            fprintf(stderr, "%s\n", e.what());
            status = 1;
        }
        _exit(status);
    }
    return child;
}

int WaitFor(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Every run is the one its setup names, whole: its lap speeds and its replay's positions.
void ExpectEveryRunWhole(const std::string& path)
{
    const RunLibrary library(path);
    const LibraryCheck check = library.Check();
    EXPECT_TRUE(check.problems.empty()) << check.problems.front();
    for (const LibraryRun& run : library.Runs()) {
        const int seed = std::stoi(run.setup.substr(5));
        const ImportRecord expected = MadeImport(seed, 50, 4000);
        ASSERT_EQ(run.lapSpeeds.size(), expected.lapSpeeds.size()) << run.setup;
        for (std::size_t lap = 0; lap < run.lapSpeeds.size(); ++lap)
            EXPECT_EQ(run.lapSpeeds[lap].bytes, expected.lapSpeeds[lap].bytes) << run.setup;
        EXPECT_EQ(library.ReplayOfRun(run.id)->positions, expected.replay.positions) << run.setup;
    }
}

TEST(LibraryDurability, TwoProgramsImportAtOnce)
{
    TempDir dir;
    const std::string path = dir.File("library.sqlite");
    // Both start on a library that does not exist yet, so both also race to make it.
    const pid_t a = RecordInChild(path, 0, 25);
    const pid_t b = RecordInChild(path, 100, 25);
    EXPECT_EQ(WaitFor(a), 0);
    EXPECT_EQ(WaitFor(b), 0);
    EXPECT_EQ(RunLibrary(path).Runs().size(), 50u);
    ExpectEveryRunWhole(path);
}

TEST(LibraryDurability, AKillLeavesEachRunWholeOrAbsent)
{
    TempDir dir;
    const std::string path = dir.File("library.sqlite");
    int next = 0;
    for (int round = 0; round < 8; ++round) {
        const pid_t child = RecordInChild(path, next, 1000);
        next += 1000;
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + 23 * round));
        kill(child, SIGKILL);
        EXPECT_EQ(WaitFor(child), 128 + SIGKILL);
    }
    EXPECT_GT(RunLibrary(path).Runs().size(), 0u);
    ExpectEveryRunWhole(path);
}

// Mounts a small file system of its own at where, for this process alone: as root, or else in a
// user namespace of its own. False where the system allows neither.
bool MountSmallDisk(const std::string& where, std::size_t bytes)
{
    if (unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        const auto put = [](const char* file, const std::string& text) {
            const int fd = open(file, O_WRONLY);
            const bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0)
                close(fd);
            return written;
        };
        put("/proc/self/setgroups", "deny");
        if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    return mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
}

// Runs check in a child process and gives its exit code; 77 when the child could not set up.
int InChild(const std::function<int()>& check)
{
    const pid_t child = fork();
    if (child == 0) {
        int status = 3;
        try {
            status = check();
        } catch (const std::exception& e) {
            fprintf(stderr, "%s\n", e.what());
        }
        _exit(status);
    }
    return WaitFor(child);
}

TEST(LibraryDurability, AFullDiskLosesNothingAndSaysWhy)
{
    TempDir dir;
    const std::string path = dir.File("library.sqlite");
    const int status = InChild([&] {
        if (!MountSmallDisk(dir.Path(), 256 * 1024))
            return 77;
        RunLibrary library(path);
        library.Record(MadeImport(1, 50, 4000));
        try {
            library.Record(MadeImport(2, 200, 400000));
            return 1;
        } catch (const LibraryError& e) {
            if (std::string(e.what()).find("the disk is full") == std::string::npos) {
                fprintf(stderr, "%s\n", e.what());
                return 2;
            }
        }
        // The run before is whole, and the library takes the next run that fits.
        ExpectEveryRunWhole(path);
        library.Record(MadeImport(3, 50, 4000));
        return ::testing::Test::HasFailure() || library.Runs().size() != 2 ? 4 : 0;
    });
    if (status == 77)
        GTEST_SKIP() << "this system lets a test mount no file system of its own";
    EXPECT_EQ(status, 0);
}

TEST(LibraryDurability, AFileThatMayNotGrowLosesNothing)
{
    TempDir dir;
    const std::string path = dir.File("library.sqlite");
    {
        RunLibrary library(path);
        library.Record(MadeImport(1, 50, 4000));
    }
    const int status = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct stat info {};
        stat(path.c_str(), &info);
        const rlimit limit{static_cast<rlim_t>(info.st_size + 8192), static_cast<rlim_t>(info.st_size + 8192)};
        setrlimit(RLIMIT_FSIZE, &limit);
        RunLibrary library(path);
        try {
            library.Record(MadeImport(2, 200, 400000));
        } catch (const LibraryError& e) {
            return std::string(e.what()).find(path) != std::string::npos ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(RunLibrary(path).Runs().size(), 1u);
    ExpectEveryRunWhole(path);
}

}  // namespace
}  // namespace kestrion
