#include "qtdraw/AnalysisChart.h"

#include <QCategoryAxis>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGuiApplication>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "qtdraw/MarkerImages.h"
#include "qtdraw/QtColour.h"
#include "qtdraw/QtStrings.h"

namespace kestrion {

namespace {

constexpr qreal kMarkerSize = 11;
constexpr qreal kBoxHalfWidth = 0.25;  // in runs: a box takes half the distance between runs
constexpr qreal kOffScaleSize = 12;    // the arrow of a lap beyond the value axis
constexpr qreal kBarWidth = 4;         // the delta's interval bars, and the one of the run in focus
constexpr qreal kFocusBarWidth = 6;
// A legend entry beyond its label's width: its marker, the space between and its margins, with
// some to spare, so that a row judged to fit is never shortened by Qt's legend.
constexpr qreal kLegendEntryExtra = 24;
constexpr qreal kLegendEntryPadding = 10;  // an entry's height beyond its text's
constexpr const char* kRunProperty = "run";
constexpr const char* kNothingToDraw = "Nothing to draw: no run shown has laps that this view can use.";

// Marker images are drawn for every lap at every redraw: at the screen's own pixel ratio they are
// copied without scaling, which keeps a redraw of ten runs of 200 laps fast.
qreal MarkerPixelRatio()
{
    return qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
}

std::optional<QColor> OutlineOf(Rgb colour, const ChartLook& look)
{
    const auto outline = OutlineFor(colour, ToRgb(look.background));
    if (!outline)
        return std::nullopt;
    return ToQColor(*outline);
}

MarkInk InkOf(Rgb colour, const ChartLook& look)
{
    return {ToQColor(colour), OutlineOf(colour, look), look.text, look.background};
}

// A pen of `width` in the dash pattern given in pixels (Qt measures patterns in pen widths); dashed
// lines end flat so that a dash is as long as its pattern says.
QPen StrokePen(const QColor& colour, qreal width, const std::vector<double>& dashes)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (!dashes.empty()) {
        QList<qreal> pattern;
        for (const double length : dashes)
            pattern << length / width;
        pen.setDashPattern(pattern);
        pen.setCapStyle(Qt::FlatCap);
    }
    return pen;
}

int RunOf(const QObject* object)
{
    return object->property(kRunProperty).toInt();
}

}  // namespace

ChartLook ChartLookFor(const QPalette& palette)
{
    ChartLook look;
    // Judged from the window colour: a dark window means a dark scheme.
    look.dark = palette.color(QPalette::Window).lightness() < 128;
    look.background = palette.color(QPalette::Base);
    look.text = palette.color(QPalette::WindowText);
    if (look.dark && look.background.lightness() >= 128)
        look.background = palette.color(QPalette::Window);
    if (!look.dark && look.background.lightness() < 128)
        look.background = Qt::white;
    look.grid = look.dark ? look.background.lighter(180) : look.background.darker(118);
    if (look.dark && look.background.lightness() < 20)
        look.grid = QColor(70, 70, 70);
    return look;
}

namespace {

// Whether no run shown has a line, a point or a box in the chart.
bool ShowsNothing(const AnalysisModel& model)
{
    const bool line = std::any_of(model.series.begin(), model.series.end(),
                                  [](const ModelSeries& s) { return s.visible && !s.points.empty(); });
    const bool box = std::any_of(model.boxes.begin(), model.boxes.end(), [](const ModelBox& b) { return b.visible; });
    const bool bar = std::any_of(model.bars.begin(), model.bars.end(), [](const ModelBar& b) { return b.visible; });
    return !line && !box && !bar;
}

}  // namespace

// What is painted over the plot area in the axes' current ranges rather than built from series,
// which would cost more to make on every change: the boxes of the distribution, and the delta's
// 95% intervals (a faint band across each run's laps under the lines, and a bar with the
// difference right of the laps over them).
class AnalysisChart::PaintedLayer : public QGraphicsItem {
public:
    enum class Place { UnderSeries, OverSeries };
    // Qt Charts draws its series at z 4, over the grid and axes (2 and 3), under the legend (5).
    PaintedLayer(AnalysisChart& chart, Place place) : QGraphicsItem(&chart), m_chart(chart), m_place(place)
    {
        setZValue(place == Place::UnderSeries ? 3.5 : 4.5);
    }

