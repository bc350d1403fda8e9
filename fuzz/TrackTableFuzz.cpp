// The track table lookup on arbitrary text and an arbitrary track name. The first byte gives the
// name's length (0 to 8), the next bytes the name, the rest is the table. A name is refused
// exactly when no line of the table contains it; a found entry's length is a Real.
#include <algorithm>

#include "FuzzSupport.h"
#include "import/Refusal.h"
#include "import/TrackTable.h"
#include "lapdata/Errors.h"

namespace kestrion::fuzz {
namespace {

// Whether a line of the text contains the name: lines end at CR LF, at a lone CR or a lone LF.
bool SomeLineContains(std::string_view text, std::string_view name)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        if (text.substr(start, end - start).find(name) != std::string_view::npos)
            return true;
        if (end < text.size() && text[end] == '\r')
            ++end;
        if (end < text.size() && text[end] == '\n')
            ++end;
        start = end;
    }
    return false;
}

}  // namespace
}  // namespace kestrion::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kestrion;
    using namespace kestrion::fuzz;
    if (size == 0)
        return 0;
    const std::size_t nameLength = std::min<std::size_t>(data[0] % 9, size - 1);
    const std::string_view name(reinterpret_cast<const char*>(data) + 1, nameLength);
    const std::string_view table(reinterpret_cast<const char*>(data) + 1 + nameLength, size - 1 - nameLength);

    try {
        const TrackConstants found = FindTrackConstants(table, name, "TrackDat.Dat");
        Require(!name.empty() && SomeLineContains(table, name), "an entry was found for a name that no line holds");
        // Storing the length again gives the same bytes: it is a Real already.
        Require(Real::FromExtended(found.trackLength.Value()) == found.trackLength, "the track length is no Real");
    } catch (const Refusal&) {
        Require(name.empty() || !SomeLineContains(table, name), "a name that a line holds was refused");
    } catch (const FormatError& e) {
        Require(!name.empty() && SomeLineContains(table, name), "an entry that was not found was called unreadable");
        Require(std::string_view(e.what()).find("TrackDat.Dat") != std::string_view::npos,
                "the error does not name the table");
    }
    return 0;
}
