/*
 * Undoes and redoes a change by putting back whole copies of the lap record and four program-wide
 * values, not by reversing single edits. RecordChange owns the copies from before and after and
 * hands one to its restore callback.
 */
#include "ui/RecordUndo.h"

#include <cstring>

namespace kestrion {

std::unique_ptr<RecordSnapshot> TakeRecordSnapshot(const TLapData& record, const ProgramState& state)
{
    auto snapshot = std::make_unique<RecordSnapshot>();
    // A byte copy holds only while TLapData is trivially copyable; a member owning memory would be
    // shared by both.
    std::memcpy(static_cast<void*>(&snapshot->record), &record, sizeof record);
    snapshot->MaxSpeed = state.MaxSpeed;
    snapshot->MinLapTime = state.MinLapTime;
    snapshot->LapUnits = state.LapUnits;
    snapshot->TrackLength = state.TrackLength;
    return snapshot;
}

void RestoreRecordSnapshot(const RecordSnapshot& snapshot, TLapData& record, ProgramState& state)
{
    std::memcpy(static_cast<void*>(&record), &snapshot.record, sizeof record);
    state.MaxSpeed = snapshot.MaxSpeed;
    state.MinLapTime = snapshot.MinLapTime;
    state.LapUnits = snapshot.LapUnits;
    state.TrackLength = snapshot.TrackLength;
}

RecordChange::RecordChange(const QString& text, std::unique_ptr<RecordSnapshot> before,
                           std::unique_ptr<RecordSnapshot> after, Restore restore)
    : QUndoCommand(text), m_before(std::move(before)), m_after(std::move(after)), m_restore(std::move(restore))
{
}

void RecordChange::undo()
{
    m_restore(*m_before);
}

void RecordChange::redo()
{
    // QUndoStack::push calls redo at once. While m_done is set, the call only clears it, so a
    // change already made is not applied again.
    if (m_done) {
        m_done = false;
        return;
    }
    m_restore(*m_after);
}

}  // namespace kestrion
