#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace kestrion {

// A file that a command reads and then replaces, and the words that name it in messages.
struct GuardedFile {
    std::string folder;       // the folder whose lock guards it
    std::string description;  // e.g. "the lap file \"a.LAP\""
    bool isFolder = false;    // the file is the folder itself (the program directory)
};

// The folder of a file as a rename into it sees it: the part of the path before its last "/",
// "." for a bare name, "/" for a file in the root.
std::string FolderOf(const std::string& path);

// Exclusive advisory locks (flock) on folders, held from construction to destruction, so that two
// Kestrion programs never read and replace the same files at once. The folder is locked rather
// than the file, since a save renames a new file over the old one. Each folder is locked once
// and all in one fixed order (by device and inode), so two commands that need the same folders
// cannot wait for each other. With a wait of zero a busy folder throws BusyError at once;
// otherwise the lock is tried again until the wait has passed. A folder whose file system does not
// offer locks is used unlocked. Throws IoError when a folder cannot be opened.
class FolderLocks {
public:
    FolderLocks(const std::vector<GuardedFile>& files, std::chrono::milliseconds wait);
    ~FolderLocks();
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

private:
    std::vector<int> m_fds;
};

}  // namespace kestrion
