#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "TempDir.h"
#include "lapdata/BinaryFile.h"
#include "lapdata/Errors.h"
#include "lapdata/FileLocks.h"
#include "lapdata/OutputFile.h"
#include "lapdata/SignalCleanup.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;

// Makes a file of the given kind at path; every kind a user can put where a file is expected.
void MakeSpecial(const std::string& kind, const std::string& path)
{
    if (kind == "fifo") {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else if (kind == "folder") {
        fs::create_directory(path);
    } else if (kind == "device") {
        fs::create_symlink("/dev/null", path);
    } else if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
}

// Runs f and returns the text of the IoError it throws ("" when it throws none), failing the test
// when it takes long enough to have waited for a writer.
std::string IoErrorOf(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    try {
        f();
    } catch (const IoError& e) {
        text = e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "it waited";
    return text;
}

struct SpecialCase {
    const char* kind;
    const char* says;
};

TEST(SpecialFiles, AreRefusedAtOnceForReadingAndAsWorkFiles)
{
    // Short names: a socket's path must fit its address.
    const SpecialCase cases[] = {
        {"fifo", "named pipe"},
        {"folder", "Is a directory"},
        {"device", "a device"},
        {"socket", "a socket"},
    };
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(c.kind);
        testing::TempDir dir;
        const std::string path = dir.File("x");
        MakeSpecial(c.kind, path);
        const std::string reading = IoErrorOf([&] { BinaryFile(path, BinaryFile::Mode::Read, "lap file"); });
        EXPECT_NE(reading.find(c.says), std::string::npos) << reading;
        EXPECT_NE(reading.find(path), std::string::npos) << reading;
        const std::string creating =
            IoErrorOf([&] { BinaryFile(path, BinaryFile::Mode::Create, "position work file"); });
        EXPECT_NE(creating.find("position work file"), std::string::npos) << creating;
        EXPECT_NE(creating.find(path), std::string::npos) << creating;
    }
}

TEST(SpecialFiles, AWorkFileIsNeverCreatedThroughALink)
{
    testing::TempDir dir;
    dir.Write("target", "keep me");
    fs::create_symlink(dir.File("target"), dir.File("replytmp.dat"));
    fs::create_symlink(dir.File("missing"), dir.File("speed.dat"));
    for (const char* work : {"replytmp.dat", "speed.dat"}) {
        const std::string text =
            IoErrorOf([&] { BinaryFile(dir.File(work), BinaryFile::Mode::Create, "position work file"); });
        EXPECT_NE(text.find("symbolic link"), std::string::npos) << text;
    }
    EXPECT_EQ(dir.ReadText("target"), "keep me");
    EXPECT_FALSE(dir.Exists("missing"));

    // Nor emptied while it is another name of a file.
    fs::remove(dir.File("replytmp.dat"));
    fs::create_hard_link(dir.File("target"), dir.File("replytmp.dat"));
    const std::string text =
        IoErrorOf([&] { BinaryFile(dir.File("replytmp.dat"), BinaryFile::Mode::Create, "position work file"); });
    EXPECT_NE(text.find("hard links"), std::string::npos) << text;
    EXPECT_EQ(dir.ReadText("target"), "keep me");
}

class AtomicWrite : public ::testing::Test {
protected:
    std::vector<std::string> Hidden() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.Path())) {
            const std::string name = e.path().filename().string();
            if (name[0] == '.')
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::TempDir dir;
};

TEST_F(AtomicWrite, WritesWhereALinkLeadsAndRefusesWhatIsNoRegularFile)
{
    // A link to a file: the file gets the bytes, the link stays a link.
    dir.Write("real.LAP", "old");
    fs::create_symlink("real.LAP", dir.File("link.LAP"));
    WriteFileAtomically(dir.File("link.LAP"), "new", "the lap file");
    EXPECT_EQ(dir.ReadText("real.LAP"), "new");
    EXPECT_TRUE(fs::is_symlink(dir.File("link.LAP")));

    // A dangling link: its target is created.
    fs::create_directory(dir.File("sub"));
    fs::create_symlink("sub/later.LAP", dir.File("dangling.LAP"));
    WriteFileAtomically(dir.File("dangling.LAP"), "made", "the lap file");
    EXPECT_EQ(dir.ReadText("sub/later.LAP"), "made");
    EXPECT_TRUE(fs::is_symlink(dir.File("dangling.LAP")));

    // A link to a device, and a FIFO: refused, left as they are.
    fs::create_symlink("/dev/null", dir.File("device.LAP"));
    const std::string device = IoErrorOf([&] { WriteFileAtomically(dir.File("device.LAP"), "x", "the lap file"); });
    EXPECT_NE(device.find("a device"), std::string::npos) << device;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    MakeSpecial("fifo", dir.File("pipe.LAP"));
    const std::string fifo = IoErrorOf([&] { WriteFileAtomically(dir.File("pipe.LAP"), "x", "the lap file"); });
    EXPECT_NE(fifo.find("named pipe"), std::string::npos) << fifo;
    EXPECT_TRUE(fs::is_fifo(dir.File("pipe.LAP")));
    EXPECT_TRUE(Hidden().empty());
}

