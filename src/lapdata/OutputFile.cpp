#include "lapdata/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "lapdata/Errors.h"

namespace kestrion {

namespace {

// The descriptor is closed and the file removed unless the rename went through.
class TemporaryFile {
public:
    TemporaryFile(const std::string& target, const std::string& what)
    {
        static std::atomic<unsigned> counter{0};
        // A hidden name beside the target, so that the rename stays within one file system.
        const auto slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_path = folder + "." + base + ".writing-" + std::to_string(::getpid()) + '-' + std::to_string(counter++);
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            throw IoError(DescribeIoFailure("write " + what, target, errno));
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
};

std::string WhereFileLies(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        return path;
    const auto target = std::filesystem::canonical(path, error);
    return error ? path : target.string();
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes, const std::string& what)
{
    const std::string target = WhereFileLies(path);
    const auto fail = [&](int errorNumber) { return IoError(DescribeIoFailure("write " + what, path, errorNumber)); };
    TemporaryFile temp(target, what);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(temp.Fd(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw fail(n < 0 ? errno : ENOSPC);
        written += static_cast<std::size_t>(n);
    }
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(temp.Fd(), existing.st_mode & 07777) != 0)
        throw fail(errno);
    if (::fsync(temp.Fd()) != 0 || temp.Close() != 0)
        throw fail(errno);
    if (::rename(temp.Path().c_str(), target.c_str()) != 0)
        throw fail(errno);
    temp.Renamed();
}

}  // namespace kestrion
