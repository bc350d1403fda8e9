#pragma once

#include <QImage>
#include <QUndoStack>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "charts/ChartView.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"

class QCheckBox;
class QCloseEvent;
class QPainter;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kestrion {

class PlotArea;
struct RecordSnapshot;
class RunStatsWindow;
class DeleteRunDialog;
class AboutWindow;
class HelpWindow;

// The main window: every command as a button along the top, the chart choice, the plot area with
// its five scale labels, and the legend of ten runs with their "Hide" boxes. It owns the lap data
// record and the program-wide values for the whole run of the program.
class MainWindow : public QWidget {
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

    // Runs one command at the event boundary: an error ends it with the error report.
    void RunCommand(const std::function<void()>& command);

    // The other windows, created after this one at start-up.
    void SetWindows(DeleteRunDialog* deleteDialog, AboutWindow* aboutWindow, HelpWindow* helpWindow);

    // Event handlers of the main window.
    void DeleteButtonClick();
    void SetButtons();
    void HelpButtonClick();
    void AboutButtonClick();
    // The one redraw entry: draws the chart of the current PlotMode and shows it.
    void PlotButtonClick();
    void MphRadioButtonClick();
    void TimeRadioButtonClick();
    void CheckBoxClick(int run);
    void ProcessReplayButtonClick();
    void FindSetup();
    void OpenButtonClick();
    // Saves through the save dialog; true when the file was written, false when the dialog was
    // cancelled. A failing write throws, and the record keeps Status 2.
    bool SaveExistingButtonClick();
    void ExitButtonClick();
    // Opens a lap file without the dialog, as the Open command does after its dialog.
    void OpenLapFile(const std::string& path);
    // Opens a lap file dropped on the window: the unsaved-data question first, as Open asks it.
    void OpenLapFileAsking(const std::string& path);
    // Imports a replay as Import Replay does once its dialog gave the path: setup choice, redraw.
    void ImportReplayFile(const std::string& path);
    // Shows the statistics window, the one instance, in front.
    void StatsButtonClick();
    RunStatsWindow& StatsWindow() { return *m_statsWindow; }
    // Which run slots the "Hide" boxes leave out of the chart (index run - 1).
    std::array<bool, kMaxRuns> HiddenRuns() const;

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
    QStringList RecentLapFiles() const;
    // Opens a recent lap file as Open does after its dialog; a file that is gone leaves the list.
    void OpenRecentLapFile(const QString& path);

    // The plot area as last drawn (what the plot area shows).
    const QImage& ChartImage() const { return m_chartImage; }

    // Controls, named as the window's design names them (tests find them by these names too).
    QPushButton* ExitButton;
    QPushButton* ProcessReplayButton;
    QPushButton* PlotButton;
    QPushButton* OpenButton;
    QPushButton* SaveExistingButton;
    QPushButton* DeleteButton;
    QPushButton* HelpButton;
    QPushButton* AboutButton;
    QPushButton* StatsButton;
    QLabel* ReplayFileLabel;
    QLabel* ReplayTrackNameLabel;
    QLabel* TrackLabel;
    QLabel* TrackNameLabel;
    QRadioButton* TimeRadioButton;
    QRadioButton* MphRadioButton;
    PlotArea* Plot;
    QLabel* MPHLabelHi;
    QLabel* MPHLabelHiMid;
    QLabel* MPHLabelMid;
    QLabel* MPHLabelLoMid;
    QLabel* MPHLabelLo;
    std::array<QLabel*, kMaxRuns> RunLabel{};
    std::array<QCheckBox*, kMaxRuns> HideBox{};
    std::array<QLabel*, kMaxRuns> DriverLabel{};
    std::array<QLabel*, kMaxRuns> SetupLabel{};

signals:
    // Emitted after a command that changed the lap data record (import, open, deletion, ...) or
    // released it, so that views of the record can follow.
    void RecordChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class LegendView;

    enum class UnsavedAnswer { Proceed, Stop };
    // Asks before unsaved changes are lost: Yes saves (and stops when the save did not happen),
    // No discards as the caller decides, Cancel stops.
    UnsavedAnswer AskUnsavedData(bool clearOnNo);

    void CreateControls();
    void ConnectChartControls();
    void PaintPlotArea(QPainter& painter);
    // Draws the chart into the plot area's image and sets the captions.
    void DrawChart();
    void SetTabOrder();
    void ImportReplayFileRecorded(const std::string& path);
    void CreateShortcuts();
    void SetAccessibleNames();
    void FormCreate();
    // The record's state after an undo or redo: redrawn, and saved again when back where it was.
    void AfterUndoOrRedo();
    void RememberLapFile(const std::string& path);

    Prompts& m_prompts;
    DeleteRunDialog* m_deleteDialog = nullptr;
    AboutWindow* m_aboutWindow = nullptr;
    HelpWindow* m_helpWindow = nullptr;
    std::unique_ptr<TLapData> m_lapData;
    ProgramState m_state;
    DialogFolders m_folders;
    std::unique_ptr<LegendView> m_legendView;
    std::unique_ptr<RunStatsWindow> m_statsWindow;
    QImage m_chartImage;
    std::string m_openDialogFileName;  // the name last picked in the Open dialog
    bool m_exiting = false;
    QUndoStack m_undoStack;
    std::int32_t m_cleanStatus = kStatusEmpty;  // Status of the record as last saved or opened
    bool m_changeRecorded = false;              // the command in progress kept the history right
    bool m_statsWindowPlaced = false;
    std::string m_lastPaintError;
};

// Sets a label's caption and, for a label that sizes itself, its width to the text's.
void SetAutoSizeCaption(QLabel* label, const QString& caption);

}  // namespace kestrion
