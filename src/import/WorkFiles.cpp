/*
 * Keeps an import's work files apart from the files a command reads or writes, and clears them
 * away when the import fails. The refusals all rest on LeadsTo, which compares where paths lead
 * rather than how they are spelled. A WorkFileSession makes its checks first, then sets up one
 * signal cleanup for each work file; its destructor deletes the files only when a new exception is
 * unwinding. The guard functions pair a folder with the words that describe what it protects.
 */
#include "import/WorkFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

#include "import/DirectoryFile.h"
#include "import/ImportReplay.h"
#include "import/LapSpeeds.h"
#include "import/ReadReplay.h"
#include "import/Refusal.h"
#include "import/RunInsertion.h"
#include "import/TrackTable.h"
#include "lapdata/Errors.h"
#include "lapdata/FileNames.h"
#include "lapdata/OutputFile.h"

namespace kestrion {

namespace {

std::vector<std::string> WorkFilePaths(const ProgramState& state)
{
    return {InProgramDir(state, kPositionWorkFile), InProgramDir(state, kSpeedWorkFile)};
}

// Every file that the program keeps in ProgramDir: its tables and the import's work and trace files.
std::vector<std::string> ProgramFilePaths(const ProgramState& state)
{
    std::vector<std::string> paths = WorkFilePaths(state);
    for (const char* name :
         {kTrackTableFile, kDirectoryFile, kSpeedTraceFile, kReplayTraceFile, kRunTraceFile, kPpuTraceFile})
        paths.push_back(InProgramDir(state, name));
    return paths;
}

bool SameFile(const std::string& a, const std::string& b)
{
    // Inode numbers repeat across file systems, so the device must match as well. stat follows
    // links, so symbolic and hard links both count as the same file. If either path is missing the
    // answer is false, which is why LeadsTo also compares names.
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// True when path, its links followed, is the same file as other, or (while other does not exist)
// other's name in other's folder.
bool LeadsTo(const std::string& path, const std::string& other)
{
    // While TrackDat.Dat does not exist, "prog/TrackDat.Dat" and "prog/../prog/TrackDat.Dat" still
    // match: the file names are equal and both folders have one identity, however they are
    // written.
    const std::string target = WhereFileLies(path);
    return SameFile(target, other) ||
           (FileNameOf(target) == FileNameOf(other) && SameFile(FolderOf(target), FolderOf(other)));
}

}  // namespace

bool IsWorkFile(const std::string& path, const ProgramState& state)
{
    const auto paths = WorkFilePaths(state);
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& work) { return LeadsTo(path, work); });
}

void RefuseOutputOverInputs(const std::string& outPath, const std::vector<std::string>& inputs,
                            const ProgramState& state)
{
    for (const std::string& input : inputs) {
        if (LeadsTo(outPath, input))
            throw Refusal("The output " + Quoted(outPath) + " is the file " + Quoted(input) +
                          " that this command reads; nothing was written. Choose another name for the output.");
    }
    for (const std::string& own : ProgramFilePaths(state)) {
        if (LeadsTo(outPath, own))
            throw Refusal("The output " + Quoted(outPath) + " is " + Quoted(FileNameOf(own)) +
                          " of the program directory " + Quoted(state.ProgramDir) +
                          ", which the program keeps for itself; nothing was written. Choose another name for the "
                          "output.");
    }
}

void RefuseWorkFile(const std::string& path, const std::string& what, const ProgramState& state)
{
    // The message puts "The" in front of what, so callers pass it without an article, as in
    // "replay".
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
    // Following the links first makes two links in different folders that lead to one lap file
    // give the folder of that file, not their own.
    return {FolderOf(WhereFileLies(lapFilePath)), "the lap file " + Quoted(lapFilePath)};
}

WorkFileSession::WorkFileSession(const ProgramState& state, const std::vector<std::string>& replays,
                                 const std::string& lapFilePath)
    : m_exceptionsAtStart(std::uncaught_exceptions())
{
    // These checks must stay ahead of everything else. A constructor that throws gets no
    // destructor call, so a refused session deletes nothing, even when a replay is itself a work
    // file.
    for (const std::string& replay : replays)
        RefuseWorkFile(replay, "replay", state);
    if (!lapFilePath.empty())
        RefuseWorkFile(lapFilePath, "lap file", state);
    // The paths are copied here, so the destructor needs neither the state nor its ProgramDir to
    // be unchanged.
    m_paths = WorkFilePaths(state);
    for (const std::string& path : m_paths)
        m_onSignal.push_back(std::make_unique<RemoveOnSignal>(path));
}

WorkFileSession::~WorkFileSession()
{
    // The counts are compared because a session may be created while another exception is already
    // unwinding. From 0 to 1 means that this import failed; 1 at both ends means that it did not,
    // and the files stay. The signal cleanups are members, so they last until this body is done.
    if (std::uncaught_exceptions() <= m_exceptionsAtStart)
        return;
    // Only regular files: a link or a pipe planted under a work file's name was refused, not made.
    for (const std::string& path : m_paths) {
        struct stat info {};
        // lstat describes the link itself; stat would describe its target, and a link to a regular
        // file would pass the test. A work file not yet made fails lstat and is skipped.
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(path.c_str());
    }
}

}  // namespace kestrion
