#include "qtdraw/QtCanvas.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

#include "charts/ChartGeometry.h"
#include "qtdraw/QtColour.h"
#include "qtdraw/StrokeCache.h"

namespace kestrion {

namespace {

// Strokes taken as stamps: lines reaching at most this far from their first point, and polylines
// of up to four points reaching at most kMaxPolylineReach. Others are left to QPainter.
constexpr int kMaxLineReach = 2047;
constexpr int kMaxPolylineReach = 127;
constexpr std::size_t kMaxPolylinePoints = 4;
// Places in a key lie within this distance of the origin; strokes placed further away are left to
// QPainter.
constexpr int kMaxPlace = 4095;

std::uint64_t Field(std::int64_t value, int bits, std::int64_t bias)
{
    return static_cast<std::uint64_t>(value + bias) & ((std::uint64_t{1} << bits) - 1);
}

}  // namespace

QtCanvas::QtCanvas(QPainter& painter, QColor face) : m_painter(painter), m_face(face)
{
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setClipRect(0, 0, kPlotWidth, kPlotHeight);
    ApplyPen();

    QPaintDevice* device = m_painter.device();
    if (device != nullptr && device->devType() == QInternal::Image && m_painter.paintEngine() != nullptr &&
        m_painter.paintEngine()->type() == QPaintEngine::Raster && m_painter.transform().isIdentity() &&
        m_painter.compositionMode() == QPainter::CompositionMode_SourceOver && m_painter.opacity() == 1.0) {
        auto* image = static_cast<QImage*>(device);
        const QImage::Format format = image->format();
        if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
            format == QImage::Format_ARGB32_Premultiplied) {
            // The painter has detached the image when it began, so these are the pixels it paints.
            m_pixels = image->bits();
            m_bytesPerLine = image->bytesPerLine();
            m_stride = m_bytesPerLine / static_cast<qsizetype>(sizeof(QRgb));
            m_clip = QRect(0, 0, kPlotWidth, kPlotHeight).intersected(image->rect());
            m_hints = m_painter.renderHints();
            SetInner();
        }
    }
}

QtCanvas::~QtCanvas()
{
    Flush();
}

void QtCanvas::Flush()
{
    if (m_lines.empty())
        return;
    m_painter.drawLines(m_lines.data(), static_cast<int>(m_lines.size()));
    m_lines.clear();
}

void QtCanvas::ApplyPen()
{
    m_painter.setPen(ChartPen(m_penColour, m_penWidth));
    m_painter.setBrush(Qt::NoBrush);
}

void QtCanvas::SetPenColor(Rgb color)
{
    Flush();
    m_penColour = ToQColor(color);
    m_penRgb = m_penColour.rgba();
    ApplyPen();
}

void QtCanvas::SetPenWidth(int width)
{
    Flush();
    m_penWidth = width;
    SetInner();
    ApplyPen();
}

void QtCanvas::SetInner()
{
    // Twice the pen's reach beyond a stroke's points, a margin for its caps and mitres.
    const int reach = 2 * std::clamp(m_penWidth, 0, 255) + 2;
    m_inner = m_clip.adjusted(reach, reach, -reach, -reach);
}

void QtCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Flush();
    // The right and bottom edges lie just inside x2 and y2, as a rectangle of the platform's
    // drawing interface has them.
    const QRect area(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
    m_painter.fillRect(area, m_face);
    m_painter.drawRect(area.adjusted(0, 0, -1, -1));
}

void QtCanvas::MoveTo(int x, int y)
{
    m_position = QPoint(x, y);
}

void QtCanvas::LineTo(int x, int y)
{
    const QPoint to(x, y);
    const Point line[2] = {{m_position.x(), m_position.y()}, {x, y}};
    if (const StrokeStamp* stamp = StampOf(line, false))
        Put(*stamp, m_position);
    else
        // QPainter draws each line of one drawLines call exactly as a drawLine call of its own.
        m_lines.emplace_back(m_position, to);
    m_position = to;
}

void QtCanvas::Polyline(std::span<const Point> points)
{
    if (points.empty())
        return;
    const QPoint at(points.front().x, points.front().y);
    // A chart's lap markers are one shape drawn again and again, mostly away from the clip.
    constexpr int kFar = 1 << 30;
    if (m_lastPolyline.stamp != nullptr && m_lastPolyline.generation == Stamps().Generation() &&
        std::abs(at.x()) < kFar && std::abs(at.y()) < kFar && m_lastPolyline.penWidth == m_penWidth &&
        m_lastPolyline.shape.size() == points.size() &&
        std::equal(points.begin(), points.end(), m_lastPolyline.shape.begin(),
                   [&at](const Point& p, const QPoint& q) { return p.x - at.x() == q.x() && p.y - at.y() == q.y(); }) &&
        m_inner.contains(m_lastPolyline.reach.translated(at))) {
        Put(*m_lastPolyline.stamp, at);
        return;
    }
    if (const StrokeStamp* stamp = StampOf(points, true)) {
        Put(*stamp, at);
        // Only a stamp that holds anywhere away from the clip is remembered.
        std::vector<QPoint> shape;
        for (const Point& p : points)
            shape.emplace_back(p.x - at.x(), p.y - at.y());
        const QRect reach = QPolygon(QList<QPoint>(shape.begin(), shape.end())).boundingRect();
        if (std::abs(at.x()) < kFar && std::abs(at.y()) < kFar && m_inner.contains(reach.translated(at)))
            m_lastPolyline = {stamp, Stamps().Generation(), m_penWidth, std::move(shape), reach};
        return;
    }
    Flush();
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& p : points)
        polygon.append(QPoint(p.x, p.y));
    m_painter.drawPolyline(polygon);
}

