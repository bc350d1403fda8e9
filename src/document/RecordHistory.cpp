/*
 * Copies the record with four program values into snapshots, and keeps the steps in a list with an
 * index that Undo and Redo move. The returned snapshots stay owned by the history, so they must be
 * used before a Push or Clear drops them.
 */
#include "document/RecordHistory.h"

#include <cstring>

namespace kestrion {

std::unique_ptr<RecordSnapshot> TakeRecordSnapshot(const TLapData& record, const ProgramState& state)
{
    auto snapshot = std::make_unique<RecordSnapshot>();
    // A byte copy is right only while TLapData owns nothing through pointers.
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

void RecordHistory::Push(std::string text, std::unique_ptr<RecordSnapshot> before,
                         std::unique_ptr<RecordSnapshot> after)
{
    m_steps.resize(m_index);
    // Must come before the new step: with clean at 2 and the index at 1, the push makes the index
    // 2, and a different record would pass for the saved one.
    if (m_clean && *m_clean > m_index)
        m_clean.reset();
    m_steps.push_back({std::move(text), std::move(before), std::move(after)});
    m_index = m_steps.size();
}

const RecordSnapshot* RecordHistory::Undo()
{
    if (!CanUndo())
        return nullptr;
    --m_index;
    return m_steps[m_index].before.get();
}

const RecordSnapshot* RecordHistory::Redo()
{
    if (!CanRedo())
        return nullptr;
    ++m_index;
    return m_steps[m_index - 1].after.get();
}

std::string RecordHistory::UndoText() const
{
    return CanUndo() ? m_steps[m_index - 1].text : std::string();
}

std::string RecordHistory::RedoText() const
{
    return CanRedo() ? m_steps[m_index].text : std::string();
}

void RecordHistory::Clear()
{
    m_steps.clear();
    m_index = 0;
    m_clean = 0;
}

}  // namespace kestrion
