/*
 * Makes a temporary folder, names it in the environment and keeps its path in a function-local
 * string for the exit handler.
 */
#include "DataHome.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kestrion::testing {

namespace {

std::string& Folder()
{
    static std::string folder;
    return folder;
}

void RemoveFolder()
{
    std::error_code error;
    if (!Folder().empty())
        std::filesystem::remove_all(Folder(), error);
}

}  // namespace

void IsolateDataHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrion-data-home-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    Folder() = pattern;
    ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    // Registered after the string is constructed, so the handler runs before it is destroyed.
    std::atexit(RemoveFolder);
}

}  // namespace kestrion::testing
