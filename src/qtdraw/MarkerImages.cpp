/*
 * Builds marker outlines around the origin and paints lap marks from them onto small transparent
 * images. LapMarkImage moves the origin to the image's centre, picks an outline and size by the
 * kind of mark, and fills it over an optional casing; a left-out lap gets a dashed ring instead.
 * Outlines are in logical pixels, and the image's device pixel ratio does the scaling.
 */
#include "qtdraw/MarkerImages.h"

#include <QPainter>
#include <QPolygonF>
#include <QtMath>

#include "analysis/AnalysisModel.h"

namespace kestrion {

namespace {

// A regular polygon of `corners` corners on a circle of radius r, the first one at the top.
QPolygonF Regular(int corners, qreal r, qreal turn = 0)
{
    QPolygonF polygon;
    for (int i = 0; i < corners; ++i) {
        // y grows downwards, so -π/2 points up. With four corners and no turn, corner 1 is at
        // angle 0, to the right.
        const qreal angle = -M_PI / 2 + turn + 2 * M_PI * i / corners;
        polygon << QPointF(r * std::cos(angle), r * std::sin(angle));
    }
    return polygon;
}

QPolygonF Star(qreal r)
{
    QPolygonF polygon;
    for (int i = 0; i < 10; ++i) {
        // Even points lie on the outer circle and odd ones at 0.45 of it, giving five tips.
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
    // The style number is used directly as a shape number, so the two counts must change together.
    static_assert(kMarkerShapes == kMaxRuns, "one shape for each run colour");
    return StyleOfSlot(run);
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
            // The triangle spans -r to r/2 around its circle's centre; the shift makes that -0.8r
            // to 0.7r, nearly centred.
            path.addPolygon(QPolygonF(Regular(3, r)).translated(0, r * 0.2));
            break;
        case 4:
            path.addPolygon(QPolygonF(Regular(3, r, M_PI)).translated(0, -r * 0.2));
            break;
        case 5:
            path.addPolygon(Regular(5, r));
            break;
        case 6:
            // A turn of 30 degrees puts a flat edge at the top instead of a corner.
            path.addPolygon(Regular(6, r, M_PI / 6));
            break;
        case 7:
            path.addPolygon(Star(r));
            break;
        case 8:
            path.addPolygon(Plus(r, r * 0.34));
            break;
        // Shape 9, and any number outside 0 to 8, becomes a plus turned by 45 degrees.
        default: {
            QTransform turn;
            turn.rotate(45);
            path.addPolygon(turn.map(Plus(r, r * 0.3)));
            break;
        }
    }
    // addPolygon leaves the outline open; without this a casing would miss the edge from the last
    // corner to the first.
    path.closeSubpath();
    return path;
}

QColor LapMarkGrey(const QColor& background)
{
    return background.lightness() < 128 ? QColor(150, 150, 150) : QColor(118, 118, 118);
}

namespace {

// The casing around a filled shape shows one pixel beyond its edge.
constexpr qreal kCasingPen = 2.0;

void FillShape(QPainter& painter, const QPainterPath& path, const QColor& fill, const std::optional<QColor>& casing)
{
    // Goes first, since the pen straddles the edge and the fill must cover its inner half.
    if (casing) {
        painter.setPen(QPen(*casing, kCasingPen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(path);
}

// An arrow pointing up, `size` high: a head and a stem.
QPainterPath ArrowUp(qreal size)
{
    const qreal r = size / 2;
    // For size 10, r is 5: the head is 8.5 wide and the stem 3.
    const qreal stem = r * 0.3;
    QPainterPath path;
    path.addPolygon(QPolygonF({{0, -r},
                               {r * 0.85, -r * 0.05},
                               {stem, -r * 0.05},
                               {stem, r},
                               {-stem, r},
                               {-stem, -r * 0.05},
                               {-r * 0.85, -r * 0.05}}));
    path.closeSubpath();
    return path;
}

}  // namespace

QImage LapMarkImage(LapMark mark, int shape, qreal size, const MarkInk& ink, qreal devicePixelRatio)
{
    // Rounded up so that a fractional size is not cut off: 9 at ratio 1.25 is 11.25, so 12 pixels.
    const int pixels = qCeil(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(size / 2, size / 2);
    // Each shape leaves room for a casing inside the image.
    const qreal inner = size - 3;
    switch (mark) {
        case LapMark::Clean:
            FillShape(painter, MarkerPath(shape, inner), ink.colour, ink.casing);
            break;
        case LapMark::Unclean:
            // With size 12, inner is 9 and this shape about 5.6 across.
            FillShape(painter, MarkerPath(shape, inner * 0.62), LapMarkGrey(ink.background), std::nullopt);
            break;
        case LapMark::OffScaleAbove:
        case LapMark::OffScaleBelow:
            // The origin is already the centre, so half a turn flips the arrow in place.
            if (mark == LapMark::OffScaleBelow)
                painter.rotate(180);
            FillShape(painter, ArrowUp(inner), ink.colour, ink.casing);
            break;
        case LapMark::LeftOut: {
            QPen ring(LapMarkGrey(ink.background), 1.5, Qt::CustomDashLine, Qt::FlatCap);
            // Dash lengths count in pen widths: 1.2 * 1.5 = 1.8 logical pixels.
            ring.setDashPattern({1.2, 1.2});
            painter.setPen(ring);
            painter.setBrush(Qt::NoBrush);
            // Half the pen's width comes off the radius, so the ring's outer edge stays within
            // inner.
            painter.drawEllipse(QPointF(0, 0), inner / 2 - 0.75, inner / 2 - 0.75);
            break;
        }
    }
    return image;
}

}  // namespace kestrion
