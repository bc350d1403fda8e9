#pragma once

#include <QImage>
#include <QStringList>
#include <QUndoStack>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "charts/ChartView.h"
#include "lapdata/FileLocks.h"
#include "lapdata/LapData.h"
#include "lapdata/OutputFile.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"
#include "ui/PlotArea.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kestrion {

class AnalysisWindow;
struct RecordSnapshot;
class DeleteRunDialog;
class AboutWindow;
class HelpWindow;

// The main window: every command as a button along the top, the chart choice, the plot area with
// its five scale labels, and the legend of ten runs with their "Hide" boxes. It owns the lap data
// record and the program-wide values for the whole run of the program.
class MainWindow : public QWidget, private PlotArea::Host {
    Q_OBJECT
public:
    // Creates the controls and runs the start-up (FormCreate): the record is allocated and cleared,
    // ProgramDir taken from the current directory and "Directry.TXT" read.
    explicit MainWindow(Prompts& prompts, QWidget* parent = nullptr);
    ~MainWindow() override;

    ProgramState& State() { return m_state; }
    const ProgramState& State() const { return m_state; }
    // The record, or null once Exit has released it.
    TLapData* LapData() { return m_lapData.get(); }

    // The initial folders that start-up gave the four file dialogs.
    struct DialogFolders {
        std::string openDialog1;
        std::string saveExistingDialog;
        std::string openReplayDialog = "C:\\papyrus\\nascar3\\replays";
        std::string setupFindDialog;
    };
    const DialogFolders& Folders() const { return m_folders; }

    // Runs one command at the event boundary: an error ends it with the error report. A command
    // that changed the record, whether it ended well or not, is followed by RecordChanged.
    void RunCommand(const std::function<void()>& command) override;

    // The other windows, created after this one at start-up.
    void SetWindows(DeleteRunDialog* deleteDialog, AboutWindow* aboutWindow, HelpWindow* helpWindow);

    // The one redraw entry: draws the chart of the current PlotMode and shows it.
    void PlotButtonClick();
    // Opens a lap file without the dialog, as the Open command does after its dialog.
    void OpenLapFile(const std::string& path);
    // Opens a lap file dropped on the window: the unsaved-data question first, as Open asks it.
    void OpenLapFileAsking(const std::string& path);
    // Imports a replay as Import Replay does once its dialog gave the path: setup choice, redraw.
    void ImportReplayFile(const std::string& path);
    // Deletes run `run` of the record, as the deletion dialog asks; a run no longer held is told.
    void DeleteRunAsked(int run);
    // Saves through the save dialog; true when the file was written, false when the dialog was
    // cancelled. A failing write throws, and the record keeps Status 2.
    bool SaveExistingButtonClick();

    // Runs `change` (an import or a deletion) as one step that Undo takes back; nothing is recorded
    // when the record stays as it was. An import into an empty record starts a new track, and the
    // history of the old one is dropped.
    void UndoableChange(const QString& text, const std::function<void()>& change);
    // Undo and Redo (Ctrl+Z, Ctrl+Shift+Z): the record, the speed range and the track constants
    // as they were; back at the state last saved or opened the record counts as saved again.
    void UndoClick();
    void RedoClick();
    const QUndoStack& UndoStack() const { return m_undoStack; }

    // The lap files opened or saved last, newest first (remembered between runs).
    QStringList RecentLapFiles() const override;
    // Opens a recent lap file as Open does after its dialog; a file that is gone leaves the list.
    void OpenRecentLapFile(const QString& path) override;

    // Made when first asked for: the first frame does not need it.
    AnalysisWindow& Analysis();
    // Client y just below the row of buttons, which a companion window must leave visible.
    int ButtonsBottom() const;
    // Which run slots the "Hide" boxes leave out of the chart (index run - 1).
    std::array<bool, kMaxRuns> HiddenRuns() const;

    // The plot area as last drawn (what the plot area shows).
    const QImage& ChartImage() const;

signals:
    // Emitted after a command that changed the lap data record (import, open, deletion, ...) or
    // released it, so that views of the record can follow.
    void RecordChanged();
    // Emitted when a "Hide" box was ticked or cleared.
    void HiddenRunsChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class LegendView;

