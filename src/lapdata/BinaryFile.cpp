#include "lapdata/BinaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "lapdata/Errors.h"

namespace kestrion {

namespace {

// What a file that is not a regular one is, for the message that refuses it.

}  // namespace

BinaryFile::BinaryFile(std::string path, Mode mode, std::string description)
    : m_path(std::move(path)), m_description(std::move(description))
{
    // Opened without blocking, so a FIFO or a device is refused at once instead of waiting for
    // a writer; a file that is created is never reached through a symbolic link.
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (mode == Mode::Read) {
        flags |= O_RDONLY;
    } else {
        flags |= O_WRONLY | O_CREAT | O_NOFOLLOW;
        struct stat existing {};
        if (::lstat(m_path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
            RefuseKind("create", existing.st_mode);
    }
    errno = 0;
    const int fd = ::open(m_path.c_str(), flags, 0666);
    if (fd < 0) {
        // A socket cannot be opened at all, and a link planted in the moment since the check above
        // stops O_NOFOLLOW: say what the path is rather than the bare reason.
        const int error = errno;
        struct stat what {};
        const int found = mode == Mode::Read ? ::stat(m_path.c_str(), &what) : ::lstat(m_path.c_str(), &what);
        if ((error == ENXIO || error == ELOOP) && found == 0 && !S_ISREG(what.st_mode))
            RefuseKind(mode == Mode::Read ? "open" : "create", what.st_mode);
        Fail(mode == Mode::Read ? "open" : "create", error);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        Fail(mode == Mode::Read ? "open" : "create", error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        RefuseKind(mode == Mode::Read ? "open" : "create", info.st_mode);
    }
    // Emptying a file that has other names would empty them too.
    if (mode == Mode::Create && info.st_nlink > 1) {
        ::close(fd);
        throw IoError("Cannot create the " + m_description + " " + Quoted(m_path) +
                      ": a file of that name exists under other names too (hard links), and is left as it is.");
    }
    if ((mode == Mode::Create && ::ftruncate(fd, 0) != 0) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        Fail("create", error);
    }
    m_file = ::fdopen(fd, mode == Mode::Read ? "rb" : "wb");
    if (m_file == nullptr) {
        const int error = errno;
        ::close(fd);
        Fail("open", error);
    }
}

BinaryFile::~BinaryFile()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

std::int64_t BinaryFile::Size()
{
    struct stat info {};
    if (::fstat(fileno(m_file), &info) != 0)
        Fail("find the size of", errno);
    return static_cast<std::int64_t>(info.st_size);
}

void BinaryFile::Seek(std::int64_t offset)
{
    errno = 0;
    if (offset < 0 || ::fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0)
        Fail("position in", offset < 0 ? EINVAL : errno);
}

std::size_t BinaryFile::ReadSome(void* buffer, std::size_t count)
{
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, count, m_file);
    if (got < count && std::ferror(m_file) != 0)
        Fail("read", errno);
    return got;
}

void BinaryFile::ReadAt(std::int64_t offset, void* buffer, std::size_t count)
{
    Seek(offset);
    if (ReadSome(buffer, count) != count)
        throw IoError("Cannot read " + Quoted(m_path) + " (" + m_description + "): the file ends before offset " +
                      std::to_string(offset + static_cast<std::int64_t>(count)) + '.');
}

void BinaryFile::Write(const void* buffer, std::size_t count)
{
    // Nothing to write may come with no buffer at all, which fwrite must not be given.
    if (count == 0)
        return;
    errno = 0;
    if (std::fwrite(buffer, 1, count, m_file) != count)
        Fail("write", errno);
}

void BinaryFile::Close()
{
    if (m_file == nullptr)
        return;
    errno = 0;
    const bool flushed = std::fflush(m_file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!flushed)
        Fail("write", flushError);
    if (!closed)
        Fail("close", errno);
}

void BinaryFile::Fail(const std::string& action, int errorNumber) const
{
    std::string text = DescribeIoFailure(action + " the " + m_description, m_path, errorNumber);
    throw IoError(text);
}

void BinaryFile::RefuseKind(const std::string& action, unsigned mode) const
{
    const auto kind = static_cast<mode_t>(mode);
    if (S_ISDIR(kind))
        Fail(action, EISDIR);
    throw IoError("Cannot use the " + m_description + " " + Quoted(m_path) + ": it is " + KindOfFile(kind) +
                  ", not a regular file.");
}

void RemoveFileQuietly(const std::string& path)
{
    std::remove(path.c_str());
}

const char* KindOfFile(unsigned mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe (FIFO)";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "not a regular file";
}

}  // namespace kestrion