    QRectF boundingRect() const override { return m_chart.plotArea(); }
    void Geometry() { prepareGeometryChange(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        if (m_place == Place::OverSeries && ShowsNothing(m_chart.Model())) {
            // An empty chart says why it is empty rather than leaving a blank frame.
            painter->setPen(m_chart.Look().text);
            const QRectF area = m_chart.plotArea().width() > 40 && m_chart.plotArea().height() > 20
                                    ? m_chart.plotArea()
                                    : m_chart.rect().adjusted(20, 40, -20, -40);
            painter->drawText(area, Qt::AlignCenter | Qt::TextWordWrap, m_chart.EmptyText());
            return;
        }
        const AnalysisView view = m_chart.Model().view;
        painter->save();
        painter->setClipRect(m_chart.plotArea());
        painter->setRenderHint(QPainter::Antialiasing);
        if (IsTraceView(view)) {
            if (m_place == Place::UnderSeries) {
                PaintStretches(painter);
                PaintZeroLine(painter);
                PaintTraceBands(painter);
                PaintTraceLines(painter);
            } else {
                PaintBars(painter);
            }
            painter->restore();
            return;
        }
        if (view == AnalysisView::Delta)
            PaintIntervals(painter);
        if (m_place == Place::OverSeries) {
            if (view == AnalysisView::Distribution)
                PaintBoxes(painter);
            PaintLeftOut(painter);
            PaintOffScale(painter);
        }
        painter->restore();
    }

private:
    QPointF At(qreal x, qreal y) const { return m_chart.PositionOf({x, y}); }

    // The pieces of a run's line along the lap: it breaks where two points are farther apart than
    // a step of the grid (where no analysed lap gives a value). Each piece as the indices [first,
    // last] of its points.
    std::vector<std::pair<std::size_t, std::size_t>> Pieces(const ModelSeries& s) const
    {
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
        const double step = m_chart.TraceStep();
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            if (pieces.empty() || s.points[i].lap - s.points[i - 1].lap > step * 1.5)
                pieces.emplace_back(i, i);
            else
                pieces.back().second = i;
        }
        return pieces;
    }

    // The stretches of the lap marked (the turns), shaded in turn lighter and darker under the
    // lines, each named at the top of the plot.
    void PaintStretches(QPainter* painter) const
    {
        const AnalysisModel& model = m_chart.Model();
        if (model.view == AnalysisView::Segments)
            return;
        const QRectF area = m_chart.plotArea();
        const ChartLook& look = m_chart.Look();
        const QFontMetricsF metrics(painter->font());
        for (std::size_t i = 0; i < model.segments.size(); ++i) {
            const ModelSegment& segment = model.segments[i];
            const qreal left = At(segment.from, 0).x();
            const qreal right = At(segment.to, 0).x();
            QColor shade = look.text;
            shade.setAlpha(i % 2 == 0 ? 22 : 40);
            painter->fillRect(QRectF(QPointF(left, area.top()), QPointF(right, area.bottom())), shade);
            painter->setPen(look.text);
            const QRectF label(QPointF(left, area.top() + 2), QPointF(right, area.top() + 2 + metrics.height()));
            painter->drawText(label.adjusted(-20, 0, 20, 0), Qt::AlignHCenter | Qt::AlignTop, FromUtf8(segment.name));
        }
    }

    void PaintZeroLine(QPainter* painter) const
    {
        if (!m_chart.Model().zeroLine)
            return;
        const QRectF area = m_chart.plotArea();
        QColor colour = m_chart.Look().text;
        colour.setAlpha(170);
        painter->setPen(QPen(colour, 1.2, Qt::DashLine));
        const qreal y = At(0, 0).y();
        painter->drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }

    // The 95% band of each run's gap to the reference, a translucent area in the run's colour
    // (or its outline's, where the colour fades into the background); the run in focus more
    // strongly.
    void PaintTraceBands(QPainter* painter) const
    {
        const std::optional<int> focus = m_chart.FocusRun();
        painter->setPen(Qt::NoPen);
        for (const ModelSeries& s : m_chart.Model().series) {
            if (!s.visible || s.bandPoints.size() != s.points.size())
                continue;
            // A colour that fades into the background shows its band in its outline's colour.
            QColor fill = OutlineOf(s.colour, m_chart.Look()).value_or(ToQColor(s.colour));
            fill.setAlpha(focus == s.run ? 90 : 45);
            painter->setBrush(fill);
            for (const auto& [first, last] : Pieces(s)) {
                QPolygonF band;
                for (std::size_t i = first; i <= last; ++i)
                    band << At(s.points[i].lap, s.bandPoints[i].second);
                for (std::size_t i = last + 1; i-- > first;)
                    band << At(s.points[i].lap, s.bandPoints[i].first);
                painter->drawPolygon(band);
            }
        }
        painter->setBrush(Qt::NoBrush);
    }

    // Each run's line along the lap in its colour and dash pattern, cased where its colour fades
    // into the background; no marks, there are hundreds of points.
    void PaintTraceLines(QPainter* painter) const
    {
        const ChartLook& look = m_chart.Look();
        for (const ModelSeries& s : m_chart.Model().series) {
            if (!s.visible || s.points.empty())
                continue;
            QPainterPath path;
            for (const auto& [first, last] : Pieces(s)) {
                path.moveTo(At(s.points[first].lap, s.points[first].value));
                for (std::size_t i = first + 1; i <= last; ++i)
                    path.lineTo(At(s.points[i].lap, s.points[i].value));
            }
            const RunStroke stroke = RunStrokeOf(s.place + 1, ToRgb(look.background));
            painter->setBrush(Qt::NoBrush);
            if (stroke.casing) {
                painter->setPen(StrokePen(ToQColor(*stroke.casing), stroke.casingWidth, stroke.dashes));
                painter->drawPath(path);
            }
            painter->setPen(StrokePen(ToQColor(s.colour), stroke.width, stroke.dashes));
            painter->drawPath(path);
        }
    }

