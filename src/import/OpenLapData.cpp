/*
 * Loads a lap file into a scratch image and a copy of the program state, and hands both to the
 * caller only after the steps that can throw have succeeded.
 */
#include "import/OpenLapData.h"

#include <memory>

#include "import/RunInsertion.h"
#include "import/TrackTable.h"
#include "lapdata/Errors.h"
#include "lapdata/LapFile.h"

namespace kestrion {

std::size_t OpenLapData(const std::string& path, TLapData& data, ProgramState& state)
{
    auto image = std::make_unique<TLapData>();
    const std::size_t size = LoadCheckedLapFile(path, *image);
    ProgramState opened = state;
    if (image->RunCount > 0 || image->TrackName.length > 0)
        LoadTrackData(image->TrackName, opened);
    try {
        FindSpeedRange(*image, opened);
    } catch (const ArithmeticError& e) {
        throw ArithmeticError(e.what() + ("\nThe lap file " + Quoted(path) + " was not opened."));
    }
    data = *image;
    // Just these four values go back; anything else changed in the copy is dropped.
    state.LapUnits = opened.LapUnits;
    state.TrackLength = opened.TrackLength;
    state.MaxSpeed = opened.MaxSpeed;
    state.MinLapTime = opened.MinLapTime;
    return size;
}

}  // namespace kestrion
