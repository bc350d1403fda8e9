/*
 * Shows the main window's lap record as a table with one row per run. Refresh takes the record,
 * has ComputeRunStats work out the figures and fills the cells through RowTexts and Cell; with
 * nothing to show it turns to ShowMessageInstead, which swaps the table for a message. It runs at
 * construction, on showing, and on RecordChanged while the window is visible. The table is the
 * only store of the results: FitToTable measures it and TableText reads its cells back for the
 * clipboard, so both rely on an earlier Refresh.
 */
#include "ui/RunStatsWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "charts/ChartFrame.h"
#include "charts/RunStats.h"
#include "lapdata/Errors.h"
#include "qtdraw/QtColour.h"
#include "ui/MainWindow.h"
#include "ui/QtText.h"
#include "ui/WindowLook.h"

namespace kestrion {

namespace {

// The order here is the order on screen. kHeaders and RowTexts list their texts by position, so a
// new column must go into all three at the same place.
enum Column {
    kRun,
    kDriver,
    kSetup,
    kLaps,
    kBestLap,
    kBestTime,
    kBestSpeed,
    kAverage,
    kMedian,
    kDeviation,
    kAverageSpeed,
    kToBest,
    kColumns
};

const char* const kHeaders[kColumns] = {
    "Run",         "Driver",     "Setup",       "Clean/total laps", "Best lap",    "Best time (s)", "Best speed (mph)",
    "Average (s)", "Median (s)", "Std dev (s)", "Avg speed (mph)",  "To best (s)",
};

// Ctrl+C takes the whole table, not only the current cell as a table view would.
class StatsTableWidget : public QTableWidget {
public:
    StatsTableWidget(RunStatsWindow& window, QWidget* parent) : QTableWidget(parent), m_window(window) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            m_window.CopyTable();
            event->accept();
            return;
        }
        // Other keys, such as the arrows, keep their usual effect in the table.
        QTableWidget::keyPressEvent(event);
    }

private:
    RunStatsWindow& m_window;
};

// The caller owns the new item until setItem hands it to the table.
QTableWidgetItem* Cell(const QString& text, bool numeric)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    return item;
}

// The cells of one run; a run without a lap that counts shows "-" for its figures.
QStringList RowTexts(const TLapData& lapData, const RunStats& stats, const std::optional<int>& bestRun)
{
    QStringList texts;
    texts << QStringLiteral("Run %1").arg(stats.run) << NameCaption(lapData.Driver(stats.run).Str())
          << NameCaption(lapData.Setup(stats.run).Str())
          << QStringLiteral("%1/%2").arg(stats.cleanLaps).arg(stats.laps);
    if (!stats.figures) {
        // Four texts are in place by now, so this adds eight dashes; Refresh indexes the list up
        // to kColumns and needs it full.
        while (texts.size() < kColumns)
            texts << QStringLiteral("-");
        return texts;
    }
    const LapFigures& f = *stats.figures;
    // When there is no best run, bestRun is empty and equals no run number, so the last cell takes
    // the "+" form.
    texts << QString::number(f.bestLap) << FigureText(f.bestTime.Value()) << FigureText(f.bestSpeed.Value())
          << FigureText(f.averageTime) << FigureText(f.medianTime) << FigureText(f.stdevTime)
          << FigureText(f.averageSpeed)
          << (bestRun == stats.run ? QStringLiteral("best") : QLatin1Char('+') + FigureText(f.deltaToBest));
    return texts;
}

}  // namespace

RunStatsWindow::RunStatsWindow(MainWindow& mainWindow, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("RunStatsForm"));
    setWindowTitle(QStringLiteral("Kestrion - Run Statistics"));
    ApplyWindowLook(this);
    HideOnKeys(this, {QKeySequence(Qt::Key_Escape)});

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    NoRunsLabel = new QLabel(QStringLiteral("No runs"), this);
    NoRunsLabel->setObjectName(QStringLiteral("NoRunsLabel"));
    NoRunsLabel->setAlignment(Qt::AlignCenter);
    NoRunsLabel->setWordWrap(true);

    StatsTable = new StatsTableWidget(*this, this);
    StatsTable->setObjectName(QStringLiteral("StatsTable"));
    StatsTable->setColumnCount(kColumns);
    QStringList headers;
    for (const char* header : kHeaders)
        headers << QLatin1String(header);
    StatsTable->setHorizontalHeaderLabels(headers);
    StatsTable->verticalHeader()->hide();
    StatsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StatsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Columns follow their contents, which lets FitToTable take the header's length as the width
    // needed.
    StatsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    StatsTable->verticalHeader()->setDefaultSectionSize(StatsTable->fontMetrics().height() + 8);
    // Focus given to the window goes to the table, whose keyPressEvent handles the copy keys.
    setFocusProxy(StatsTable);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(SummaryLabel);
    layout->addWidget(StatsTable, 1);
    layout->addWidget(NoRunsLabel, 1);

    connect(&m_mainWindow, &MainWindow::RecordChanged, this, [this] {
        if (isVisible())
            Refresh();
    });
    // Filled before the first showing, so that FitOnce has real rows and columns to measure even
    // when called ahead of show.
    Refresh();
}

