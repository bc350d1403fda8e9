#pragma once

#include <cstddef>
#include <string>

#include "lapdata/LapData.h"

namespace kestrion {

// Writes the record's image to path with Status 1 (a lap file always carries "saved"). The image
// goes to a temporary file in the same folder, which is flushed to disk and then renamed over path,
// so the previous file stays whole until the new one is complete. The record itself is not
// changed. Throws IoError naming path; the temporary file is then removed.
void WriteLapFileAtomically(const std::string& path, const TLapData& data);

// Reads a lap file into a separate image and checks its counts; the record is replaced only when
// the whole file was read and its counts lie within the record. Returns the bytes read, as
// ReadLapFile does (fewer than kLapDataSize for a short file). Throws IoError when the file cannot
// be read and FormatError when a count is out of bounds; data is then unchanged.
std::size_t LoadCheckedLapFile(const std::string& path, TLapData& data);

}  // namespace kestrion
