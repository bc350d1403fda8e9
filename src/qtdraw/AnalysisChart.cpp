#include "qtdraw/AnalysisChart.h"

#include <QCategoryAxis>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGuiApplication>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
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
constexpr qreal kOffScaleWidth = 12;   // the triangle of a lap beyond the value axis
constexpr qreal kOffScaleHeight = 10;
constexpr const char* kRunProperty = "run";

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
    return !line && !box;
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
            painter->drawText(m_chart.plotArea(), Qt::AlignCenter | Qt::TextWordWrap,
                              QStringLiteral("Nothing to draw: no run shown has laps that this view can use."));
            return;
        }
        const AnalysisView view = m_chart.Model().view;
        painter->save();
        painter->setClipRect(m_chart.plotArea());
        painter->setRenderHint(QPainter::Antialiasing);
        if (view == AnalysisView::Delta)
            PaintIntervals(painter);
        if (m_place == Place::OverSeries) {
            if (view == AnalysisView::Distribution)
                PaintBoxes(painter);
            PaintOffScale(painter);
        }
        painter->restore();
    }

private:
    QPointF At(qreal x, qreal y) const { return m_chart.PositionOf({x, y}); }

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

    void PaintIntervals(QPainter* painter) const
    {
        for (const ModelSeries& s : m_chart.Model().series) {
            if (!s.band || !s.visible || s.points.empty())
                continue;
            const auto [low, high] = *s.band;
            const QColor colour = ToQColor(s.colour);
            const std::optional<QColor> outline = OutlineOf(s.colour, m_chart.Look());
            if (m_place == Place::UnderSeries) {
                QColor fill = colour;
                fill.setAlpha(outline ? 45 : 28);
                painter->fillRect(
                    QRectF(At(s.points.front().lap - 0.5, high), At(s.points.back().lap + 0.5, low)).normalized(),
                    fill);
                continue;
            }
            const QPointF top = At(s.bandX, high);
            const QPointF bottom = At(s.bandX, low);
            if (outline) {
                painter->setPen(QPen(*outline, 7, Qt::SolidLine, Qt::FlatCap));
                painter->drawLine(top, bottom);
            }
            painter->setPen(QPen(colour, 4, Qt::SolidLine, Qt::FlatCap));
            painter->drawLine(top, bottom);
            const QImage marker = MarkerImage(MarkerShapeOfRun(s.run), kMarkerSize, colour, outline, true,
                                              m_chart.Look().background, MarkerPixelRatio());
            const QSizeF size(kMarkerSize, kMarkerSize);
            painter->drawImage(QRectF(At(s.bandX, (low + high) / 2) - QPointF(size.width(), size.height()) / 2, size),
                               marker);
        }
    }

    // A triangle in the run's colour at the edge, pointing the way the lap went off the scale.
    void PaintOffScale(QPainter* painter) const
    {
        const AnalysisModel& model = m_chart.Model();
        for (const OffScaleMark& mark : m_chart.OffScaleMarks()) {
            const auto series = std::find_if(model.series.begin(), model.series.end(),
                                             [&](const ModelSeries& s) { return s.run == mark.lap.run; });
            if (series == model.series.end())
                continue;
            const QColor colour = ToQColor(series->colour);
            const std::optional<QColor> outline = OutlineOf(series->colour, m_chart.Look());
            const qreal half = kOffScaleHeight / 2;
            const qreal tip = mark.lap.above ? -half : half;
            const QPointF c = mark.centre;
            const QPointF triangle[] = {{c.x(), c.y() + tip},
                                        {c.x() - kOffScaleWidth / 2, c.y() - tip},
                                        {c.x() + kOffScaleWidth / 2, c.y() - tip}};
            painter->setPen(QPen(outline.value_or(colour), 1.2));
            painter->setBrush(colour);
            painter->drawPolygon(triangle, 3);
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
    setBackgroundRoundness(0);
    m_under = new PaintedLayer(*this, PaintedLayer::Place::UnderSeries);
    m_over = new PaintedLayer(*this, PaintedLayer::Place::OverSeries);
    connect(this, &QChart::plotAreaChanged, this, [this] {
        m_under->Geometry();
        m_over->Geometry();
        UpdateTicks();
    });
}

AnalysisChart::~AnalysisChart() = default;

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
    std::string lines;
    if (m_model.view != AnalysisView::Distribution) {
        for (const ModelSeries& s : m_model.series)
            lines += std::to_string(s.run) + (OutlineOf(s.colour, look) ? "o " : " ");
    }
    if (lines != m_linesKey) {
        for (RunLine& run : m_lines) {
            for (QLineSeries* series : {run.outline, run.line}) {
                if (series != nullptr) {
                    removeSeries(series);
                    delete series;
                }
            }
            run = RunLine{};
        }
        m_linesKey = lines;
    }
    // The axes stay while the kind of x axis does (laps or runs): an axis taken out of a chart and
    // put back leaves a stale copy of itself drawn behind, so a new kind gets fresh axes. Axes with
    // no series at all are not shown: there is nothing to scale, and they too would be left behind.
    const bool content = !m_model.series.empty() || !m_model.boxes.empty();
    const bool runs = m_model.view == AnalysisView::Distribution;
    if (!content || (m_xAxis != nullptr && (m_runAxis != nullptr) != runs)) {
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
        if (runs) {
            m_runAxis = new QCategoryAxis(this);
            m_runAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
            m_xAxis = m_runAxis;
        } else {
            m_lapAxis = new QCategoryAxis(this);
            m_lapAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
            m_xAxis = m_lapAxis;
        }
        m_yAxis = new QValueAxis(this);
        addAxis(m_xAxis, Qt::AlignBottom);
        addAxis(m_yAxis, Qt::AlignLeft);
    }
    if (m_runAxis != nullptr) {
        for (const QString& label : m_runAxis->categoriesLabels())
            m_runAxis->remove(label);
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
    ConnectLegend();
    ResetZoom();
    UpdatePainted();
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
    if (m_model.zeroLine) {
        auto* zero = new QLineSeries(this);
        // Far beyond any lap, so that it stays in sight when the chart is panned.
        zero->append(-1000, 0);
        zero->append(1000, 0);
        AddHelper(zero, 0, false);
        QColor colour = m_look.text;
        colour.setAlpha(170);
        zero->setPen(QPen(colour, 1.2, Qt::DashLine));
    }
    for (const ModelSeries& s : m_model.series) {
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
        for (const ModelPoint& p : s.points) {
            if (!p.clean)
                unclean << static_cast<int>(points.size());
            points << QPointF(p.lap, p.value);
        }
        RunLine& run = m_lines[static_cast<std::size_t>(s.run - 1)];
        if (outline) {
            if (run.outline == nullptr) {
                run.outline = new QLineSeries(this);
                AddSeries(run.outline, s.run, false);
            }
            run.outline->replace(points);
            run.outline->setPen(QPen(*outline, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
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
        line->setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const int shape = MarkerShapeOfRun(s.run);
        line->setMarkerSize(kMarkerSize);
        line->setLightMarker(
            MarkerImage(shape, kMarkerSize, colour, outline, false, m_look.background, MarkerPixelRatio()));
        // Qt Charts draws selected points with their own marker: the laps that are not clean are
        // the selected ones, drawn hollow.
        line->setSelectedLightMarker(
            MarkerImage(shape, kMarkerSize, colour, outline, true, m_look.background, MarkerPixelRatio()));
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
        const QColor colour = ToQColor(box.colour);
        outliers->setMarkerSize(kMarkerSize);
        outliers->setLightMarker(MarkerImage(MarkerShapeOfRun(box.run), kMarkerSize, colour,
                                             OutlineOf(box.colour, m_look), false, m_look.background,
                                             MarkerPixelRatio()));
        outliers->setVisible(box.visible);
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
    const qreal inset = kOffScaleHeight / 2 + 1;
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
