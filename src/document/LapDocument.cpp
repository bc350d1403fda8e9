/*
 * Carries out the operations on the lap data record and keeps its Status, the undo history with
 * its clean position, and the change announcements in step. Import and DeleteRun run inside
 * RecordStep, which turns whatever they changed into one undo step; Undo and Redo go through
 * StepTo, which restores a snapshot and works out Status again. An operation first brings the
 * record and the history to their final state, then calls MarkChanged and Announce, so observers
 * see a finished change. After Release the record pointer is null, so the operations that need the
 * record test it first.
 */
#include "document/LapDocument.h"

#include <chrono>
#include <filesystem>
#include <utility>

#include "import/OpenLapData.h"
#include "import/Refusal.h"
#include "import/WorkFiles.h"
#include "lapdata/Errors.h"
#include "lapdata/FileNames.h"
#include "lapdata/LapFile.h"
#include "lapdata/RunDeletion.h"
#include "library/ImportRecording.h"
#include "library/ReplayFingerprint.h"

namespace kestrion {

LapDocument::LapDocument(Prompts& prompts) : m_prompts(prompts), m_lapData(std::make_unique<TLapData>())
{
    ClearLapData(*m_lapData);
}

bool LapDocument::HasUnsavedChanges() const
{
    return m_lapData && m_lapData->Status == kStatusChanged;
}

void LapDocument::Open(const std::string& path)
{
    if (!m_lapData)
        return;
    m_state.LapFileName = path;
    const std::string target = WhereFileLies(path);
    // Taken before the read: if another program writes the file meanwhile, the stamp is already
    // out of date and the next Save asks. Target and stamp reach the members only after the read
    // succeeds, so a failed open keeps the previous pair.
    const FileStamp stamp = StampOfFile(target);
    OpenLapData(path, *m_lapData, m_state);
    m_lapFileTarget = target;
    m_lapFileStamp = stamp;
    StartHistory();
    MarkChanged();
    Announce();
}

bool LapDocument::Save(const std::string& path)
{
    if (!m_lapData)
        return false;
    RefuseWorkFile(path, "lap file", m_state);
    const std::string target = WhereFileLies(path);
    const FileStamp now = StampOfFile(target);
    // Asks only when path leads to the very file last opened or saved here. Saving over a
    // different existing file, or where the known file has vanished, raises no question at this
    // point.
    if (now.exists && target == m_lapFileTarget && now != m_lapFileStamp) {
        const Question question{"Kestrion",
                                "The lap file " + Quoted(path) +
                                    " was changed by another program since Kestrion last opened or saved it.\n"
                                    "Replace it with the lap data shown here?",
                                {Answer::Yes, Answer::Cancel},
                                Answer::Cancel,
                                Icon::Warning};
        if (m_prompts.Ask(question) != Answer::Yes)
            return false;
    }
    const auto lock = LockOrAsk({LapFileGuard(path)});
    if (!lock)
        return false;
    WriteLapFileAtomically(path, *m_lapData);
    // Saved only once the whole file is in place; a failed save leaves the changes marked.
    m_lapData->Status = kStatusSaved;
    m_lapFileTarget = target;
    // The write itself changed the file, so its stamp is taken again; with the old one the next
    // Save would take this write for another program's.
    m_lapFileStamp = StampOfFile(target);
    // The steps are kept, so Undo can go back past a save; the record then counts as changed until
    // Redo returns to this position.
    m_history.SetClean();
    m_cleanStatus = kStatusSaved;
    MarkChanged();
    Announce();
    return true;
}

void LapDocument::Discard()
{
    if (!m_lapData)
        return;
    ClearLapData(*m_lapData);
    StartHistory();
    MarkChanged();
    Announce();
}

ImportOutcome LapDocument::Import(const std::string& path, const ImportHooks& hooks)
{
    ImportOutcome outcome;
    if (!m_lapData)
        return outcome;
    RecordStep("Import " + FileNameOf(path), [&] { outcome = ImportInto(path, hooks); });
    return outcome;
}

ImportOutcome LapDocument::ImportInto(const std::string& path, const ImportHooks& hooks)
{
    ImportOutcome outcome;
    // What the run library keeps is gathered while the import reads the replay anyway.
    ReplayCapture capture;
    std::optional<ReplayFingerprinter> fingerprinter;
    // If the size cannot be read there is no fingerprinter, and the fingerprint is taken from the
    // file in a separate pass after the import.
    if (hooks.recordRun) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (!error) {
            fingerprinter.emplace(static_cast<std::int64_t>(size));
            capture.blocks = &*fingerprinter;
        }
    }
    {
        // The work files and the track table are this import's alone until it is over.
        const auto lock = LockOrAsk({ProgramDirGuard(m_state)});
        if (!lock)
            return outcome;
        // Declared after the lock and so destroyed before it: the session ends while the program
        // folder is still held.
        const WorkFileSession workFiles(m_state, {path});
        for (bool learned = false;;) {
            try {
                // The callback runs just before the run is added to the record. An import refused
                // earlier leaves m_touched false and therefore makes no undo step.
                outcome = ImportOneReplay(
                    m_state, *m_lapData, path, m_prompts, [this] { m_touched = true; },
                    hooks.recordRun ? &capture : nullptr);
                break;
            } catch (const Refusal&) {
                // A track that the table does not list yet can be learned from the replay itself; the
                // import then goes on with the new entry.
                const LearnOutcome learning =
                    learned || !hooks.offerToLearnTrack ? LearnOutcome::NotOffered : hooks.offerToLearnTrack();
                // Rethrows the refusal being handled. Since learned allows one retry only, a
                // second refusal ends here too, without asking again.
                if (learning == LearnOutcome::NotOffered)
                    throw;
                if (learning == LearnOutcome::Declined)
                    return outcome;
                learned = true;
            }
        }
    }
    if (!outcome.runAdded)
        return outcome;
    // The lock is released by now, so the folder is not held while the user chooses a setup. The
    // new run is the one numbered RunCount; the range test keeps that index within the record's
    // runs.
    if (m_lapData->Status != kStatusEmpty && hooks.chooseSetup) {
        const std::optional<std::string> setup = hooks.chooseSetup();
        if (setup && m_lapData->RunCount >= 1 && m_lapData->RunCount <= kMaxRuns) {
            m_lapData->Setup(m_lapData->RunCount).Assign(*setup);
            m_touched = true;
        }
    }
    if (hooks.recordRun && capture.captured && m_lapData->RunCount >= 1 && m_lapData->RunCount <= kMaxRuns) {
        RunToRecord run;
        try {
            const Fingerprint fingerprint = fingerprinter ? fingerprinter->Finish(path) : FingerprintOfFile(path);
            run.record = RecordOfImport(path, capture, fingerprint, *m_lapData, m_lapData->RunCount);
        } catch (const Error& e) {
            // The replay changed under the import or cannot be read again; the import stands.
            run.failure = e.what();
        }
        hooks.recordRun(run);
    }
    return outcome;
}