    enum class UnsavedAnswer { Proceed, Stop };
    // Asks before unsaved changes are lost: Yes saves (and stops when the save did not happen),
    // No discards as the caller decides, Cancel stops.
    UnsavedAnswer AskUnsavedData(bool clearOnNo);

    // Locks the folders of the files without waiting; while another Kestrion holds one, asks
    // whether to try again. Null when the user cancelled.
    std::unique_ptr<FolderLocks> LockOrAsk(const std::vector<GuardedFile>& files);
    // Event handlers of the main window.
    void DeleteButtonClick();
    void SetButtons();
    void HelpButtonClick();
    void AboutButtonClick();
    void MphRadioButtonClick();
    void TimeRadioButtonClick();
    void CheckBoxClick(int run);
    void ProcessReplayButtonClick();
    void FindSetup();
    void OpenButtonClick();
    void ExitButtonClick();
    void StatsButtonClick();

    // Notes that the running command changed the record, to be announced when it ends.
    void MarkRecordChanged() { m_recordChanged = true; }

    // What the plot area reads.
    const TLapData* Record() const override { return m_lapData.get(); }
    const ProgramState& Values() const override { return m_state; }
    std::array<bool, kMaxRuns> Hidden() const override { return HiddenRuns(); }
    std::string ExportFolder() const override { return m_folders.saveExistingDialog; }
    void DrawInto(QImage& image) override;

    void CreateControls();
    void ConnectChartControls();
    void SetTabOrder();
    void CreateShortcuts();
    void SetAccessibleNames();
    void FormCreate();
    void ImportReplayFileRecorded(const std::string& path);
    // The record's state after an undo or redo: redrawn, and saved again when back where it was.
    void AfterUndoOrRedo();
    void RememberLapFile(const std::string& path);
    // "Run N, driver D, setup S" for the deletion's confirmation.
    std::string DescribeRun(int run) const;

    Prompts& m_prompts;
    DeleteRunDialog* m_deleteDialog = nullptr;
    AboutWindow* m_aboutWindow = nullptr;
    HelpWindow* m_helpWindow = nullptr;
    std::unique_ptr<TLapData> m_lapData;
    ProgramState m_state;
    DialogFolders m_folders;
    std::unique_ptr<LegendView> m_legendView;
    std::unique_ptr<AnalysisWindow> m_analysisWindow;
    std::string m_openDialogFileName;  // the name last picked in the Open dialog
    // The lap file as it was when it was last opened or saved here (where its links lead), so that
    // Save can tell when another program has changed it since.
    std::string m_lapFileTarget;
    FileStamp m_lapFileStamp;
    bool m_exiting = false;
    bool m_recordChanged = false;  // by the command running now
    int m_commandDepth = 0;        // commands run inside a command announce with it
    QUndoStack m_undoStack;
    std::int32_t m_cleanStatus = kStatusEmpty;  // Status of the record as last saved or opened
    bool m_changeRecorded = false;              // the command in progress kept the history right

    // Controls; their object names are the window's design names (tests find them by these).
    QPushButton* m_exitButton = nullptr;
    QPushButton* m_processReplayButton = nullptr;
    QPushButton* m_plotButton = nullptr;
    QPushButton* m_openButton = nullptr;
    QPushButton* m_saveExistingButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_helpButton = nullptr;
    QPushButton* m_aboutButton = nullptr;
    QPushButton* m_statsButton = nullptr;
    QLabel* m_replayTrackNameLabel = nullptr;
    QLabel* m_trackNameLabel = nullptr;
    QRadioButton* m_timeRadioButton = nullptr;
    QRadioButton* m_mphRadioButton = nullptr;
    PlotArea* m_plotArea = nullptr;
    std::array<QLabel*, 5> m_scaleLabels{};  // top to bottom, in the order of ScaleLabel
    std::array<QCheckBox*, kMaxRuns> m_hideBoxes{};
    std::array<QLabel*, kMaxRuns> m_driverLabels{};
    std::array<QLabel*, kMaxRuns> m_setupLabels{};
};

// Sets a label's caption and, for a label that sizes itself, its width to the text's.
void SetAutoSizeCaption(QLabel* label, const QString& caption);

}  // namespace kestrion
