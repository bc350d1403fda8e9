#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "cli/CommandTable.h"

namespace kestrion::cli {

// import [--into LAPFILE] [--setup NAME] REPLAY.RPL ...: every replay as the next run, then the
// record saved to LAPFILE; LAPFILE is written only when every replay was added.
// The lap file's folder and the program directory are locked for the whole command, waiting at most
// lockWait for another Kestrion to finish with them.
int ImportCommand(const CommandCall& call);

// Says on err, in one line, that the lap file at path held only size bytes, fewer than a whole
// record, whose missing part reads as zeros; says nothing for a whole record. The window opens
// such a file without a word; on the command line it is worth a note.
void NoteShortLapFile(std::ostream& err, const std::string& path, std::size_t size);

// The bytes that a setup name given on the command line (UTF-8, a path or a name) is stored as:
// its folder dropped, Windows-1252, at most the 12 characters a lap file holds. Says on err, in
// one line, when that is not the name as given: cut, or with '?' for characters that
// Windows-1252 lacks.
std::string StoredSetupName(std::ostream& err, const std::string& name);

// delete LAPFILE --run N: run N taken out of the lap file, which is then saved.
int DeleteCommand(const CommandCall& call);

}  // namespace kestrion::cli
