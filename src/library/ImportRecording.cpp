/*
 * Turns one finished import into a record for the run library and stores it, with a failure of the
 * library turned into text so that the import stands. RecordOfImport gathers the data,
 * RecordImport opens the library and writes it, and NotRecordedMessage words a failure for the
 * user.
 */
#include "library/ImportRecording.h"

#include <filesystem>

namespace kestrion {

ImportRecord RecordOfImport(const std::string& replayPath, const ReplayCapture& capture, const Fingerprint& fingerprint,
                            const TLapData& lapData, int run)
{
    ImportRecord record;
    LibraryReplay& replay = record.replay;
    replay.fileName = std::filesystem::path(replayPath).filename().string();
    replay.size = capture.replaySize;
    replay.fingerprint = fingerprint;
    replay.track = lapData.TrackName.Str();
    replay.driver = lapData.Driver(run).Str();
    replay.lapUnits = capture.lapUnits;
    replay.trackLength = capture.trackLength;
    replay.positions = capture.positions;
    record.setup = lapData.Setup(run).Str();
    record.importedAt = NowIso8601();
    // Laps are numbered from 1, and the cap at kMaxLaps keeps the speeds within the number the
    // library accepts when it reads a run back.
    for (int lap = 1; lap <= lapData.Laps(run) && lap <= kMaxLaps; ++lap)
        record.lapSpeeds.push_back(lapData.Speed(lap, run));
    return record;
}

RecordingOutcome RecordImport(const std::string& libraryPath, const ImportRecord& record)
{
    RecordingOutcome outcome;
    try {
        RunLibrary library(libraryPath);
        outcome.runId = library.Record(record);
    } catch (const std::exception& e) {
        outcome.failure = TextOfFailure(e);
    }
    return outcome;
}

std::string NotRecordedMessage(const RecordingOutcome& outcome)
{
    return "The run was imported, but the run library did not record it. " + outcome.failure;
}

}  // namespace kestrion
