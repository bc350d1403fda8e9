#pragma once

#include <string>
#include <string_view>

namespace kestrion::cli {

// Writes bytes to path through a temporary file in the same folder that is flushed to disk and
// renamed over path, so path holds either its previous content or all of the new bytes. Throws
// IoError naming path; the temporary file is then removed.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace kestrion::cli
