#pragma once

#include <QColor>
#include <QLine>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

#include "charts/Canvas.h"

namespace kestrion {

struct StrokeStamp;

// The charts' canvas on a QPainter: aliased drawing clipped to the 600 by 450 plot area, the
// rectangle filled with the face colour given. The window's plot area and the PNG export both
// draw through it, so they give the same pixels.
//
// A full chart is thousands of short strokes, and QPainter spends far more on each call and on
// each row of a stroke than on the pixels. When the painter draws untransformed onto a 32-bit
// image, a stroke is therefore drawn as a stamp: the pixel runs that QPainter covers for the same
// stroke (same pen, same shape, and the same place where the stroke reaches the clip), found once
// by letting QPainter draw it into a scratch image and kept for the rest of the thread, then
// written straight into the image. Every stroke on any other painter is drawn by QPainter, lines
// collected into one drawLines call per pen.
class QtCanvas : public Canvas {
public:
    QtCanvas(QPainter& painter, QColor face);
    // Draws the lines still collected.
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    void SetPenColor(Rgb color) override;
    void SetPenWidth(int width) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(std::span<const Point> points) override;

    // Draws the lines collected for QPainter; the canvas also does so before it changes the pen
    // or draws a rectangle, and when it goes.
    void Flush();

private:
    void ApplyPen();
    void SetInner();
    // The stamp of a line (two points) or polyline in the current pen, or null when QPainter is
    // to draw it.
    const StrokeStamp* StampOf(std::span<const Point> points, bool polyline) const;
    void Put(const StrokeStamp& stamp, QPoint at) const;

    QPainter& m_painter;
    QColor m_face;
    QColor m_penColour = Qt::black;
    QRgb m_penRgb = qRgb(0, 0, 0);
    int m_penWidth = 1;
    QPoint m_position;
    // The image's pixels when strokes can be stamped, else null.
    std::uint8_t* m_pixels = nullptr;
    qsizetype m_bytesPerLine = 0;
    qsizetype m_stride = 0;  // pixels a row
    QRect m_clip;
    QRect m_inner;  // strokes within it are away from the clip
    QPainter::RenderHints m_hints;
    std::vector<QLine> m_lines;  // lines for QPainter in the current pen, not drawn yet
    // The last polyline stamped, its points relative to the first and their bounds.
    struct {
        const StrokeStamp* stamp = nullptr;
        std::uint64_t generation = 0;
        int penWidth = 0;
        std::vector<QPoint> shape;
        QRect reach;
    } m_lastPolyline;
};

}  // namespace kestrion