const StrokeStamp* QtCanvas::StampOf(std::span<const Point> points, bool polyline) const
{
    if (m_pixels == nullptr || m_penWidth < 0 || m_penWidth > 255)
        return nullptr;
    if (polyline ? points.size() > kMaxPolylinePoints : points.size() != 2)
        return nullptr;
    const int maxReach = polyline ? kMaxPolylineReach : kMaxLineReach;
    const int deltaBits = polyline ? 8 : 12;

    // The shape, and whether it runs near the clip.
    const Point first = points.front();
    int left = first.x, right = first.x, top = first.y, bottom = first.y;
    std::uint64_t shape = 0;
    bool slanted = false;
    Point previous = first;
    for (const Point& p : points.subspan(1)) {
        const std::int64_t dx = std::int64_t{p.x} - first.x;
        const std::int64_t dy = std::int64_t{p.y} - first.y;
        if (dx < -maxReach || dx > maxReach || dy < -maxReach || dy > maxReach)
            return nullptr;
        shape = (shape << (2 * deltaBits)) | (Field(dx, deltaBits, maxReach + 1) << deltaBits) |
                Field(dy, deltaBits, maxReach + 1);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
        slanted = slanted || (p.x != previous.x && p.y != previous.y);
        previous = p;
    }
    // Where the stroke with its caps and mitres comes near the clip, its place goes into the key.
    // A horizontal or vertical segment is cut at the clip along its own axis only; a slanted one
    // that is cut covers pixels that depend on its whole place. The limits are met often enough
    // (grid lines, drops to the bottom edge) but are far from the stroke's own reach.
    const bool nearLeftOrRight = left < m_inner.left() || right > m_inner.right();
    const bool nearTopOrBottom = top < m_inner.top() || bottom > m_inner.bottom();
    const bool placeX = nearLeftOrRight || (slanted && nearTopOrBottom);
    const bool placeY = nearTopOrBottom || (slanted && nearLeftOrRight);
    if ((placeX && (first.x < -kMaxPlace || first.x > kMaxPlace)) ||
        (placeY && (first.y < -kMaxPlace || first.y > kMaxPlace)))
        return nullptr;

    StampKey key;
    key.shape = shape;
    key.stroke = std::uint64_t(m_penWidth) | (std::uint64_t(polyline) << 8) | (std::uint64_t(points.size()) << 9) |
                 (std::uint64_t(placeX) << 13) | (std::uint64_t(placeY) << 14) |
                 (placeX ? Field(first.x, 13, kMaxPlace + 1) << 15 : 0) |
                 (placeY ? Field(first.y, 13, kMaxPlace + 1) << 28 : 0);

    StampCache& cache = Stamps();
    StrokeStamp* stamp = cache.Find(key, m_hints, m_clip);
    if (stamp == nullptr) {
        StrokeShape stroke;
        stroke.penWidth = m_penWidth;
        stroke.polyline = polyline;
        for (const Point& p : points)
            stroke.points.emplace_back(p.x - first.x, p.y - first.y);
        if (placeX)
            stroke.x = first.x;
        if (placeY)
            stroke.y = first.y;
        stamp = &cache.Add(key, MakeStamp(stroke, m_clip, m_hints));
    }
    if (stamp->stride != m_stride)
        stamp->MakeBands(m_stride);
    return stamp;
}

void QtCanvas::Put(const StrokeStamp& stamp, QPoint at) const
{
    const QRgb colour = m_penRgb;
    const std::int64_t left = std::int64_t{at.x()} + stamp.bounds.left();
    const std::int64_t right = std::int64_t{at.x()} + stamp.bounds.right();
    const std::int64_t top = std::int64_t{at.y()} + stamp.bounds.top();
    const std::int64_t bottom = std::int64_t{at.y()} + stamp.bounds.bottom();
    if (left >= m_clip.left() && right <= m_clip.right() && top >= m_clip.top() && bottom <= m_clip.bottom()) {
        QRgb* const origin = reinterpret_cast<QRgb*>(m_pixels + at.y() * m_bytesPerLine) + at.x();
        const qsizetype stride = stamp.stride;
        for (const StrokeStamp::Band& band : stamp.bands) {
            QRgb* row = origin + band.start;
            const qsizetype n = band.length;
            if (n <= 4) {
                // Most runs are a few pixels; four stores that may overlap cover 1 to 4 of them
                // without a loop whose length the processor would have to guess.
                for (qsizetype r = 0; r < band.rows; ++r, row += stride) {
                    row[0] = colour;
                    row[n - 1] = colour;
                    row[n >> 1] = colour;
                    row[(n - 1) >> 1] = colour;
                }
            } else {
                for (qsizetype r = 0; r < band.rows; ++r, row += stride)
                    std::fill(row, row + n, colour);
            }
        }
        return;
    }
    for (const StrokeStamp::Run& run : stamp.runs) {
        const std::int64_t y = std::int64_t{at.y()} + run.y;
        if (y < m_clip.top() || y > m_clip.bottom())
            continue;
        const std::int64_t begin = std::max<std::int64_t>(std::int64_t{at.x()} + run.x, m_clip.left());
        const std::int64_t end = std::min<std::int64_t>(std::int64_t{at.x()} + run.x + run.length, m_clip.right() + 1);
        if (begin >= end)
            continue;
        auto* row = reinterpret_cast<QRgb*>(m_pixels + y * m_bytesPerLine);
        std::fill(row + begin, row + end, colour);
    }
}

}  // namespace kestrion
