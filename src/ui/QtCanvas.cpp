/*
 * Draws chart strokes through a borrowed QPainter, which must outlive the canvas. Pen colour and
 * width are kept as members and ApplyPen rebuilds the whole pen from them, so changing one keeps
 * the other. MoveTo and LineTo share a current position, which Polyline leaves alone.
 */
#include "ui/QtCanvas.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

namespace kestrion {

QtCanvas::QtCanvas(QPainter& painter, QColor face) : m_painter(painter), m_face(face)
{
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setClipRect(0, 0, 600, 450);
    ApplyPen();
}

void QtCanvas::ApplyPen()
{
    QPen pen(m_penColour);
    pen.setWidth(m_penWidth);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
}

void QtCanvas::SetPenColor(Rgb color)
{
    m_penColour = QColor(color.r, color.g, color.b);
    ApplyPen();
}

void QtCanvas::SetPenWidth(int width)
{
    m_penWidth = width;
    ApplyPen();
}

void QtCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    // The right and bottom edges lie just inside x2 and y2, as a rectangle of the platform's
    // drawing interface has them.
    const QRect area(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
    // QRect counts both corners as inside, and drawRect with a one-pixel pen reaches one pixel
    // past the width, hence the second shrink: for 0, 0, 10, 10 fill and outline both end at pixel
    // 9.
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
    m_painter.drawLine(m_position, to);
    m_position = to;
}

void QtCanvas::Polyline(std::span<const Point> points)
{
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& p : points)
        polygon.append(QPoint(p.x, p.y));
    m_painter.drawPolyline(polygon);
}

}  // namespace kestrion
