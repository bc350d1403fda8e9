#pragma once

#include <string>

namespace kestrion {

// Makes SIGINT, SIGTERM and SIGHUP remove the files registered below before the program ends as
// the signal would end it, and ignores SIGXFSZ, so that a write past the file size limit fails
// as an error instead. The program entry calls this once.
void InstallSignalCleanup();

// Registers a file (a temporary save file, an import's work file) for removal should a signal end
// the program while this object lives. Removes nothing itself. Files that are not regular files
// are left alone.
class RemoveOnSignal {
public:
    explicit RemoveOnSignal(const std::string& path);
    ~RemoveOnSignal();
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

private:
    int m_slot = -1;
};

}  // namespace kestrion
