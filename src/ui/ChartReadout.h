#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <optional>

namespace kestrion {

class MainWindow;

// The plot area's readout: resting the pointer within a few pixels of a lap point of a visible run
// shows a tooltip with the run, lap, lap time, speed, driver and setup. The point is found with the
// charts' own placement, so it is the one drawn under the pointer, in either chart.
class ChartReadout : public QObject {
    Q_OBJECT
public:
    // Becomes a child of mainWindow and watches its plot area.
    explicit ChartReadout(MainWindow& mainWindow);

    // The tooltip for the pointer at position (plot area pixels); empty when no lap point is near.
    QString TextAt(QPoint position) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Reading {
        QString text;
        QPoint point;
    };
    std::optional<Reading> Read(QPoint position) const;

    MainWindow& m_mainWindow;

    // The plot area watched, kept apart from the window: the filter can still see events while the

    // window is being destroyed, when its members must no longer be read.

    QObject* m_plotArea = nullptr;
};

}  // namespace kestrion