void RunStatsWindow::showEvent(QShowEvent* event)
{
    // While hidden the window does not follow the record; it catches up when shown.
    Refresh();
    FitOnce();
    QWidget::showEvent(event);
}

// m_fitted makes every later call do nothing, whether it comes from showEvent or from outside.
void RunStatsWindow::FitOnce()
{
    if (!m_fitted) {
        FitToTable();
        m_fitted = true;
    }
}

void RunStatsWindow::FitToTable()
{
    // Later the user's own size stands; the window is fitted once, when first shown.
    const int frame = 2 * StatsTable->frameWidth();
    const int width = StatsTable->horizontalHeader()->length() + frame + 2 * 6;
    // Two runs still get the height of four rows; above kMaxRuns the height stops growing.
    const int rows = std::clamp(StatsTable->rowCount(), 4, kMaxRuns);
    // The row height is the fixed default section size, so rows times that size gives the body.
    // The 3 * 6 stands for the top and bottom margins and the gap under the summary.
    const int height = SummaryLabel->sizeHint().height() + StatsTable->horizontalHeader()->sizeHint().height() +
                       rows * StatsTable->verticalHeader()->defaultSectionSize() + frame + 3 * 6;
    resize(std::max(width, 480), height);
}

// Dropping the rows as well as hiding the table matters: CopyTable tests the row count, so no
// figures of an earlier record can be copied while a message is shown.
void RunStatsWindow::ShowMessageInstead(const QString& text)
{
    StatsTable->setRowCount(0);
    StatsTable->hide();
    SummaryLabel->clear();
    NoRunsLabel->setText(text);
    NoRunsLabel->show();
}

void RunStatsWindow::Refresh()
{
    const TLapData* lapData = m_mainWindow.LapData();
    // The null test must come first, as the other two read the record.
    if (lapData == nullptr || lapData->Status == kStatusEmpty || RunsToDraw(*lapData) == 0) {
        ShowMessageInstead(QStringLiteral("No runs"));
        return;
    }
    RecordStats stats;
    try {
        stats = ComputeRunStats(*lapData, m_mainWindow.State().TrackLength);
    } catch (const std::exception& e) {
        // Shown here rather than in a message box: this runs whenever the record changes.
        ShowMessageInstead(FromLocal(TextOfFailure(e)));
        return;
    }

    // Reverses what ShowMessageInstead may have hidden on an earlier call.
    NoRunsLabel->hide();
    StatsTable->show();
    // Surplus rows of a longer record go here; in the rows that stay, setItem replaces and deletes
    // the old items.
    StatsTable->setRowCount(static_cast<int>(stats.runs.size()));
    const QColor face = palette().color(QPalette::Window);
    for (int row = 0; row < static_cast<int>(stats.runs.size()); ++row) {
        const RunStats& run = stats.runs[static_cast<std::size_t>(row)];
        const QStringList texts = RowTexts(*lapData, run, stats.bestRun);
        const bool best = stats.bestRun == run.run;
        for (int column = 0; column < kColumns; ++column) {
            // Run, driver and setup are aligned left, everything from the lap counts on to the
            // right.
            QTableWidgetItem* item = Cell(texts[column], column >= kLaps);
            if (best) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            if (column == kRun) {
                // As in the legend: the run's colour on the window's face colour (white and yellow
                // runs would vanish on a white cell).
                const Rgb colour = RunColor(run.run).value_or(kFrameColor);
                item->setForeground(ToQColor(colour));
                item->setBackground(face);
            }
            StatsTable->setItem(row, column, item);
        }
    }
    // Leaves no cell current after the refill.
    StatsTable->setCurrentItem(nullptr);
    // Both texts go into one arg call, so a track name that happens to contain "%2" is not taken
    // for a place marker.
    SummaryLabel->setText(
        QStringLiteral("Track %1. Clean laps: laps from lap 2 on within 107% of the run's best lap.%2")
            .arg(NameCaption(lapData->TrackName.Str()),
                 stats.bestRun ? QStringLiteral(" Best run: Run %1 (lowest clean average).").arg(*stats.bestRun)
                               : QString()));
}

QString RunStatsWindow::TableText() const
{
    // A tab or line break inside a driver or setup name would shift the columns or split the row
    // when pasted, so each becomes a space.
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
        // item() returns null for a cell never set; Refresh fills every column of each row it
        // creates, and this line depends on that.
        for (int column = 0; column < StatsTable->columnCount(); ++column)
            cells << clean(StatsTable->item(row, column)->text());
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void RunStatsWindow::CopyTable() const
{
    // With no rows the clipboard keeps what it held.
    if (StatsTable->rowCount() > 0)
        QApplication::clipboard()->setText(TableText());
}

}  // namespace kestrion
