#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "charts/ChartView.h"
#include "document/LapDocument.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"
#include "ui/MainWindowLayout.h"
#include "ui/PlotArea.h"

class QCloseEvent;

namespace kestrion {

class AnalysisWindow;
class DeleteRunDialog;
class AboutWindow;
class HelpWindow;

// The main window: every command as a button along the top, the chart choice, the plot area with
// its five scale labels, and the legend of ten runs with their "Hide" boxes. It shows the lap
// document, runs its operations as the user's commands and asks the user's questions around them.
class MainWindow : public QWidget, private PlotArea::Host {
    Q_OBJECT
public:
    // Creates the controls and starts up: ProgramDir taken from the current directory and
    // "Directry.TXT" read.
    MainWindow(LapDocument& document, Prompts& prompts, QWidget* parent = nullptr);
    ~MainWindow() override;

    LapDocument& Document() { return m_document; }

    // The initial folders that start-up gave the four file dialogs.
    struct DialogFolders {
        std::string openLapFile;
        std::string saveLapFile;
        std::string importReplay = "C:\\papyrus\\nascar3\\replays";
        std::string setupFile;
    };
    const DialogFolders& Folders() const { return m_folders; }

    // Runs one command at the event boundary: an error ends it with the error report. A command
    // that changed the record, whether it ended well or not, is announced by the document once.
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

    // Undo and Redo (Ctrl+Z, Ctrl+Shift+Z) of the document, and the window showing the result.
    void UndoClick();
    void RedoClick();
    // The actions behind those keys, enabled while the history has a step to take; the analysis
    // window shares them, so the keys do the same there.
    QAction* UndoAction() const { return m_ui.undoAction; }
    QAction* RedoAction() const { return m_ui.redoAction; }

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
    // Emitted when a "Hide" box was ticked or cleared.
    void HiddenRunsChanged();
    // An import was offered to the run library (recorded or not): its history may have changed.
    void RunRecorded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class UnsavedAnswer { Proceed, Stop };
    // Asks before unsaved changes are lost: Yes saves (and stops when the save did not happen),
    // No discards as the caller decides, Cancel stops.
    UnsavedAnswer AskUnsavedData(bool clearOnNo);

    // Event handlers of the main window.
    void DeleteButtonClick();
    void SetButtons();
    void HelpButtonClick();
    void AboutButtonClick();
    void MphRadioButtonClick();
    void TimeRadioButtonClick();
    void CheckBoxClick(int run);
    void ProcessReplayButtonClick();
    void OpenButtonClick();
    void ExitButtonClick();
    void StatsButtonClick();

    // What the plot area reads beside the document.
    std::array<bool, kMaxRuns> Hidden() const override { return HiddenRuns(); }
    std::string ExportFolder() const override { return m_folders.saveLapFile; }
    void DrawInto(QImage& image) override;

    void ConnectChartControls();
    // ProgramDir and the folders of the file dialogs, from the current directory and "Directry.TXT".
    void StartUp();
    // The setup's name picked for the run just imported, or nothing when the dialog was cancelled.
    std::optional<std::string> FindSetup();
    // The record after an undo or redo: its track shown and redrawn.
    void AfterUndoOrRedo();
    void RememberLapFile(const std::string& path);

    LapDocument& m_document;
    Prompts& m_prompts;
    DeleteRunDialog* m_deleteDialog = nullptr;
    AboutWindow* m_aboutWindow = nullptr;
    HelpWindow* m_helpWindow = nullptr;
    ProgramState& m_state;  // the document's
    DialogFolders m_folders;
    std::unique_ptr<LegendView> m_legendView;
    std::unique_ptr<AnalysisWindow> m_analysisWindow;
    LapDocument::Subscription m_historySubscription;  // keeps Undo and Redo enabled as the history allows
    std::string m_lastLapFilePicked;                  // the name last picked in the Open dialog
    bool m_exiting = false;

    MainWindowLayout m_ui;  // the controls
};

}  // namespace kestrion
