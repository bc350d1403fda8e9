#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/RecordHistory.h"
#include "import/ImportReplay.h"
#include "lapdata/FileLocks.h"
#include "lapdata/LapData.h"
#include "lapdata/OutputFile.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"
#include "library/RunLibrary.h"

namespace kestrion {

enum class LearnOutcome {
    NotOffered,  // the track cannot be learned, or the table lists it after all
    Declined,    // No to the question, or Cancel in the dialog: the table is unchanged
    Learned,     // the entry was added to the table
};

// What the run library is to keep of an import: the record, or why there is none.
struct RunToRecord {
    std::optional<ImportRecord> record;
    std::string failure;
};

// The questions an import may have to ask beyond the prompts: both may be left empty.
struct ImportHooks {
    // Asked when the track table does not list the replay's track; Learned retries the import once.
    std::function<LearnOutcome()> offerToLearnTrack;
    // Asked once a run was added to a record that holds a track: the setup name to store for it
    // (Windows-1252, at most 12 characters), or nothing to leave it as it is.
    std::function<std::optional<std::string>()> chooseSetup;
    // Called once a run was added (and its setup chosen) with what the run library keeps of it:
    // the replay's positions and fingerprint, the run as the record stores it; or, when the replay
    // could not be read again for its fingerprint, why not. When it is set the import captures
    // them, which costs it little.
    std::function<void(const RunToRecord&)> recordRun;
};

// The open lap file: the lap data record (owned through a pointer that is empty once released),
// the program-wide values, the undo history of the record and whether it stands as last saved or
// opened. Every change of the record goes through its operations; each one that changed it tells
// the observers once (once per batch, inside Batch). User questions go through the prompts.
class LapDocument {
public:
    // Allocates the record and clears it.
    explicit LapDocument(Prompts& prompts);
    ~LapDocument() = default;
    LapDocument(const LapDocument&) = delete;
    LapDocument& operator=(const LapDocument&) = delete;

    // The record, or null once released.
    TLapData* LapData() { return m_lapData.get(); }
    const TLapData* LapData() const { return m_lapData.get(); }
    ProgramState& State() { return m_state; }
    const ProgramState& State() const { return m_state; }
    // The record holds changes that were neither saved nor opened (Status 2).
    bool HasUnsavedChanges() const;

    // Reads the lap file at path into the record (LapFileName becomes path first) and starts a new
    // history, clean at what the file holds. Throws as OpenLapData does; the record is unchanged then.
    void Open(const std::string& path);
    // Writes the record to path and marks it saved. False when the user declined: the file was
    // changed by another program since it was opened or saved here, or another Kestrion holds its
    // folder. Throws IoError on a failed write (the record keeps Status 2) and when path names a
    // work file.
    bool Save(const std::string& path);
    // Clears the record, dropping its unsaved changes and its history.
    void Discard();
    // Imports the replay at path as one undo step (nothing when the record stays as it was): an
    // import into an empty record starts a new history. The part done before an error stays done
    // and undoable. Nothing happens when another Kestrion holds the program folder and the user
    // cancels. Throws as ImportOneReplay does.
    ImportOutcome Import(const std::string& path, const ImportHooks& hooks = {});
    // Deletes run `run` as one undo step; false (nothing deleted) when the record no longer holds it.
    bool DeleteRun(int run);
    // One step back or forward: the record, the speed range and the track constants as they were;
    // back at the state last saved or opened the record counts as saved again. False when there
    // was no step to take.
    bool Undo();
    bool Redo();
    const RecordHistory& History() const { return m_history; }
    // Releases the record (the program ends).
    void Release();

    // Keeps an observer of the changes for as long as it lives.
    using Observers = std::map<int, std::function<void()>>;
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { Cancel(); }

    private:
        friend class LapDocument;
        Subscription(std::weak_ptr<Observers> observers, int id) : m_observers(std::move(observers)), m_id(id) {}
        void Cancel();
        std::weak_ptr<Observers> m_observers;  // outlives nothing: the document may go first
        int m_id = 0;
    };
    // Calls observer after each operation that changed the record (at the end of the outermost
    // batch when inside one), also when the operation then failed.
    [[nodiscard]] Subscription OnChanged(std::function<void()> observer);
    // Runs work with the change announcements held back until it is over: one at most.
    void Batch(const std::function<void()>& work);

private:
    // Runs change as one undo step named text; marks the record changed when it was touched.
    void RecordStep(const std::string& text, const std::function<void()>& change);
    ImportOutcome ImportInto(const std::string& path, const ImportHooks& hooks);
    // Locks the folders of the files without waiting; while another Kestrion holds one, asks
    // whether to try again. Null when the user cancelled.
    std::unique_ptr<FolderLocks> LockOrAsk(const std::vector<GuardedFile>& files);
    void StartHistory();
    // Restores the snapshot of one step back or forward; false when there is none.
    bool StepTo(const RecordSnapshot* snapshot);
    void MarkChanged();
    void Announce();

    Prompts& m_prompts;
    std::unique_ptr<TLapData> m_lapData;
    ProgramState m_state;
    RecordHistory m_history;
    std::int32_t m_cleanStatus = kStatusEmpty;  // Status of the record as last saved or opened
    // The lap file as it was when it was last opened or saved here (where its links lead), so that
    // Save can tell when another program has changed it since.
    std::string m_lapFileTarget;
    FileStamp m_lapFileStamp;
    bool m_touched = false;  // the step in progress wrote to the record
    bool m_changed = false;  // to be announced
    int m_batchDepth = 0;
    std::shared_ptr<Observers> m_observers = std::make_shared<Observers>();
    int m_nextObserver = 1;
};

}  // namespace kestrion
