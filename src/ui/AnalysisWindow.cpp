#include "ui/AnalysisWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <algorithm>

#include "analysis/ChartDescription.h"
#include "analysis/Headline.h"
#include "charts/ChartFrame.h"
#include "lapdata/Errors.h"
#include "lapdata/Prompts.h"
#include "library/RunLibrary.h"
#include "qtdraw/AnalysisChart.h"
#include "ui/AnalysisChartView.h"
#include "ui/AnalysisTableWidget.h"
#include "ui/HistoryModel.h"
#include "ui/MainWindow.h"
#include "ui/QtText.h"
#include "ui/Settings.h"
#include "ui/WindowPlacement.h"

namespace kestrion {

namespace {

// Selects the entry whose data is `value`; an unknown value (a file from another version) leaves
// the choice as it is.
void ChooseData(QComboBox* choice, const QVariant& value)
{
    const int index = choice->findData(value);
    if (index >= 0)
        choice->setCurrentIndex(index);
}

}  // namespace

AnalysisWindow::AnalysisWindow(LapDocument& document, MainWindow& mainWindow, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), m_document(document), m_main(mainWindow), m_prompts(prompts)
{
    setObjectName(QStringLiteral("AnalysisWindow"));
    setWindowTitle(QStringLiteral("Kestrion - Analysis"));
    // The desktop's own font and colours rather than the main window's small classic look: this
    // window is meant to be read at a glance, and follows a dark scheme too.
    CreateControls();
    // The main window's own Undo and Redo, so their keys work here too and do the same.
    addActions({m_main.UndoAction(), m_main.RedoAction()});
    RestoreSettings();

    m_subscription = m_document.OnChanged([this] {
        // An import may add a run to the history, an opened lap file change its track.
        if (isVisible())
            ShowsHistory() ? ReloadHistory() : Refresh();
    });
    // A run the main window recorded may belong to the history shown, or be a lap-file run's match.
    connect(&m_main, &MainWindow::RunRecorded, this, [this] {
        // Its positions may belong to a run analysed.
        m_traceInput.reset();
        if (isVisible())
            ShowsHistory() ? ReloadHistory() : Refresh();
    });
    // The Hide boxes change only what the chart shows.
    connect(&m_main, &MainWindow::HiddenRunsChanged, this, [this] {
        if (isVisible())
            RefreshChart();
    });
    Refresh();
}

AnalysisWindow::~AnalysisWindow()
{
    // An editor of the history list still open commits as the window hides: while the library is
    // still there. Nothing may reach the library after that.
    hide();
    m_historyModel->Clear();
}

void AnalysisWindow::showEvent(QShowEvent* event)
{
    // Replays may have been added to the library meanwhile (kestrion-cli library add).
    m_traceInput.reset();
    // While hidden the window does not follow the record or the library; it catches up when shown.
    ShowsHistory() ? ReloadHistory() : Refresh();
    if (!m_sized) {
        // Where the user left it last time, else at its preferred size beside the main window,
        // clear of its buttons; later the user's own place and size stand.
        m_sized = true;
        const QSettings settings;
        if (!RestoreWindowGeometry(settings, kAnalysisWindowGroup, *this)) {
            resize(1400, 900);
            PlaceCompanionWindow(*this, m_main, m_main.ButtonsBottom());
        }
        // The chart is what the window is for: it gets three fifths of the height, the table (room
        // for ten runs) the rest, until the user moves the divider.
        if (!m_splitRestored)
            m_splitter->setSizes({3000, 2000});
    }
    QWidget::showEvent(event);
}

void AnalysisWindow::hideEvent(QHideEvent* event)
{
    SaveSettings();
    QWidget::hideEvent(event);
}

void AnalysisWindow::SaveSettings() const
{
    QSettings settings;
    // The geometry only once the window has been placed: before, it is not the user's.
    if (m_sized)
        SaveWindowGeometry(settings, kAnalysisWindowGroup, *this);
    SaveSplitterState(settings, kAnalysisWindowGroup, *m_splitter);
    AnalysisChoices choices;
    choices.view = m_viewChoice->currentData();
    choices.units = m_unitsChoice->currentData();
    // A reference that waits for its run is still the user's choice; a history's run is not a lap
    // file's.
    choices.reference = m_restoredReference.value_or(ShowsHistory() ? 0 : m_referenceChoice->currentData().toInt());
    choices.window = m_windowChoice->value();
    choices.everyLap = m_everyLapBox->isChecked();
    choices.details = m_detailsBox->isChecked();
    choices.segmentKind = m_segmentKindChoice->currentData();
    choices.sectors = m_sectorsChoice->value();
    choices.distance = m_distanceChoice->currentData();
    choices.traceLaps = m_traceLapsChoice->currentData();
    SaveAnalysisChoices(settings, choices);
}

void AnalysisWindow::RestoreSettings()
{
    const QSettings settings;
    m_splitRestored = RestoreSplitterState(settings, kAnalysisWindowGroup, *m_splitter);
    const AnalysisChoices choices = RestoreAnalysisChoices(settings);
    m_filling = true;
    ChooseData(m_viewChoice, choices.view);
    ChooseData(m_unitsChoice, choices.units);
    if (choices.window)
        m_windowChoice->setValue(*choices.window);
    if (choices.everyLap)
        m_everyLapBox->setChecked(*choices.everyLap);
    if (choices.details)
        m_detailsBox->setChecked(*choices.details);
    ChooseData(m_segmentKindChoice, choices.segmentKind);
    if (choices.sectors)
        m_sectorsChoice->setValue(*choices.sectors);
    ChooseData(m_distanceChoice, choices.distance);
    ChooseData(m_traceLapsChoice, choices.traceLaps);
    if (choices.reference && *choices.reference > 0 && *choices.reference <= kMaxRuns)
        m_restoredReference = choices.reference;
    m_filling = false;
}

void AnalysisWindow::changeEvent(QEvent* event)
{
    // A new palette (light or dark scheme) redraws the chart and the table in its colours.
    if (event->type() == QEvent::PaletteChange && m_analysis)
        Refresh();
    QWidget::changeEvent(event);
}

void AnalysisWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc that no control took closes the window. An open drop-down list is a window of its own
    // and closes itself on Esc, so the key never gets here then.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AnalysisWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the override unaccepted hands Home to the Reset Zoom shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Home && key->modifiers() == Qt::NoModifier)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

AnalysisView AnalysisWindow::View() const
{
    return static_cast<AnalysisView>(m_viewChoice->currentData().toInt());
}

AnalysisSettings AnalysisWindow::Settings() const
{
    AnalysisSettings settings;
    const int reference = m_referenceChoice->currentData().toInt();
    if (reference > 0)
        settings.reference = reference;
    settings.window = m_windowChoice->value();
    return settings;
}

const AnalysisModel& AnalysisWindow::Model() const
{
    return m_chartView->Chart().Model();
}

void AnalysisWindow::FillReferenceChoice(const RunSelection* selection)
{
    int chosen = m_referenceChoice->currentData().toInt();
    if (m_restoredReference && selection != nullptr && selection->source == RunSource::LapFile &&
        !selection->runs.empty()) {
        // The first record with runs takes the reference remembered from the last session.
        chosen = *m_restoredReference;
        m_restoredReference.reset();
    }
    m_filling = true;
    m_referenceChoice->clear();
    m_referenceChoice->addItem(QStringLiteral("Automatic (lowest clean average)"), 0);
    if (selection != nullptr)
        for (const SelectedRun& run : selection->runs)
            m_referenceChoice->addItem(FromUtf8(RunLabel(*selection, run.number)), run.number);
    // A run that went away (deleted, unticked) gives way to the automatic choice.
    m_referenceChoice->setCurrentIndex(std::max(0, m_referenceChoice->findData(chosen)));
    m_filling = false;
}

void AnalysisWindow::ShowMessageInstead(const QString& text)
{
    m_analysis.reset();
    m_table->setRowCount(0);
    m_table->hide();
    m_headlineLabel->clear();
    m_summaryLabel->clear();
    m_explanationLabel->clear();
    m_noRunsLabel->setText(text);
    m_noRunsLabel->show();
    m_traceNoteLabel->hide();
    m_tableShowsSegments = false;
    AnalysisModel empty;
    empty.title = "No runs";
    m_chartView->Chart().SetModel(empty, ChartLookFor(palette()));
    m_chartView->setAccessibleDescription(text);
}

void AnalysisWindow::Refresh()
{
    QString message = QStringLiteral("No runs");
    auto toAnalyse = SelectionToAnalyse(message);
    if (!toAnalyse) {
        FillReferenceChoice(nullptr);
        ShowMessageInstead(message);
        return;
    }
    FillReferenceChoice(&toAnalyse->first);
    m_trackLength = toAnalyse->second;
    try {
        m_analysis = ComputeAnalysis(std::move(toAnalyse->first), toAnalyse->second, Settings());
    } catch (const std::exception& e) {
        // Shown here rather than in a message box: this runs whenever the record changes.
        ShowMessageInstead(FromLocal(TextOfFailure(e)));
        return;
    }
    m_noRunsLabel->hide();
    m_table->show();
    FillTable();
    RefreshChart();
}

void AnalysisWindow::FillTable()
{
    m_tableShowsSegments = false;
    const RunSelection& selection = m_analysis->selection;
    m_table->Fill(BuildAnalysisTable(*m_analysis, LocaleDecimalSeparator(),
                                     static_cast<SpeedUnits>(m_unitsChoice->currentData().toInt())),
                  palette());
    m_headlineLabel->setText(
        FromUtf8(VerdictHeadline(selection, m_analysis->verdict, m_analysis->settings, LocaleDecimalSeparator())));
    const RecordStats& stats = m_analysis->stats;
    m_summaryLabel->setText(QStringLiteral("Track %1.%2")
                                .arg(NameCaption(selection.track),
                                     stats.bestRun ? QStringLiteral(" Best run: %1 (lowest clean average).")
                                                         .arg(FromUtf8(RunTagCapital(selection.source, *stats.bestRun)))
                                                   : QString()));
    QStringList notes;
    for (const std::string& note : AnalysisNotes(*m_analysis))
        notes << FromUtf8(note);
    m_explanationLabel->setText(notes.join(QLatin1Char(' ')));
}

void AnalysisWindow::RefreshChart()
{
    ShowChoicesOfView();
    if (!m_analysis)
        return;
    AnalysisOptions options;
    options.view = View();
    options.units = static_cast<SpeedUnits>(m_unitsChoice->currentData().toInt());
    // The Hide boxes are the lap file's.
    if (m_analysis->selection.source == RunSource::LapFile)
        options.hidden = m_main.HiddenRuns();
    options.legendHidden = m_legendHidden;
    options.everyLap = m_everyLapBox->isChecked();
    options.distance = static_cast<TraceDistance>(m_distanceChoice->currentData().toInt());
    options.traceLaps = static_cast<TraceLaps>(m_traceLapsChoice->currentData().toInt());
    m_unitsChoice->setEnabled(options.view == AnalysisView::Speed || options.view == AnalysisView::Trace);
    // The distribution has clean laps only.
    m_everyLapBox->setEnabled(options.view != AnalysisView::Distribution);
    if (IsTraceView(options.view)) {
        RefreshTrace(options);
        DescribeChartForScreenReaders();
        return;
    }
    m_traceNoteLabel->hide();
    m_chartView->Chart().SetEmptyText({});
    // Back from the segments view the table shows the runs' statistics again.
    if (m_tableShowsSegments)
        FillTable();
    m_chartView->Chart().SetModel(
        BuildAnalysisModel(m_analysis->selection, m_analysis->laps, options, m_analysis->marks),
        ChartLookFor(palette()));
    DescribeChartForScreenReaders();
}

void AnalysisWindow::DescribeChartForScreenReaders()
{
    const std::string view = AnalysisViewName(View());
    const RunSelection& selection = m_analysis->selection;
    const ByPlace<bool> hidden = selection.source == RunSource::LapFile ? m_main.HiddenRuns() : ByPlace<bool>();
    std::string description;
    try {
        description = DescribeChart(selection, m_analysis->stats, view, hidden);
    } catch (const ArithmeticError&) {
        // A lap time too large to state: the chart's title still says what it is.
        description = view + " chart of the track " + NameToUtf8(selection.track) + '.';
    }
    const QString text = FromUtf8(description);
    if (m_chartView->accessibleDescription() != text)
        m_chartView->setAccessibleDescription(text);
}

}  // namespace kestrion
