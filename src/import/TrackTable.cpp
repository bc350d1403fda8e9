/*
 * Looks up a track in a text table and stores its units and length in the program state.
 * LoadTrackData reads the table, FindTrackConstants stops at the first line containing the name,
 * and ReadEntry takes the two numbers from the lines after it through the same TextLines, so their
 * order is fixed: units, then length. An EntryPlace goes along so that errors can name the table,
 * the track and its line. An unlisted name raises Refusal, a listed entry with bad numbers
 * FormatError.
 */
#include "import/TrackTable.h"

#include <optional>

#include "import/ImportMessages.h"
#include "import/Refusal.h"
#include "import/TextItems.h"
#include "lapdata/Errors.h"

namespace kestrion {

namespace {

// Where an entry's numbers are read, for the texts of the errors.
struct EntryPlace {
    // This reference and the view below own nothing, so a place must not outlive the strings it
    // was made from.
    const std::string& tablePath;
    std::string_view trackName;
    std::size_t nameLine;
};

// The first item after the name line (or after the previous number's line), or a FormatError
// when the table ends first.
TextItem RequireItem(TextLines& lines, const EntryPlace& at, const char* what)
{
    // NextItem drops the rest of the item's line, so a remark may follow a number, but both
    // numbers cannot share a line: in "16384 8131.2" the second is skipped.
    if (auto item = NextItem(lines))
        return *item;
    // NextItem has run to the end by now, so LineNumber is the table's last line.
    throw FormatError("The track table " + Quoted(at.tablePath) + " ends after line " +
                      std::to_string(lines.LineNumber()) + " without the " + what + " of the entry for " +
                      QuotedTrackName(at.trackName) + " on line " + std::to_string(at.nameLine) + '.');
}

// This must not return: ReadEntry dereferences the optional right after the call, which would be
// undefined when it is empty.
[[noreturn]] void Unreadable(const EntryPlace& at, const TextItem& item, const char* what)
{
    throw FormatError("The track table " + Quoted(at.tablePath) + " has " + QuotedTrackName(item.text) + " on line " +
                      std::to_string(item.line) + " where the " + what + " of the entry for " +
                      QuotedTrackName(at.trackName) + " should stand.");
}

[[noreturn]] void NotPositive(const EntryPlace& at, const TextItem& item, const char* what, bool tooSmall = false)
{
    throw FormatError("The track table " + Quoted(at.tablePath) + " has the " + what + " " +
                      QuotedTrackName(item.text) + " on line " + std::to_string(item.line) + " for " +
                      QuotedTrackName(at.trackName) + ": it must be greater than 0" +
                      (tooSmall ? " and is too small to be held as a 6-byte Real." : ".") +
                      " Correct the entry in the table.");
}

// The length stored as a Real; a value too large for one is an error of the table, named as such.
Real StoredLength(Extended length, const EntryPlace& at, const TextItem& item)
{
    try {
        return Real::FromExtended(length);
    } catch (const ArithmeticError& e) {
        throw FormatError("The track table " + Quoted(at.tablePath) + " has the track length " +
                          QuotedTrackName(item.text) + " on line " + std::to_string(item.line) + " for " +
                          QuotedTrackName(at.trackName) + ", which cannot be held: " + e.what());
    }
}

TrackConstants ReadEntry(TextLines& lines, const EntryPlace& at)
{
    const TextItem unitsItem = RequireItem(lines, at, "position units per lap (an integer)");
    const auto units = ParseInteger(unitsItem.text);
    if (!units)
        Unreadable(at, unitsItem, "position units per lap (an integer)");

    // Every lap speed is the track length times a step over the units: neither may be 0 or below.
    if (*units <= 0)
        NotPositive(at, unitsItem, "position units per lap");

    const TextItem lengthItem = RequireItem(lines, at, "track length in feet (a number)");
    const auto length = ParseNumber(lengthItem.text);
    if (!length)
        Unreadable(at, lengthItem, "track length in feet (a number)");
    // The sign is tested on the stored value, because a length such as 1e-60 parses as positive
    // but can become 0 as a Real. The unrounded length then tells that case from a zero or
    // negative entry and picks the message.
    const Real stored = StoredLength(*length, at, lengthItem);
    if (!(stored.Value() > 0.0L))
        NotPositive(at, lengthItem, "track length in feet", *length > 0.0L);
    return {*units, stored};
}

}  // namespace

TrackConstants FindTrackConstants(std::string_view tableText, std::string_view trackName, const std::string& tablePath)
{
    // find reports an empty name at position 0 of every line, so without this test the table's
    // first line would pass as the entry.
    if (trackName.empty())
        throw Refusal("The track name is empty, so no entry of the track table " + Quoted(tablePath) +
                      " can be found for it.");
    TextLines lines(tableText);
    while (const auto line = lines.Next()) {
        // Every line is searched, numbers and remarks included, and the first match is final:
        // "Glen" takes a line "Watkins Glen" that stands above its own, and a bad entry there
        // throws rather than letting the search go on. The line number is taken before ReadEntry
        // moves the reader on.
        if (line->find(trackName) != std::string_view::npos)
            return ReadEntry(lines, EntryPlace{tablePath, trackName, lines.LineNumber()});
    }
    throw Refusal("The track " + QuotedTrackName(trackName) + " is not listed in the track table " + Quoted(tablePath) +
                  '.');
}

void LoadTrackData(const ShortString<8>& trackName, ProgramState& state)
{
    const std::string path = InProgramDir(state, kTrackTableFile);
    const std::string text = ReadWholeFile(path, "track table", kTrackTableLimit);
    const TrackConstants constants = FindTrackConstants(text, trackName.View(), path);
    state.LapUnits = constants.lapUnits;
    state.TrackLength = constants.trackLength;
}

}  // namespace kestrion
