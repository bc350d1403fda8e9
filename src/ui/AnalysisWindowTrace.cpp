// The analysis window along the lap: the speed trace, the time gap and the segments, drawn from the
// positions of the runs analysed, which the run library keeps with each run's replay.
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>

#include "analysis/SegmentsTable.h"
#include "analysis/TraceModel.h"
#include "lapdata/Errors.h"
#include "library/SelectionPositions.h"
#include "qtdraw/AnalysisChart.h"
#include "ui/AnalysisChartView.h"
#include "ui/AnalysisTableWidget.h"
#include "ui/AnalysisWindow.h"
#include "ui/QtText.h"

namespace kestrion {

namespace {

void AppendBytes(std::string& key, const std::string& bytes)
{
    key += std::to_string(bytes.size());
    key += ':';
    key += bytes;
}

// What identifies the runs of a selection and so their positions: where they come from, the
// track, and each run's number, driver, setup and lap speeds (a lap-file run is matched in the
// library by these).
std::string RunsKey(const RunSelection& selection, Real trackLength)
{
    std::string key = selection.source == RunSource::Library ? "L" : "F";
    AppendBytes(key, selection.track);
    key.append(trackLength.bytes.begin(), trackLength.bytes.end());
    for (const SelectedRun& run : selection.runs) {
        key += std::to_string(run.number);
        AppendBytes(key, run.driver);
        AppendBytes(key, run.setup);
        key += std::to_string(run.lapSpeeds.size());
        for (const Real& speed : run.lapSpeeds)
            key.append(speed.bytes.begin(), speed.bytes.end());
    }
    return key;
}

// The laps left out of each run, which decide the laps traced.
std::string ExclusionsKey(const RunSelection& selection)
{
    std::string key;
    for (const SelectedRun& run : selection.runs) {
        key += '|';
        for (const ExcludedLap& lap : run.excluded)
            key += std::to_string(lap.lap) + ',';
    }
    return key;
}

}  // namespace

TraceSettings AnalysisWindow::TraceSettingsChosen() const
{
    TraceSettings settings;
    settings.reference = Settings().reference;
    settings.margin = Settings().margin;
    settings.points = kDefaultTracePoints;
    settings.kind = static_cast<SegmentKind>(m_segmentKindChoice->currentData().toInt());
    settings.sectors = m_sectorsChoice->value();
    return settings;
}

bool AnalysisWindow::UpdateTraceAnalysis(QString& problem)
{
    const RunSelection& selection = m_analysis->selection;
    TraceSettings settings = TraceSettingsChosen();
    try {
        const std::string runsKey = RunsKey(selection, m_trackLength);
        if (!m_traceInput || runsKey != m_traceInputKey) {
            // Reading the positions is what costs: only for other runs than last time.
            m_traceInput.reset();
            m_trace.reset();
            RunLibrary* library = Library();
            m_traceInput = TraceInputOf(selection, m_trackLength, library);
            m_traceInputKey = runsKey;
        }
        // The same runs, with the laps left out as they are now.
        m_traceInput->selection = selection;
        const std::string traceKey = runsKey + ExclusionsKey(selection) + "|" +
                                     std::to_string(settings.reference.value_or(0)) + "|" +
                                     std::to_string(settings.points);
        if (!m_trace || traceKey != m_traceKey) {
            m_segments.reset();
            m_traceReferenceNote.clear();
            try {
                m_trace = ComputeTrace(*m_traceInput, settings);
            } catch (const ArgumentError& e) {
                if (!settings.reference)
                    throw;
                // A reference without two laps traced cannot be one along the lap: the automatic
                // choice stands in, and the note above the chart says so.
                m_traceReferenceNote = QStringLiteral("%1 Along the lap the reference is chosen automatically.")
                                           .arg(FromLocal(TextOfFailure(e)));
                settings.reference.reset();
                m_trace = ComputeTrace(*m_traceInput, settings);
            }
            m_traceKey = traceKey;
        }
        const std::string segmentsKey = traceKey + "|" + SegmentKindKey(settings.kind) + "|" +
                                        std::to_string(settings.sectors) + "|" + std::to_string(settings.margin);
        if (!m_segments || segmentsKey != m_segmentsKey) {
            m_segments = ComputeSegments(*m_trace, settings);
            m_segmentsKey = segmentsKey;
        }
        return true;
    } catch (const std::exception& e) {
        problem = FromLocal(TextOfFailure(e));
        m_traceInput.reset();
        m_trace.reset();
        m_segments.reset();
        return false;
    }
}

void AnalysisWindow::RefreshTrace(const AnalysisOptions& options)
{
    AnalysisChart& chart = m_chartView->Chart();
    const ChartLook look = ChartLookFor(palette());
    QString problem;
    if (!UpdateTraceAnalysis(problem)) {
        m_traceNoteLabel->setText(problem);
        m_traceNoteLabel->show();
        chart.SetEmptyText(problem);
        AnalysisModel empty;
        empty.view = options.view;
        empty.title = AnalysisViewName(options.view);
        chart.SetModel(empty, look);
        if (options.view == AnalysisView::Segments) {
            m_table->setRowCount(0);
            m_tableShowsSegments = true;
        } else if (m_tableShowsSegments) {
            FillTable();
        }
        return;
    }

    QStringList notes;
    const std::string missing = MissingPositionsNote(*m_traceInput);
    if (!missing.empty())
        notes << FromUtf8(missing);
    if (!m_traceReferenceNote.isEmpty())
        notes << m_traceReferenceNote;
    if (m_library == nullptr && m_libraryError.startsWith(QStringLiteral("The run library cannot be read")))
        notes << m_libraryError;
    m_traceNoteLabel->setText(notes.join(QLatin1Char(' ')));
    m_traceNoteLabel->setVisible(!notes.empty());

    const bool anyPositions = std::any_of(m_traceInput->positions.begin(), m_traceInput->positions.end(),
                                          [](const std::optional<RunPositions>& p) { return p.has_value(); });
    chart.SetEmptyText(anyPositions
                           ? QStringLiteral("Nothing to draw: no run shown has a lap traced from its positions.")
                           : QStringLiteral("Nothing to draw along the lap: no run analysed has positions in the "
                                            "run library."));
    chart.SetModel(BuildTraceModel(m_analysis->selection, *m_trace, *m_segments, options), look);
    if (options.view == AnalysisView::Segments) {
        m_table->Fill(BuildSegmentsTable(m_analysis->selection, *m_segments, LocaleDecimalSeparator()), palette());
        m_tableShowsSegments = true;
    } else if (m_tableShowsSegments) {
        FillTable();
    }
}

}  // namespace kestrion
