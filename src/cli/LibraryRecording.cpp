/*
 * Carries imported replays into the run library after their runs are saved. An ImportWatch follows
 * one import, passing the blocks read to a fingerprinter and holding the captured positions, and
 * later turns them into a record. RecordImportedRuns stores those records and reports failures on
 * call.err instead of throwing them.
 */
#include "cli/LibraryRecording.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <ostream>
#include <utility>

#include "cli/LibraryAccess.h"
#include "lapdata/Errors.h"
#include "library/ImportRecording.h"

namespace kestrion::cli {

namespace {

std::int64_t SizeOfReplay(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw IoError(DescribeIoFailure("open the replay", path, errno));
    return info.st_size;
}

}  // namespace

// The size is taken from m_path because replayPath has been moved from, so the class must declare
// m_path before m_fingerprinter.
ImportWatch::ImportWatch(std::string replayPath) : m_path(std::move(replayPath)), m_fingerprinter(SizeOfReplay(m_path))
{
    // The capture keeps the address of this object, which must therefore stay in place;
    // WatchOfImport puts it on the heap.
    m_capture.blocks = this;
}

void ImportWatch::BlockRead(std::int64_t offset, const std::uint8_t* bytes, std::size_t size)
{
    m_fingerprinter.BlockRead(offset, bytes, size);
}

ImportRecord ImportWatch::Record(const TLapData& data, int run, const std::string& setup)
{
    if (!m_capture.captured)
        throw Error("The import of " + Quoted(m_path) + " handed over no positions for the run library.");
    ImportRecord record = RecordOfImport(m_path, m_capture, m_fingerprinter.Finish(m_path), data, run);
    record.setup = setup;
    return record;
}

std::unique_ptr<ImportWatch> WatchOfImport(const std::string& replayPath)
{
    try {
        return std::make_unique<ImportWatch>(replayPath);
    } catch (const IoError&) {
        // Null keeps the replay's place in the list, and RecordImportedRuns reports it.
        return nullptr;
    }
}

void RecordImportedRuns(const CommandCall& call, const TLapData& data, int firstRun,
                        std::vector<std::unique_ptr<ImportWatch>>& watches)
{
    if (watches.empty())
        return;
    std::string path;
    try {
        path = LibraryPath(call);
        RunLibrary library(path, RunLibrary::Access::ReadWrite);
        for (std::size_t i = 0; i < watches.size(); ++i) {
            // Watches match runs by position: with firstRun 4, the third watch belongs to run 6.
            const int run = firstRun + static_cast<int>(i);
            // Caught inside the loop, so one failed run does not stop the next.
            try {
                if (watches[i] == nullptr)
                    throw IoError("The replay's size could not be read.");
                library.Record(watches[i]->Record(data, run, data.Setup(run).Str()));
            } catch (const std::exception& e) {
                call.err << "kestrion-cli: run " << run << " was saved but not recorded in the run library "
                         << Quoted(path) << ": " << ForDisplay(TextOfFailure(e)) << '\n';
            }
        }
    } catch (const std::exception& e) {
        call.err << "kestrion-cli: " << (watches.size() == 1 ? "the run was" : "the runs were")
                 << " saved but not recorded in the run library" << (path.empty() ? "" : " " + Quoted(path)) << ": "
                 << ForDisplay(TextOfFailure(e)) << '\n';
    }
}

}  // namespace kestrion::cli
