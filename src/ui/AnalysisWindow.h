#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/AnalysisData.h"
#include "analysis/TraceAnalysis.h"
#include "document/LapDocument.h"
#include "lapdata/LapData.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QSpinBox;
class QSplitter;

namespace kestrion {

class AnalysisChartView;
class AnalysisTableWidget;
class HistoryFilter;
class HistoryModel;
class Prompts;
class MainWindow;
class RunLibrary;
struct HistoryRow;

// The analysis window: above, the analysis chart of the document's record in the view chosen
// (lap speed, lap time, delta, rolling average, distribution); below, in a splitter, one read-only
// row of statistics and verdict per run, or "No runs" while the record holds none. Not modal, one
// instance, resizable; it follows every change of the record and of the Hide boxes while it is
// shown. The Hide boxes leave a run out of the chart only; the table ignores them. The table shows
// its compact columns, every column with "Details". Ctrl+C copies the whole table, every column,
// as tab-separated text; Esc closes the window (an open drop-down list first);
// Home resets the chart's zoom wherever the focus is; Ctrl+Z and Ctrl+Shift+Z undo and redo as in
// the main window. Its place, size, splitter and choices are remembered between runs of the
// program.
//
// The runs come from the open lap file or from the history of a track in the run library: a list
// of every run of the track, sortable and filtered, whose ticked runs are analysed (the latest up
// to five at first; the ticks are remembered per track while the program runs). Notes and tags
// are edited in the list; a lap is left out or taken back from the chart's context menu; both
// are written to the library at once. Lap-file runs found in the library get its laps left out
// too. "Open as Lap File" writes up to ten ticked runs to a lap file and asks the main window to
// open it (OpenLapFileRequested).
class AnalysisWindow : public QWidget {
    Q_OBJECT
public:
    AnalysisWindow(LapDocument& document, MainWindow& mainWindow, Prompts& prompts, QWidget* parent = nullptr);
    ~AnalysisWindow() override;

    // Recomputes everything from the document's record and track.
    void Refresh();
    // Asks for a file and writes the chart as shown (PNG, SVG or PDF, by the file's extension) at
    // the size chosen; the report (PDF) with the table and the lap-speed, lap-time and
    // distribution charts. Both run through the main window's error boundary.
    void SaveChartAs();
    void SaveReport();

    // The view, units, reference and window chosen.
    AnalysisView View() const;
    AnalysisSettings Settings() const;
    // The chart's content as last built.
    const AnalysisModel& Model() const;
    // Along the lap: the segments last computed; null before a view along the lap has been shown
    // or when they could not be computed.
    const SegmentAnalysis* Segments() const { return m_segments ? &*m_segments : nullptr; }

    // Writes the geometry, the splitter and the choices to the settings (done when it hides).
    void SaveSettings() const;

    // The runs analysed: the lap file's, or the history of a track from the run library.
    bool ShowsHistory() const;
    void ShowHistory(bool history);
    // The track whose history is shown (bytes); empty when there is none.
    const std::string& HistoryTrack() const { return m_historyTrack; }
    // Rereads the history list from the library and analyses its ticked runs.
    void ReloadHistory();
    // Writes the ticked runs of the history to a lap file picked by the user and asks the main
    // window to open it.
    void OpenAsLapFile();
    // Leaves a lap of a run (its number in the analysis) out of the figures, asking for the reason,
    // or takes it back; written to the library.
    void LeaveLapOut(int run, int lap);
    void TakeLapBack(int run, int lap);

signals:
    // A lap file written by OpenAsLapFile, for the main window to open.
    void OpenLapFileRequested(const std::string& path);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    QWidget* CreateHistoryPane();
    void ShowMessageInstead(const QString& text);
    void FillTable();
    // The automatic choice, then the selection's runs by their labels (none when null).
    void FillReferenceChoice(const RunSelection* selection);
    // The selection analysed and its track length: the lap file's runs (with the laps the library
    // leaves out) or the history's ticked runs; nothing, and the message to show, when there is
    // none.
    std::optional<std::pair<RunSelection, Real>> SelectionToAnalyse(QString& message);
    // The library at its default place, opened on first use; null, with m_libraryError saying
    // why, when it does not exist yet or cannot be opened.
    RunLibrary* Library();
    // The library's id of a run of the analysis: a history run's own number, a lap-file run's
    // match in the library.
    std::optional<std::int64_t> LibraryIdOf(int run) const;
    void AddLapMenu(QMenu& menu, int run, int lap);
    void ShowBestEver(const std::vector<HistoryRow>& rows);
    void HistoryChecksChanged();
    // Rebuilds the chart from the analysis last computed and the choices; the record is unchanged.
    void RefreshChart();
    void RunCommand(const std::function<void()>& command);
    void RestoreSettings();
    // Tells screen readers what the chart shows: the track, the view and each run's figures.
    void DescribeChartForScreenReaders();
    // The views along the lap (AnalysisWindowTrace.cpp): the chart and, in the segments view, the
    // segments table, from the positions of the runs analysed.
    void RefreshTrace(const AnalysisOptions& options);
    // Brings the positions, the trace and the segments up to date with the runs analysed and the
    // choices, each computed again only when what it depends on changed; false, with the reason,
    // when they cannot be computed.
    bool UpdateTraceAnalysis(QString& problem);
    TraceSettings TraceSettingsChosen() const;
    // Shows the choices that apply to the view and hides the others.
    void ShowChoicesOfView();

