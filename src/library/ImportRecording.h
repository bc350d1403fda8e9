#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "import/ReplayCapture.h"
#include "lapdata/LapData.h"
#include "library/RunLibrary.h"

namespace kestrion {

// What the library keeps of the import that added run `run` to lapData from the replay at
// replayPath: the replay with the capture's positions and the fingerprint, the run's names and
// lap speeds as the record stores them (so a lap file's run is found again by its bytes), and now.
ImportRecord RecordOfImport(const std::string& replayPath, const ReplayCapture& capture, const Fingerprint& fingerprint,
                            const TLapData& lapData, int run);

// What recording one import into the library came to: the run's id, or why it was not recorded.
struct RecordingOutcome {
    std::optional<std::int64_t> runId;
    std::string failure;  // the reason in words, when runId is empty
};

// Records the import in the library at libraryPath (made when it does not exist). Never throws
// for the library's sake: a library that cannot be opened or written gives the reason instead, so
// the import it follows stands.
RecordingOutcome RecordImport(const std::string& libraryPath, const ImportRecord& record);

// The sentence that tells the user a run was imported but not recorded, and why.
std::string NotRecordedMessage(const RecordingOutcome& outcome);

}  // namespace kestrion
