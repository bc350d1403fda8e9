#include "ui/AnalysisTableWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>

#include "analysis/AnalysisData.h"
#include "charts/ChartFrame.h"
#include "qtdraw/QtColour.h"
#include "ui/QtText.h"

namespace kestrion {

namespace {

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
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
}

void AnalysisTableWidget::Fill(const AnalysisTable& table, const QPalette& windowPalette)
{
    setColumnCount(static_cast<int>(table.header.size()));
    QStringList headers;
    for (const std::string& header : table.header)
        headers << FromUtf8(header);
    setHorizontalHeaderLabels(headers);
    setRowCount(static_cast<int>(table.rows.size()));
    const QColor face = windowPalette.color(QPalette::Window);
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
                    background = ToQColor(*outline);
                item->setForeground(ToQColor(colour));
                item->setBackground(background);
            }
            if (column == table.verdictColumn && table.verdictColours[r]) {
                QColor text = ToQColor(*table.verdictColours[r]);
                // The verdict's colours are made for a light table; on a dark one they are lightened.
                if (windowPalette.color(QPalette::Base).lightness() < 128)
                    text = text.lighter(170);
                item->setForeground(text);
            }
            setItem(row, column, item);
        }
    }
    setCurrentItem(nullptr);
}

QString AnalysisTableWidget::Text() const
{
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
