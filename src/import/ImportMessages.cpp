/*
 * Builds the texts for an import that cannot go ahead; each starts with a fixed line, followed by
 * the details.
 */
#include "import/ImportMessages.h"

#include "lapdata/Errors.h"
#include "lapdata/LapData.h"
#include "lapdata/Windows1252.h"

namespace kestrion {

std::string QuotedTrackName(std::string_view bytes)
{
    // Decoded to UTF-8 before quoting, so the name matches the encoding of the text around it.
    return Quoted(Windows1252ToUtf8(bytes));
}

std::string TrackMismatchText(const std::string& replayPath, std::string_view replayTrack,
                              std::string_view lapDataTrack)
{
    return "Replay Track Does Not Match Lap Data Track !\nThe replay " + Quoted(replayPath) + " was driven at " +
           QuotedTrackName(replayTrack) + ", the lap data holds runs of " + QuotedTrackName(lapDataTrack) +
           "; nothing was changed.";
}

std::string DataFileFullText(const std::string& replayPath)
{
    // Shared by both forms; without a replay path the sentence simply starts with "The lap data
    // holds".
    const std::string held = "holds " + std::to_string(kMaxRuns) + " runs, the most one lap file can";
    return "This Lap Data File is Full !\n" +
           (replayPath.empty() ? "The lap data " + held
                               : "The replay " + Quoted(replayPath) + " was not imported: the lap data " + held) +
           "; delete a run, or start a new lap file.";
}

}  // namespace kestrion
