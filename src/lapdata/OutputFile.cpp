#include "lapdata/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "lapdata/BinaryFile.h"
#include "lapdata/Errors.h"
#include "lapdata/FileLocks.h"
#include "lapdata/SignalCleanup.h"

namespace kestrion {

namespace {

constexpr std::string_view kTempPrefix = ".kestrion-";
constexpr std::string_view kTempSuffix = ".saving";

// The temporary file of one save. A short name of its own (not the target's name with more
// added), so that it fits the file system's limit whatever the target is called. It is locked
// while the save runs, which tells a later save that it is not a leftover. The descriptor is
// closed and the file removed unless the rename went through.
class TemporaryFile {
public:
    TemporaryFile(const std::string& folder, const std::string& fail)
    {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_path = folder + '/' + std::string(kTempPrefix) + std::to_string(::getpid()) + '-' +
                     std::to_string(counter++) + std::string(kTempSuffix);
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            throw IoError(fail + ": " + DescribeIoFailure("create a temporary file in", folder, errno));
        ::flock(m_fd, LOCK_EX | LOCK_NB);
        m_onSignal = std::make_unique<RemoveOnSignal>(m_path);
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_renamed)
            ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    int Close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }
    void Renamed() { m_renamed = true; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_renamed = false;
    std::unique_ptr<RemoveOnSignal> m_onSignal;
};

// Flushes the folder's entries, so that the rename survives a power loss. File systems that cannot
// flush a folder say so with EINVAL; their renames are as durable as they get.
int SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
    ::close(fd);
    return result;
}

// The number that text writes in plain decimal, as the program writes process ids and counters
// (no sign, no leading zero); nothing for any other text.
std::optional<unsigned long> DecimalNumber(std::string_view text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos ||
        (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    return std::stoul(std::string(text));
}

// The process id in the name of a save file of target: ".kestrion-PID-N.saving", or
// ".TARGET.writing-PID-N" as earlier versions named it; nothing for every other name.
std::optional<pid_t> SaveFileProcess(std::string_view name, std::string_view target)
{
    std::string_view numbers;
    if (name.starts_with(kTempPrefix) && name.ends_with(kTempSuffix)) {
        numbers = name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
    } else {
        const std::string earlier = '.' + std::string(target) + ".writing-";
        if (!name.starts_with(earlier))
            return std::nullopt;
        numbers = name.substr(earlier.size());
    }
    const std::size_t dash = numbers.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const auto pid = DecimalNumber(numbers.substr(0, dash));
    if (!pid || *pid == 0 || !DecimalNumber(numbers.substr(dash + 1)))
        return std::nullopt;
    return static_cast<pid_t>(*pid);
}

// Whether no process has the id; one that we may not signal still runs.
bool ProcessEnded(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string WhereFileLies(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        // The system's rule for shared folders such as /tmp: a link in a sticky folder that anyone
        // may write is followed only when it belongs to the user or to the folder's owner, so that
        // no one can plant a link there that leads a write into another user's files.
        struct stat folder {};
        if (::stat(FolderOf(current).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
            (folder.st_mode & S_IWOTH) != 0 && info.st_uid != ::geteuid() && info.st_uid != folder.st_uid)
            throw IoError("Cannot use " + Quoted(path) + ": " +
                          (current == path ? std::string("it") : "the link " + Quoted(current) + " on its way") +
                          " is a symbolic link of another user in the shared folder " + Quoted(FolderOf(current)) +
                          ", and the system follows no such link; nothing was done with it.");
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        if (n < 0)
            return current;
        const std::string link(target, static_cast<std::size_t>(n));
        current = !link.empty() && link[0] == '/' ? link : FolderOf(current) + '/' + link;
    }
    throw IoError(DescribeIoFailure("follow the symbolic links of", path, ELOOP));
}

FileStamp StampOfFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {true,
            static_cast<unsigned long long>(info.st_dev),
            static_cast<unsigned long long>(info.st_ino),
            static_cast<long long>(info.st_size),
            static_cast<long long>(info.st_mtim.tv_sec),
            static_cast<long long>(info.st_mtim.tv_nsec)};
}

void RemoveStaleSaveFiles(const std::string& folder, std::string_view target)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const auto pid = SaveFileProcess(entry->d_name, target);
        if (!pid || !ProcessEnded(*pid))
            continue;
        const int fd = ::openat(::dirfd(dir.get()), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        // A lock that is held means a save still uses the file, whatever its name says.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
        ::close(fd);
    }
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, const std::string& what)
{
    const std::string fail = "Cannot write " + what + " " + Quoted(path);
    const auto failWith = [&](int errorNumber) {
        return IoError(DescribeIoFailure("write " + what, path, errorNumber));
    };
    const std::string target = WhereFileLies(path);
    const std::string shownTarget =
        target == path ? std::string() : " (the file its link leads to, " + Quoted(target) + ")";

    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode))
        throw failWith(EISDIR);
    if (replacing && !S_ISREG(existing.st_mode))
        throw IoError(fail + shownTarget + ": it is " + KindOfFile(existing.st_mode) +
                      ", not a regular file, and is left as it is.");
    if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        throw IoError(fail + shownTarget + ": " + std::strerror(errno) +
                      ". The file is read-only for you, so it is not replaced; save under another name, or make "
                      "it writable first.");

    const std::string folder = FolderOf(target);
    RemoveStaleSaveFiles(folder, std::string_view(target).substr(target.rfind('/') + 1));
    TemporaryFile temp(folder, fail);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(temp.Fd(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw failWith(n < 0 ? errno : ENOSPC);
        written += static_cast<std::size_t>(n);
    }
    // A new file gets the permissions that the user's umask gives; a replaced one keeps its own.
    mode_t mode = 0;
    if (replacing) {
        mode = existing.st_mode & 07777;
        // Only the owner may be given away, by root; a group of the user's own is kept either way.
        if ((existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
            ::fchown(temp.Fd(), existing.st_uid, existing.st_gid) != 0 && existing.st_uid != ::geteuid())
            throw IoError(fail + shownTarget +
                          ": it belongs to another user, whom a new file written by you cannot keep as its owner; "
                          "it is left as it is.");
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(temp.Fd(), mode) != 0)
        throw failWith(errno);
    if (::fsync(temp.Fd()) != 0)
        throw failWith(errno);
    // The lock on the temporary file is held until it has its final name.
    if (::rename(temp.Path().c_str(), target.c_str()) != 0)
        throw failWith(errno);
    temp.Renamed();
    if (temp.Close() != 0)
        throw failWith(errno);
    if (const int error = SyncFolder(folder); error != 0)
        throw IoError(DescribeIoFailure("flush the folder after writing " + what + " to", path, error) +
                      " The file was written, but a power loss might still undo it.");
}

}  // namespace kestrion
