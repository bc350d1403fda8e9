#pragma once

#include "charts/Canvas.h"

#include <QColor>
#include <QPoint>

class QPainter;

namespace kestrion {

// The charts' canvas on a QPainter: aliased drawing clipped to the 600 by 450 plot area, the
// rectangle filled with the face colour given. The window's paint box and the PNG export both
// draw through it, so they give the same pixels.
class QtCanvas : public Canvas {
public:
    QtCanvas(QPainter& painter, QColor face);

    void SetPenColor(Rgb color) override;
    void SetPenWidth(int width) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(std::span<const Point> points) override;

private:
    void ApplyPen();

    QPainter& m_painter;
    QColor m_face;
    QColor m_penColour = Qt::black;
    int m_penWidth = 1;
    QPoint m_position;
};

}  // namespace kestrion