    // The segments view: each run's bar from zero to its difference, with the whisker of its 95%
    // interval in the text colour, which stands out from every run colour.
    void PaintBars(QPainter* painter) const
    {
        const ChartLook& look = m_chart.Look();
        const std::optional<int> focus = m_chart.FocusRun();
        for (const ModelBar& bar : m_chart.Model().bars) {
            if (!bar.visible)
                continue;
            const QColor colour = ToQColor(bar.colour);
            const std::optional<QColor> outline = OutlineOf(bar.colour, look);
            QColor fill = colour;
            fill.setAlpha(focus && focus != bar.run ? 110 : 210);
            painter->setBrush(fill);
            painter->setPen(QPen(outline.value_or(colour.darker(130)), 1));
            painter->drawRect(QRectF(At(bar.x - bar.width / 2, bar.value), At(bar.x + bar.width / 2, 0)).normalized());
            if (!bar.interval)
                continue;
            const auto [low, high] = *bar.interval;
            const qreal capHalf = std::min<qreal>(6, (At(bar.x + bar.width / 2, 0).x() - At(bar.x, 0).x()) * 0.6);
            painter->setPen(QPen(look.text, 1.5));
            const QPointF top = At(bar.x, high);
            const QPointF bottom = At(bar.x, low);
            painter->drawLine(top, bottom);
            painter->drawLine(top - QPointF(capHalf, 0), top + QPointF(capHalf, 0));
            painter->drawLine(bottom - QPointF(capHalf, 0), bottom + QPointF(capHalf, 0));
        }
        painter->setBrush(Qt::NoBrush);
    }

    void PaintBoxes(QPainter* painter) const
    {
        const AnalysisModel& model = m_chart.Model();
        for (std::size_t i = 0; i < model.boxes.size(); ++i) {
            const ModelBox& box = model.boxes[i];
            if (!box.visible)
                continue;
            const qreal x = static_cast<qreal>(i);
            const QColor colour = ToQColor(box.colour);
            const std::optional<QColor> outline = OutlineOf(box.colour, m_chart.Look());
            const QColor edge = outline.value_or(colour.darker(130));
            const QPointF q1Left = At(x - kBoxHalfWidth, box.q1);
            const QPointF q3Right = At(x + kBoxHalfWidth, box.q3);
            // Whiskers from the box's edge to the last lap inside the fences, where they are.
            painter->setPen(QPen(edge, 1.5));
            for (const auto& [from, to] : {std::pair{box.q1, box.whiskerLow}, std::pair{box.q3, box.whiskerHigh}}) {
                painter->drawLine(At(x, from), At(x, to));
                painter->drawLine(At(x - kBoxHalfWidth / 2, to), At(x + kBoxHalfWidth / 2, to));
            }
            QColor fill = colour;
            fill.setAlpha(150);
            painter->setBrush(fill);
            painter->setPen(QPen(edge, 1.5));
            painter->drawRect(QRectF(q1Left, q3Right).normalized());
            // The median in the text colour, which stands out from every run colour's fill.
            painter->setPen(QPen(m_chart.Look().text, 2.5));
            painter->drawLine(At(x - kBoxHalfWidth, box.median), At(x + kBoxHalfWidth, box.median));
        }
    }

    // Every run's interval stands as a bar right of the laps; the run in focus (hovered or
    // picked) also has its interval drawn as a band across its laps, under the lines, so that one
    // band reads clearly however many runs there are.
    void PaintIntervals(QPainter* painter) const
    {
        const std::optional<int> focus = m_chart.FocusRun();
        for (const ModelSeries& s : m_chart.Model().series) {
            if (!s.band || !s.visible || s.points.empty())
                continue;
            const auto [low, high] = *s.band;
            const QColor colour = ToQColor(s.colour);
            const std::optional<QColor> outline = OutlineOf(s.colour, m_chart.Look());
            const bool focused = focus == s.run;
            if (m_place == Place::UnderSeries) {
                if (!focused)
                    continue;
                QColor fill = outline.value_or(colour);
                fill.setAlpha(70);
                const QRectF band =
                    QRectF(At(s.points.front().lap - 0.5, high), At(s.points.back().lap + 0.5, low)).normalized();
                painter->fillRect(band, fill);
                painter->setPen(QPen(outline.value_or(colour), 1, Qt::DashLine));
                painter->drawLine(band.topLeft(), band.topRight());
                painter->drawLine(band.bottomLeft(), band.bottomRight());
                continue;
            }
            const QPointF top = At(s.bandX, high);
            const QPointF bottom = At(s.bandX, low);
            const qreal width = focused ? kFocusBarWidth : kBarWidth;
            if (outline) {
                painter->setPen(QPen(*outline, width + 2 * kCasingMargin, Qt::SolidLine, Qt::FlatCap));
                painter->drawLine(top, bottom);
            }
            painter->setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
            painter->drawLine(top, bottom);
            const QImage marker = LapMarkImage(LapMark::Clean, MarkerShapeOfRun(s.place + 1), kMarkerSize,
                                               InkOf(s.colour, m_chart.Look()), MarkerPixelRatio());
            const QSizeF size(kMarkerSize, kMarkerSize);
            painter->drawImage(QRectF(At(s.bandX, (low + high) / 2) - QPointF(size.width(), size.height()) / 2, size),
                               marker);
        }
    }

    // A dotted ring around each lap the user left out, over its mark as a lap that is not clean.
    void PaintLeftOut(QPainter* painter) const
    {
        const QSizeF size(kMarkerSize, kMarkerSize);
        for (const ModelSeries& s : m_chart.Model().series) {
            if (!s.visible)
                continue;
            for (const ModelPoint& p : s.points) {
                if (!p.leftOut)
                    continue;
                const QImage ring = LapMarkImage(LapMark::LeftOut, MarkerShapeOfRun(s.place + 1), kMarkerSize,
                                                 InkOf(s.colour, m_chart.Look()), MarkerPixelRatio());
                const QPointF centre = At(p.lap, p.value);
                painter->drawImage(QRectF(centre - QPointF(size.width(), size.height()) / 2, size), ring);
            }
        }
    }