    LapDocument& m_document;
    LapDocument::Subscription m_subscription;  // the record followed while shown
    MainWindow& m_main;
    // Controls; tests find them by their object names.
    QComboBox* m_viewChoice = nullptr;
    QComboBox* m_unitsChoice = nullptr;
    QComboBox* m_referenceChoice = nullptr;
    QSpinBox* m_windowChoice = nullptr;
    QCheckBox* m_everyLapBox = nullptr;
    QComboBox* m_segmentKindChoice = nullptr;  // sectors or turns
    QSpinBox* m_sectorsChoice = nullptr;
    QComboBox* m_distanceChoice = nullptr;   // feet or per cent of the lap
    QComboBox* m_traceLapsChoice = nullptr;  // the mean of the laps or the best lap
    // The choices shown only in some views, each with its label.
    std::vector<std::pair<QWidget*, QWidget*>> m_lapChoices;  // the window and every lap
    QLabel* m_segmentKindLabel = nullptr;
    QLabel* m_sectorsLabel = nullptr;
    QLabel* m_distanceLabel = nullptr;
    QLabel* m_traceLapsLabel = nullptr;
    QLabel* m_traceNoteLabel = nullptr;  // above the chart: runs without positions
    QCheckBox* m_detailsBox = nullptr;   // the table's every column
    QComboBox* m_exportSizeChoice = nullptr;
    QPushButton* m_saveChartButton = nullptr;
    QPushButton* m_saveReportButton = nullptr;
    AnalysisChartView* m_chartView = nullptr;
    QSplitter* m_splitter = nullptr;
    QLabel* m_headlineLabel = nullptr;  // the verdict in words
    QLabel* m_summaryLabel = nullptr;
    QLabel* m_explanationLabel = nullptr;
    QLabel* m_noRunsLabel = nullptr;
    AnalysisTableWidget* m_table = nullptr;
    QComboBox* m_sourceChoice = nullptr;  // lap file or history
    QComboBox* m_trackChoice = nullptr;   // the track of the history
    QWidget* m_historyPane = nullptr;
    QSplitter* m_historySplitter = nullptr;  // the history above, chart and table below
    bool m_historySized = false;
    QLabel* m_bestLapLabel = nullptr;
    QLabel* m_bestMeanLabel = nullptr;
    QLineEdit* m_historyFilterEdit = nullptr;
    QTableView* m_historyView = nullptr;
    QLabel* m_historyMessage = nullptr;  // instead of the list: no library, or why it cannot be read
    QPushButton* m_openAsLapFileButton = nullptr;
    HistoryModel* m_historyModel = nullptr;
    HistoryFilter* m_historyFilter = nullptr;
    std::unique_ptr<RunLibrary> m_library;
    QString m_libraryError;
    std::string m_historyTrack;
    std::string m_lapFileTrack;  // the open lap file's track when the history last followed it
    std::map<std::string, std::set<std::int64_t>> m_checkedByTrack;  // the ticks of each track's history
    std::vector<std::optional<std::int64_t>> m_lapFileRunIds;        // lap-file runs in the library, by place
    Prompts& m_prompts;
    std::optional<AnalysisData> m_analysis;
    Real m_trackLength;  // of the analysis
    // Along the lap, each kept while what it was computed from stays: the runs' positions (by the
    // runs), the trace (and the laps left out, the reference) and the segments (and their kind and
    // number).
    std::optional<TraceInput> m_traceInput;
    std::string m_traceInputKey;
    std::optional<TraceAnalysis> m_trace;
    std::string m_traceKey;
    QString m_traceReferenceNote;  // why the reference chosen is not the trace's
    std::optional<SegmentAnalysis> m_segments;
    std::string m_segmentsKey;
    bool m_tableShowsSegments = false;
    ByPlace<bool> m_legendHidden;  // by the run's place in the analysis's selection
    // A reference run remembered from the last session, chosen once the record has runs.
    std::optional<int> m_restoredReference;
    bool m_sized = false;
    bool m_splitRestored = false;  // the user's split of chart and table came from the settings
    bool m_filling = false;
};

}  // namespace kestrion
