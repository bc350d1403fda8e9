#pragma once

#include <cstdint>
#include <string>

#include "lapdata/Real.h"
#include "lapdata/ShortString.h"

namespace kestrion {

#ifdef KESTRION_DIAGNOSTICS
inline constexpr bool kDiagnosticsBuild = true;
#else
inline constexpr bool kDiagnosticsBuild = false;
#endif

// The program-wide values of one running program (the window owns one, a command-line command
// another). Routines that read or set them take this struct by reference; nothing is global, so
// two programs can run side by side in one test.
struct ProgramState {
    std::string ProgramDir;                                   // home of the text files and work files
    std::string SetupDir;                                     // line 1 of "Directry.TXT"
    std::string ReplayDir = "C:\\papyrus\\nascar3\\replays";  // line 2 of "Directry.TXT"
    std::uint8_t PlotMode = 1;                                // 1 speed chart, 0 lap-time chart

    std::int32_t LapUnits = 188546;                                            // position units in one lap
    Real TrackLength = Real::FromBytes({0x8d, 0x9a, 0x99, 0x99, 0x19, 0x7e});  // 8131.2 feet
    Real MaxSpeed;                                                             // fastest lap speed, mph
    Real MinLapTime;                                                           // shortest lap time, seconds
    Real SpeedScaleHi = Real::FromBytes({0x81, 0, 0, 0, 0, 0});                // 1.0
    Real SpeedScaleLo = Real::FromBytes({0x81, 0, 0, 0, 0, 0});
    Real TimeScaleHi = Real::FromBytes({0x81, 0, 0, 0, 0, 0});

    std::string ReplayFileName;
    ShortString<8> ReplayTrackName;
    std::string ReplayDriverName;
    bool RunAdded = false;

    std::string LapFileName;
    std::int32_t DeleteRunNo = 0;

    // Set when the program is built; the program never changes it (tests may, to read the traces).
    bool DiagnosticsOn = kDiagnosticsBuild;
};

// ProgramDir + the platform's separator + name, joined without looking at the end of ProgramDir.
inline std::string InProgramDir(const ProgramState& state, const std::string& name)
{
    return state.ProgramDir + '/' + name;
}

}  // namespace kestrion
