#pragma once

#include <filesystem>

#include "TempDir.h"

namespace kestrion::testing {

// A fresh program directory made the current directory for the test, as the program takes its
// directory from the current one at start-up; the previous current directory comes back after.
class CurrentProgramDir {
public:
    CurrentProgramDir() : m_previous(std::filesystem::current_path()) { std::filesystem::current_path(m_dir.Path()); }
    ~CurrentProgramDir() { std::filesystem::current_path(m_previous); }
    CurrentProgramDir(const CurrentProgramDir&) = delete;
    CurrentProgramDir& operator=(const CurrentProgramDir&) = delete;

    const TempDir& Dir() const { return m_dir; }
    std::string Path() const { return std::filesystem::current_path().string(); }

private:
    std::filesystem::path m_previous;
    TempDir m_dir;
};

}  // namespace kestrion::testing