    // An arrow in the run's colour at the edge, pointing the way the lap went off the scale.
    void PaintOffScale(QPainter* painter) const
    {
        const AnalysisModel& model = m_chart.Model();
        for (const OffScaleMark& mark : m_chart.OffScaleMarks()) {
            const auto series = std::find_if(model.series.begin(), model.series.end(),
                                             [&](const ModelSeries& s) { return s.run == mark.lap.run; });
            if (series == model.series.end())
                continue;
            const QImage arrow = LapMarkImage(mark.lap.above ? LapMark::OffScaleAbove : LapMark::OffScaleBelow,
                                              MarkerShapeOfRun(series->place + 1), kOffScaleSize,
                                              InkOf(series->colour, m_chart.Look()), MarkerPixelRatio());
            const QSizeF size(kOffScaleSize, kOffScaleSize);
            painter->drawImage(QRectF(mark.centre - QPointF(size.width(), size.height()) / 2, size), arrow);
        }
    }

    AnalysisChart& m_chart;
    Place m_place;
};

AnalysisChart::AnalysisChart(QGraphicsItem* parent) : QChart(parent)
{
    setAnimationOptions(QChart::NoAnimation);
    setLocalizeNumbers(true);
    legend()->setAlignment(Qt::AlignBottom);
    legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    m_margins = margins();
    setBackgroundRoundness(0);
    m_emptyText = QString::fromLatin1(kNothingToDraw);
    m_under = new PaintedLayer(*this, PaintedLayer::Place::UnderSeries);
    m_over = new PaintedLayer(*this, PaintedLayer::Place::OverSeries);
    connect(this, &QGraphicsWidget::geometryChanged, this, &AnalysisChart::PlaceLegend);
    connect(this, &QChart::plotAreaChanged, this, [this] {
        m_under->Geometry();
        m_over->Geometry();
        UpdateTicks();
    });
}

AnalysisChart::~AnalysisChart() = default;

void AnalysisChart::SetEmptyText(const QString& text)
{
    m_emptyText = text.isEmpty() ? QString::fromLatin1(kNothingToDraw) : text;
    UpdatePainted();
}

void AnalysisChart::SetModel(AnalysisModel model, const ChartLook& look)
{
    m_model = std::move(model);
    m_look = look;
    for (QAbstractSeries* helper : m_helpers) {
        removeSeries(helper);
        delete helper;
    }
    m_helpers.clear();
    // The runs' lines are kept from one model to the next when the same runs are drawn the same
    // way, as on a change of view: creating series is what a redraw costs most.
    // The segments view's entries are squares of their own, not kept for the other views.
    std::string lines = m_model.view == AnalysisView::Segments ? "bars " : "";
    if (m_model.view != AnalysisView::Distribution) {
        for (const ModelSeries& s : m_model.series)
            lines += std::to_string(s.run) + ":" + std::to_string(s.place) +
                     (RunStrokeOf(s.place + 1, ToRgb(look.background)).casing ? "o " : " ");
    }
    if (lines != m_linesKey) {
        for (RunLine& run : m_lines) {
            for (QLineSeries* series : {run.outline, run.line}) {
                if (series != nullptr) {
                    removeSeries(series);
                    delete series;
                }
            }
        }
        m_lines.clear();
        m_linesKey = lines;
    }
    // The axes stay while the kind of x axis does (laps, runs, distance or segments): an axis taken
    // out of a chart and put back leaves a stale copy of itself drawn behind, so a new kind gets
    // fresh axes. Axes with no series at all are not shown: there is nothing to scale, and they too
    // would be left behind.
    const bool content = !m_model.series.empty() || !m_model.boxes.empty() || !m_model.bars.empty();
    const XKind kind = m_model.view == AnalysisView::Distribution ? XKind::Runs
                       : m_model.view == AnalysisView::Segments   ? XKind::Segments
                       : IsTraceView(m_model.view)                ? XKind::Distance
                                                                  : XKind::Laps;
    if (!content || (m_xAxis != nullptr && m_xKind != kind)) {
        for (QAbstractAxis* axis : axes()) {
            removeAxis(axis);
            delete axis;
        }
        m_xAxis = nullptr;
        m_yAxis = nullptr;
        m_runAxis = nullptr;
        m_lapAxis = nullptr;
    }
    if (content && m_xAxis == nullptr) {
        m_xKind = kind;
        if (kind == XKind::Runs || kind == XKind::Segments) {
            m_runAxis = new QCategoryAxis(this);
            m_runAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
            m_xAxis = m_runAxis;
        } else if (kind == XKind::Laps) {
            m_lapAxis = new QCategoryAxis(this);
            m_lapAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
            m_xAxis = m_lapAxis;
        } else {
            m_xAxis = new QValueAxis(this);
        }
        m_yAxis = new QValueAxis(this);
        addAxis(m_xAxis, Qt::AlignBottom);
        addAxis(m_yAxis, Qt::AlignLeft);
    }
    if (m_runAxis != nullptr) {
        for (const QString& label : m_runAxis->categoriesLabels())
            m_runAxis->remove(label);
    }
    // The distance between the grid's points along the lap: a line breaks where its points lie
    // farther apart.
    m_traceStep = 0;
    if (IsTraceView(m_model.view)) {
        for (const ModelSeries& s : m_model.series) {
            for (std::size_t i = 1; i < s.points.size(); ++i) {
                const double step = s.points[i].lap - s.points[i - 1].lap;
                if (step > 0 && (m_traceStep == 0 || step < m_traceStep))
                    m_traceStep = step;
            }
        }
    }

    setTitle(FromUtf8(m_model.title));
    setBackgroundBrush(m_look.background);
    setPlotAreaBackgroundVisible(false);
    setTitleBrush(m_look.text);
    legend()->setLabelColor(m_look.text);
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    setTitleFont(titleFont);
    for (QValueAxis* axis : {m_xAxis, m_yAxis}) {
        if (axis == nullptr)
            continue;
        axis->setLabelsColor(m_look.text);
        axis->setTitleBrush(m_look.text);
        axis->setGridLineColor(m_look.grid);
        axis->setLinePenColor(m_look.text);
        axis->setMinorGridLineVisible(false);
    }
    if (m_xAxis != nullptr) {
        m_xAxis->setTitleText(FromUtf8(m_model.xTitle));
        m_yAxis->setTitleText(FromUtf8(m_model.yTitle));
    }

    if (m_model.view == AnalysisView::Distribution)
        BuildBoxes();
    else
        BuildLapSeries();
    if (m_model.view == AnalysisView::Segments)
        BuildBars();
    ConnectLegend();
    PlaceLegend();
    ResetZoom();
    UpdatePainted();
}

