/*
 * Turns mouse, wheel and key events into zooming, panning, run picking and a crosshair readout on
 * one AnalysisChart. Event positions are in view pixels; ChartPoint maps them to the chart's
 * coordinates, and the chart turns those into axis values. A press sets m_drag, moves act on it
 * and the release clears it; the readout follows the pointer only while no drag is on. The
 * crosshair and readout box are items inside the chart, placed in its pixels, so whatever changes
 * the ranges or the size hides them until the pointer moves again.
 */
#include "ui/AnalysisChartView.h"

#include <QContextMenuEvent>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <cmath>

#include "qtdraw/AnalysisChart.h"
#include "ui/QtText.h"

namespace kestrion {

namespace {
constexpr qreal kKeyZoom = 1.25;
constexpr qreal kWheelZoomPerStep = 1.2;
constexpr qreal kReadoutPadding = 5;
constexpr qreal kReach = 8;  // how far from a run's mark the pointer still points at it, in pixels
}  // namespace

AnalysisChartView::AnalysisChartView(QWidget* parent)
    : QChartView(parent),
      m_chart(new AnalysisChart),
      m_rubberBand(new QRubberBand(QRubberBand::Rectangle, this)),
      m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("AnalysisChartView"));
    // The view starts with a chart of its own, which it gives up, not deletes, for ours.
    QChart* const initial = chart();
    setChart(m_chart);
    delete initial;
    setRenderHint(QPainter::Antialiasing);
    // Zooming is ours: Qt's own rubber band would zoom out on a right click.
    setRubberBand(QChartView::NoRubberBand);
    setDragMode(QGraphicsView::NoDrag);
    // The pointer is followed without a button held, for the crosshair.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_rubberBand->hide();
    m_menu->setObjectName(QStringLiteral("ChartMenu"));
    // A lap's item that cannot be used says why in its tool tip.
    m_menu->setToolTipsVisible(true);

    // The overlay items are children of the chart, so they share its coordinates; the Z values put
    // the box above the crosshair. The text is a child of the box and moves, shows and hides with
    // it.
    m_crosshair = new QGraphicsLineItem(m_chart);
    m_crosshair->setZValue(20);
    m_readoutBox = new QGraphicsRectItem(m_chart);
    m_readoutBox->setZValue(21);
    m_readoutText = new QGraphicsSimpleTextItem(m_readoutBox);
    HideReadout();
    // After a zoom or pan the crosshair would stand at a place that no longer matches its lap.
    connect(m_chart, &AnalysisChart::RangesChanged, this, &AnalysisChartView::HideReadout);
}

// Nothing is freed by hand: the view owns the chart set on it, the chart its overlay items, and
// the rubber band and menu are children of the view.
AnalysisChartView::~AnalysisChartView() = default;

QPointF AnalysisChartView::ChartPoint(QPoint position) const
{
    return m_chart->mapFromScene(mapToScene(position));
}

// The text item keeps its last text when hidden, so the box's visibility decides.
QString AnalysisChartView::ReadoutText() const
{
    return m_readoutBox->isVisible() ? m_readoutText->text() : QString();
}

// Also ends the hover focus, so no run stays highlighted once the pointer's readout is gone.
void AnalysisChartView::HideReadout()
{
    m_crosshair->hide();
    m_readoutBox->hide();
    m_chart->HoverRun(std::nullopt);
}

// RunNear compares in axis units, so the reach in pixels is scaled by the visible range on each
// axis. With a plot 400 pixels wide showing 50 laps, 8 pixels are 8 / 400 * 50 = 1 lap. Zooming in
// thus narrows the reach in laps but not on the screen. The size check keeps the divisions from a
// zero width or height.
std::optional<int> AnalysisChartView::RunUnder(QPoint position) const
{
    const QPointF point = ChartPoint(position);
    const QRectF area = m_chart->plotArea();
    if (!area.contains(point) || area.width() <= 0 || area.height() <= 0)
        return std::nullopt;
    const QPointF value = m_chart->ValueAt(point);
    const AxisRange x = m_chart->XRange();
    const AxisRange y = m_chart->YRange();
    return RunNear(m_chart->Model(), value.x(), value.y(), kReach / area.width() * (x.max - x.min),
                   kReach / area.height() * (y.max - y.min));
}

