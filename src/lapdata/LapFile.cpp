#include "lapdata/LapFile.h"

#include "lapdata/Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace kestrion {

namespace {

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Closes the descriptor and removes the temporary file unless the save went through.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target)
    {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = FolderOf(target) + "/." + BaseName(target) + ".saving-" + std::to_string(::getpid()) + '-' +
                     std::to_string(counter++);
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0 || errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            throw IoError(DescribeIoFailure("save the lap file", target, errno));
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_kept)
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
    void Keep() { m_kept = true; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_kept = false;
};

}  // namespace

void WriteLapFileAtomically(const std::string& path, const TLapData& data)
{
    auto image = LapFileImage(data);
    image[0] = kStatusSaved;
    image[1] = image[2] = image[3] = 0;

    TemporaryFile temp(path);
    std::size_t written = 0;
    while (written < image.size()) {
        const ssize_t n = ::write(temp.Fd(), image.data() + written, image.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw IoError(DescribeIoFailure("write the lap file", path, n < 0 ? errno : ENOSPC));
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(temp.Fd()) != 0)
        throw IoError(DescribeIoFailure("write the lap file", path, errno));
    if (temp.Close() != 0)
        throw IoError(DescribeIoFailure("write the lap file", path, errno));
    if (::rename(temp.Path().c_str(), path.c_str()) != 0)
        throw IoError(DescribeIoFailure("save the lap file", path, errno));
    temp.Keep();
}

void LoadCheckedLapFile(const std::string& path, TLapData& data)
{
    auto image = std::make_unique<TLapData>();
    ReadLapFile(path, *image);
    const std::string fault = CheckLapDataBounds(*image);
    if (!fault.empty())
        throw FormatError("The lap file \"" + path + "\" cannot be opened: " + fault + '.');
    data = *image;
}

}  // namespace kestrion