void AnalysisChart::PlaceLegend()
{
    // One row under the chart while every label fits in it whole; otherwise a column beside the
    // chart, where each label has the width it needs; and where the column is taller than the
    // chart, columns side by side, which Qt lays out only for a legend detached from the chart.
    const QFontMetricsF metrics(legend()->font());
    qreal row = 0;
    qreal widest = 0;
    int entries = 0;
    for (QLegendMarker* marker : legend()->markers()) {
        if (marker->series()->name().isEmpty())
            continue;
        const qreal width = metrics.horizontalAdvance(marker->label()) + metrics.height() + kLegendEntryExtra;
        row += width;
        widest = std::max(widest, width);
        ++entries;
    }
    const QRectF inside = QRectF(QPointF(0, 0), size()).marginsRemoved(m_margins);
    const qreal titleHeight = QFontMetricsF(titleFont()).height() * 1.6;
    const qreal columnHeight = inside.height() - titleHeight;
    const qreal entryHeight = metrics.height() + kLegendEntryPadding;
    const bool inRow = row <= inside.width();
    const bool inColumn = entries * entryHeight <= columnHeight;
    if (inRow || inColumn || columnHeight < entryHeight) {
        if (!legend()->isAttachedToChart()) {
            legend()->attachToChart();
            setMargins(m_margins.toMargins());
        }
        const Qt::Alignment place = inRow ? Qt::AlignBottom : Qt::AlignRight;
        if (legend()->alignment() != place)
            legend()->setAlignment(place);
        return;
    }
    const int perColumn = std::max(1, static_cast<int>(columnHeight / entryHeight));
    const int columns = (entries + perColumn - 1) / perColumn;
    const qreal width = columns * widest;
    // Columns from the left, so that the entries read down and then on to the right.
    if (legend()->isAttachedToChart())
        legend()->detachFromChart();
    if (legend()->alignment() != Qt::AlignLeft)
        legend()->setAlignment(Qt::AlignLeft);
    setMargins(m_margins.toMargins() + QMargins(0, 0, static_cast<int>(std::ceil(width)), 0));
    legend()->setGeometry(QRectF(inside.right() - width, inside.top() + titleHeight, width, columnHeight));
    legend()->update();
}

void AnalysisChart::SetFocusRun(std::optional<int> run)
{
    if (run == m_focus)
        return;
    m_focus = run;
    UpdatePainted();
}

void AnalysisChart::HoverRun(std::optional<int> run)
{
    if (run == m_hovered)
        return;
    m_hovered = run;
    UpdatePainted();
}

std::optional<int> AnalysisChart::FocusRun() const
{
    return m_hovered ? m_hovered : m_focus;
}

void AnalysisChart::UpdatePainted()
{
    m_under->update();
    m_over->update();
}

void AnalysisChart::AddHelper(QAbstractSeries* series, int run, bool inLegend)
{
    AddSeries(series, run, inLegend);
    m_helpers.push_back(series);
}

void AnalysisChart::AddSeries(QAbstractSeries* series, int run, bool inLegend)
{
    series->setProperty(kRunProperty, run);
    addSeries(series);
    for (QAbstractAxis* axis : axes())
        series->attachAxis(axis);
    if (!inLegend) {
        for (QLegendMarker* marker : legend()->markers(series))
            marker->setVisible(false);
    }
}