TEST_F(AtomicWrite, ALongLegalNameCanBeSaved)
{
    const std::string name = std::string(232, 'n') + ".LAP";  // 236 bytes, under the 255 of a name
    WriteFileAtomically(dir.File(name), "bytes", "the lap file");
    EXPECT_EQ(dir.ReadText(name), "bytes");
}

// The id of a process that has ended and been reaped, so that no running process has it.
pid_t EndedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(AtomicWrite, KeepsTheModeAndRemovesOnlyStaleSaveFiles)
{
    dir.Write("a.LAP", "old");
    fs::permissions(dir.File("a.LAP"), fs::perms(0640));
    const std::string ended = std::to_string(EndedProcessId());
    const std::string running = std::to_string(::getpid());
    // Every hidden file, long unchanged, and whether a save of a.LAP may remove it: only leftovers of
    // ended saves (an earlier version's name of a.LAP's save among them) are removed, never one of a
    // running process or one that a save holds locked, never a user's file that only looks alike.
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {".kestrion-" + ended + "-0.saving", true},
        {".kestrion-" + ended + "-17.saving", true},
        {".a.LAP.writing-" + ended + "-0", true},
        {".kestrion-" + ended + "-1.saving", false},  // held locked below
        {".kestrion-" + running + "-9.saving", false},
        {".a.LAP.writing-" + running + "-3", false},
        {".b.LAP.writing-" + ended + "-0", false},  // not a save of a.LAP
        {".kestrion-" + ended + "-05.saving", false},
        {".kestrion-0" + ended + "-5.saving", false},
        {".kestrion-0-5.saving", false},
        {".kestrion-notes.saving", false},
        {".kestrion-" + ended + "-x.saving", false},
        {".kestrion-" + ended + ".saving", false},
        {".diary.writing-2024-05", false},
        {".notes.writing-draft", false},
        {".writing-1-2", false},
        {".kestrion-.sav", false},
    };
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::vector<std::string> kept;
    for (const auto& c : cases) {
        dir.Write(c.name, "left");
        fs::last_write_time(dir.File(c.name), old);
        if (!c.removed)
            kept.push_back(c.name);
    }
    std::sort(kept.begin(), kept.end());
    const int held = ::open(dir.File(".kestrion-" + ended + "-1.saving").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    WriteFileAtomically(dir.File("a.LAP"), "new", "the lap file");
    ::close(held);
    EXPECT_EQ(dir.ReadText("a.LAP"), "new");
    EXPECT_EQ(fs::status(dir.File("a.LAP")).permissions(), fs::perms(0640));
    EXPECT_EQ(Hidden(), kept);
}

TEST_F(AtomicWrite, ASaveSweepsOnlyTheFolderItWritesInto)
{
    // A save refused before it writes, and a save through a link into another folder, leave the
    // leftovers of the folder they do not write into.
    fs::create_directory(dir.File("other"));
    const std::string leftover = ".kestrion-" + std::to_string(EndedProcessId()) + "-0.saving";
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const std::string& name : {leftover, "other/" + leftover}) {
        dir.Write(name, "left");
        fs::last_write_time(dir.File(name), old);
    }
    MakeSpecial("fifo", dir.File("pipe.LAP"));
    IoErrorOf([&] { WriteFileAtomically(dir.File("pipe.LAP"), "x", "the lap file"); });
    fs::create_symlink("other/b.LAP", dir.File("b.LAP"));
    WriteFileAtomically(dir.File("b.LAP"), "new", "the lap file");
    EXPECT_EQ(dir.ReadText("other/b.LAP"), "new");
    EXPECT_TRUE(fs::exists(dir.File(leftover)));
    EXPECT_FALSE(fs::exists(dir.File("other/" + leftover)));
}

