#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

class QHelpEvent;
class QMenu;

namespace kestrion {

class LapDocument;
class Prompts;

// The plot area of the main window. It owns the chart's image and shows it; every paint runs the
// window's redraw entry first, so the image is drawn anew from the lap data each time. Resting the
// pointer near a lap point of a visible run shows a tooltip with the run, lap, lap time, speed,
// driver and setup (found with the charts' own placement, in either chart). Its context menu
// copies the chart, saves it as PNG or SVG (the drawing of kestrion-cli chart) and exports every
// lap as CSV (as kestrion-cli show --csv), and offers the lap files opened or saved last; files are
// written whole or not at all.
class PlotArea : public QWidget {
    Q_OBJECT
public:
    // What the plot area reads from the window that shows it, beside the document.
    class Host {
    public:
        virtual ~Host() = default;
        // Which run slots the "Hide" boxes leave out (index run - 1).
        virtual std::array<bool, kMaxRuns> Hidden() const = 0;
        // The folder the export dialogs open in.
        virtual std::string ExportFolder() const = 0;
        // The redraw entry: draws the chart of the current PlotMode into image, captions included.
        virtual void DrawInto(QImage& image) = 0;
        // Runs a command at the event boundary, where an error ends it with the error report.
        virtual void RunCommand(const std::function<void()>& command) = 0;
        // The lap files opened or saved last, newest first, and opening one of them.
        virtual QStringList RecentLapFiles() const = 0;
        virtual void OpenRecentLapFile(const QString& path) = 0;
    };

    PlotArea(Host& host, const LapDocument& document, Prompts& prompts, QWidget* parent);

    // Draws the chart now and has it shown. Errors go to the caller.
    void Redraw();
    // The chart as last drawn.
    const QImage& Image() const { return m_image; }

    // The tooltip for the pointer at position (plot area pixels); empty when no lap point is near.
    QString ReadoutAt(QPoint position) const;

    // The context menu's commands.
    void CopyChart();
    void SaveChartAs();
    void ExportLapsAsCsv();
    // Lists the recent lap files in the menu's "Open Recent".
    void FillRecentMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Reading {
        QString text;
        QPoint point;
    };
    std::optional<Reading> Read(QPoint position) const;
    void ShowReadout(QHelpEvent& event);
    // The chart as it stands, drawn apart from the window: its captions stay as they are.
    QImage ExportImage(ProgramState& state) const;

    Host& m_host;
    const LapDocument& m_document;
    Prompts& m_prompts;
    QImage m_image;
    QMenu* m_menu = nullptr;
    QMenu* m_recentMenu = nullptr;
    std::string m_lastPaintError;
};

}  // namespace kestrion