void AnalysisChart::BuildLapSeries()
{
    const bool alongLap = IsTraceView(m_model.view);
    if (m_model.zeroLine && !alongLap) {
        auto* zero = new QLineSeries(this);
        // Far beyond any lap, so that it stays in sight when the chart is panned.
        zero->append(-1000, 0);
        zero->append(1000, 0);
        AddHelper(zero, 0, false);
        QColor colour = m_look.text;
        colour.setAlpha(170);
        zero->setPen(QPen(colour, 1.2, Qt::DashLine));
    }
    m_lines.resize(m_model.series.size());
    for (std::size_t index = 0; index < m_model.series.size(); ++index) {
        const ModelSeries& s = m_model.series[index];
        const QColor colour = ToQColor(s.colour);
        const std::optional<QColor> outline = OutlineOf(s.colour, m_look);
        if (s.bestWindow) {
            const auto end = std::find_if(s.points.begin(), s.points.end(),
                                          [&](const ModelPoint& p) { return p.lap == s.bestWindow->second; });
            if (end != s.points.end()) {
                // The laps of the best window as a broad stroke at their mean time.
                auto* best = new QLineSeries(this);
                best->append(s.bestWindow->first - 0.3, end->value);
                best->append(s.bestWindow->second + 0.3, end->value);
                AddHelper(best, s.run, false);
                QColor stroke = outline.value_or(colour);
                stroke.setAlpha(110);
                best->setPen(QPen(stroke, 9, Qt::SolidLine, Qt::FlatCap));
                best->setVisible(s.visible);
            }
        }
        QList<QPointF> points;
        QList<int> unclean;
        points.reserve(static_cast<qsizetype>(s.points.size()));
        // Along the lap the lines are painted (PaintedLayer), broken where the grid has no value;
        // the series only carries the run's legend entry.
        static const std::vector<ModelPoint> kNoPoints;
        for (const ModelPoint& p : alongLap ? kNoPoints : s.points) {
            if (!p.clean)
                unclean << static_cast<int>(points.size());
            points << QPointF(p.lap, p.value);
        }
        const RunStroke stroke = RunStrokeOf(s.place + 1, ToRgb(m_look.background));
        RunLine& run = m_lines[index];
        if (stroke.casing) {
            if (run.outline == nullptr) {
                run.outline = new QLineSeries(this);
                AddSeries(run.outline, s.run, false);
            }
            run.outline->replace(points);
            run.outline->setPen(StrokePen(ToQColor(*stroke.casing), stroke.casingWidth, stroke.dashes));
            run.outline->setVisible(s.visible);
        }
        if (run.line == nullptr) {
            run.line = new QLineSeries(this);
            run.line->setName(FromUtf8(s.label));
            AddSeries(run.line, s.run, true);
        }
        QLineSeries* line = run.line;
        line->setName(FromUtf8(s.label));
        line->deselectAllPoints();
        line->replace(points);
        line->setPen(StrokePen(colour, stroke.width, stroke.dashes));
        const int shape = MarkerShapeOfRun(s.place + 1);
        const MarkInk ink = InkOf(s.colour, m_look);
        line->setMarkerSize(kMarkerSize);
        line->setLightMarker(alongLap ? QImage()
                                      : LapMarkImage(LapMark::Clean, shape, kMarkerSize, ink, MarkerPixelRatio()));
        // Qt Charts draws selected points with their own marker: the laps that are not clean are
        // the selected ones.
        line->setSelectedLightMarker(
            alongLap ? QImage() : LapMarkImage(LapMark::Unclean, shape, kMarkerSize, ink, MarkerPixelRatio()));
        line->selectPoints(unclean);
        line->setVisible(s.visible);
    }
}

void AnalysisChart::BuildBoxes()
{
    // Without a box there is no run axis either.
    if (m_runAxis == nullptr)
        return;
    m_runAxis->setStartValue(-0.5);
    for (std::size_t i = 0; i < m_model.boxes.size(); ++i) {
        const ModelBox& box = m_model.boxes[i];
        m_runAxis->append(FromUtf8(box.label), static_cast<qreal>(i));
        // The outliers carry the run's legend entry and marker; the box is painted by the layer over the series.
        auto* outliers = new QScatterSeries(this);
        outliers->setName(FromUtf8(box.label));
        for (const double v : box.outliers)
            outliers->append(static_cast<qreal>(i), v);
        AddHelper(outliers, box.run, true);
        outliers->setMarkerSize(kMarkerSize);
        outliers->setLightMarker(LapMarkImage(LapMark::Clean, MarkerShapeOfRun(box.place + 1), kMarkerSize,
                                              InkOf(box.colour, m_look), MarkerPixelRatio()));
        outliers->setVisible(box.visible);
    }
}

