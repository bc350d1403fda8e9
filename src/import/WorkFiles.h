#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "lapdata/FileLocks.h"
#include "lapdata/ProgramState.h"
#include "lapdata/SignalCleanup.h"

namespace kestrion {

// True when path (its links followed) is one of the import's work files in ProgramDir, by name or
// as the same file under another name.
bool IsWorkFile(const std::string& path, const ProgramState& state);

// Throws Refusal, naming the file and what it was given as (e.g. "the replay"), when path is one of
// the work files: an import would overwrite or delete it.
void RefuseWorkFile(const std::string& path, const std::string& what, const ProgramState& state);

// Throws Refusal, before anything is written, when outPath (its links followed) is the same file
// as one of the inputs of the command, or one of the files the program keeps in ProgramDir (by
// identity, a hard link included, or by name in the same folder while it does not exist), so that
// an output cannot replace what it was made from.
void RefuseOutputOverInputs(const std::string& outPath, const std::vector<std::string>& inputs,
                            const ProgramState& state);

// The lock that guards the program directory: its work files and "TrackDat.Dat".
GuardedFile ProgramDirGuard(const ProgramState& state);

// The lock that guards a lap file (its folder, where its links lead).
GuardedFile LapFileGuard(const std::string& lapFilePath);

// Where an import stood when its arithmetic failed: the replay, its track and the track's
// constants, for the line that follows the failure's own text.
std::string DescribeImport(const ProgramState& state);

// One import's use of the work files. Created before the import: it refuses replays and a lap
// file that are work files themselves (before anything is touched), then, while it lives, a signal
// that ends the program removes the work files. When it goes because an exception ends the import,
// it removes them too. After a refusal without an exception (a replay of another track, a full
// record) the work files stay as the import left them. The caller holds the program directory's
// lock (ProgramDirGuard) for as long as the session lives.
class WorkFileSession {
public:
    WorkFileSession(const ProgramState& state, const std::vector<std::string>& replays,
                    const std::string& lapFilePath = {});
    ~WorkFileSession();
    WorkFileSession(const WorkFileSession&) = delete;
    WorkFileSession& operator=(const WorkFileSession&) = delete;

private:
    std::vector<std::string> m_paths;
    std::vector<std::unique_ptr<RemoveOnSignal>> m_onSignal;
    int m_exceptionsAtStart = 0;
};

}  // namespace kestrion
