// The analysis window's controls and their layout: the choices above the chart, the chart, and
// under it the verdict in words, the summary with the saving, the table and its notes.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include "qtdraw/AnalysisChart.h"
#include "ui/AnalysisChartView.h"
#include "ui/AnalysisTableWidget.h"
#include "ui/AnalysisWindow.h"

namespace kestrion {

namespace {

// A label of plain text that wraps, named for tests and screen readers.
QLabel* TextLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Without this a QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The export sizes offered besides the size shown.
const QSize kExportSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};

}  // namespace

// Builds the controls, lays them out and only then connects the choices, so that filling the lists
// and setting the first values here does not start a refresh on a window half built. The
// constructor calls it before RestoreSettings and Refresh, which both use the controls made here.
void AnalysisWindow::CreateControls()
{
    // The buddy gets the focus when the label's underlined letter is pressed with Alt: "&View:"
    // makes Alt+V reach the view choice. The letters used in this function all differ; a new label
    // needs one still free.
    const auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setBuddy(buddy);
        return l;
    };
    m_sourceChoice = new QComboBox(this);
    m_sourceChoice->setObjectName(QStringLiteral("SourceChoice"));
    m_sourceChoice->setToolTip(
        QStringLiteral("Analyse the open lap file's runs, or the track's history from the run library"));
    // The data is the answer to "is this the history?", passed on to ShowHistory when the choice
    // changes.
    m_sourceChoice->addItem(QStringLiteral("Lap file"), false);
    m_sourceChoice->addItem(QStringLiteral("History"), true);
    // Wide enough for "History of" and a track name of eight characters.
    m_sourceChoice->setMinimumContentsLength(18);
    m_sourceChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_sourceChoice->view()->setAccessibleName(QStringLiteral("Sources of runs"));
    m_trackChoice = new QComboBox(this);
    m_trackChoice->setObjectName(QStringLiteral("TrackChoice"));
    m_trackChoice->setAccessibleName(QStringLiteral("Track of the history"));
    m_trackChoice->setToolTip(QStringLiteral("The track whose history is shown"));
    m_trackChoice->view()->setAccessibleName(QStringLiteral("Tracks"));
    // The first entry added to a combo box becomes current, so the source starts as the lap file
    // and the track of the history has nothing to say yet.
    m_trackChoice->hide();
    m_viewChoice = new QComboBox(this);
    m_viewChoice->setObjectName(QStringLiteral("ViewChoice"));
    // The enumerator's number is the entry's data: View() casts it back, and the settings save and
    // find the choice by it. The entries can therefore be put in another order freely, but
    // renumbering the enumerators would make a saved choice select a different view.
    for (const AnalysisView view : kAnalysisViews)
        m_viewChoice->addItem(QString::fromLatin1(AnalysisViewName(view)), static_cast<int>(view));
    // The views along the lap, drawn from the runs' positions in the run library.
    for (const AnalysisView view : kTraceViews)
        m_viewChoice->addItem(QString::fromLatin1(AnalysisViewName(view)), static_cast<int>(view));
    m_unitsChoice = new QComboBox(this);
    m_unitsChoice->setObjectName(QStringLiteral("UnitsChoice"));
    // RefreshChart and FillTable cast this data back to SpeedUnits, so each entry must carry a
    // valid enumerator.
    m_unitsChoice->addItem(QStringLiteral("mph"), static_cast<int>(SpeedUnits::Mph));
    m_unitsChoice->addItem(QStringLiteral("km/h"), static_cast<int>(SpeedUnits::Kmh));
    m_referenceChoice = new QComboBox(this);
    m_referenceChoice->setObjectName(QStringLiteral("ReferenceChoice"));
    m_referenceChoice->setToolTip(QStringLiteral("The run every other run is compared with"));
    // Setup names may be long: the closed box shows as much as there is room for, its list all.
    m_referenceChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_referenceChoice->setMinimumContentsLength(14);
    // Preferred lets the layout make the box narrower or wider than its hint as the row of choices
    // needs; the height stays fixed.
    m_referenceChoice->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_referenceChoice->view()->setAccessibleName(QStringLiteral("Reference runs"));
    m_windowChoice = new QSpinBox(this);
    m_windowChoice->setObjectName(QStringLiteral("WindowChoice"));
    // The spin box also clamps what RestoreSettings puts in, so a saved window of 0 becomes 1, and
    // Settings() can pass the value on without a check of its own.
    m_windowChoice->setRange(1, kMaxLaps);
    m_windowChoice->setValue(5);
    m_windowChoice->setSuffix(QStringLiteral(" laps"));
    m_windowChoice->setToolTip(QStringLiteral("Laps of the best window and of the rolling average"));
    // The spin box and its text field would claim Home for the cursor before the window's
    // shortcut (eventFilter).
    m_windowChoice->installEventFilter(this);
    if (auto* edit = m_windowChoice->findChild<QLineEdit*>()) {
        // The spin box hands its focus to its line edit, which a screen reader then announces.
        edit->setAccessibleName(QStringLiteral("Window"));
        // Key presses go to the line edit, so it needs the filter as well as the spin box. The
        // filter swallows the edit's claim on a plain Home, and the key goes on to Reset Zoom.
        edit->installEventFilter(this);
    }
    m_everyLapBox = new QCheckBox(QStringLiteral("&Every lap"), this);
    m_everyLapBox->setObjectName(QStringLiteral("EveryLapBox"));
    m_everyLapBox->setToolTip(QStringLiteral(
        "Fit the value axis to every lap; unchecked it fits the clean laps, the others drawn at its edge"));
    m_segmentKindChoice = new QComboBox(this);
    m_segmentKindChoice->setObjectName(QStringLiteral("SegmentKindChoice"));
    m_segmentKindChoice->setToolTip(
        QStringLiteral("Cut the lap into equal sectors, or into the turns found from the speed along the lap"));
    // ShowChoicesOfView casts this data back to SegmentKind to decide whether the number of
    // sectors shows.
    m_segmentKindChoice->addItem(QStringLiteral("Sectors"), static_cast<int>(SegmentKind::Sectors));
    m_segmentKindChoice->addItem(QStringLiteral("Turns"), static_cast<int>(SegmentKind::Turns));
    m_sectorsChoice = new QSpinBox(this);
    m_sectorsChoice->setObjectName(QStringLiteral("SectorsChoice"));
    m_sectorsChoice->setRange(1, kMaxSectors);
    m_sectorsChoice->setValue(kDefaultSectors);
    m_sectorsChoice->setToolTip(QStringLiteral("The number of equal sectors of the lap"));
    // Home has to get past this spin box and its line edit in the same way as for the window.
    m_sectorsChoice->installEventFilter(this);
    if (auto* edit = m_sectorsChoice->findChild<QLineEdit*>()) {
        edit->setAccessibleName(QStringLiteral("Sectors"));
        edit->installEventFilter(this);
    }
    m_distanceChoice = new QComboBox(this);
    m_distanceChoice->setObjectName(QStringLiteral("DistanceChoice"));
    m_distanceChoice->setToolTip(QStringLiteral("Measure the distance along the lap in feet or per cent of the lap"));
    m_distanceChoice->addItem(QStringLiteral("Feet"), static_cast<int>(TraceDistance::Feet));
    m_distanceChoice->addItem(QStringLiteral("% of lap"), static_cast<int>(TraceDistance::Percent));
    m_traceLapsChoice = new QComboBox(this);
    m_traceLapsChoice->setObjectName(QStringLiteral("TraceLapsChoice"));
    m_traceLapsChoice->setToolTip(QStringLiteral("Trace each run's mean over its laps, or its best lap"));
    m_traceLapsChoice->addItem(QStringLiteral("Mean of laps"), static_cast<int>(TraceLaps::Mean));
    m_traceLapsChoice->addItem(QStringLiteral("Best lap"), static_cast<int>(TraceLaps::Best));
    m_exportSizeChoice = new QComboBox(this);
    m_exportSizeChoice->setObjectName(QStringLiteral("ExportSizeChoice"));
    m_exportSizeChoice->setAccessibleName(QStringLiteral("Export size"));
    // A default QSize is invalid (-1 by -1), which tells this entry apart from the fixed sizes
    // that follow.
    m_exportSizeChoice->addItem(QStringLiteral("Size shown"), QSize());
    for (const QSize& size : kExportSizes)
        m_exportSizeChoice->addItem(QStringLiteral("%1 \u00d7 %2").arg(size.width()).arg(size.height()), size);
    m_saveChartButton = new QPushButton(QStringLiteral("Save Chart As\u2026"), this);
    m_saveChartButton->setObjectName(QStringLiteral("SaveChartButton"));
    m_saveReportButton = new QPushButton(QStringLiteral("Save Report\u2026"), this);
    m_saveReportButton->setObjectName(QStringLiteral("SaveReportButton"));

    // Where the runs come from has a row of its own: the choices of the chart fill theirs at 800
    // pixels wide.
    auto* source = new QHBoxLayout;
    source->addWidget(label("Ru&ns:", m_sourceChoice));
    source->addWidget(m_sourceChoice);
    source->addWidget(m_trackChoice);
    source->addStretch(1);
    auto* controls = new QHBoxLayout;
    controls->addWidget(label("&View:", m_viewChoice));
    controls->addWidget(m_viewChoice);
    controls->addWidget(label("&Units:", m_unitsChoice));
    controls->addWidget(m_unitsChoice);
    controls->addWidget(label("&Reference:", m_referenceChoice));
    controls->addWidget(m_referenceChoice);
    auto* windowLabel = label("&Window:", m_windowChoice);
    controls->addWidget(windowLabel);
    controls->addWidget(m_windowChoice);
    controls->addWidget(m_everyLapBox);
    // Each pair is shown or hidden together. The check box carries its own text and so has no
    // label; the null is allowed for in ShowChoicesOfView.
    m_lapChoices = {{windowLabel, m_windowChoice}, {nullptr, m_everyLapBox}};
    // This label and the three made after it are kept as members because they must disappear with
    // their choices; otherwise a caption would be left standing alone.
    m_segmentKindLabel = label("&Segments:", m_segmentKindChoice);
    controls->addWidget(m_segmentKindLabel);
    controls->addWidget(m_segmentKindChoice);
    m_sectorsLabel = label("Se&ctors:", m_sectorsChoice);
    controls->addWidget(m_sectorsLabel);
    controls->addWidget(m_sectorsChoice);
    m_distanceLabel = label("Dis&tance:", m_distanceChoice);
    controls->addWidget(m_distanceLabel);
    controls->addWidget(m_distanceChoice);
    m_traceLapsLabel = label("&Laps:", m_traceLapsChoice);
    controls->addWidget(m_traceLapsLabel);
    controls->addWidget(m_traceLapsChoice);
    // Takes up the width that hidden choices leave, so the visible ones stay together on the left.
    controls->addStretch(1);

    m_chartView = new AnalysisChartView(this);
    m_chartView->setObjectName(QStringLiteral("AnalysisChartView"));
    m_chartView->setAccessibleName(QStringLiteral("Analysis chart"));
    m_chartView->viewport()->setAccessibleName(QStringLiteral("Analysis chart"));
    m_chartView->setMinimumSize(320, 220);
    // Along the lap: the runs that have no positions, and how to give them some.
    m_traceNoteLabel = TextLabel("MissingPositionsLabel", this);
    m_traceNoteLabel->setAccessibleName(QStringLiteral("Runs without positions"));
    m_traceNoteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Belongs to the views along the lap; RefreshChart hides it again for the other views.
    m_traceNoteLabel->hide();
    auto* chartPane = new QWidget(this);
    auto* chartLayout = new QVBoxLayout(chartPane);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(2);
    chartLayout->addWidget(m_traceNoteLabel);
    // Only the chart stretches, so the note takes the height of its text and gives it all back
    // when hidden.
    chartLayout->addWidget(m_chartView, 1);
    auto* resetZoom = new QAction(QStringLiteral("Reset Zoom"), m_chartView);
    // Home resets the zoom wherever the focus is in this window: as a shortcut it comes before a
    // focused drop-down, which would otherwise take it to choose its first entry.
    resetZoom->setShortcut(Qt::Key_Home);
    resetZoom->setShortcutContext(Qt::WindowShortcut);
    auto* saveChart = new QAction(QStringLiteral("Save Chart As\u2026"), m_chartView);
    auto* saveReport = new QAction(QStringLiteral("Save Report\u2026"), m_chartView);
    // A shortcut works only once its action belongs to a widget, so Home depends on this call and
    // not just on setShortcut.
    m_chartView->addActions({resetZoom, saveChart, saveReport});
    connect(resetZoom, &QAction::triggered, this, [this] { m_chartView->Chart().ResetZoom(); });
    connect(saveChart, &QAction::triggered, this, &AnalysisWindow::SaveChartAs);
    connect(saveReport, &QAction::triggered, this, &AnalysisWindow::SaveReport);
    // Remembers what the legend switched off, so that the next RefreshChart passes it on to the
    // new model and the run stays hidden. It is kept by place, not by run number: if run 5 stands
    // at place 1, hiding it sets entry 1. Without an analysis, or for a run that is not in it, the
    // place is negative and nothing is stored.
    connect(&m_chartView->Chart(), &AnalysisChart::RunShownChanged, this, [this](int run, bool shown) {
        const int place = m_analysis ? m_analysis->selection.PlaceOf(run) : -1;
        if (place >= 0)
            m_legendHidden[static_cast<std::size_t>(place)] = !shown;
    });

    m_headlineLabel = TextLabel("HeadlineLabel", this);
    m_headlineLabel->setAccessibleName(QStringLiteral("Verdict"));
    m_headlineLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_headlineLabel->setStyleSheet(QStringLiteral("font-weight: bold"));
    m_summaryLabel = TextLabel("SummaryLabel", this);
    m_explanationLabel = TextLabel("ExplanationLabel", this);
    m_noRunsLabel = new QLabel(QStringLiteral("No runs"), this);
    m_noRunsLabel->setObjectName(QStringLiteral("NoRunsLabel"));
    m_noRunsLabel->setAlignment(Qt::AlignCenter);
    m_noRunsLabel->setWordWrap(true);

    m_table = new AnalysisTableWidget(this);
    m_detailsBox = new QCheckBox(QStringLiteral("&Details"), this);
    m_detailsBox->setObjectName(QStringLiteral("DetailsBox"));
    m_detailsBox->setToolTip(QStringLiteral("Show every column of the table"));
    // This connection does not look at m_filling, so the box set by RestoreSettings reaches the
    // table as well. Box and table both start without the details, which matters because toggled
    // is sent only on a change.
    connect(m_detailsBox, &QCheckBox::toggled, m_table, &AnalysisTableWidget::ShowDetails);

    // The summary shares its line with the saving, which the row of choices above has no room
    // for in a narrow window.
    auto* summaryRow = new QHBoxLayout;
    summaryRow->addWidget(m_summaryLabel, 1);
    summaryRow->addWidget(m_detailsBox);
    summaryRow->addWidget(m_exportSizeChoice);
    summaryRow->addWidget(m_saveChartButton);
    summaryRow->addWidget(m_saveReportButton);

    // In a small window the text under the chart scrolls rather than being cut.
    auto* lower = new QScrollArea(this);
    lower->setObjectName(QStringLiteral("AnalysisTextArea"));
    lower->setAccessibleName(QStringLiteral("Verdict and statistics"));
    lower->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the scroll area, which makes the labels wrap. With the
    // horizontal scroll bar off, anything wider could not be reached.
    lower->setWidgetResizable(true);
    lower->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* lowerContent = new QWidget(lower);
    lower->setWidget(lowerContent);
    auto* lowerLayout = new QVBoxLayout(lowerContent);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(m_headlineLabel);
    lowerLayout->addLayout(summaryRow);
    // The table and the "No runs" label have the same stretch because they take turns: Refresh
    // shows the table and hides the label, ShowMessageInstead does the reverse.
    lowerLayout->addWidget(m_table, 1);
    lowerLayout->addWidget(m_noRunsLabel, 1);
    lowerLayout->addWidget(m_explanationLabel);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("AnalysisSplitter"));
    m_splitter->addWidget(chartPane);
    m_splitter->addWidget(lower);
    // These factors guide how later resizing is shared out. The first split comes from the
    // settings or from showEvent, which uses the same ratio of 3 to 2.
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);
    // The divider stops at a pane's minimum size, so neither the chart nor the text can be dragged
    // away entirely.
    m_splitter->setChildrenCollapsible(false);

    // The history's list stands above the chart, with a divider of its own.
    m_historyPane = CreateHistoryPane();
    // A hidden pane takes no room in the splitter, so the chart and table have the full height
    // while the lap file is the source.
    m_historyPane->hide();
    m_historySplitter = new QSplitter(Qt::Vertical, this);
    m_historySplitter->setObjectName(QStringLiteral("HistorySplitter"));
    m_historySplitter->addWidget(m_historyPane);
    m_historySplitter->addWidget(m_splitter);
    m_historySplitter->setStretchFactor(0, 2);
    m_historySplitter->setStretchFactor(1, 5);
    m_historySplitter->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(source);
    layout->addLayout(controls);
    // All spare height goes to the splitters; the two rows of choices keep their own height.
    layout->addWidget(m_historySplitter, 1);

    // For choices that leave the figures alone: RefreshChart draws again from the analysis last
    // computed. While RestoreSettings sets one control after another, m_filling holds this back,
    // as each step would otherwise draw with choices only partly restored.
    const auto chartChoice = [this] {
        if (!m_filling)
            RefreshChart();
    };
    connect(m_viewChoice, &QComboBox::currentIndexChanged, this, chartChoice);
    connect(m_everyLapBox, &QCheckBox::toggled, this, chartChoice);
    for (QComboBox* choice : {m_segmentKindChoice, m_distanceChoice, m_traceLapsChoice})
        connect(choice, &QComboBox::currentIndexChanged, this, chartChoice);
    connect(m_sectorsChoice, &QSpinBox::valueChanged, this, chartChoice);
    // The reference and the window change the verdict, so the table too; the units its speeds.
    const auto verdictChoice = [this] {
        // Refresh itself clears and refills the reference choice through FillReferenceChoice,
        // which changes that box's index. Without this check the signal would start another
        // Refresh inside the one running, and so on without end.
        if (!m_filling)
            Refresh();
    };
    connect(m_unitsChoice, &QComboBox::currentIndexChanged, this, verdictChoice);
    connect(m_referenceChoice, &QComboBox::currentIndexChanged, this, verdictChoice);
    connect(m_windowChoice, &QSpinBox::valueChanged, this, verdictChoice);
    connect(m_sourceChoice, &QComboBox::currentIndexChanged, this,
            [this] { ShowHistory(m_sourceChoice->currentData().toBool()); });
    connect(m_trackChoice, &QComboBox::currentIndexChanged, this, [this] {
        // While m_filling is set a new current entry does not count as the user's pick, and
        // m_historyTrack stays as it is.
        if (m_filling)
            return;
        // The name travels as bytes, not as a QString, so it is not converted on the way. With no
        // entry the data is empty, which gives the empty string that stands for no track. It has
        // to be stored before the reload, which is meant for the new track.
        m_historyTrack = m_trackChoice->currentData().toByteArray().toStdString();
        ReloadHistory();
    });
    connect(m_saveChartButton, &QPushButton::clicked, this, &AnalysisWindow::SaveChartAs);
    connect(m_saveReportButton, &QPushButton::clicked, this, &AnalysisWindow::SaveReport);
    // Focus given to the window itself lands on the table, where the copy key works at once.
    setFocusProxy(m_table);
    // Comes last because it touches choices and labels created all through this function.
    ShowChoicesOfView();
}

