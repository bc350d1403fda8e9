#pragma once

#include <QWidget>
#include <array>
#include <optional>

#include "analysis/AnalysisData.h"
#include "document/LapDocument.h"
#include "lapdata/LapData.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QSplitter;

namespace kestrion {

class AnalysisChartView;
class AnalysisTableWidget;
class Prompts;
class MainWindow;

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

    // Writes the geometry, the splitter and the choices to the settings (done when it hides).
    void SaveSettings() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void ShowMessageInstead(const QString& text);
    void FillTable(const TLapData& lapData);
    // The automatic choice, then runs 1 to runs of lapData by their labels (lapData may be null
    // when runs is 0).
    void FillReferenceChoice(const TLapData* lapData, int runs);
    // Rebuilds the chart from the analysis last computed and the choices; the record is unchanged.
    void RefreshChart();
    void RunCommand(const std::function<void()>& command);
    void RestoreSettings();
    // Tells screen readers what the chart shows: the track, the view and each run's figures.
    void DescribeChartForScreenReaders(const TLapData& lapData);

    LapDocument& m_document;
    LapDocument::Subscription m_subscription;  // the record followed while shown
    MainWindow& m_main;
    // Controls; tests find them by their object names.
    QComboBox* m_viewChoice = nullptr;
    QComboBox* m_unitsChoice = nullptr;
    QComboBox* m_referenceChoice = nullptr;
    QSpinBox* m_windowChoice = nullptr;
    QCheckBox* m_everyLapBox = nullptr;
    QCheckBox* m_detailsBox = nullptr;  // the table's every column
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
    Prompts& m_prompts;
    std::optional<AnalysisData> m_analysis;
    ByPlace<bool> m_legendHidden;  // by the run's place in the analysis's selection
    // A reference run remembered from the last session, chosen once the record has runs.
    std::optional<int> m_restoredReference;
    bool m_sized = false;
    bool m_splitRestored = false;  // the user's split of chart and table came from the settings
    bool m_filling = false;
};

}  // namespace kestrion
