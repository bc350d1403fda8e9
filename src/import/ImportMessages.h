#pragma once

#include <string>
#include <string_view>

namespace kestrion {

// A track name (Windows-1252 bytes) for a message: decoded, escaped and in double quotes.
std::string QuotedTrackName(std::string_view bytes);

// The "Track Mis-match" message: the system's own line, then the replay and both tracks.
std::string TrackMismatchText(const std::string& replayPath, std::string_view replayTrack,
                              std::string_view lapDataTrack);

// The "Data File Full" message: the system's own line, then the replay that was left out (when
// replayPath is not empty) and why.
std::string DataFileFullText(const std::string& replayPath);

}  // namespace kestrion
