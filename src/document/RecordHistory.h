#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion {

// The lap data with the values that an import or a deletion changes beside them: the speed range
// and the constants of the record's track. Status travels inside the record.
struct RecordSnapshot {
    TLapData record;
    Real MaxSpeed;
    Real MinLapTime;
    std::int32_t LapUnits = 0;
    Real TrackLength;
};

std::unique_ptr<RecordSnapshot> TakeRecordSnapshot(const TLapData& record, const ProgramState& state);
void RestoreRecordSnapshot(const RecordSnapshot& snapshot, TLapData& record, ProgramState& state);

// The undo history of one record: each step holds the record before and after one change that
// has already been made. A position of the history may be marked clean (the record as last saved
// or opened); a new step pushed from below that position makes it unreachable.
class RecordHistory {
public:
    // Adds a step at the present position, dropping the steps that Redo could still take.
    void Push(std::string text, std::unique_ptr<RecordSnapshot> before, std::unique_ptr<RecordSnapshot> after);
    // The snapshot to restore for one step back or forward, or null when there is none.
    const RecordSnapshot* Undo();
    const RecordSnapshot* Redo();

    bool CanUndo() const { return m_index > 0; }
    bool CanRedo() const { return m_index < m_steps.size(); }
    // The text of the step that Undo or Redo would take; empty when there is none.
    std::string UndoText() const;
    std::string RedoText() const;

    // Drops every step; the present becomes the clean position.
    void Clear();
    void SetClean() { m_clean = m_index; }
    bool IsClean() const { return m_clean == m_index; }

private:
    struct Step {
        std::string text;
        std::unique_ptr<RecordSnapshot> before;
        std::unique_ptr<RecordSnapshot> after;
    };
    std::vector<Step> m_steps;
    std::size_t m_index = 0;                 // steps below it are done
    std::optional<std::size_t> m_clean = 0;  // nothing: the clean position is gone
};

}  // namespace kestrion
