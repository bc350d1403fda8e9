#pragma once

#include <string>
#include <string_view>

namespace kestrion {

// The file that path names once its symbolic links are followed, a dangling one included (the
// file it would create); path itself when it is no link. Throws IoError when the links loop, and
// when a link lies in a sticky folder that anyone may write (such as /tmp) and belongs neither to
// the user nor to the folder's owner: the system does not follow such links either.
std::string WhereFileLies(const std::string& path);

// Writes bytes to path through a temporary file in the same folder that is flushed to disk and
// renamed over path, then the folder is flushed too, so path holds either its previous content or
// all of the new bytes, even after a power loss. A path reached through symbolic links is written
// where they lead (created there when missing), so the links stay. A replaced file keeps its owner
// and permissions. Refuses, with IoError naming path and `what` (e.g. "the lap file"), a target
// that is not a regular file (a device, a FIFO, a folder) and a file that the user may not write;
// the temporary file is removed on every failure and when a signal ends the program. Temporary
// files are named ".kestrion-PID-N.saving"; the leftovers of ended saves are removed by the next
// save into the folder (see RemoveStaleSaveFiles).
void WriteFileAtomically(const std::string& path, std::string_view bytes, const std::string& what = "the file");

// What tells whether a file was replaced or changed: which file the name leads to, its size and
// the time of its last change. Two stamps of one unchanged file are equal.
struct FileStamp {
    bool exists = false;
    unsigned long long device = 0, inode = 0;
    long long size = 0, changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file that path names, its links followed; exists is false when there is none.
FileStamp StampOfFile(const std::string& path);

// Removes the leftovers of ended saves of the file named target in folder: files named exactly as
// a save names its temporary file (".kestrion-PID-N.saving", or ".TARGET.writing-PID-N" of earlier
// versions) whose process no longer runs and that no one holds locked. Every other file stays.
// Failures are ignored: they are leftovers, not the user's data.
void RemoveStaleSaveFiles(const std::string& folder, std::string_view target);

}  // namespace kestrion
