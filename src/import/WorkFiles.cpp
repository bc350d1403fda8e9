#include "import/WorkFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>

#include "import/LapSpeeds.h"
#include "import/ReadReplay.h"
#include "import/Refusal.h"
#include "lapdata/Errors.h"
#include "lapdata/OutputFile.h"

namespace kestrion {

namespace {

std::vector<std::string> WorkFilePaths(const ProgramState& state)
{
    return {InProgramDir(state, kPositionWorkFile), InProgramDir(state, kSpeedWorkFile)};
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsWorkFile(const std::string& path, const ProgramState& state)
{
    const std::string target = WhereFileLies(path);
    for (const std::string& work : WorkFilePaths(state)) {
        // The same file, or (while the work file does not exist) its name in the same folder.
        if (SameFile(target, work) ||
            (BaseName(target) == BaseName(work) && SameFile(FolderOf(target), FolderOf(work))))
            return true;
    }
    return false;
}

void RefuseWorkFile(const std::string& path, const std::string& what, const ProgramState& state)
{
    if (IsWorkFile(path, state))
        throw Refusal("The " + what + " " + Quoted(path) + " is a work file of the import in " +
                      Quoted(state.ProgramDir) + ", which every import overwrites and deletes; nothing was done. " +
                      "Rename it, or choose another name.");
}

std::string DescribeImport(const ProgramState& state)
{
    return "Importing the replay " + Quoted(state.ReplayFileName) + " of the track " +
           Quoted(state.ReplayTrackName.View()) + ", with " + std::to_string(state.LapUnits) + " position units and " +
           ShortestText(state.TrackLength.ToDouble()) + " feet a lap.";
}

GuardedFile ProgramDirGuard(const ProgramState& state)
{
    return {state.ProgramDir, "the program directory " + Quoted(state.ProgramDir), true};
}

GuardedFile LapFileGuard(const std::string& lapFilePath)
{
    return {FolderOf(WhereFileLies(lapFilePath)), "the lap file " + Quoted(lapFilePath)};
}

WorkFileSession::WorkFileSession(const ProgramState& state, const std::vector<std::string>& replays,
                                 const std::string& lapFilePath)
    : m_exceptionsAtStart(std::uncaught_exceptions())
{
    for (const std::string& replay : replays)
        RefuseWorkFile(replay, "replay", state);
    if (!lapFilePath.empty())
        RefuseWorkFile(lapFilePath, "lap file", state);
    m_paths = WorkFilePaths(state);
    for (const std::string& path : m_paths)
        m_onSignal.push_back(std::make_unique<RemoveOnSignal>(path));
}

WorkFileSession::~WorkFileSession()
{
    if (std::uncaught_exceptions() <= m_exceptionsAtStart)
        return;
    // Only regular files: a link or a pipe planted under a work file's name was refused, not made.
    for (const std::string& path : m_paths) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(path.c_str());
    }
}

}  // namespace kestrion
