#include "qtdraw/StrokeCache.h"

#include <QImage>
#include <QPolygon>
#include <algorithm>
#include <climits>

namespace kestrion {

QPen ChartPen(QColor colour, int width)
{
    QPen pen(colour);
    pen.setWidth(width);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void StrokeStamp::MakeBands(qsizetype pixelsPerRow)
{
    bands.clear();
    // The bands that end on the row before the current one and on the current one, with the
    // left end of their runs.
    std::vector<std::pair<std::size_t, int>> previousRow;
    std::vector<std::pair<std::size_t, int>> currentRow;
    int row = INT_MIN;
    for (const Run& run : runs) {
        if (run.y != row) {
            if (run.y == row + 1)
                previousRow.swap(currentRow);
            else
                previousRow.clear();
            currentRow.clear();
            row = run.y;
        }
        std::size_t band = bands.size();
        for (const auto& [open, x] : previousRow) {
            if (x == run.x && bands[open].length == run.length) {
                band = open;
                break;
            }
        }
        if (band == bands.size())
            bands.push_back({run.y * pixelsPerRow + run.x, run.length, 1});
        else
            ++bands[band].rows;
        currentRow.emplace_back(band, run.x);
    }
    stride = pixelsPerRow;
}

StampCache& Stamps()
{
    thread_local StampCache cache;
    return cache;
}

// Lets QPainter draw the stroke into a scratch image and keeps the pixels it covers. Along an axis
// where the place matters, the scratch image spans the clip and the stroke is drawn at its own
// place; along the others it is drawn a margin away from the scratch image's edge.
StrokeStamp MakeStamp(const StrokeShape& stroke, const QRect& clip, QPainter::RenderHints hints)
{
    QPolygon shape;
    for (const QPoint& p : stroke.points)
        shape.append(p);
    const QRect bounds = shape.boundingRect();
    // The margin holds every cap and mitre of the pen.
    const int margin = 2 * std::max(stroke.penWidth, 1) + 2;
    const QPoint offset(stroke.x ? *stroke.x : margin - bounds.left(), stroke.y ? *stroke.y : margin - bounds.top());
    const QSize size(stroke.x ? clip.right() + 1 : bounds.width() + 2 * margin,
                     stroke.y ? clip.bottom() + 1 : bounds.height() + 2 * margin);

    // A stroke placed in both axes is drawn on one clip-sized scratch image kept for the thread,
    // and only the part that the stroke can cover is read and cleared again.
    thread_local QImage shared;
    QImage own;
    QImage& scratch = stroke.x && stroke.y ? shared : own;
    if (scratch.size() != size) {
        scratch = QImage(size, QImage::Format_ARGB32_Premultiplied);
        scratch.fill(Qt::transparent);
    }
    {
        QPainter painter(&scratch);
        painter.setRenderHints(hints);
        painter.setClipRect(QRect(QPoint(0, 0), size));
        painter.setPen(ChartPen(Qt::white, stroke.penWidth));
        painter.setBrush(Qt::NoBrush);
        const QPolygon placed = shape.translated(offset);
        if (stroke.polyline)
            painter.drawPolyline(placed);
        else
            painter.drawLine(placed[0], placed[1]);
    }
    const QRect touched =
        bounds.translated(offset).adjusted(-margin, -margin, margin, margin).intersected(scratch.rect());
    StrokeStamp stamp;
    for (int y = touched.top(); y <= touched.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(scratch.scanLine(y));
        for (int x = touched.left(); x <= touched.right();) {
            if (qAlpha(row[x]) == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x <= touched.right() && qAlpha(row[x]) != 0)
                ++x;
            const StrokeStamp::Run run{start - offset.x(), y - offset.y(), x - start};
            stamp.runs.push_back(run);
            stamp.bounds |= QRect(run.x, run.y, run.length, 1);
        }
        std::fill(row + touched.left(), row + touched.right() + 1, QRgb{0});
    }
    return stamp;
}

}  // namespace kestrion
