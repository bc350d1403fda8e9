#include "lapdata/BinaryFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "lapdata/Errors.h"

namespace kestrion {

BinaryFile::BinaryFile(std::string path, Mode mode, std::string description)
    : m_path(std::move(path)), m_description(std::move(description))
{
    errno = 0;
    m_file = std::fopen(m_path.c_str(), mode == Mode::Read ? "rb" : "wb");
    if (m_file == nullptr)
        Fail(mode == Mode::Read ? "open" : "create", errno);
    // A folder opens for reading on Linux but reads nothing; say what it is instead.
    struct stat info {};
    if (::fstat(fileno(m_file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(m_file);
        m_file = nullptr;
        Fail("open", EISDIR);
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
        throw IoError("Cannot read \"" + m_path + "\" (" + m_description + "): the file ends before offset " +
                      std::to_string(offset + static_cast<std::int64_t>(count)) + '.');
}

void BinaryFile::Write(const void* buffer, std::size_t count)
{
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

void RemoveFileQuietly(const std::string& path)
{
    std::remove(path.c_str());
}

}  // namespace kestrion
