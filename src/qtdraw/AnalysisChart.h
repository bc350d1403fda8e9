#pragma once

#include <QChart>
#include <QColor>
#include <QMargins>
#include <QPalette>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analysis/AnalysisModel.h"

class QValueAxis;
class QCategoryAxis;
class QAbstractSeries;
class QLineSeries;

namespace kestrion {

// The colours of the analysis chart, taken from a palette: light or dark as its window colour is.
struct ChartLook {
    bool dark = false;
    QColor background = Qt::white;
    QColor text = Qt::black;
    QColor grid{220, 220, 220};
};
ChartLook ChartLookFor(const QPalette& palette);

// The analysis chart on Qt Charts: draws an AnalysisModel with its axes, titles and legend, each run
// in its colour, its slot's marker shape and dash pattern, cased only where the colour fades into
// the background, and each lap's mark (LapMark). Along the lap the lines have no marks and break
// where the grid has no value, the time gap has each run's 95% band, the turns are shaded under
// the lines, and the segments view has a bar per run and segment with its interval's whisker. The same chart is shown
// in the window, rendered into images, SVG, PDF and the report. The legend stays under the chart while its labels fit
// in one row, and stands beside it otherwise. Clicking a legend entry hides or shows that run in this chart; the
// pointer on an entry puts the run in focus.
class AnalysisChart : public QChart {
    Q_OBJECT
public:
    explicit AnalysisChart(QGraphicsItem* parent = nullptr);
    ~AnalysisChart() override;

    // Replaces what is drawn; the axes take the model's fitted ranges.
    void SetModel(AnalysisModel model, const ChartLook& look);
    const AnalysisModel& Model() const { return m_model; }
    const ChartLook& Look() const { return m_look; }

    // Shows or hides a run (legend click); the axes refit to what stays visible unless zoomed.
    void SetRunShown(int run, bool shown);
    bool RunShown(int run) const;

    // The axes' ranges; setting them marks the chart as zoomed until ResetZoom.
    AxisRange XRange() const;
    AxisRange YRange() const;
    void SetRanges(AxisRange x, AxisRange y);
    // Back to the fitted ranges.
    void ResetZoom();
    bool IsZoomed() const { return m_zoomed; }
    // Zooms by `factor` (> 1 zooms in) about a point of the chart (item coordinates), moves the
    // content by pixels as a drag does, or zooms to a rectangle; each keeps the chart zoomed.
    void ZoomAbout(qreal factor, QPointF centre);
    void ScrollBy(qreal dx, qreal dy);
    void ZoomToRect(const QRectF& rect);

    // The run in focus, whose delta interval is drawn as a band across its laps: the one hovered
    // (HoverRun: the pointer on its legend entry) or else the one picked (SetFocusRun).
    void SetFocusRun(std::optional<int> run);
    void HoverRun(std::optional<int> run);
    std::optional<int> FocusRun() const;

    // What the chart says when nothing shown can be drawn; a default of its own unless set.
    void SetEmptyText(const QString& text);
    QString EmptyText() const { return m_emptyText; }
    // Along the lap: the distance between the grid's points (the smallest between two points of a
    // line); 0 in the other views.
    double TraceStep() const { return m_traceStep; }

    // The value at a position of the chart (item coordinates) and back.
    QPointF ValueAt(QPointF position) const;
    QPointF PositionOf(QPointF value) const;

    // The laps in sight across but outside the value axis as shown (OffScaleLaps), each with the
    // centre of the triangle that marks it at the top or bottom edge of the plot (item coordinates).
    struct OffScaleMark {
        OffScaleLap lap;
        QPointF centre;
    };
    std::vector<OffScaleMark> OffScaleMarks() const;

signals:
    // A run was hidden or shown by its legend entry.
    void RunShownChanged(int run, bool shown);
    void RangesChanged();

private:
    class PaintedLayer;

    void BuildLapSeries();
    void BuildBoxes();
    // The segments view: the segments as categories and a legend entry for each run of the bars.
    void BuildBars();
    void AddSeries(QAbstractSeries* series, int run, bool inLegend);
    // Adds a series that the next model replaces.
    void AddHelper(QAbstractSeries* series, int run, bool inLegend);
    void UpdatePainted();
    void ConnectLegend();
    void PlaceLegend();
    void ApplyRanges(AxisRange x, AxisRange y);
    void UpdateTicks();
    void ShowLegendState();

    // A run's line of the lap views and the outline under it, when its colour needs one.
    struct RunLine {
        QLineSeries* outline = nullptr;
        QLineSeries* line = nullptr;
    };
    std::vector<RunLine> m_lines;             // one for each series of the model, in its order
    std::string m_linesKey;                   // which runs the lines are for, and which are outlined
    std::vector<QAbstractSeries*> m_helpers;  // every other series

    AnalysisModel m_model;
    ChartLook m_look;
    QValueAxis* m_xAxis = nullptr;
    QValueAxis* m_yAxis = nullptr;
    QCategoryAxis* m_runAxis = nullptr;  // the x axis of the distribution: one label a run
    QCategoryAxis* m_lapAxis = nullptr;  // the x axis of the lap views: labels at laps that exist
    // What the x axis measures: its axis is made anew when that changes. The segments view shows
    // its categories on m_runAxis; the distance along the lap is a plain value axis.
    enum class XKind { Laps, Runs, Distance, Segments };
    XKind m_xKind = XKind::Laps;
    double m_traceStep = 0;
    QString m_emptyText;
    PaintedLayer* m_under = nullptr;  // the delta's bands
    PaintedLayer* m_over = nullptr;   // the boxes, the delta's bars, the off-scale marks
    QMarginsF m_margins;              // the chart's own, without the room a detached legend takes
    std::optional<int> m_focus;
    std::optional<int> m_hovered;
    bool m_zoomed = false;
    bool m_applying = false;
};

}  // namespace kestrion
