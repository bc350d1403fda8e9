/*
 * Replaces a file in one step. The bytes go to a newly created neighbour of the target, which is
 * synced, closed and only then renamed over the target. A guard object owns the descriptor and the
 * neighbour's name, so an exception at any step before the rename closes and removes it and leaves
 * the target untouched.
 */
#include "cli/OutputFile.h"

#include "lapdata/Errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kestrion::cli {

namespace {

// The descriptor is closed and the file removed unless the rename went through.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target)
    {
        // A hidden name beside the target, so that the rename stays within one file system.
        const auto slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            // For target "out/a.png" and process 812 the first try is "out/.a.png.writing-812-0";
            // a name already taken moves on to "-1", and so on.
            m_path = folder + "." + base + ".writing-" + std::to_string(::getpid()) + '-' + std::to_string(attempt);
            // O_EXCL makes the open fail on an existing file, so a file the destructor removes is
            // one created here.
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            throw IoError(DescribeIoFailure("create", target, errno));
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
        // Cleared even when close fails, so that the destructor does not close the same descriptor
        // number twice.
        m_fd = -1;
        return result;
    }
    void Renamed() { m_renamed = true; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_renamed = false;
};

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    TemporaryFile temp(path);
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take only part of the bytes, so each round continues after those already
        // written. Empty input skips the loop and yields an empty file.
        const ssize_t n = ::write(temp.Fd(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw IoError(DescribeIoFailure("write", path, n < 0 ? errno : ENOSPC));
        written += static_cast<std::size_t>(n);
    }
    // The sync comes before the rename, so that the target's name does not come to stand for data
    // still unwritten.
    if (::fsync(temp.Fd()) != 0 || temp.Close() != 0)
        throw IoError(DescribeIoFailure("write", path, errno));
    if (::rename(temp.Path().c_str(), path.c_str()) != 0)
        throw IoError(DescribeIoFailure("write", path, errno));
    temp.Renamed();
}

}  // namespace kestrion::cli
