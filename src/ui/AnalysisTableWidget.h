#pragma once

#include <QString>
#include <QTableWidget>
#include <cstddef>

class QKeyEvent;
class QPalette;

namespace kestrion {

struct AnalysisTable;

// The analysis window's table: one read-only row of statistics and verdict per run, the fastest
// on top, the run in its legend colour, the best run in bold, the verdict in its colour; coloured
// text is shaded where needed to stay readable on the table's background. By default only the
// table's compact columns show, the run's column narrowed and wrapped rather than the table
// scrolled sideways; with the details every column shows. Ctrl+C copies the whole table, every
// column, as tab-separated text, not only the current cell as a table view would.
class AnalysisTableWidget : public QTableWidget {
public:
    explicit AnalysisTableWidget(QWidget* parent);

    // Shows the table's rows; coloured text is set off against the palette's base colour.
    void Fill(const AnalysisTable& table, const QPalette& windowPalette);
    // Shows every column, or only the compact ones.
    void ShowDetails(bool shown);
    bool DetailsShown() const { return m_details; }
    // The header line and one line per run, cells separated by tabs, lines ended by "\n": every
    // column, shown or not.
    QString Text() const;
    // Puts Text() on the clipboard when the table has rows.
    void Copy() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Sizes the columns to their contents; without the details the run's column gives up what the
    // viewport lacks, its labels wrapped, so that nothing needs scrolling sideways.
    void FitColumns();

    std::size_t m_compactColumns = 0;
    bool m_details = false;
    bool m_fitting = false;
};

}  // namespace kestrion
