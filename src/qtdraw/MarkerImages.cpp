#include "qtdraw/MarkerImages.h"

#include <QPainter>
#include <QPolygonF>
#include <QtMath>

namespace kestrion {

namespace {

// A regular polygon of `corners` corners on a circle of radius r, the first one at the top.
QPolygonF Regular(int corners, qreal r, qreal turn = 0)
{
    QPolygonF polygon;
    for (int i = 0; i < corners; ++i) {
        const qreal angle = -M_PI / 2 + turn + 2 * M_PI * i / corners;
        polygon << QPointF(r * std::cos(angle), r * std::sin(angle));
    }
    return polygon;
}

QPolygonF Star(qreal r)
{
    QPolygonF polygon;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? r : r * 0.45;
        const qreal angle = -M_PI / 2 + M_PI * i / 5;
        polygon << QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return polygon;
}

// A plus sign with arms of width 2t, reaching r from the centre.
QPolygonF Plus(qreal r, qreal t)
{
    return QPolygonF(
        {{-t, -r}, {t, -r}, {t, -t}, {r, -t}, {r, t}, {t, t}, {t, r}, {-t, r}, {-t, t}, {-r, t}, {-r, -t}, {-t, -t}});
}

}  // namespace

int MarkerShapeOfRun(int run)
{
    return ((run - 1) % kMarkerShapes + kMarkerShapes) % kMarkerShapes;
}

QPainterPath MarkerPath(int shape, qreal size)
{
    const qreal r = size / 2;
    QPainterPath path;
    switch (shape) {
        case 0:
            path.addEllipse(QPointF(0, 0), r * 0.9, r * 0.9);
            break;
        case 1:
            path.addRect(QRectF(-r * 0.8, -r * 0.8, r * 1.6, r * 1.6));
            break;
        case 2:
            path.addPolygon(Regular(4, r));
            break;
        case 3:
            path.addPolygon(QPolygonF(Regular(3, r)).translated(0, r * 0.2));
            break;
        case 4:
            path.addPolygon(QPolygonF(Regular(3, r, M_PI)).translated(0, -r * 0.2));
            break;
        case 5:
            path.addPolygon(Regular(5, r));
            break;
        case 6:
            path.addPolygon(Regular(6, r, M_PI / 6));
            break;
        case 7:
            path.addPolygon(Star(r));
            break;
        case 8:
            path.addPolygon(Plus(r, r * 0.34));
            break;
        default: {
            QTransform turn;
            turn.rotate(45);
            path.addPolygon(turn.map(Plus(r, r * 0.3)));
            break;
        }
    }
    path.closeSubpath();
    return path;
}

QImage MarkerImage(int shape, qreal size, const QColor& colour, const std::optional<QColor>& outline, bool hollow,
                   const QColor& background, qreal devicePixelRatio)
{
    const int pixels = qCeil(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(size / 2, size / 2);
    // The shape leaves room for the outline inside the image.
    const QPainterPath path = MarkerPath(shape, size - 3);
    if (outline) {
        painter.setPen(QPen(*outline, hollow ? 4.0 : 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    if (hollow) {
        painter.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(background);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
    }
    painter.drawPath(path);
    return image;
}

}  // namespace kestrion
