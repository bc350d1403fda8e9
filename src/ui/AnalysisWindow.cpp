#include "ui/AnalysisWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "charts/ChartDescription.h"
#include "charts/ChartFrame.h"
#include "lapdata/Errors.h"
#include "lapdata/OutputFile.h"
#include "lapdata/Prompts.h"
#include "qtdraw/AnalysisChart.h"
#include "qtdraw/AnalysisExport.h"
#include "ui/AnalysisChartView.h"
#include "ui/MainWindow.h"
#include "ui/QtText.h"
#include "ui/Settings.h"
#include "ui/WindowLook.h"
#include "ui/WindowPlacement.h"

namespace kestrion {

namespace {

// Ctrl+C takes the whole table, not only the current cell as a table view would.
class StatsTableWidget : public QTableWidget {
public:
    StatsTableWidget(AnalysisWindow& window, QWidget* parent) : QTableWidget(parent), m_window(window) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            m_window.CopyTable();
            event->accept();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }

private:
    AnalysisWindow& m_window;
};

// The settings group of this window.
const QString kSettingsGroup = QStringLiteral("AnalysisWindow");

QString SettingsKey(const char* name)
{
    return kSettingsGroup + QLatin1Char('/') + QLatin1String(name);
}

// Selects the entry whose data is `value`; an unknown value (a file from another version) leaves
// the choice as it is.
void ChooseData(QComboBox* choice, const QVariant& value)
{
    const int index = choice->findData(value);
    if (index >= 0)
        choice->setCurrentIndex(index);
}

char DecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    const char c = point.isEmpty() ? '.' : point.at(0).toLatin1();
    return c == 0 ? '.' : c;
}

Rgb ToRgb(const QColor& colour)
{
    return Rgb{static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
               static_cast<std::uint8_t>(colour.blue())};
}

QTableWidgetItem* Cell(const QString& text, bool numeric)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    return item;
}

// The export sizes offered besides the size shown.
const QSize kExportSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};

}  // namespace

AnalysisWindow::AnalysisWindow(LapDocument& document, MainWindow& mainWindow, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), m_document(document), m_main(mainWindow), m_prompts(prompts)
{
    setObjectName(QStringLiteral("AnalysisForm"));
    setWindowTitle(QStringLiteral("Kestrion - Analysis"));
    // The desktop's own font and colours rather than the main window's small classic look: this
    // window is meant to be read at a glance, and follows a dark scheme too.
    CreateControls();
    HideOnKeys(this, {QKeySequence(Qt::Key_Escape)});
    RestoreSettings();

    m_subscription = m_document.OnChanged([this] {
        if (isVisible())
            Refresh();
    });
    // The Hide boxes change only what the chart shows.
    connect(&m_main, &MainWindow::HiddenRunsChanged, this, [this] {
        if (isVisible())
            RefreshChart();
    });
    Refresh();
}

AnalysisWindow::~AnalysisWindow() = default;

