#pragma once

#include <QUndoCommand>
#include <functional>
#include <memory>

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

// One change of the record that has already been made (an import, a deletion), as an undo step:
// undo puts the state before it back, redo the state after it, both through `restore`.
class RecordChange : public QUndoCommand {
public:
    using Restore = std::function<void(const RecordSnapshot&)>;

    RecordChange(const QString& text, std::unique_ptr<RecordSnapshot> before, std::unique_ptr<RecordSnapshot> after,
                 Restore restore);

    void undo() override;
    void redo() override;

private:
    std::unique_ptr<RecordSnapshot> m_before;
    std::unique_ptr<RecordSnapshot> m_after;
    Restore m_restore;
    bool m_done = true;  // pushing calls redo once; the change is already made then
};

}  // namespace kestrion
