#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandTable.h"
#include "import/ReplayCapture.h"
#include "lapdata/LapData.h"
#include "library/ReplayFingerprint.h"
#include "library/RunLibrary.h"

namespace kestrion::cli {

// What the run library keeps of one import: given to the import as its capture, it hashes the
// blocks of the replay that the import reads and receives the positions and track constants of
// the run it adds.
class ImportWatch : public ReplayBlockObserver {
public:
    // Throws IoError when the replay's size cannot be read.
    explicit ImportWatch(std::string replayPath);

    // The capture to hand to ImportOneReplay.
    ReplayCapture* Capture() { return &m_capture; }

    void BlockRead(std::int64_t offset, const std::uint8_t* bytes, std::size_t size) override;

    // The record of the run that the import added as run `run` of data, with the setup's bytes;
    // the replay's chunks that the import did not read are read now for its fingerprint. Throws
    // Error when the import captured nothing or the replay cannot be read again.
    ImportRecord Record(const TLapData& data, int run, const std::string& setup);

private:
    std::string m_path;
    ReplayFingerprinter m_fingerprinter;
    ReplayCapture m_capture;
};

// The watch of an import of the replay at path, or none when the replay's size cannot be read:
// then the import fails on its own, with its own message.
std::unique_ptr<ImportWatch> WatchOfImport(const std::string& replayPath);

// Records runs firstRun, firstRun + 1, ... of a lap file just saved, each added by the import
// that watches holds in the same order, in the run library. A run that cannot be recorded, or a
// library that cannot be opened or written, never fails the import that saved it: one line on
// err says which runs were not recorded and why.
void RecordImportedRuns(const CommandCall& call, const TLapData& data, int firstRun,
                        std::vector<std::unique_ptr<ImportWatch>>& watches);

}  // namespace kestrion::cli