void AnalysisChart::BuildBars()
{
    // The segments as categories, one label under each group of bars.
    if (m_runAxis != nullptr) {
        m_runAxis->setStartValue(-0.5);
        for (std::size_t i = 0; i < m_model.segments.size(); ++i)
            m_runAxis->append(FromUtf8(m_model.segments[i].name), static_cast<qreal>(i));
    }
    // Each run of the bars that has no line of the model gets a legend entry of its own, a square
    // in its colour, which hides and shows its bars as a line's entry does.
    std::vector<int> runs;
    for (std::size_t i = 0; i < m_model.series.size() && i < m_lines.size(); ++i) {
        const ModelSeries& s = m_model.series[i];
        runs.push_back(s.run);
        // The runs' entries are squares, as their bars are blocks of colour.
        const QColor colour = ToQColor(s.colour);
        for (QLegendMarker* marker : legend()->markers(m_lines[i].line)) {
            marker->setShape(QLegend::MarkerShapeRectangle);
            marker->setBrush(colour);
            marker->setPen(QPen(OutlineOf(s.colour, m_look).value_or(colour.darker(130)), 1));
        }
    }
    for (const ModelBar& bar : m_model.bars) {
        if (std::find(runs.begin(), runs.end(), bar.run) != runs.end())
            continue;
        runs.push_back(bar.run);
        auto* entry = new QLineSeries(this);
        entry->setName(FromUtf8(bar.label));
        const QColor colour = ToQColor(bar.colour);
        entry->setPen(QPen(colour, kRunLineWidth));
        entry->setColor(colour);
        AddHelper(entry, bar.run, true);
        entry->setVisible(bar.visible);
        for (QLegendMarker* marker : legend()->markers(entry)) {
            marker->setShape(QLegend::MarkerShapeRectangle);
            marker->setBrush(colour);
            marker->setPen(QPen(OutlineOf(bar.colour, m_look).value_or(colour.darker(130)), 1));
        }
    }
}

void AnalysisChart::ConnectLegend()
{
    for (QLegendMarker* marker : legend()->markers()) {
        // Only the named series have an entry; the helpers (outlines, bands, zero line) have none.
        if (marker->series()->name().isEmpty() || marker->property("connected").toBool())
            continue;
        marker->setProperty("connected", true);
        const int run = RunOf(marker->series());
        connect(marker, &QLegendMarker::clicked, this, [this, run] {
            SetRunShown(run, !RunShown(run));
            emit RunShownChanged(run, RunShown(run));
        });
        // The pointer on an entry puts its run in focus, as on its line.
        connect(marker, &QLegendMarker::hovered, this,
                [this, run](bool on) { HoverRun(on ? std::optional<int>(run) : std::nullopt); });
    }
    ShowLegendState();
}

void AnalysisChart::ShowLegendState()
{
    for (QLegendMarker* marker : legend()->markers()) {
        const QAbstractSeries* series = marker->series();
        const bool inLegend = !series->name().isEmpty();
        if (!inLegend) {
            marker->setVisible(false);
            continue;
        }
        // A hidden series takes its legend entry with it; the entry stays, faded, to show it again.
        marker->setVisible(true);
        QColor label = m_look.text;
        if (!series->isVisible())
            label.setAlpha(90);
        marker->setLabelBrush(label);
    }
}

bool AnalysisChart::RunShown(int run) const
{
    for (const ModelSeries& s : m_model.series) {
        if (s.run == run)
            return s.visible;
    }
    for (const ModelBox& b : m_model.boxes) {
        if (b.run == run)
            return b.visible;
    }
    for (const ModelBar& b : m_model.bars) {
        if (b.run == run)
            return b.visible;
    }
    return false;
}

void AnalysisChart::SetRunShown(int run, bool shown)
{
    for (ModelSeries& s : m_model.series) {
        if (s.run == run)
            s.visible = shown;
    }
    for (ModelBox& b : m_model.boxes) {
        if (b.run == run)
            b.visible = shown;
    }
    for (ModelBar& b : m_model.bars) {
        if (b.run == run)
            b.visible = shown;
    }
    for (QAbstractSeries* series : this->series()) {
        if (RunOf(series) == run)
            series->setVisible(shown);
    }
    ShowLegendState();
    FitRanges(m_model);
    if (!m_zoomed)
        ApplyRanges(m_model.x, m_model.y);
    UpdatePainted();
}

AxisRange AnalysisChart::XRange() const
{
    if (m_xAxis == nullptr)
        return {};
    return {m_xAxis->min(), m_xAxis->max()};
}

AxisRange AnalysisChart::YRange() const
{
    if (m_yAxis == nullptr)
        return {};
    return {m_yAxis->min(), m_yAxis->max()};
}

void AnalysisChart::SetRanges(AxisRange x, AxisRange y)
{
    m_zoomed = true;
    ApplyRanges(x, y);
}

void AnalysisChart::ResetZoom()
{
    m_zoomed = false;
    ApplyRanges(m_model.x, m_model.y);
}

void AnalysisChart::ApplyRanges(AxisRange x, AxisRange y)
{
    if (m_xAxis == nullptr)
        return;
    m_xAxis->setRange(x.min, x.max);
    m_yAxis->setRange(y.min, y.max);
    UpdateTicks();
    UpdatePainted();
    emit RangesChanged();
}