// The run comes from RunUnder and the lap from rounding the pointer's x value, so 12.4 means lap
// 12. Both must meet in a point of that run's series: where the run has no point for the lap,
// there is no result, even though the run itself is within reach.
std::optional<std::pair<int, int>> AnalysisChartView::LapPointUnder(QPoint position) const
{
    const AnalysisModel& model = m_chart->Model();
    if (model.view != AnalysisView::Speed && model.view != AnalysisView::Time && model.view != AnalysisView::Delta)
        return std::nullopt;
    const std::optional<int> run = RunUnder(position);
    if (!run)
        return std::nullopt;
    const double lap = std::round(m_chart->ValueAt(ChartPoint(position)).x());
    for (const ModelSeries& series : model.series) {
        if (series.run != *run)
            continue;
        for (const ModelPoint& point : series.points)
            if (point.lap == lap)
                return std::pair{*run, static_cast<int>(lap)};
    }
    return std::nullopt;
}

// The run under the pointer is focused before the readout is built, and that focus is kept when
// there are no lines to show. That is why the empty case hides the two items itself instead of
// calling HideReadout, which would drop the focus.
void AnalysisChartView::ShowReadoutAt(QPoint position)
{
    const QPointF point = ChartPoint(position);
    const QRectF area = m_chart->plotArea();
    if (!area.contains(point)) {
        HideReadout();
        return;
    }
    m_chart->HoverRun(RunUnder(position));
    const AnalysisModel& model = m_chart->Model();
    const QPointF value = m_chart->ValueAt(point);
    const std::vector<std::string> lines = ReadoutAt(model, value.x(), LocaleDecimalSeparator());
    if (lines.empty()) {
        // Right of the laps there is nothing to read, but an interval bar may be in focus.
        m_crosshair->hide();
        m_readoutBox->hide();
        return;
    }
    QStringList text;
    for (const std::string& line : lines)
        text << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    const ChartLook& look = m_chart->Look();

    // The crosshair stands at the lap (or box, or segment) the readout speaks of; along the lap at
    // the pointer, where every run is read.
    const bool alongLap = model.view == AnalysisView::Trace || model.view == AnalysisView::Gap;
    const qreal x = m_chart->PositionOf({alongLap ? value.x() : std::round(value.x()), value.y()}).x();
    QColor lineColour = look.text;
    lineColour.setAlpha(140);
    m_crosshair->setPen(QPen(lineColour, 1, Qt::DashLine));
    m_crosshair->setLine(QLineF(x, area.top(), x, area.bottom()));
    m_crosshair->show();

    m_readoutText->setText(text.join(QLatin1Char('\n')));
    m_readoutText->setBrush(look.text);
    const QRectF textRect = m_readoutText->boundingRect();
    QRectF box(0, 0, textRect.width() + 2 * kReadoutPadding, textRect.height() + 2 * kReadoutPadding);
    // Beside the pointer, on whichever side keeps it inside the plot area.
    QPointF topLeft = point + QPointF(14, 14);
    // With the plot's right edge at 500, the pointer at 450 and a box 110 wide, 464 + 110 is too
    // far, so the box starts at 450 - 14 - 110 = 326.
    if (topLeft.x() + box.width() > area.right())
        topLeft.setX(point.x() - 14 - box.width());
    // Downwards the box is pushed up to the bottom edge, not flipped; one taller than the plot
    // area starts at its top.
    if (topLeft.y() + box.height() > area.bottom())
        topLeft.setY(std::max(area.top(), area.bottom() - box.height()));
    m_readoutBox->setRect(box);
    m_readoutBox->setPos(topLeft);
    QColor fill = look.background;
    fill.setAlpha(235);
    m_readoutBox->setBrush(fill);
    // A factor below 100 makes darker() lighten, so the border stands out from the grid colour on
    // dark looks as well.
    m_readoutBox->setPen(QPen(look.grid.darker(look.dark ? 60 : 130), 1));
    m_readoutText->setPos(kReadoutPadding, kReadoutPadding);
    m_readoutBox->show();
}

