#pragma once

#include <string>
#include <string_view>

namespace kestrion {

// Writes bytes to path through a temporary file in the same folder that is flushed to disk and
// renamed over path, so path holds either its previous content or all of the new bytes. An
// existing file keeps its permissions, and a file reached through a symbolic link is replaced
// where the link points, so the link stays. Throws IoError naming path and `what` (e.g. "the lap
// file"); the temporary file is then removed.
void WriteFileAtomically(const std::string& path, std::string_view bytes, const std::string& what = "the file");

}  // namespace kestrion
