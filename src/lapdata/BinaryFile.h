#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kestrion {

// What a file of this st_mode is, in words ("a folder", "a named pipe (FIFO)", ...), for a refusal.
const char* KindOfFile(unsigned mode);

// A file opened for one command and closed by the destructor. Every failure throws IoError with a
// text that names the file (by the description given at opening) and the system's reason.
class BinaryFile {
public:
    enum class Mode { Read, Create };

    // Read opens an existing file; Create makes it anew, empty (an existing file is truncated).
    // Either refuses at once a path that is not a regular file (a folder, FIFO, device or socket),
    // and Create refuses a symbolic link too: nothing waits, and nothing is written elsewhere.
    BinaryFile(std::string path, Mode mode, std::string description);
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    const std::string& Path() const { return m_path; }
    // The file's descriptor, for positioned reads (pread) that leave the stream's position alone.
    int Descriptor() const { return fileno(m_file); }
    std::int64_t Size();
    void Seek(std::int64_t offset);
    // Reads up to count bytes; fewer only at the end of the file.
    std::size_t ReadSome(void* buffer, std::size_t count);
    // Reads exactly count bytes at offset or throws (a file that ends before them is an error).
    void ReadAt(std::int64_t offset, void* buffer, std::size_t count);
    void Write(const void* buffer, std::size_t count);
    // Flushes and closes, reporting a failure; the destructor closes silently.
    void Close();

private:
    [[noreturn]] void Fail(const std::string& action, int errorNumber) const;
    [[noreturn]] void RefuseKind(const std::string& action, unsigned mode) const;

    std::string m_path;
    std::string m_description;
    std::FILE* m_file = nullptr;
};

// Deletes a file, ignoring every failure (the work files are removed this way).
void RemoveFileQuietly(const std::string& path);

}  // namespace kestrion