// Panning is tested first, or Shift with the left button would start a zoom inside the plot area.
// A left press outside that area is not a zoom and goes on to the base class.
void AnalysisChartView::mousePressEvent(QMouseEvent* event)
{
    const bool pan = event->button() == Qt::MiddleButton ||
                     (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (pan) {
        m_drag = Drag::Pan;
        m_lastPosition = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && m_chart->plotArea().contains(ChartPoint(event->position().toPoint()))) {
        m_drag = Drag::Zoom;
        m_dragStart = event->position().toPoint();
        m_rubberBand->setGeometry(QRect(m_dragStart, QSize()));
        m_rubberBand->show();
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        event->accept();  // the context menu follows; no zooming out
        return;
    }
    // Everything else, such as clicks on the legend, goes to the chart.
    QChartView::mousePressEvent(event);
}

void AnalysisChartView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    switch (m_drag) {
        case Drag::Pan:
            // ScrollBy gets the step since the last move, not since the press: a pointer going
            // from 100 to 103 to 105 scrolls by 3, then by 2. Hence m_lastPosition is updated on
            // every move.
            m_chart->ScrollBy(position.x() - m_lastPosition.x(), position.y() - m_lastPosition.y());
            m_lastPosition = position;
            event->accept();
            return;
        case Drag::Zoom:
            // Normalized because a drag to the left or upwards gives a negative size.
            m_rubberBand->setGeometry(QRect(m_dragStart, position).normalized());
            event->accept();
            return;
        case Drag::None:
            ShowReadoutAt(position);
            break;
    }
    QChartView::mouseMoveEvent(event);
}

// A pan ends with the release of any button, a zoom only with that of the left one, so another
// button released during a zoom drag leaves the rubber band in place.
void AnalysisChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_drag == Drag::Pan) {
        m_drag = Drag::None;
        unsetCursor();
        event->accept();
        return;
    }
    if (m_drag == Drag::Zoom && event->button() == Qt::LeftButton) {
        m_drag = Drag::None;
        m_rubberBand->hide();
        const QPoint end = event->position().toPoint();
        // A click without a drag picks the run under the pointer, or none.
        if ((end - m_dragStart).manhattanLength() < 3)
            m_chart->SetFocusRun(RunUnder(end));
        m_chart->ZoomToRect(QRectF(ChartPoint(m_dragStart), ChartPoint(end)));
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

// Qt sends a press and release before the double-click, so the first click has already picked a
// run by the time the zoom is reset. The double-click stands in for the second press; with m_drag
// at None, the release after it neither picks nor zooms.
void AnalysisChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_drag = Drag::None;
        m_rubberBand->hide();
        m_chart->ResetZoom();
        event->accept();
        return;
    }
    QChartView::mouseDoubleClickEvent(event);
}

void AnalysisChartView::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch is 120. Finer devices send less, which gives a part of a step: 60 zooms
    // by 1.2 to the power 0.5, about 1.095, and -120 by 1 / 1.2. A purely sideways scroll has no
    // vertical part and is left to others.
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    m_chart->ZoomAbout(std::pow(kWheelZoomPerStep, steps), ChartPoint(event->position().toPoint()));
    event->accept();
}

// Plus and minus work without Ctrl too. The factors 1.25 and 0.8 are reciprocal, so one press
// undoes the other. Keys not used here must reach the base class.
void AnalysisChartView::keyPressEvent(QKeyEvent* event)
{
    const QPointF centre = m_chart->plotArea().center();
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        m_chart->ResetZoom();
    } else if (event->matches(QKeySequence::ZoomIn) || event->key() == Qt::Key_Plus) {
        m_chart->ZoomAbout(kKeyZoom, centre);
    } else if (event->matches(QKeySequence::ZoomOut) || event->key() == Qt::Key_Minus) {
        m_chart->ZoomAbout(1 / kKeyZoom, centre);
    } else {
        QChartView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void AnalysisChartView::leaveEvent(QEvent* event)
{
    HideReadout();
    QChartView::leaveEvent(event);
}

// The menu is filled anew each time, because the lap items depend on the point clicked. Clearing
// deletes the actions the menu owns, while the view's own actions survive and are added again. The
// separator comes only when the callback has added something, and an empty menu is not opened.
void AnalysisChartView::contextMenuEvent(QContextMenuEvent* event)
{
    HideReadout();
    m_menu->clear();
    if (m_lapMenu) {
        if (const auto point = LapPointUnder(event->pos())) {
            m_lapMenu(*m_menu, point->first, point->second);
            if (!m_menu->isEmpty())
                m_menu->addSeparator();
        }
    }
    m_menu->addActions(actions());
    // popup, not exec: the menu must not run an event loop inside the view's event.
    if (!m_menu->isEmpty())
        m_menu->popup(event->globalPos());
    event->accept();
}

void AnalysisChartView::resizeEvent(QResizeEvent* event)
{
    HideReadout();
    QChartView::resizeEvent(event);
}

}  // namespace kestrion
