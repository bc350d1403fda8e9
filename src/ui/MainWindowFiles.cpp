/*
 * Carries lap data between files and the document. The button handlers pick a path in a dialog and
 * pass it to ImportReplayFile or OpenLapFile, which can also be reached with a path from
 * elsewhere. During an import the document is in control and calls back through hooks for the
 * questions and the recording. Opening by button, drop or recent list first passes AskUnsavedData,
 * which may itself run a save. Paths opened or saved with success go to the recent list in
 * QSettings, and exceptions are left to the caller.
 */
#include <QFileInfo>
#include <QLabel>
#include <QSettings>

#include "charts/ChartFrame.h"
#include "lapdata/FileNames.h"
#include "lapdata/Windows1252.h"
#include "library/ImportRecording.h"
#include "ui/LearnTrackDialog.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowLayout.h"
#include "ui/QtText.h"
#include "ui/Settings.h"

// The main window's file commands: import with its setup choice, open, save and the recent lap
// files, with the questions they ask around the document's operations.

namespace kestrion {

void MainWindow::ProcessReplayButtonClick()
{
    if (m_document.LapData() == nullptr)
        return;
    FileDialogRequest dialog;
    dialog.filterDescription = "Nascar3 Replay File (*.RPL)";
    dialog.filterPattern = "*.RPL";
    dialog.defaultExtension = "RPL";
    dialog.initialFolder = m_folders.importReplay;
    const auto picked = m_prompts.PickFile(dialog);
    if (!picked || picked->empty())
        return;
    ImportReplayFile(*picked);
}

void MainWindow::ImportReplayFile(const std::string& path)
{
    if (m_document.LapData() == nullptr)
        return;
    ImportHooks hooks;
    hooks.offerToLearnTrack = [this] { return OfferToLearnTrack(this, m_prompts, m_state); };
    // Written by the chooseSetup hook through a reference and read after Import returns, so the
    // hook must run within this call.
    bool setupPicked = false;
    hooks.chooseSetup = [this, &setupPicked] {
        // The setups of a track lie in the folder named after it inside the setups folder.
        SetAutoSizeCaption(m_ui.replayTrackNameLabel, NameCaption(m_state.ReplayTrackName.Str()));
        const std::string setupFolder = m_folders.setupFile;
        // FindSetup takes its start folder from this member, so it is pointed at the track's
        // folder for one dialog. Both ways out restore it; otherwise the next import would append
        // to it, giving setups/TrackA/TrackB.
        m_folders.setupFile = setupFolder + '/' + Windows1252ToUtf8(m_state.ReplayTrackName.Str());
        std::optional<std::string> setup;
        try {
            setup = FindSetup();
        } catch (...) {
            m_folders.setupFile = setupFolder;
            throw;
        }
        m_folders.setupFile = setupFolder;
        setupPicked = setup.has_value();
        return setup;
    };
    // Every run imported here goes into the run library too; a library that cannot take it never
    // undoes or blocks the import, the user is only told.
    hooks.recordRun = [this](const RunToRecord& run) {
        RecordingOutcome recording;
        recording.failure = run.failure;
        // Without a record there is nothing to store, and run.failure supplies the reason. A
        // missing run id, whether from here or from RecordImport, leads to the message below.
        if (run.record)
            recording = RecordImport(RunLibrary::DefaultPath(), *run.record);
        if (!recording.runId)
            m_prompts.ShowMessage("Run Not Recorded", NotRecordedMessage(recording));
        emit RunRecorded();
    };
    const ImportOutcome outcome = m_document.Import(path, hooks);
    if (!outcome.runAdded)
        return;
    SetAutoSizeCaption(m_ui.replayTrackNameLabel, NameCaption(m_state.ReplayTrackName.Str()));
    // A cancelled setup choice still leaves the run imported; just the setup name is not set.
    if (setupPicked)
        SetSetupName(*m_document.LapData(), *m_legendView);
    PlotButtonClick();
}

std::optional<std::string> MainWindow::FindSetup()
{
    FileDialogRequest dialog;
    dialog.title = "Select Setup Used For This Plot";
    dialog.filterDescription = "Nascar3 Setup Files (*.STG)";
    dialog.filterPattern = "*.STG";
    dialog.initialFolder = m_folders.setupFile;
    dialog.fileMustExist = true;  // the file name field starts empty on every import
    const auto picked = m_prompts.PickFile(dialog);
    if (!picked || picked->empty())
        return std::nullopt;
    return ToName(FromLocal(FileNameOf(*picked)), 12);
}

// Opening passes true for clearOnNo, Exit and closing pass false. When nothing is unsaved, no
// question appears and nothing is cleared.
MainWindow::UnsavedAnswer MainWindow::AskUnsavedData(bool clearOnNo)
{
    if (!m_document.HasUnsavedChanges())
        return UnsavedAnswer::Proceed;
    const Question question{"Confirm",
                            "Current Data Not Saved. Save changes?",
                            {Answer::Yes, Answer::No, Answer::Cancel},
                            Answer::Yes,
                            Icon::Question};
    switch (m_prompts.Ask(question)) {
        case Answer::Yes:
            // The changes that the user asked to keep are never dropped: no save, no going on.
            return SaveExistingButtonClick() ? UnsavedAnswer::Proceed : UnsavedAnswer::Stop;
        case Answer::No:
            // Takes effect before the Open command shows its file dialog, so cancelling that
            // dialog does not bring the discarded changes back.
            if (clearOnNo)
                m_document.Discard();
            return UnsavedAnswer::Proceed;
        default:
            return UnsavedAnswer::Stop;
    }
}

void MainWindow::OpenButtonClick()
{
    if (AskUnsavedData(true) == UnsavedAnswer::Stop)
        return;
    // Cleared before the dialog, so after a cancelled pick the save dialog, which proposes this
    // name, starts without one.
    m_state.LapFileName.clear();
    FileDialogRequest dialog;
    dialog.filterDescription = "Lap Data File (*.LAP)";
    dialog.filterPattern = "*.LAP";
    dialog.defaultExtension = "LAP";
    dialog.initialFolder = m_folders.openLapFile;
    dialog.fileName = m_lastLapFilePicked;
    dialog.fileMustExist = true;
    const auto picked = m_prompts.PickFile(dialog);
    if (!picked || picked->empty())
        return;
    m_state.LapFileName = *picked;
    // Kept apart from LapFileName, which is cleared above, to propose the last pick next time. It
    // is set before opening, so a file that fails to open is proposed again too.
    m_lastLapFilePicked = *picked;
    OpenLapFile(*picked);
}

void MainWindow::OpenLapFile(const std::string& path)
{
    // Comes first: an exception from it skips the recent list, the caption and the redraw, which
    // then still show the state before.
    m_document.Open(path);
    RememberLapFile(path);
    SetAutoSizeCaption(m_ui.trackNameLabel, NameCaption(m_document.LapData()->TrackName.Str()));
    PlotButtonClick();
}

void MainWindow::OpenLapFileAsking(const std::string& path)
{
    if (m_document.LapData() == nullptr || AskUnsavedData(true) == UnsavedAnswer::Stop)
        return;
    OpenLapFile(path);
}

bool MainWindow::SaveExistingButtonClick()
{
    FileDialogRequest dialog;
    dialog.kind = FileDialogRequest::Kind::Save;
    dialog.filterDescription = "Lap Data File (*.LAP)";
    dialog.filterPattern = "*.LAP";
    dialog.defaultExtension = "LAP";
    dialog.initialFolder = m_folders.saveLapFile;
    dialog.fileName = m_state.LapFileName;
    dialog.confirmOverwrite = true;
    const auto picked = m_prompts.PickFile(dialog);
    if (!picked || picked->empty())
        return false;
    // False here, as after a cancelled dialog, makes AskUnsavedData answer Stop, so the command
    // that wanted to go on is dropped and the changes stay.
    if (!m_document.Save(*picked))
        return false;
    RememberLapFile(*picked);
    return true;
}

QStringList MainWindow::RecentLapFiles() const
{
    const QSettings settings;
    // Qualified because this member function hides the free function of the same name.
    return kestrion::RecentLapFiles(settings);
}

void MainWindow::RememberLapFile(const std::string& path)
{
    QSettings settings;
    // Made absolute so that the entry still leads to the file when the program is next started in
    // another directory.
    AddRecentLapFile(settings, QFileInfo(FromLocal(path)).absoluteFilePath());
}

void MainWindow::OpenRecentLapFile(const QString& path)
{
    // Checked before the unsaved-data question, so the user is not asked to save or discard for a
    // file that cannot be opened.
    if (!QFileInfo::exists(path)) {
        QSettings settings;
        RemoveRecentLapFile(settings, path);
        m_prompts.ShowMessage("Kestrion", "The lap file \"" + path.toStdString() +
                                              "\" is no longer there; it was taken off the recent lap files.");
        return;
    }
    OpenLapFileAsking(ToLocal(path));
}

}  // namespace kestrion
