#pragma once

#include <QString>
#include <QTableWidget>

class QKeyEvent;
class QPalette;

namespace kestrion {

struct AnalysisTable;

// The analysis window's table: one read-only row of statistics and verdict per run, the run in
// its legend colour, the best run in bold, the verdict in its colour. Ctrl+C copies the whole
// table as tab-separated text, not only the current cell as a table view would.
class AnalysisTableWidget : public QTableWidget {
public:
    explicit AnalysisTableWidget(QWidget* parent);

    // Shows the table's rows; the run colours are set off against the window palette's face.
    void Fill(const AnalysisTable& table, const QPalette& windowPalette);
    // The header line and one line per run, cells separated by tabs, lines ended by "\n".
    QString Text() const;
    // Puts Text() on the clipboard when the table has rows.
    void Copy() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace kestrion