// Runs f in a child process as the unprivileged user "nobody" and returns the text of its IoError.
std::string AsNobody(const std::function<void()>& f)
{
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string text = "no error";
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            text = "cannot drop privileges";
        else
            text = IoErrorOf(f);
        (void)!::write(pipeFds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}

TEST_F(AtomicWrite, RefusesAReadOnlyFileAndKeepsTheOwnerOfAReplacedOne)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user and to give a file to another owner";
    fs::permissions(dir.Path(), fs::perms(0777));
    dir.Write("ro.LAP", "old");
    dir.Write("rw.LAP", "old");
    ASSERT_EQ(::chown(dir.File("ro.LAP").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(dir.File("rw.LAP").c_str(), 65534, 65534), 0);
    fs::permissions(dir.File("ro.LAP"), fs::perms(0444));
    fs::permissions(dir.File("rw.LAP"), fs::perms(0604));

    const std::string text = AsNobody([&] { WriteFileAtomically(dir.File("ro.LAP"), "new", "the lap file"); });
    EXPECT_NE(text.find("read-only"), std::string::npos) << text;
    EXPECT_EQ(dir.ReadText("ro.LAP"), "old");

    // Root saves a file that belongs to someone else: it stays theirs, with its mode.
    WriteFileAtomically(dir.File("rw.LAP"), "new", "the lap file");
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("rw.LAP").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(dir.ReadText("rw.LAP"), "new");
}

// In a shared sticky folder (as /tmp) a link is followed only when it belongs to the user or to
// the folder's owner, as the system follows links there.
TEST_F(AtomicWrite, ALinkOfAnotherUserInASharedStickyFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a link to another user";
    fs::create_directory(dir.File("shared"));
    fs::permissions(dir.File("shared"), fs::perms(01777));
    dir.Write("victim.LAP", "keep me");
    fs::create_symlink(dir.File("victim.LAP"), dir.File("shared/theirs.LAP"));
    ASSERT_EQ(::lchown(dir.File("shared/theirs.LAP").c_str(), 65534, 65534), 0);
    fs::create_symlink(dir.File("victim.LAP"), dir.File("shared/mine.LAP"));

    const std::string text =
        IoErrorOf([&] { WriteFileAtomically(dir.File("shared/theirs.LAP"), "new", "the lap file"); });
    EXPECT_NE(text.find("symbolic link of another user in the shared folder"), std::string::npos) << text;
    EXPECT_EQ(dir.ReadText("victim.LAP"), "keep me");
    EXPECT_TRUE(fs::is_symlink(dir.File("shared/theirs.LAP")));

    WriteFileAtomically(dir.File("shared/mine.LAP"), "new", "the lap file");
    EXPECT_EQ(dir.ReadText("victim.LAP"), "new");

    // The folder's owner may put links there for others: the system follows those too.
    fs::permissions(dir.File("shared"), fs::perms(01777));
    ASSERT_EQ(::chown(dir.File("shared").c_str(), 65534, 65534), 0);
    WriteFileAtomically(dir.File("shared/theirs.LAP"), "by the owner's link", "the lap file");
    EXPECT_EQ(dir.ReadText("victim.LAP"), "by the owner's link");
}

TEST(SignalCleanup, ASignalRemovesTheRegisteredFilesAndStillEndsTheProgram)
{
    testing::TempDir dir;
    dir.Write("work", "x");
    dir.Write("other", "x");
    const pid_t child = ::fork();
    if (child == 0) {
        InstallSignalCleanup();
        RemoveOnSignal registered(dir.File("work"));
        ::raise(SIGTERM);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(dir.Exists("work"));
    EXPECT_TRUE(dir.Exists("other"));
}

TEST(FolderLocks, ABusyFolderIsReportedAndOneFolderNamedTwiceIsLockedOnce)
{
    testing::TempDir dir;
    const GuardedFile lap{dir.Path(), "the lap file \"a.LAP\""};
    const GuardedFile programDir{dir.Path() + "/.", "the program directory"};
    auto held = std::make_unique<FolderLocks>(std::vector<GuardedFile>{lap, programDir}, std::chrono::seconds(0));
    try {
        FolderLocks second({lap}, std::chrono::milliseconds(100));
        ADD_FAILURE() << "a held folder was locked again";
    } catch (const BusyError& e) {
        EXPECT_NE(std::string(e.what()).find("Another Kestrion is using the lap file \"a.LAP\""), std::string::npos)
            << e.what();
    }
    held.reset();
    EXPECT_NO_THROW(FolderLocks({lap}, std::chrono::seconds(0)));
}

TEST(Messages, NamesAreEscapedAndBareLibraryTextsAreWorded)
{
    struct Case {
        std::string name;
        std::string quoted;
    } cases[] = {
        {"plain.LAP", "\"plain.LAP\""},    {std::string("a\0b", 3), "\"a\\0b\""}, {"esc\x1B[2J", "\"esc\\x1B[2J\""},
        {"two\nlines", "\"two\\nlines\""}, {"back\\slash", "\"back\\\\slash\""},  {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Quoted(c.name), c.quoted);

    EXPECT_EQ(ForDisplay("first\nsecond\x07"), "first\nsecond\\x07");
    const std::string memory = TextOfFailure(std::bad_alloc());
    EXPECT_EQ(memory.find("bad_alloc"), std::string::npos) << memory;
    EXPECT_NE(memory.find("memory"), std::string::npos) << memory;
    const std::string files = TextOfFailure(
        fs::filesystem_error("boom", fs::path("/x/a.LAP"), std::make_error_code(std::errc::permission_denied)));
    EXPECT_NE(files.find("\"/x/a.LAP\""), std::string::npos) << files;
    EXPECT_EQ(TextOfFailure(IoError("Cannot read \"a\".")), "Cannot read \"a\".");
}

}  // namespace
}  // namespace kestrion
