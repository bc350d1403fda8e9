/*
 * Joins a run selection to the positions kept in the run library, and words a note on the runs
 * that got none. TraceInputOf makes one slot for each selected run, in the selection's order, and
 * leaves a slot empty where the library has nothing to give. MissingPositionsNote reads the same
 * slots, so both rely on equal indices.
 */
#include "library/SelectionPositions.h"

#include <cstdint>

#include "library/RunLibrary.h"

namespace kestrion {

TraceInput TraceInputOf(const RunSelection& selection, Real trackLength, const RunLibrary* library)
{
    TraceInput input;
    input.selection = selection;
    input.trackLength = trackLength;
    input.positions.resize(selection.runs.size());
    if (library == nullptr)
        return input;
    for (std::size_t place = 0; place < selection.runs.size(); ++place) {
        const SelectedRun& run = selection.runs[place];
        std::optional<std::int64_t> id;
        // A library run's number is already its id there; a lap file's run can only be matched by
        // its content.
        if (selection.source == RunSource::Library)
            id = run.number;
        else
            id = library->FindRun(selection.track, run.driver, run.setup, run.lapSpeeds);
        if (!id)
            continue;
        std::optional<LibraryReplay> replay = library->ReplayOfRun(*id);
        if (!replay || replay->positions.empty())
            continue;
        input.positions[place] = RunPositions{std::move(replay->positions), replay->lapUnits, replay->trackLength};
    }
    return input;
}

std::string MissingPositionsNote(const TraceInput& input)
{
    std::vector<std::string> missing;
    for (std::size_t place = 0; place < input.selection.runs.size(); ++place) {
        if (place >= input.positions.size() || !input.positions[place])
            missing.push_back(RunTag(input.selection.source, input.selection.runs[place].number));
    }
    if (missing.empty())
        return {};
    std::string names;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        // Three names join as "A, B and C": at i = 1 the joiner is a comma, at i = 2, the last, it
        // is " and ".
        if (i > 0)
            names += i + 1 == missing.size() ? " and " : ", ";
        names += missing[i];
    }
    names[0] = static_cast<char>(names[0] == 'r' ? 'R' : names[0]);
    const bool one = missing.size() == 1;
    return names + (one ? " has" : " have") + " no positions in the run library, so " + (one ? "it is" : "they are") +
           " not traced along the lap: add " + (one ? "its replay" : "their replays") +
           " with kestrion-cli library add --setup NAME REPLAY, or import " + (one ? "it" : "them") + " again.";
}

}  // namespace kestrion