void AnalysisChart::UpdateTicks()
{
    if (m_xAxis == nullptr)
        return;
    const AxisRange x = XRange();
    const AxisRange y = YRange();
    if (m_lapAxis != nullptr) {
        // Whole laps only, as many as fit, and none past the last lap: right of it stand the bars
        // of the delta's intervals, under one label of their own.
        const int maxTicks = std::clamp(static_cast<int>(plotArea().width() / 45), 2, 20);
        const int step = LapTickStep(x.max - x.min, maxTicks);
        double lastLap = 0;
        double barsLow = 0;
        double barsHigh = 0;
        for (const ModelSeries& s : m_model.series) {
            if (!s.points.empty())
                lastLap = std::max(lastLap, s.points.back().lap);
            if (s.band) {
                barsLow = barsLow == 0 ? s.bandX : std::min(barsLow, s.bandX);
                barsHigh = std::max(barsHigh, s.bandX);
            }
        }
        for (const QString& label : m_lapAxis->categoriesLabels())
            m_lapAxis->remove(label);
        m_lapAxis->setStartValue(x.min - step);
        const double firstTick = std::max(1.0, std::ceil(x.min / step) * step);
        for (double lap = firstTick; lap <= std::min(x.max, lastLap); lap += step)
            m_lapAxis->append(QString::number(lap), lap);
        const double bars = (barsLow + barsHigh) / 2;
        if (barsHigh > 0 && bars > x.min && bars < x.max)
            m_lapAxis->append(tr("95%"), bars);
    }
    if (m_xKind == XKind::Distance) {
        // Round distances about 90 pixels apart: feet or per cent of the lap.
        const int maxTicks = std::clamp(static_cast<int>(plotArea().width() / 90), 2, 20);
        const double step = NiceStep(x.max - x.min, maxTicks);
        m_xAxis->setTickType(QValueAxis::TicksDynamic);
        m_xAxis->setTickAnchor(0);
        m_xAxis->setTickInterval(step);
        m_xAxis->setLabelFormat(QStringLiteral("%.%1f").arg(StepDecimals(step)));
    }
    // Labels about 40 pixels apart, and at least four wherever they fit 20 pixels apart.
    const qreal height = plotArea().height();
    const int maxTicks = std::clamp(static_cast<int>(height / 40), 2, 12);
    const double step = ValueAxisStep(y, maxTicks, height >= 80 ? 4 : 2);
    // The value axis's title as long as it fits along the plot's height: Qt Charts would cut it.
    const QFontMetricsF metrics(m_yAxis->titleFont());
    QString title = FromUtf8(m_model.yTitle);
    for (const std::string& shorter : {m_model.yTitleShort, "(" + m_model.unit + ")"}) {
        if (metrics.horizontalAdvance(title) + 8 <= height || shorter.empty())
            break;
        title = FromUtf8(shorter);
    }
    if (m_yAxis->titleText() != title)
        m_yAxis->setTitleText(title);
    m_yAxis->setTickType(QValueAxis::TicksDynamic);
    m_yAxis->setTickAnchor(0);
    m_yAxis->setTickInterval(step);
    m_yAxis->setLabelFormat(QStringLiteral("%.%1f").arg(StepDecimals(step)));
}

QPointF AnalysisChart::ValueAt(QPointF position) const
{
    const QRectF area = plotArea();
    const AxisRange x = XRange();
    const AxisRange y = YRange();
    if (area.width() <= 0 || area.height() <= 0)
        return {x.min, y.min};
    return {x.min + (position.x() - area.left()) / area.width() * (x.max - x.min),
            y.max - (position.y() - area.top()) / area.height() * (y.max - y.min)};
}

QPointF AnalysisChart::PositionOf(QPointF value) const
{
    const QRectF area = plotArea();
    const AxisRange x = XRange();
    const AxisRange y = YRange();
    const qreal spanX = x.max - x.min;
    const qreal spanY = y.max - y.min;
    return {area.left() + (spanX > 0 ? (value.x() - x.min) / spanX * area.width() : 0),
            area.top() + (spanY > 0 ? (y.max - value.y()) / spanY * area.height() : 0)};
}

std::vector<AnalysisChart::OffScaleMark> AnalysisChart::OffScaleMarks() const
{
    std::vector<OffScaleMark> marks;
    if (m_xAxis == nullptr)
        return marks;
    const QRectF area = plotArea();
    const AxisRange x = XRange();
    // Just inside the edge, clear of the axis line.
    const qreal inset = kOffScaleSize / 2 + 1;
    for (const OffScaleLap& lap : OffScaleLaps(m_model, YRange())) {
        if (lap.lap < x.min || lap.lap > x.max)
            continue;
        const qreal y = lap.above ? area.top() + inset : area.bottom() - inset;
        marks.push_back({lap, QPointF(PositionOf({lap.lap, 0}).x(), y)});
    }
    return marks;
}

void AnalysisChart::ZoomAbout(qreal factor, QPointF centre)
{
    if (!(factor > 0))
        return;
    const QPointF value = ValueAt(centre);
    const AxisRange x = XRange();
    const AxisRange y = YRange();
    SetRanges({value.x() - (value.x() - x.min) / factor, value.x() + (x.max - value.x()) / factor},
              {value.y() - (value.y() - y.min) / factor, value.y() + (y.max - value.y()) / factor});
}

void AnalysisChart::ScrollBy(qreal dx, qreal dy)
{
    const QRectF area = plotArea();
    if (area.width() <= 0 || area.height() <= 0)
        return;
    const AxisRange x = XRange();
    const AxisRange y = YRange();
    // The content follows the pointer: dragging right shows earlier laps, dragging down higher values.
    const qreal shiftX = dx / area.width() * (x.max - x.min);
    const qreal shiftY = dy / area.height() * (y.max - y.min);
    SetRanges({x.min - shiftX, x.max - shiftX}, {y.min + shiftY, y.max + shiftY});
}

void AnalysisChart::ZoomToRect(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    if (r.width() < 3 || r.height() < 3)
        return;
    const QPointF topLeft = ValueAt(r.topLeft());
    const QPointF bottomRight = ValueAt(r.bottomRight());
    SetRanges({topLeft.x(), bottomRight.x()}, {bottomRight.y(), topLeft.y()});
}

}  // namespace kestrion
