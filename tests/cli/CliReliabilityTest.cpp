/*
 * Runs kestrion-cli as a separate process under hard conditions, such as parallel commands, held
 * locks, pipes in place of files, a full device, a file size limit and names with control bytes,
 * and checks exit codes, messages and the files that remain. The fixture prepares a program
 * directory with a track table and two replays told apart by lap speed. Tests go through Cli, or
 * through a shell where a redirection, a changed directory or a limit is needed. RunSteps turns a
 * saved lap file back into the steps its runs were driven in, so a lost or mixed run shows as a
 * wrong list.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Process.h"
#include "ReplayWriter.h"
#include "TempDir.h"
#include "lapdata/Errors.h"
#include "lapdata/LapData.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;

// Adds no --dir of its own: a test that wants the fixture's program directory passes it, and the
// tests of bad option values pass theirs.
testing::ProcessResult Cli(const std::vector<std::string>& args)
{
    return testing::RunProcess(KESTRION_CLI, args);
}

// The command line run by the shell: for redirections, a changed directory, another user or a
// time limit that turns a hang into a failure.
testing::ProcessResult Shell(const std::string& script, const std::vector<std::string>& args = {})
{
    // With sh -c, the word after the script becomes $0 and the rest become $1 onwards, so a script
    // starts the command as "$0" "$@" and no path has to be quoted into its text.
    std::vector<std::string> all{"-c", script, KESTRION_CLI};
    all.insert(all.end(), args.begin(), args.end());
    return testing::RunProcess("/bin/sh", all);
}

// Positions of laps driven in steps of `step` units on a 1000-unit lap: each lap is 54 x step mph.
std::vector<std::uint32_t> Laps(std::uint32_t step, int laps)
{
    // Step 2 over 3 laps gives the starting 0, 500 positions a lap and one closing position, 1502
    // in all. The step must be above 0, or the inner loop would not end.
    std::vector<std::uint32_t> positions{0};
    std::uint32_t p = 0;
    for (int lap = 0; lap < laps; ++lap) {
        do {
            p += step;
            positions.push_back(p % 1000);
        } while (p < 1000);
        // The overshoot carries over: step 7 passes the line at 1001, so the next lap starts from
        // 1 and samples other positions than the first.
        p %= 1000;
    }
    // One more position just past the last crossing, so that the list does not end on the crossing
    // itself.
    positions.push_back(p + 1);
    return positions;
}

// Decodes the saved bytes in the test's own process, so a check of a lap file does not depend on
// what a command prints about it.
std::unique_ptr<TLapData> ReadLap(const testing::TempDir& dir, const std::string& name)
{
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    const auto bytes = dir.ReadBytes(name);
    LoadLapFileImage(*data, bytes.data(), bytes.size());
    return data;
}

// A program directory with the track table and two replays told apart by their lap speeds.
class CliReliability : public ::testing::Test {
protected:
    // Both replays hold three laps, at 108 and 270 mph by the rule given at Laps, on the one track
    // that the table lists.
    CliReliability()
    {
        dir.Write("TrackDat.Dat", "testoval\r\n1000\r\n5280\r\n");
        Replay("two.RPL", 2);
        Replay("five.RPL", 5);
    }
    void Replay(const std::string& name, std::uint32_t step) const
    {
        testing::WriteReplay(
            dir.File(name),
            testing::ReplaySpec::Named("testoval", "Step " + std::to_string(step)).WithPositions(Laps(step, 3)));
    }
    // The step that each run's laps were driven in (0 when the laps disagree).
    std::vector<int> RunSteps(const std::string& lapFile) const
    {
        const auto data = ReadLap(dir, lapFile);
        std::vector<int> steps;
        for (int run = 1; run <= data->RunCount; ++run) {
            // Laps and runs are numbered from 1. The first lap sets the step, 108 mph giving 2 and
            // 270 mph giving 5, and the other laps are compared with it.
            const Extended first = data->Speed(1, run).Value();
            int step = static_cast<int>(first / 54);
            for (int lap = 1; lap <= data->Laps(run); ++lap)
                step = data->Speed(lap, run).Value() == first ? step : 0;
            // A lap that differs has set the step to 0, and later equal laps keep that 0. A run
            // without exactly three laps, the number in the fixture's replays, is marked -1.
            steps.push_back(data->Laps(run) == 3 ? step : -1);
        }
        // Concurrent imports may be saved in either order; sorting lets the result be compared
        // with a fixed list.
        std::sort(steps.begin(), steps.end());
        return steps;
    }
    bool HasLeftOvers() const
    {
        // Besides the two work files, a name that begins with a dot counts as left over, since the
        // tests create none here. The iterator itself skips the entries . and .. of the folder.
        for (const auto& e : fs::directory_iterator(dir.Path())) {
            const std::string name = e.path().filename().string();
            if (name[0] == '.' || name == "replytmp.dat" || name == "speed.dat")
                return true;
        }
        return false;
    }

    // GoogleTest builds a new fixture for each test, so no test sees the files of another.
    testing::TempDir dir;
};

// A lost update would leave one step in the list instead of two, and laps mixed between the
// replays would give a 0. The race depends on timing, hence the many rounds.
TEST_F(CliReliability, ConcurrentImportsKeepEveryRunWithItsOwnLaps)
{
    const auto import = [&](const std::string& lap, const std::string& replay) {
        // The async policy starts a thread at once; the default policy may put the call off until
        // get(), which would run the imports one after the other. The names are captured by copy
        // because the references end when the outer lambda returns.
        return std::async(std::launch::async, [=, this] {
            return Cli({"--dir", dir.Path(), "import", "--into", dir.File(lap), dir.File(replay)});
        });
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Without a fresh start the second round would find four runs, 2, 2, 5 and 5, in the
        // shared lap file.
        fs::remove(dir.File("same.LAP"));
        fs::remove(dir.File("a.LAP"));
        fs::remove(dir.File("b.LAP"));
        // Two imports into one lap file.
        auto first = import("same.LAP", "two.RPL");
        auto second = import("same.LAP", "five.RPL");
        const auto r1 = first.get();
        const auto r2 = second.get();
        ASSERT_EQ(r1.exitCode, 0) << r1.err;
        ASSERT_EQ(r2.exitCode, 0) << r2.err;
        EXPECT_EQ(RunSteps("same.LAP"), (std::vector<int>{2, 5}));
        // Two imports into two lap files from one program directory.
        auto a = import("a.LAP", "two.RPL");
        auto b = import("b.LAP", "five.RPL");
        // If this check ends the test early, the other future waits in its destructor, so its
        // command has finished before the fixture goes away.
        ASSERT_EQ(a.get().exitCode, 0);
        ASSERT_EQ(b.get().exitCode, 0);
        EXPECT_EQ(RunSteps("a.LAP"), std::vector<int>{2});
        EXPECT_EQ(RunSteps("b.LAP"), std::vector<int>{5});
        EXPECT_FALSE(HasLeftOvers());
    }
}

TEST_F(CliReliability, ConcurrentLearningKeepsEveryEntry)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // The table is emptied so that an entry from an earlier round cannot hide one lost in this
        // round.
        dir.Write("TrackDat.Dat", "");
        std::vector<std::future<testing::ProcessResult>> runs;
        for (const char* track : {"ovala", "ovalb"}) {
            testing::WriteReplay(dir.File(std::string(track) + ".RPL"),
                                 testing::ReplaySpec::Named(track, "D").WithPositions(Laps(7, 4)));
            runs.push_back(std::async(std::launch::async, [=, this] {
                return Cli({"--dir", dir.Path(), "learn-track", dir.File(std::string(track) + ".RPL"), "--length",
                            "5280", "--append"});
            }));
        }
        // The results are collected in a loop of their own: a get() in the loop above would finish
        // the first command before the second one starts.
        for (auto& r : runs)
            EXPECT_EQ(r.get().exitCode, 0);
        const std::string table = dir.ReadText("TrackDat.Dat");
        EXPECT_NE(table.find("ovala"), std::string::npos) << table;
        EXPECT_NE(table.find("ovalb"), std::string::npos) << table;
    }
}

TEST_F(CliReliability, AFolderHeldByAnotherKestrionIsReportedAfterTheWait)
{
    // The test takes the lock on the folder itself. An flock lock belongs to the open file
    // description, so the command, which opens the folder anew, meets it as another program's
    // lock.
    const int held = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto r =
        Cli({"--dir", dir.Path(), "--wait", "1", "import", "--into", dir.File("a.LAP"), dir.File("two.RPL")});
    ::close(held);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Another Kestrion is using"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("waited 1 second"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.Exists("a.LAP"));
    // Closing the descriptor released the lock, so the same import now goes through: the refusal
    // left nothing that blocks a later command.
    EXPECT_EQ(Cli({"--dir", dir.Path(), "import", "--into", dir.File("a.LAP"), dir.File("two.RPL")}).exitCode, 0);
}

// The message names what is in use once: a lap file with the lock of its folder, the program
// directory (a folder itself) alone.
TEST_F(CliReliability, AHeldFolderIsNamedOnce)
{
    // The lap file lies outside the program directory, so the two folders have separate locks and
    // a case can hold one while the other is free.
    const testing::TempDir other;
    const std::string program = "the program directory " + Quoted(dir.Path());
    struct Case {
        std::string held;
        std::vector<std::string> args;
        std::string inUse;
    };
    const Case cases[] = {
        {dir.Path(), {"learn-track", dir.File("two.RPL"), "--length", "5280", "--append"}, program},
        {dir.Path(), {"import", "--into", other.File("a.LAP"), dir.File("two.RPL")}, program},
        {other.Path(),
         {"import", "--into", other.File("a.LAP"), dir.File("two.RPL")},
         "the lap file " + Quoted(other.File("a.LAP")) + " (it holds the lock of its folder)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const int held = ::open(c.held.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        std::vector<std::string> args{"--dir", dir.Path(), "--wait", "0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = Cli(args);
        ::close(held);
        EXPECT_EQ(r.exitCode, 1);
        // The whole of stderr is compared, so a second mention of the folder would fail. With
        // --wait 0 the message says nothing of a time waited.
        EXPECT_EQ(r.err, "kestrion-cli: Another Kestrion is using " + c.inUse + ". Try again when it has finished.\n");
    }
}

TEST_F(CliReliability, SpecialFilesAreRefusedAtOnceWithTheirName)
{
    ASSERT_EQ(Cli({"--dir", dir.Path(), "import", "--into", dir.File("a.LAP"), dir.File("two.RPL")}).exitCode, 0);
    struct Case {
        const char* name;
        const char* fifo;  // made a FIFO in the program directory
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"Replay", "pipe.RPL", {"info", dir.File("pipe.RPL")}},
        {"LapFile", "pipe.LAP", {"show", dir.File("pipe.LAP")}},
        {"ImportIntoAPipe", "pipe.LAP", {"import", "--into", dir.File("pipe.LAP"), dir.File("two.RPL")}},
        {"TrackTable", "TrackDat.Dat", {"import", "--into", dir.File("a.LAP"), dir.File("five.RPL")}},
        {"PositionWorkFile", "replytmp.dat", {"import", "--into", dir.File("a.LAP"), dir.File("five.RPL")}},
        {"SpeedWorkFile", "speed.dat", {"import", "--into", dir.File("a.LAP"), dir.File("five.RPL")}},
    };
    const auto lapBefore = dir.ReadBytes("a.LAP");
    const std::string table = dir.ReadText("TrackDat.Dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // mkfifo fails when the name exists, so the real track table has to go first; removing a
        // name that does not exist is no error.
        fs::remove(dir.File(c.fifo));
        ASSERT_EQ(::mkfifo(dir.File(c.fifo).c_str(), 0600), 0);
        // Opening a pipe that has no writer blocks a reader. timeout ends the command after 5
        // seconds, so a hang fails the test instead of stopping it.
        std::vector<std::string> args{"5", KESTRION_CLI, "--dir", dir.Path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = testing::RunProcess("/usr/bin/timeout", args);
        EXPECT_EQ(r.exitCode, 1) << r.err;  // 124 when it hung
        EXPECT_NE(r.err.find(std::string(c.fifo) + "\": it is a named pipe"), std::string::npos) << r.err;
        fs::remove(dir.File(c.fifo));
        // The cases after this one import again and need the real table back.
        if (std::string(c.fifo) == "TrackDat.Dat")
            dir.Write("TrackDat.Dat", table);
    }
    EXPECT_EQ(dir.ReadBytes("a.LAP"), lapBefore);
}

TEST_F(CliReliability, LostOutputIsAnError)
{
    ASSERT_EQ(Cli({"--dir", dir.Path(), "import", "--into", dir.File("a.LAP"), dir.File("two.RPL")}).exitCode, 0);
    const std::vector<std::vector<std::string>> commands = {
        {"show", dir.File("a.LAP"), "--csv"},
        {"show", dir.File("a.LAP"), "--json"},
        {"info", dir.File("two.RPL")},
        {"stats", dir.File("a.LAP")},
        {"--help"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args.front());
        std::vector<std::string> withDir{"--dir", dir.Path()};
        withDir.insert(withDir.end(), args.begin(), args.end());
        // A write to /dev/full fails with ENOSPC. Short output such as the help may sit in a
        // buffer until the end, so the failure may show only at the last flush. Just stdout is
        // redirected; the message still arrives on stderr.
        const auto r = Shell("exec \"$0\" \"$@\" > /dev/full", withDir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("Cannot write the output"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
}

TEST_F(CliReliability, EmptyOrUnusableProgramDirectoriesAreNamed)
{
    dir.Write("file", "");
    // A bad option value ends with 64, a directory that cannot be used with 1.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"--dir", "", "show", dir.File("x.LAP")}, 64, "empty"},
        {{"--dir", dir.File("missing"), "show", dir.File("x.LAP")}, 1, "No such file or directory"},
        {{"--dir", dir.File("file"), "show", dir.File("x.LAP")}, 1, "Not a directory"},
        {{"--wait", "soon", "show", dir.File("x.LAP")}, 64, "--wait"},
    };
    for (const Case& c : cases) {
        const auto r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }

    // A current directory that was deleted: --version still works, a command says why it cannot.
    fs::create_directory(dir.File("gone"));
    // The shell removes the directory it stands in and then becomes the command, which inherits a
    // current directory that no longer exists. The path has to be absolute, since rmdir runs after
    // the cd.
    const auto version = Shell("cd \"$1\" && rmdir \"$1\" && exec \"$0\" --version", {dir.File("gone")});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "kestrion-cli 1.1\n");
    // The script above removed the folder, so it is made again for the second command.
    fs::create_directory(dir.File("gone"));
    // Without --dir and with a relative lap file name, the command depends on the current
    // directory.
    const auto show = Shell("cd \"$1\" && rmdir \"$1\" && exec \"$0\" show \"$2\"", {dir.File("gone"), "x.LAP"});
    EXPECT_EQ(show.exitCode, 1);
    EXPECT_NE(show.err.find("current directory"), std::string::npos) << show.err;
}

TEST_F(CliReliability, AReadOnlyLapFileIsNotReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the command as another user with setpriv; as oneself, a file of mode "
                        "0444 in one's own folder is refused the same way (see the lap data tests)";
    ASSERT_EQ(Cli({"--dir", dir.Path(), "import", "--into", dir.File("ro.LAP"), dir.File("two.RPL")}).exitCode, 0);
    // Replacing a file by a rename needs write permission on its folder, not on the file. With the
    // folder open to everyone, the refusal has to come from the mode of the lap file.
    fs::permissions(dir.Path(), fs::perms(0777));
    ASSERT_EQ(::chown(dir.File("ro.LAP").c_str(), 65534, 65534), 0);
    fs::permissions(dir.File("ro.LAP"), fs::perms(0444));
    const auto before = dir.ReadBytes("ro.LAP");
    // Root is not bound by file modes, so the command runs as the file's owner, user 65534,
    // without root's supplementary groups.
    const auto r = Shell("exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" \"$@\"",
                         {"--dir", dir.Path(), "delete", dir.File("ro.LAP"), "--run", "1"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
    EXPECT_EQ(dir.ReadBytes("ro.LAP"), before);
    EXPECT_EQ(fs::status(dir.File("ro.LAP")).permissions(), fs::perms(0444));
}

TEST_F(CliReliability, AFailedImportLeavesNoWorkFiles)
{
    auto damaged = testing::ReplaySpec::Named("testoval", "D").WithPositions(Laps(2, 3));
    // The replay is otherwise a usable one of three laps, so the import fails over this field
    // alone.
    damaged.base = 0;
    testing::WriteReplay(dir.File("damaged.RPL"), damaged);
    const auto r = Cli({"--dir", dir.Path(), "import", "--into", dir.File("a.LAP"), dir.File("damaged.RPL")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(HasLeftOvers());
}

// Under a file size limit a write past it fails with "File too large" naming the file, instead of
// the signal ending the program without a word; nothing of the failed command is left behind.
TEST_F(CliReliability, AFileSizeLimitIsReportedAndLeavesNothingBehind)
{
    ASSERT_EQ(Cli({"--dir", dir.Path(), "import", "--into", dir.File("a.LAP"), dir.File("two.RPL")}).exitCode, 0);
    const auto lapBefore = dir.ReadBytes("a.LAP");
    // A track missing from the table makes the import list every position in its work file.
    testing::WriteReplay(dir.File("long.RPL"), testing::ReplaySpec::Named("dover", "Long").WithPositions(Laps(1, 10)));
    // The long replay holds 10002 positions: the first, 1000 for each of ten laps and the closing
    // one.
    struct Case {
        const char* name;
        int blocks;  // of 512 bytes, as ulimit -f counts them
        std::vector<std::string> args;
        const char* names;  // the file that the message names
    };
    const Case cases[] = {
        {"NewLapFile", 8, {"import", "--into", dir.File("new.LAP"), dir.File("five.RPL")}, "new.LAP"},
        {"LapFileReplaced", 8, {"import", "--into", dir.File("a.LAP"), dir.File("five.RPL")}, "a.LAP"},
        {"PositionWorkFile", 16, {"import", "--into", dir.File("new.LAP"), dir.File("long.RPL")}, "replytmp.dat"},
        {"Chart", 1, {"chart", dir.File("a.LAP"), "--mode", "speed", "--out", dir.File("c.svg")}, "c.svg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{std::to_string(c.blocks), "--dir", dir.Path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The script needs bash, because plain sh has no "${@:2}". $0 is the limit, $1 the program
        // and the rest its arguments, so the limit is taken off the front of the list and put
        // before the program.
        const auto r = testing::RunProcess("/bin/bash", [&] {
            std::vector<std::string> all{"-c", "ulimit -f \"$0\" && exec \"$1\" \"${@:2}\"", args.front(),
                                         KESTRION_CLI};
            all.insert(all.end(), args.begin() + 1, args.end());
            return all;
        }());
        EXPECT_EQ(r.exitCode, 1) << r.err;  // 153 when the signal ended it
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
        // The closing quote pins the end of the path, so a longer name that merely begins this way
        // does not match.
        EXPECT_NE(r.err.find(std::string(c.names) + '"'), std::string::npos) << r.err;
        EXPECT_FALSE(HasLeftOvers());
        EXPECT_FALSE(dir.Exists("new.LAP"));
        EXPECT_FALSE(dir.Exists("c.svg"));
        // The lap file that was to be replaced must still hold its old bytes, whatever part of the
        // new image could be written.
        EXPECT_EQ(dir.ReadBytes("a.LAP"), lapBefore);
    }
}

TEST_F(CliReliability, ASaveFlushesTheFolderAfterTheRename)
{
    // A trial run on the command true shows whether tracing is permitted at all; having strace
    // installed is not enough where ptrace is forbidden.
    if (::access("/usr/bin/strace", X_OK) != 0 || Shell("exec strace -o /dev/null true").exitCode != 0)
        GTEST_SKIP() << "strace is missing or may not trace here, so the order of the system calls cannot be seen";
    ASSERT_EQ(Cli({"--dir", dir.Path(), "import", "--into", dir.File("a.LAP"), dir.File("two.RPL")}).exitCode, 0);
    const auto r =
        // LeakSanitizer cannot run under ptrace: a sanitizer build is traced without its leak check.
        Shell(
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" exec strace -y -e "
            "trace=rename,renameat,renameat2,fsync -o \"$1\" \"$0\" delete \"$2\" --run 1",
            {dir.File("trace"), dir.File("a.LAP")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string trace = dir.ReadText("trace");
    // The first match also covers renameat and renameat2. The searches below start from here, so a
    // flush made before the rename does not count.
    const auto rename = trace.find("rename");
    ASSERT_NE(rename, std::string::npos) << trace;
    EXPECT_NE(trace.find("fsync(", rename), std::string::npos) << trace;
    // With -y strace prints the path behind a descriptor, as in fsync(3</tmp/x>). The closing >)
    // makes the folder itself match and not a file in it, and the canonical path is used because
    // the kernel reports paths with links resolved.
    EXPECT_NE(trace.find("<" + fs::canonical(dir.Path()).string() + ">)", rename), std::string::npos) << trace;
}

TEST_F(CliReliability, MessagesEscapeControlBytesAndNameTheLapAndFile)
{
    // A lap speed so small that its lap time overflows a Real.
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    data->Status = kStatusSaved;
    data->TrackName.Assign("testoval");
    data->RunCount = 1;
    data->Laps(1) = 3;
    // Two ordinary laps come first, so the message has to find the lap at fault and cannot just
    // name the first one.
    data->Speed(1, 1) = Real::FromExtended(100.0L);
    data->Speed(2, 1) = Real::FromExtended(100.0L);
    data->Speed(3, 1) = Real::FromExtended(1e-37L);
    // The name holds an escape byte and a newline. Escaped, the newline becomes a backslash and an
    // n, so a real line break in the message is the program's own, like the one expected before
    // "Run 1, lap 3".
    const std::string name = "esc\x1B[2Jand\nnewline.LAP";
    testing::WriteBytes(dir.File(name), LapFileImage(*data));
    const auto r = Cli({"--dir", dir.Path(), "show", dir.File(name)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("esc\\x1B[2Jand\\nnewline.LAP"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Floating point overflow"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nRun 1, lap 3"), std::string::npos) << r.err;
}

// An image written through a link, or a hard link, to what the command reads or to a file of the
// program directory would replace it: refused before anything is drawn or written.
TEST_F(CliReliability, AnOutputThatLeadsToAnInputIsRefused)
{
    ASSERT_EQ(
        Cli({"--dir", dir.Path(), "import", dir.File("two.RPL"), "--into", dir.File("l.LAP"), "--setup", "A"}).exitCode,
        0);
    const std::string lapBytes = dir.ReadText("l.LAP");
    const std::string table = dir.ReadText("TrackDat.Dat");
    // A relative link target is resolved from the link's own folder, so these links lead to the
    // lap file wherever the command is started.
    fs::create_symlink("l.LAP", dir.File("lap.svg"));
    fs::create_symlink("l.LAP", dir.File("lap.png"));
    fs::create_symlink("l.LAP", dir.File("lap.pdf"));
    fs::create_symlink("TrackDat.Dat", dir.File("table.pdf"));
    // A hard link has no target to resolve: it is a second name for the same file, so comparing
    // resolved paths would not find it.
    fs::create_hard_link(dir.File("l.LAP"), dir.File("hard.svg"));
    fs::create_symlink("speed.dat", dir.File("work.svg"));  // the work file does not exist yet

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"chart", "l.LAP", "--mode", "speed", "--out", "lap.svg"}, "that this command reads"},
        {{"chart", "l.LAP", "--mode", "time", "--out", "lap.png"}, "that this command reads"},
        {{"chart", "l.LAP", "--mode", "time", "--out", "hard.svg"}, "that this command reads"},
        {{"plot", "l.LAP", "--view", "time", "--out", "lap.pdf"}, "that this command reads"},
        {{"plot", "l.LAP", "--view", "distribution", "--out", "work.svg"}, "which the program keeps for itself"},
        {{"report", "l.LAP", "--out", "table.pdf"}, "which the program keeps for itself"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--dir", dir.Path()};
        // An argument with a dot is a file name and gets the folder in front, such as l.LAP; words
        // like speed or --out pass unchanged.
        for (const std::string& a : c.args)
            args.push_back(a.find('.') != std::string::npos ? dir.File(a) : a);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto r = Cli(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
        EXPECT_EQ(dir.ReadText("l.LAP"), lapBytes);
        EXPECT_EQ(dir.ReadText("TrackDat.Dat"), table);
        // Writing through the dangling link would have created this file.
        EXPECT_FALSE(fs::exists(dir.File("speed.dat")));
    }
}

// A name can hold any byte: every text output shows control bytes as escapes, so that a name
// cannot retitle or clear the terminal it is printed on.
TEST_F(CliReliability, EveryTextOutputEscapesTheNames)
{
    // The bytes form the terminal sequence that sets a window title, from the escape to the
    // closing bell, and fill the 8 bytes exactly. The table, the lap file and the replay share
    // this name.
    const std::string track = "ov\x1B]2;x\x07";  // a track name holds 8 bytes
    dir.Write("TrackDat.Dat", track + "\r\n1000\r\n5280\r\n");
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    data->Status = kStatusSaved;
    data->TrackName.Assign(track);
    data->RunCount = 2;
    // The speeds vary within a run and between the runs: run 1 gets 102, 103, 101, 102 and 103,
    // and run 2 is 1 mph faster on each lap.
    for (int run = 1; run <= 2; ++run) {
        data->Driver(run).Assign("Ann\x1B[2J");
        data->Setup(run).Assign("\x1B[31mLOOSE.STG");
        data->Laps(run) = 5;
        for (int lap = 1; lap <= 5; ++lap)
            data->Speed(lap, run) = Real::FromExtended(100.0L + run + lap % 3);
    }
    testing::WriteBytes(dir.File("names.LAP"), LapFileImage(*data));
    testing::WriteReplay(dir.File("named.RPL"),
                         testing::ReplaySpec::Named(track, "Bo\x1B[2J").WithPositions(Laps(5, 3)));

    const std::vector<std::vector<std::string>> commands = {
        {"show", dir.File("names.LAP")},
        {"stats", dir.File("names.LAP")},
        {"compare", dir.File("names.LAP")},
        {"info", dir.File("named.RPL")},
        {"learn-track", dir.File("named.RPL"), "--length", "5280"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front());
        std::vector<std::string> args{"--dir", dir.Path()};
        args.insert(args.end(), command.begin(), command.end());
        const auto r = Cli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.find_first_of("\x1B\x07"), std::string::npos) << r.out;
        // The escaped form must be there too, since output that simply left the name out would
        // pass the check above.
        EXPECT_NE(r.out.find("ov\\x1B]2;x\\x07"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace kestrion
