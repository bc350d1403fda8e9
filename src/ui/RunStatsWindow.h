#pragma once

#include <QWidget>

class QLabel;
class QTableWidget;

namespace kestrion {

class MainWindow;

// The run statistics window: one read-only row per run of the main window's record (best lap,
// clean laps within 107% of it, their average, median and spread, and the difference to the best
// run), "No runs" while the record holds none. Not modal, one instance; it follows every change of
// the record while it is shown. Ctrl+C copies the whole table as tab-separated text.
class RunStatsWindow : public QWidget {
    Q_OBJECT
public:
    // Sizes the window to its table the first time (before it is placed); later the user's size stands.
    void FitOnce();
    explicit RunStatsWindow(MainWindow& mainWindow, QWidget* parent = nullptr);

    // Recomputes everything from the main window's record and track.
    void Refresh();
    // The header line and one line per run, cells separated by tabs, lines ended by "\n".
    QString TableText() const;
    // Puts TableText() on the clipboard.
    void CopyTable() const;

    QLabel* SummaryLabel;
    QLabel* NoRunsLabel;
    QTableWidget* StatsTable;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowMessageInstead(const QString& text);
    // Sizes the window to the table's columns and rows (four to ten).
    void FitToTable();

    MainWindow& m_mainWindow;
    bool m_fitted = false;
};

}  // namespace kestrion
