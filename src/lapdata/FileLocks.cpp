/*
 * Locks a set of folders for as long as the object lives. The constructor opens them all and drops
 * duplicates, sorts what is left, then locks one after another against a single deadline. The open
 * descriptors carry the locks, so closing them is the release, both on failure and in the
 * destructor.
 */
#include "lapdata/FileLocks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <tuple>

#include "lapdata/Errors.h"

namespace kestrion {

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // The root keeps its slash, since substr(0, 0) would give an empty path.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

namespace {

struct OpenFolder {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
    std::string description;
    bool isFolder = false;
};

// EWOULDBLOCK and EINTR must stay out of this list: the constructor retries on them, while an
// error listed here lets it go on without the lock.
bool LocksUnsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == EBADF;
}

}  // namespace

FolderLocks::FolderLocks(const std::vector<GuardedFile>& files, std::chrono::milliseconds wait)
{
    std::vector<OpenFolder> folders;
    // A constructor that throws never reaches its destructor, so each throw below has to close the
    // descriptors itself.
    const auto closeAll = [&folders] {
        for (const OpenFolder& f : folders)
            ::close(f.fd);
    };
    for (const GuardedFile& file : files) {
        const int fd = ::open(file.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            // Kept before the closes, which may change errno.
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            closeAll();
            throw IoError(DescribeIoFailure("use the folder of " + file.description, file.folder, error));
        }
        // Two paths can lead to one folder. A second flock through another descriptor would
        // conflict with the first even in this process, and the command would wait for itself.
        const bool seen = std::any_of(folders.begin(), folders.end(), [&](const OpenFolder& f) {
            return f.device == info.st_dev && f.inode == info.st_ino;
        });
        if (seen)
            ::close(fd);
        else
            folders.push_back({fd, info.st_dev, info.st_ino, file.folder, file.description, file.isFolder});
    }
    std::sort(folders.begin(), folders.end(), [](const OpenFolder& a, const OpenFolder& b) {
        return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
    });

    // All folders share this deadline: with a wait of 2000 ms, 1500 ms spent on the first leaves
    // 500 ms for the rest.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        for (;;) {
            if (::flock(folders[i].fd, LOCK_EX | LOCK_NB) == 0 || LocksUnsupported(errno))
                break;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                const int error = errno;
                closeAll();  // closing releases the locks already taken
                if (error != EWOULDBLOCK)
                    throw IoError(
                        DescribeIoFailure("lock the folder of " + folders[i].description, folders[i].path, error));
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
                // A folder is named once: "the lock of its folder" is said only of a file in it.
                throw BusyError("Another Kestrion is using " + folders[i].description +
                                (folders[i].isFolder ? std::string() : " (it holds the lock of its folder)") +
                                (seconds > 0
                                     ? "; waited " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds")
                                     : std::string()) +
                                ". Try again when it has finished.");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The destructor takes over the descriptors only here, once the loop has passed every folder.
    for (const OpenFolder& f : folders)
        m_fds.push_back(f.fd);
}

FolderLocks::~FolderLocks()
{
    for (const int fd : m_fds)
        ::close(fd);
}

}  // namespace kestrion