bool LapDocument::DeleteRun(int run)
{
    if (!m_lapData)
        return false;
    bool deleted = false;
    RecordStep("Delete Run " + std::to_string(run), [&] {
        // The qualified name picks the free function; unqualified, it would find this member.
        deleted = kestrion::DeleteRun(*m_lapData, run);
        m_touched = deleted;
    });
    return deleted;
}

// Dereferences the record, so callers check it first. The change reports through m_touched whether
// it wrote anything; if not, the earlier snapshot is dropped and no step is added.
void LapDocument::RecordStep(const std::string& text, const std::function<void()>& change)
{
    std::unique_ptr<RecordSnapshot> before = TakeRecordSnapshot(*m_lapData, m_state);
    const bool newTrack = m_lapData->Status == kStatusEmpty;
    m_touched = false;
    const auto record = [&] {
        if (!m_touched)
            return;
        // The first import into an empty record starts at position 0, which is clean with Status
        // empty. The push moves to position 1; Undo returns to 0 and the empty record, and Redo to
        // 1, where the record counts as changed.
        if (newTrack) {
            m_history.Clear();
            m_cleanStatus = kStatusEmpty;
        }
        m_history.Push(text, std::move(before), TakeRecordSnapshot(*m_lapData, m_state));
        MarkChanged();
    };
    try {
        change();
    } catch (...) {
        // What was done before the error stays done, and can be taken back like the rest.
        record();
        Announce();
        throw;
    }
    record();
    Announce();
}

