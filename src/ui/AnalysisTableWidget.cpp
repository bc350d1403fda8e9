/*
 * Shows one AnalysisTable as read-only rows and hands the same cells out as tab-separated text.
 * Fill builds the items, stores how many leading columns are compact and ends in FitColumns;
 * ShowDetails and a resize of the viewport lead there too, so column widths and row heights are
 * decided in one place. Text reads the items back rather than the source table, so it gives what
 * Fill last put in, hidden columns included. Copy and the copy key both go through it.
 */
#include "ui/AnalysisTableWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <algorithm>

#include "analysis/AnalysisData.h"
#include "charts/ChartFrame.h"
#include "qtdraw/QtColour.h"
#include "ui/QtText.h"

namespace kestrion {

namespace {

// The item is made without an owner; the setItem call in Fill hands it to the table. The flags
// leave out editing, so the cell can be selected but not typed into.
QTableWidgetItem* Cell(const QString& text, bool numeric)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    return item;
}

}  // namespace

AnalysisTableWidget::AnalysisTableWidget(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("StatsTable"));
    setAccessibleName(QStringLiteral("Statistics and verdict of the runs"));
    if (auto* corner = findChild<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("Select the whole table"));
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    // One text line plus 8 pixels; FitColumns takes this as the least height of a row.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
}

// The fields of the table are indexed unchecked: each row needs a cell for every header, numeric
// an entry per column, and emphasised, runColours and verdictColours an entry per row.
void AnalysisTableWidget::Fill(const AnalysisTable& table, const QPalette& windowPalette)
{
    setColumnCount(static_cast<int>(table.header.size()));
    QStringList headers;
    for (const std::string& header : table.header)
        headers << FromUtf8(header);
    setHorizontalHeaderLabels(headers);
    setRowCount(static_cast<int>(table.rows.size()));
    const Rgb base = ToRgb(windowPalette.color(QPalette::Base));
    for (int row = 0; row < static_cast<int>(table.rows.size()); ++row) {
        const auto r = static_cast<std::size_t>(row);
        for (int column = 0; column < static_cast<int>(table.header.size()); ++column) {
            const auto c = static_cast<std::size_t>(column);
            QTableWidgetItem* item = Cell(FromUtf8(table.rows[r][c]), table.numeric[c]);
            if (table.emphasised[r]) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            // The run in its legend colour and the verdict in its own, each in a shade that can be
            // read on the table's background (a white or yellow run darker on a light table, a
            // black or navy one lighter on a dark table).
            if (column == 0)
                item->setForeground(ToQColor(ReadableShade(table.runColours[r], base)));
            // A row without a verdict colour keeps the table's normal text colour.
            if (column == table.verdictColumn && table.verdictColours[r])
                item->setForeground(ToQColor(ReadableShade(*table.verdictColours[r], base)));
            // The table owns the item from here and deletes the one that stood in this cell, so
            // filling again does not pile up items.
            setItem(row, column, item);
        }
    }
    // Must be set before FitColumns, which hides columns by it: with 5, columns 0 to 4 stay and
    // those from 5 on are hidden unless the details show.
    m_compactColumns = table.compactColumns;
    setCurrentItem(nullptr);
    FitColumns();
}

void AnalysisTableWidget::ShowDetails(bool shown)
{
    m_details = shown;
    FitColumns();
}

void AnalysisTableWidget::FitColumns()
{
    // Changing widths and heights can bring or remove a scroll bar, which resizes the viewport and
    // comes back here through viewportEvent; the flag ends that recursion.
    if (m_fitting)
        return;
    m_fitting = true;
    int total = 0;
    for (int column = 0; column < columnCount(); ++column) {
        const bool hidden = !m_details && static_cast<std::size_t>(column) >= m_compactColumns;
        setColumnHidden(column, hidden);
        if (!hidden) {
            resizeColumnToContents(column);
            total += columnWidth(column);
        }
    }
    // With columns 700 wide in a viewport of 620, 80 are lacking and a first column of 200 shrinks
    // to 120. It stops at eight average characters, so a very narrow viewport can still need
    // scrolling.
    const int lacking = total - viewport()->width();
    if (!m_details && lacking > 0 && columnCount() > 0)
        setColumnWidth(0, std::max(fontMetrics().averageCharWidth() * 8, columnWidth(0) - lacking));
    // Rows as high as their wrapped labels need, never lower than one line with its margin.
    for (int row = 0; row < rowCount(); ++row)
        setRowHeight(row, std::max(verticalHeader()->defaultSectionSize(), sizeHintForRow(row)));
    m_fitting = false;
}

bool AnalysisTableWidget::viewportEvent(QEvent* event)
{
    const bool handled = QTableWidget::viewportEvent(event);
    // A narrower or wider viewport (the window resized, a scroll bar come or gone) refits the
    // columns.
    if (event->type() == QEvent::Resize)
        FitColumns();
    return handled;
}

QString AnalysisTableWidget::Text() const
{
    // A tab or line break inside a cell would shift the columns or split the row when pasted, so
    // each becomes a space.
    const auto clean = [](QString text) {
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        return text;
    };
    QStringList lines;
    QStringList header;
    for (int column = 0; column < columnCount(); ++column)
        header << horizontalHeaderItem(column)->text();
    lines << header.join(QLatin1Char('\t'));
    for (int row = 0; row < rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < columnCount(); ++column)
            cells << clean(item(row, column)->text());
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void AnalysisTableWidget::Copy() const
{
    // With no rows the clipboard keeps what it held.
    if (rowCount() > 0)
        QApplication::clipboard()->setText(Text());
}

void AnalysisTableWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

}  // namespace kestrion
