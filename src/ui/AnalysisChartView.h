#pragma once

#include <QChartView>
#include <QPoint>
#include <functional>
#include <optional>
#include <utility>

class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QMenu;
class QRubberBand;

namespace kestrion {

class AnalysisChart;

// Shows the analysis chart and lets the user look closer: the wheel and a rubber band drawn with
// the left button zoom, the middle button (or Shift with the left one) pans, Home or a
// double-click goes back to the fitted view, the standard zoom keys zoom about the centre. The
// right button only opens the context menu, made of the view's actions. A crosshair at the lap under the pointer lists
// every visible run's value there; along the lap the crosshair follows the pointer and lists every
// visible run's value at that distance. The run under the pointer is in focus, and a click picks it
// (AnalysisChart::FocusRun): in the delta view its interval is drawn across its laps.
class AnalysisChartView : public QChartView {
    Q_OBJECT
public:
    explicit AnalysisChartView(QWidget* parent = nullptr);
    ~AnalysisChartView() override;

    AnalysisChart& Chart() { return *m_chart; }

    // The readout's lines as shown, joined by "\n"; empty while none is shown.
    QString ReadoutText() const;
    // Shows the crosshair and readout for a point of the view, as a pointer there does.
    void ShowReadoutAt(QPoint position);
    void HideReadout();

    // Adds the items about one lap point (its run's number and its lap) to the context menu, above
    // the view's actions, when the menu is opened on a point of a lap view.
    using LapMenu = std::function<void(QMenu& menu, int run, int lap)>;
    void SetLapMenu(LapMenu lapMenu) { m_lapMenu = std::move(lapMenu); }
    // The lap point under a point of the view in the lap speed, lap time and delta views: its run
    // and lap.
    std::optional<std::pair<int, int>> LapPointUnder(QPoint position) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointF ChartPoint(QPoint position) const;
    // The run whose mark lies under a point of the view (RunNear).
    std::optional<int> RunUnder(QPoint position) const;

    enum class Drag { None, Zoom, Pan };

    AnalysisChart* m_chart;
    QRubberBand* m_rubberBand;
    QMenu* m_menu;
    LapMenu m_lapMenu;
    QGraphicsLineItem* m_crosshair;
    QGraphicsRectItem* m_readoutBox;
    QGraphicsSimpleTextItem* m_readoutText;
    Drag m_drag = Drag::None;
    QPoint m_dragStart;
    QPoint m_lastPosition;
};

}  // namespace kestrion