bool LapDocument::Undo()
{
    // The record is tested first, so the history does not move when there is nothing to restore
    // into.
    return m_lapData && StepTo(m_history.Undo());
}

bool LapDocument::Redo()
{
    return m_lapData && StepTo(m_history.Redo());
}

bool LapDocument::StepTo(const RecordSnapshot* snapshot)
{
    if (snapshot == nullptr)
        return false;
    RestoreRecordSnapshot(*snapshot, *m_lapData, m_state);
    // The snapshots carry the Status of their moment; what counts is how the record now stands to
    // the file last saved or opened. An empty record stays empty (Status 0).
    if (m_lapData->Status != kStatusEmpty)
        m_lapData->Status = m_history.IsClean() ? m_cleanStatus : kStatusChanged;
    MarkChanged();
    Announce();
    return true;
}

void LapDocument::Release()
{
    m_lapData.reset();
    m_history.Clear();
    m_cleanStatus = kStatusEmpty;
    MarkChanged();
    Announce();
}

// Only BusyError leads to the question; any other error from locking passes to the caller.
std::unique_ptr<FolderLocks> LapDocument::LockOrAsk(const std::vector<GuardedFile>& files)
{
    // The program never waits for another one: it asks the user instead.
    for (;;) {
        try {
            return std::make_unique<FolderLocks>(files, std::chrono::milliseconds(0));
        } catch (const BusyError& e) {
            const Question question{
                "Kestrion", ForDisplay(e.what()), {Answer::Retry, Answer::Cancel}, Answer::Retry, Icon::Warning};
            if (m_prompts.Ask(question) != Answer::Retry)
                return nullptr;
        }
    }
}

// Takes the record's present Status as the clean one, so it must run after the record has been
// loaded or cleared.
void LapDocument::StartHistory()
{
    m_history.Clear();
    m_cleanStatus = m_lapData ? m_lapData->Status : kStatusEmpty;
}

void LapDocument::MarkChanged()
{
    m_changed = true;
}

void LapDocument::Announce()
{
    if (m_batchDepth > 0 || !m_changed)
        return;
    // Cleared before the observers run, so that a change made by one of them is marked anew and
    // announced in its turn.
    m_changed = false;
    // An observer may subscribe or unsubscribe others while it is told.
    std::vector<int> ids;
    for (const auto& [id, observer] : *m_observers)
        ids.push_back(id);
    for (int id : ids) {
        // Looked up again by id, because an observer called earlier in this loop may have removed
        // this one.
        const auto it = m_observers->find(id);
        if (it != m_observers->end())
            it->second();
    }
}

// Batches may nest: an inner one lowers the depth from 2 to 1 and Announce returns with m_changed
// still set, so the outermost one announces. The depth is also restored on an error, or later
// changes would never be announced.
void LapDocument::Batch(const std::function<void()>& work)
{
    ++m_batchDepth;
    try {
        work();
    } catch (...) {
        --m_batchDepth;
        Announce();
        throw;
    }
    --m_batchDepth;
    Announce();
}

LapDocument::Subscription LapDocument::OnChanged(std::function<void()> observer)
{
    // Ids only count up, so a cancelled id is not given to a later observer, and the ordered map
    // calls observers in the order they subscribed.
    const int id = m_nextObserver++;
    m_observers->emplace(id, std::move(observer));
    return {m_observers, id};
}

LapDocument::Subscription& LapDocument::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        // Ends the subscription held so far, which would otherwise stay in the map with nothing
        // left to remove it. The move empties the other side's pointer, so its destructor removes
        // nothing.
        Cancel();
        m_observers = std::move(other.m_observers);
        m_id = other.m_id;
    }
    return *this;
}

void LapDocument::Subscription::Cancel()
{
    // The lock fails once the document is gone, and nothing is left to erase. The reset makes a
    // second call do nothing.
    if (const auto observers = m_observers.lock())
        observers->erase(m_id);
    m_observers.reset();
}

}  // namespace kestrion