// Decides from the view and the kind of segment which choices are visible. RefreshChart calls it
// before it checks for an analysis, so the row follows the view even when there are no runs.
// Hidden controls keep their values, and these are still saved and come back with the view.
void AnalysisWindow::ShowChoicesOfView()
{
    const AnalysisView view = View();
    const bool alongLap = IsTraceView(view);
    // The number of sectors means something only when the lap is cut into equal parts; with turns
    // chosen it is hidden although the segment kind stays.
    const bool sectors =
        alongLap && static_cast<SegmentKind>(m_segmentKindChoice->currentData().toInt()) == SegmentKind::Sectors;
    const auto show = [](QWidget* label, QWidget* choice, bool shown) {
        if (label != nullptr)
            label->setVisible(shown);
        choice->setVisible(shown);
    };
    // The window and every lap are the lap views'; the lap along the lap has choices of its own.
    for (const auto& [label, choice] : m_lapChoices)
        show(label, choice, !alongLap);
    show(m_segmentKindLabel, m_segmentKindChoice, alongLap);
    show(m_sectorsLabel, m_sectorsChoice, sectors);
    // The gap view shares the distance axis choice with the trace view but not the choice of laps:
    // switching from trace to gap hides only that last one.
    show(m_distanceLabel, m_distanceChoice, view == AnalysisView::Trace || view == AnalysisView::Gap);
    show(m_traceLapsLabel, m_traceLapsChoice, view == AnalysisView::Trace);
}

}  // namespace kestrion