void AnalysisWindow::CreateControls()
{
    const auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setBuddy(buddy);
        return l;
    };
    ViewChoice = new QComboBox(this);
    ViewChoice->setObjectName(QStringLiteral("ViewChoice"));
    for (const AnalysisView view : kAnalysisViews)
        ViewChoice->addItem(QString::fromLatin1(AnalysisViewName(view)), static_cast<int>(view));
    UnitsChoice = new QComboBox(this);
    UnitsChoice->setObjectName(QStringLiteral("UnitsChoice"));
    UnitsChoice->addItem(QStringLiteral("mph"), static_cast<int>(SpeedUnits::Mph));
    UnitsChoice->addItem(QStringLiteral("km/h"), static_cast<int>(SpeedUnits::Kmh));
    ReferenceChoice = new QComboBox(this);
    ReferenceChoice->setObjectName(QStringLiteral("ReferenceChoice"));
    ReferenceChoice->setToolTip(QStringLiteral("The run every other run is compared with"));
    WindowChoice = new QSpinBox(this);
    WindowChoice->setObjectName(QStringLiteral("WindowChoice"));
    WindowChoice->setRange(1, kMaxLaps);
    WindowChoice->setValue(5);
    WindowChoice->setSuffix(QStringLiteral(" laps"));
    WindowChoice->setToolTip(QStringLiteral("Laps of the best window and of the rolling average"));
    // The spin box hands its focus to its line edit, which a screen reader then announces.
    if (auto* edit = WindowChoice->findChild<QLineEdit*>())
        edit->setAccessibleName(QStringLiteral("Window"));
    ExportSizeChoice = new QComboBox(this);
    ExportSizeChoice->setObjectName(QStringLiteral("ExportSizeChoice"));
    ExportSizeChoice->setAccessibleName(QStringLiteral("Export size"));
    ExportSizeChoice->addItem(QStringLiteral("Size shown"), QSize());
    for (const QSize& size : kExportSizes)
        ExportSizeChoice->addItem(QStringLiteral("%1 \u00d7 %2").arg(size.width()).arg(size.height()), size);
    SaveChartButton = new QPushButton(QStringLiteral("Save Chart As\u2026"), this);
    SaveChartButton->setObjectName(QStringLiteral("SaveChartButton"));
    SaveReportButton = new QPushButton(QStringLiteral("Save Report\u2026"), this);
    SaveReportButton->setObjectName(QStringLiteral("SaveReportButton"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(label("&View:", ViewChoice));
    controls->addWidget(ViewChoice);
    controls->addWidget(label("&Units:", UnitsChoice));
    controls->addWidget(UnitsChoice);
    controls->addWidget(label("&Reference:", ReferenceChoice));
    controls->addWidget(ReferenceChoice);
    controls->addWidget(label("&Window:", WindowChoice));
    controls->addWidget(WindowChoice);
    controls->addStretch(1);
    controls->addWidget(ExportSizeChoice);
    controls->addWidget(SaveChartButton);
    controls->addWidget(SaveReportButton);

    ChartView = new AnalysisChartView(this);
    ChartView->setObjectName(QStringLiteral("AnalysisChartView"));
    ChartView->setAccessibleName(QStringLiteral("Analysis chart"));
    ChartView->viewport()->setAccessibleName(QStringLiteral("Analysis chart"));
    ChartView->setMinimumSize(320, 220);
    auto* resetZoom = new QAction(QStringLiteral("Reset Zoom"), ChartView);
    resetZoom->setShortcut(Qt::Key_Home);
    resetZoom->setShortcutContext(Qt::WidgetShortcut);
    auto* saveChart = new QAction(QStringLiteral("Save Chart As\u2026"), ChartView);
    auto* saveReport = new QAction(QStringLiteral("Save Report\u2026"), ChartView);
    ChartView->addActions({resetZoom, saveChart, saveReport});
    connect(resetZoom, &QAction::triggered, this, [this] { ChartView->Chart().ResetZoom(); });
    connect(saveChart, &QAction::triggered, this, &AnalysisWindow::SaveChartAs);
    connect(saveReport, &QAction::triggered, this, &AnalysisWindow::SaveReport);
    connect(&ChartView->Chart(), &AnalysisChart::RunShownChanged, this,
            [this](int run, bool shown) { m_legendHidden[static_cast<std::size_t>(run - 1)] = !shown; });

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setWordWrap(true);
    ExplanationLabel = new QLabel(this);
    ExplanationLabel->setObjectName(QStringLiteral("ExplanationLabel"));
    ExplanationLabel->setWordWrap(true);
    NoRunsLabel = new QLabel(QStringLiteral("No runs"), this);
    NoRunsLabel->setObjectName(QStringLiteral("NoRunsLabel"));
    NoRunsLabel->setAlignment(Qt::AlignCenter);
    NoRunsLabel->setWordWrap(true);

    StatsTable = new StatsTableWidget(*this, this);
    StatsTable->setObjectName(QStringLiteral("StatsTable"));
    StatsTable->setAccessibleName(QStringLiteral("Statistics and verdict of the runs"));
    if (auto* corner = StatsTable->findChild<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("Select the whole table"));
    StatsTable->verticalHeader()->hide();
    StatsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StatsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    StatsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    StatsTable->verticalHeader()->setDefaultSectionSize(StatsTable->fontMetrics().height() + 8);

    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(SummaryLabel);
    lowerLayout->addWidget(StatsTable, 1);
    lowerLayout->addWidget(NoRunsLabel, 1);
    lowerLayout->addWidget(ExplanationLabel);

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("AnalysisSplitter"));
    Splitter->addWidget(ChartView);
    Splitter->addWidget(lower);
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 2);
    Splitter->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(controls);
    layout->addWidget(Splitter, 1);

    const auto chartChoice = [this] {
        if (!m_filling)
            RefreshChart();
    };
    connect(ViewChoice, &QComboBox::currentIndexChanged, this, chartChoice);
    connect(UnitsChoice, &QComboBox::currentIndexChanged, this, chartChoice);
    // The reference and the window change the verdict, so the table too.
    const auto verdictChoice = [this] {
        if (!m_filling)
            Refresh();
    };
    connect(ReferenceChoice, &QComboBox::currentIndexChanged, this, verdictChoice);
    connect(WindowChoice, &QSpinBox::valueChanged, this, verdictChoice);
    connect(SaveChartButton, &QPushButton::clicked, this, &AnalysisWindow::SaveChartAs);
    connect(SaveReportButton, &QPushButton::clicked, this, &AnalysisWindow::SaveReport);
    setFocusProxy(StatsTable);
}

