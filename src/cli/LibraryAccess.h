#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/CommandTable.h"
#include "cli/Json.h"
#include "library/RunLibrary.h"

namespace kestrion::cli {

// "#12": how the library's runs are named.
std::string RunName(std::int64_t id);

// The fields of a run that list prints, and show and the edits begin with.
Json LibraryRunJson(const LibraryRun& run);

// The run library's file: --library, else the default place; empty when there is none.
std::string LibraryPathOrNone(const CommandCall& call);
// The same, throwing IoError when there is none.
std::string LibraryPath(const CommandCall& call);

// Opens the library of the command, which must exist already: a command that reads or edits runs
// never makes an empty library. Throws IoError when there is no file, LibraryError when it is no
// library, is damaged or comes from a newer program.
std::unique_ptr<RunLibrary> OpenExistingLibrary(const CommandCall& call, RunLibrary::Access access);

// A run id: a whole decimal number from 1. Throws UsageError otherwise.
std::int64_t ParseRunId(const std::string& text);

// The run of that id; throws Refusal naming the library when it holds none.
LibraryRun RunOrRefuse(const RunLibrary& library, std::int64_t id);

// Text the user gives for the library (a note, a tag, a reason), which keeps UTF-8: throws
// UsageError naming what it is when it is not UTF-8 or holds control characters other than line
// ends and tabs (allowLineEnds), so that every output can show it.
const std::string& CheckedText(const std::string& text, const char* what, bool allowLineEnds);

}  // namespace kestrion::cli
