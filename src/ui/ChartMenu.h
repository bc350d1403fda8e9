#pragma once

#include <QObject>

class QAction;
class QMenu;

namespace kestrion {

class Prompts;
class MainWindow;

// The plot area's context menu: "Copy Chart" puts the chart on the clipboard, "Save Chart As…"
// writes it as PNG or SVG through the same drawing as kestrion-cli chart, and "Export Laps As
// CSV…" writes every lap of every run as kestrion-cli show --csv does; "Open Recent" offers the
// lap files opened or saved last. Files are written whole
// or not at all; every command runs through the main window's error boundary.
class ChartMenu : public QObject {
    Q_OBJECT
public:
    // Becomes a child of mainWindow and opens on a right click in its plot area.
    ChartMenu(MainWindow& mainWindow, Prompts& prompts);

    void CopyChart();
    void SaveChartAs();
    void ExportLapsAsCsv();
    // Lists the recent lap files, newest first, in the "Open Recent" menu.
    void FillRecentMenu();

    QMenu* Menu;
    QAction* CopyChartAction;
    QAction* SaveChartAction;
    QAction* ExportCsvAction;
    QMenu* RecentMenu;  // "Open Recent": the lap files opened or saved last

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow& m_mainWindow;
    Prompts& m_prompts;
    // The plot area watched, kept apart from the window: the filter can still see events while
    // the window is being destroyed, when its members must no longer be read.
    QObject* m_plotArea = nullptr;
};

}  // namespace kestrion