void AnalysisWindow::showEvent(QShowEvent* event)
{
    // While hidden the window does not follow the record; it catches up when shown.
    Refresh();
    if (!m_sized) {
        // Where the user left it last time, else at its preferred size beside the main window,
        // clear of its buttons; later the user's own place and size stand.
        m_sized = true;
        const QSettings settings;
        if (!RestoreWindowGeometry(settings, kSettingsGroup, *this)) {
            resize(1400, 900);
            PlaceCompanionWindow(*this, m_main, m_main.ButtonsBottom());
        }
        // The chart is what the window is for: it gets three fifths of the height, the table (room
        // for ten runs) the rest, until the user moves the divider.
        if (!m_splitRestored)
            Splitter->setSizes({3000, 2000});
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
        SaveWindowGeometry(settings, kSettingsGroup, *this);
    SaveSplitterState(settings, kSettingsGroup, *Splitter);
    settings.setValue(SettingsKey("view"), ViewChoice->currentData());
    settings.setValue(SettingsKey("units"), UnitsChoice->currentData());
    // A reference that waits for its run is still the user's choice.
    settings.setValue(SettingsKey("reference"), m_restoredReference.value_or(ReferenceChoice->currentData().toInt()));
    settings.setValue(SettingsKey("window"), WindowChoice->value());
}

void AnalysisWindow::RestoreSettings()
{
    const QSettings settings;
    m_splitRestored = RestoreSplitterState(settings, kSettingsGroup, *Splitter);
    m_filling = true;
    ChooseData(ViewChoice, settings.value(SettingsKey("view")));
    ChooseData(UnitsChoice, settings.value(SettingsKey("units")));
    bool ok = false;
    const int window = settings.value(SettingsKey("window")).toInt(&ok);
    if (ok)
        WindowChoice->setValue(window);
    const int reference = settings.value(SettingsKey("reference")).toInt(&ok);
    if (ok && reference > 0 && reference <= kMaxRuns)
        m_restoredReference = reference;
    m_filling = false;
}

void AnalysisWindow::changeEvent(QEvent* event)
{
    // A new palette (light or dark scheme) redraws the chart in its colours.
    if (event->type() == QEvent::PaletteChange && m_analysis)
        RefreshChart();
    QWidget::changeEvent(event);
}

AnalysisView AnalysisWindow::View() const
{
    return static_cast<AnalysisView>(ViewChoice->currentData().toInt());
}

AnalysisSettings AnalysisWindow::Settings() const
{
    AnalysisSettings settings;
    const int reference = ReferenceChoice->currentData().toInt();
    if (reference > 0)
        settings.reference = reference;
    settings.window = WindowChoice->value();
    return settings;
}

const AnalysisModel& AnalysisWindow::Model() const
{
    return ChartView->Chart().Model();
}

void AnalysisWindow::FillReferenceChoice(int runs)
{
    int chosen = ReferenceChoice->currentData().toInt();
    if (m_restoredReference && runs > 0) {
        // The first record with runs takes the reference remembered from the last session.
        chosen = *m_restoredReference;
        m_restoredReference.reset();
    }
    m_filling = true;
    ReferenceChoice->clear();
    ReferenceChoice->addItem(QStringLiteral("Automatic (lowest clean average)"), 0);
    for (int run = 1; run <= runs; ++run)
        ReferenceChoice->addItem(QStringLiteral("Run %1").arg(run), run);
    // A run that went away (deleted) gives way to the automatic choice.
    ReferenceChoice->setCurrentIndex(std::max(0, ReferenceChoice->findData(chosen)));
    m_filling = false;
}

void AnalysisWindow::ShowMessageInstead(const QString& text)
{
    m_analysis.reset();
    StatsTable->setRowCount(0);
    StatsTable->hide();
    SummaryLabel->clear();
    ExplanationLabel->clear();
    NoRunsLabel->setText(text);
    NoRunsLabel->show();
    AnalysisModel empty;
    empty.title = "No runs";
    ChartView->Chart().SetModel(empty, ChartLookFor(palette()));
    ChartView->setAccessibleDescription(text);
}

void AnalysisWindow::Refresh()
{
    const TLapData* lapData = m_document.LapData();
    if (lapData == nullptr || lapData->Status == kStatusEmpty || RunsToDraw(*lapData) == 0) {
        FillReferenceChoice(0);
        ShowMessageInstead(QStringLiteral("No runs"));
        return;
    }
    FillReferenceChoice(RunsToDraw(*lapData));
    try {
        m_analysis = ComputeAnalysis(*lapData, m_document.State().TrackLength, Settings());
    } catch (const std::exception& e) {
        // Shown here rather than in a message box: this runs whenever the record changes.
        ShowMessageInstead(FromLocal(TextOfFailure(e)));
        return;
    }
    NoRunsLabel->hide();
    StatsTable->show();
    FillTable(*lapData);
    RefreshChart();
}

void AnalysisWindow::FillTable(const TLapData& lapData)
{
    const AnalysisTable table = BuildAnalysisTable(lapData, *m_analysis, DecimalSeparator());
    StatsTable->setColumnCount(static_cast<int>(table.header.size()));
    QStringList headers;
    for (const std::string& header : table.header)
        headers << FromUtf8(header);
    StatsTable->setHorizontalHeaderLabels(headers);
    StatsTable->setRowCount(static_cast<int>(table.rows.size()));
    const QColor face = palette().color(QPalette::Window);
    for (int row = 0; row < static_cast<int>(table.rows.size()); ++row) {
        const auto r = static_cast<std::size_t>(row);
        for (int column = 0; column < static_cast<int>(table.header.size()); ++column) {
            // Run, driver and setup are text; the other columns are figures.
            QTableWidgetItem* item = Cell(FromUtf8(table.rows[r][static_cast<std::size_t>(column)]), column >= 3);
            if (table.emphasised[r]) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            if (column == 0) {
                // As in the legend: the run's colour, on the window's face colour, or on white or
                // black where it would fade into the face (white and yellow on a light one, black
                // and navy on a dark one).
                const Rgb colour = RunColor(table.runs[r]).value_or(kFrameColor);
                QColor background = face;
                if (const auto outline = OutlineFor(colour, ToRgb(face)))
                    background = QColor(outline->r, outline->g, outline->b);
                item->setForeground(QColor(colour.r, colour.g, colour.b));
                item->setBackground(background);
            }
            if (column == table.verdictColumn && table.verdictColours[r]) {
                const Rgb colour = *table.verdictColours[r];
                QColor text(colour.r, colour.g, colour.b);
                // The verdict's colours are made for a light table; on a dark one they are lightened.
                if (palette().color(QPalette::Base).lightness() < 128)
                    text = text.lighter(170);
                item->setForeground(text);
            }
            StatsTable->setItem(row, column, item);
        }
    }
    StatsTable->setCurrentItem(nullptr);
    const RecordStats& stats = m_analysis->stats;
    SummaryLabel->setText(QStringLiteral("Track %1.%2")
                              .arg(NameCaption(lapData.TrackName.Str()),
                                   stats.bestRun
                                       ? QStringLiteral(" Best run: Run %1 (lowest clean average).").arg(*stats.bestRun)
                                       : QString()));
    QStringList notes;
    for (const std::string& note : AnalysisNotes(*m_analysis))
        notes << FromUtf8(note);
    ExplanationLabel->setText(notes.join(QLatin1Char(' ')));
}

void AnalysisWindow::RefreshChart()
{
    const TLapData* lapData = m_document.LapData();
    if (!m_analysis || lapData == nullptr)
        return;
    AnalysisOptions options;
    options.view = View();
    options.units = static_cast<SpeedUnits>(UnitsChoice->currentData().toInt());
    options.hidden = m_main.HiddenRuns();
    options.legendHidden = m_legendHidden;
    UnitsChoice->setEnabled(options.view == AnalysisView::Speed);
    ChartView->Chart().SetModel(BuildAnalysisModel(*lapData, m_analysis->laps, options, m_analysis->marks),
                                ChartLookFor(palette()));
    DescribeChartForScreenReaders(*lapData);
}

void AnalysisWindow::DescribeChartForScreenReaders(const TLapData& lapData)
{
    const std::string view = AnalysisViewName(View());
    std::string description;
    try {
        description = DescribeChart(lapData, m_document.State().TrackLength, view, m_main.HiddenRuns());
    } catch (const ArithmeticError&) {
        // A lap time too large to state: the chart's title still says what it is.
        description = view + " chart of the track " + NameToUtf8(lapData.TrackName.View()) + '.';
    }
    const QString text = FromUtf8(description);
    if (ChartView->accessibleDescription() != text)
        ChartView->setAccessibleDescription(text);
}

QString AnalysisWindow::TableText() const
{
    const auto clean = [](QString text) {
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        return text;
    };
    QStringList lines;
    QStringList header;
    for (int column = 0; column < StatsTable->columnCount(); ++column)
        header << StatsTable->horizontalHeaderItem(column)->text();
    lines << header.join(QLatin1Char('\t'));
    for (int row = 0; row < StatsTable->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < StatsTable->columnCount(); ++column)
            cells << clean(StatsTable->item(row, column)->text());
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void AnalysisWindow::CopyTable() const
{
    if (StatsTable->rowCount() > 0)
        QApplication::clipboard()->setText(TableText());
}

void AnalysisWindow::RunCommand(const std::function<void()>& command)
{
    m_main.RunCommand(command);
}

void AnalysisWindow::SaveChartAs()
{
    RunCommand([this] {
        if (!m_analysis)
            return;
        const auto picked = m_prompts.PickFile(FileDialogRequest::Export("Save Chart As", "Chart (*.png *.svg *.pdf)",
                                                                         "*.png *.svg *.pdf", "png",
                                                                         m_main.Folders().saveExistingDialog));
        if (!picked || picked->empty())
            return;
        const auto format = ChartFileFormatOf(*picked);
        if (!format) {
            const QByteArray shown = FromLocal(*picked).toLatin1();
            m_prompts.ShowMessage("Save Chart As", "The chart was not saved as \"" + shown.toStdString() +
                                                       "\": charts are saved as PNG (.png), SVG (.svg) or PDF (.pdf).");
            return;
        }
        QSize size = ExportSizeChoice->currentData().toSize();
        if (!size.isValid())
            size = ChartView->viewport()->size();
        const AnalysisChart& chart = ChartView->Chart();
        const ChartRanges ranges =
            chart.IsZoomed() ? ChartRanges(std::pair{chart.XRange(), chart.YRange()}) : std::nullopt;
        WriteFileAtomically(*picked, AnalysisChartFile(chart.Model(), chart.Look(), size, *format, ranges));
    });
}

void AnalysisWindow::SaveReport()
{
    RunCommand([this] {
        const TLapData* lapData = m_document.LapData();
        if (!m_analysis || lapData == nullptr)
            return;
        const auto picked = m_prompts.PickFile(FileDialogRequest::Export("Save Report", "PDF Report (*.pdf)", "*.pdf",
                                                                         "pdf", m_main.Folders().saveExistingDialog));
        if (!picked || picked->empty())
            return;
        const std::string& lapFile = m_document.State().LapFileName;
        const std::string name =
            lapFile.empty() ? std::string("(not saved)") : QFileInfo(FromLocal(lapFile)).fileName().toStdString();
        const AnalysisReport report =
            BuildAnalysisReport(*lapData, *m_analysis, name, QDate::currentDate().toString(Qt::ISODate).toStdString(),
                                static_cast<SpeedUnits>(UnitsChoice->currentData().toInt()));
        WriteFileAtomically(*picked, AnalysisReportPdf(report));
    });
}

}  // namespace kestrion
