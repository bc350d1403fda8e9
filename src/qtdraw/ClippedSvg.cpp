/*
 * Turns the calls of a QPainter on the device into calls on a second painter, which is open on the
 * SVG generator. State changes arrive first through updateState, which mirrors them to the second
 * painter but holds the clip back in device coordinates. Each drawing call then compares its
 * extent with that clip and is passed on, cut down or dropped. Shapes go through DrawShape, images
 * through CropToClip, and text is tested as a box. The generator is held by reference and must
 * outlive the device.
 */
#include "qtdraw/ClippedSvg.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QSvgGenerator>
#include <QTextItem>
#include <cmath>

namespace kestrion {

// Keeps the painter's state as the SVG generator's painter state, except the clip, which it keeps
// itself in device coordinates and applies to each thing drawn.
class ClippingSvgEngine : public QPaintEngine {
public:
    // With all features claimed, QPainter emulates none of them: transforms and brushes arrive as
    // state, and shapes in logical coordinates.
    explicit ClippingSvgEngine(QSvgGenerator& target) : QPaintEngine(AllFeatures), m_target(target) {}

    // Forgets the clip and transform of an earlier painting before opening the inner painter,
    // whose success decides whether painting can start.
    bool begin(QPaintDevice*) override
    {
        m_hasClip = false;
        m_clipEnabled = true;
        m_clip = QPainterPath();
        m_transform = QTransform();
        return m_painter.begin(&m_target);
    }
    bool end() override { return m_painter.end(); }
    Type type() const override { return User; }

    // Only the parts marked dirty are valid to read here, so everything else must survive in the
    // members and in the inner painter from earlier calls.
    void updateState(const QPaintEngineState& painterState) override
    {
        const DirtyFlags dirty = painterState.state();
        // The transform first: a clip comes with the transform it was set under.
        if (dirty & DirtyTransform) {
            m_transform = painterState.transform();
            m_painter.setTransform(m_transform);
        }
        // Pen and brush are also kept as copies, because DrawShape needs them to build stroke
        // outlines and cut fills.
        if (dirty & DirtyPen) {
            m_pen = painterState.pen();
            m_painter.setPen(m_pen);
        }
        if (dirty & DirtyBrush) {
            m_brush = painterState.brush();
            m_painter.setBrush(m_brush);
        }
        if (dirty & DirtyBrushOrigin)
            m_painter.setBrushOrigin(painterState.brushOrigin());
        if (dirty & DirtyFont)
            m_painter.setFont(painterState.font());
        if (dirty & DirtyBackground)
            m_painter.setBackground(painterState.backgroundBrush());
        if (dirty & DirtyBackgroundMode)
            m_painter.setBackgroundMode(painterState.backgroundMode());
        if (dirty & DirtyHints)
            m_painter.setRenderHints(painterState.renderHints());
        if (dirty & DirtyOpacity)
            m_painter.setOpacity(painterState.opacity());
        if (dirty & DirtyCompositionMode)
            m_painter.setCompositionMode(painterState.compositionMode());
        if (dirty & DirtyClipRegion) {
            // A region becomes a path, so both kinds of clip are combined by the same code.
            QPainterPath region;
            region.addRegion(painterState.clipRegion());
            SetClip(painterState.clipOperation(), region);
        }
        if (dirty & DirtyClipPath)
            SetClip(painterState.clipOperation(), painterState.clipPath());
        // Comes after the clip itself, because SetClip switches clipping on. A state carrying both
        // a new clip and a disabled flag must end up disabled.
        if (dirty & DirtyClipEnabled)
            m_clipEnabled = painterState.isClipEnabled();
    }

    void drawPath(const QPainterPath& path) override { DrawShape(path, m_brush.style() != Qt::NoBrush); }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        // An empty polygon has no points[0] to start the path from.
        if (count < 1)
            return;
        QPainterPath path(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        // A polyline stays open and is not filled, even while a brush is set.
        if (mode != PolylineMode) {
            path.closeSubpath();
            path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        }
        DrawShape(path, mode != PolylineMode && m_brush.style() != Qt::NoBrush);
    }

    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override
    {
        // Copies, because CropToClip narrows both rectangles in place.
        QRectF shown = rect;
        QRectF from = source;
        if (CropToClip(shown, from))
            m_painter.drawPixmap(shown, pixmap, from);
    }

    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override
    {
        QRectF shown = rect;
        QRectF from = source;
        if (CropToClip(shown, from))
            m_painter.drawImage(shown, image, from, flags);
    }

    void drawTextItem(const QPointF& position, const QTextItem& item) override
    {
        if (Clipping()) {
            const QFontMetricsF metrics(item.font());
            // The position lies on the baseline, so the box begins one ascent above it: at y = 50
            // with ascent 12 and descent 3 it spans 38 to 53.
            const QRectF box(position.x(), position.y() - metrics.ascent(), item.width(),
                             metrics.ascent() + metrics.descent());
            if (!m_clip.contains(m_transform.mapRect(box)))
                return;
        }
        m_painter.drawTextItem(position, item);
    }

private:
    bool Clipping() const { return m_hasClip && m_clipEnabled; }

    // The path is mapped with the transform in force now, so later transform changes do not move
    // the clip. An intersection that leaves nothing still counts as a clip and hides whatever is
    // drawn.
    void SetClip(Qt::ClipOperation operation, const QPainterPath& path)
    {
        const QPainterPath device = m_transform.map(path);
        if (operation == Qt::NoClip) {
            m_hasClip = false;
            m_clip = QPainterPath();
        } else if (operation == Qt::IntersectClip && m_hasClip) {
            m_clip = m_clip.intersected(device);
        } else {
            // A replacing clip, or an intersecting one when there is none yet, is taken whole.
            m_clip = device;
            m_hasClip = true;
        }
        m_clipEnabled = true;
    }

    // The extent of a shape with its stroke, in device coordinates.
    QRectF DeviceBounds(const QPainterPath& path) const
    {
        // Curves stay within their control points, so this rectangle may be too large but does not
        // cut into the shape.
        QRectF bounds = m_transform.mapRect(path.controlPointRect());
        if (m_pen.style() != Qt::NoPen) {
            // Half the width, more for mitred corners, and at least a device pixel.
            const qreal scale = m_pen.isCosmetic() ? 1.0 : std::sqrt(std::abs(m_transform.determinant()));
            // For example, a pen 2 wide at scale 3 with miter limit 2 reaches max(1, 6) * 2 = 12
            // pixels on each side. The scale is the geometric mean of both axes: 2 across and 8
            // down give 4.
            const qreal reach = std::max(1.0, m_pen.widthF() * scale) * std::max<qreal>(m_pen.miterLimit(), 2);
            bounds.adjust(-reach, -reach, reach, reach);
        }
        return bounds;
    }

    // Takes the cheapest way that is right: unchanged when unclipped or wholly inside, nothing
    // when outside, and cutting only for shapes across the edge.
    void DrawShape(const QPainterPath& path, bool fill)
    {
        const QRectF bounds = Clipping() ? DeviceBounds(path) : QRectF();
        if (!Clipping() || m_clip.contains(bounds)) {
            // drawPath would also fill a polyline with the current brush, so an unfilled shape is
            // stroked explicitly.
            if (fill)
                m_painter.drawPath(path);
            else
                m_painter.strokePath(path, m_pen);
            return;
        }
        if (!m_clip.intersects(bounds))
            return;
        // Across the clip's edge: the filled area and the stroke become shapes cut to the clip.
        m_painter.save();
        // The clip is in device coordinates, so the cut shapes are too and must not be transformed
        // again. The save and restore around this matter because updateState sends only changes: a
        // lost pen, brush or transform would not be sent again.
        m_painter.resetTransform();
        m_painter.setPen(Qt::NoPen);
        if (fill) {
            // With the painter's transform gone, a gradient or pattern has to carry it itself to
            // stay aligned with the shape.
            QBrush brush = m_brush;
            brush.setTransform(brush.transform() * m_transform);
            m_painter.setBrush(brush);
            m_painter.drawPath(m_transform.map(path).intersected(m_clip));
        }
        if (m_pen.style() != Qt::NoPen) {
            QPainterPath stroke;
            // A cosmetic pen's width is in device pixels, so the path is mapped before stroking,
            // and width 0 becomes 1. Other pens stroke first and are mapped afterwards, so their
            // width scales: 2 at scale 3 becomes 6.
            if (m_pen.isCosmetic()) {
                QPen devicePen = m_pen;
                devicePen.setWidthF(std::max<qreal>(1, m_pen.widthF()));
                QPainterPathStroker stroker(devicePen);
                stroke = stroker.createStroke(m_transform.map(path));
            } else {
                QPainterPathStroker stroker(m_pen);
                stroke = m_transform.map(stroker.createStroke(path));
            }
            // The stroke is now an area, so the pen's brush fills it. It follows the fill so that
            // it lies on top.
            m_painter.setBrush(m_pen.brush());
            m_painter.drawPath(stroke.intersected(m_clip));
        }
        m_painter.restore();
    }

    // Cuts an image's place (and the part of the image drawn there) down to the clip's bounds;
    // false when nothing of it is left. Clips are rectangles wherever images are drawn.
    bool CropToClip(QRectF& rect, QRectF& source) const
    {
        if (!Clipping())
            return true;
        const QRectF device = m_transform.mapRect(rect);
        const QRectF clip = m_clip.boundingRect();
        if (clip.contains(device))
            return true;
        const QRectF shown = device.intersected(clip);
        // Also keeps the divisions below from dividing by zero.
        if (shown.isEmpty() || device.width() <= 0 || device.height() <= 0)
            return false;
        // Source units per device pixel. A source 200 wide shown at 10 to 110 gives 2; with the
        // clip starting at 30, the source starts 40 further in and keeps 160.
        const qreal sx = source.width() / device.width();
        const qreal sy = source.height() / device.height();
        source = QRectF(source.x() + (shown.x() - device.x()) * sx, source.y() + (shown.y() - device.y()) * sy,
                        shown.width() * sx, shown.height() * sy);
        // Back to logical coordinates, because the inner painter still applies the transform.
        rect = m_transform.inverted().mapRect(shown);
        return true;
    }

    QSvgGenerator& m_target;
    QPainter m_painter;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    bool m_hasClip = false;
    bool m_clipEnabled = true;
    QPainterPath m_clip;  // device coordinates
};

ClippedSvgDevice::ClippedSvgDevice(QSvgGenerator& target)
    : m_target(target), m_engine(std::make_unique<ClippingSvgEngine>(target))
{
}

// Defined here, where the engine's type is complete, as the unique_ptr needs to delete it.
ClippedSvgDevice::~ClippedSvgDevice() = default;

QPaintEngine* ClippedSvgDevice::paintEngine() const
{
    return m_engine.get();
}

// Answers with the generator's own size and resolution, so that layout and font sizes match the
// drawing it writes.
int ClippedSvgDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
        case PdmWidth:
            return m_target.width();
        case PdmHeight:
            return m_target.height();
        case PdmWidthMM:
            return m_target.widthMM();
        case PdmHeightMM:
            return m_target.heightMM();
        case PdmNumColors:
            return m_target.colorCount();
        case PdmDepth:
            return m_target.depth();
        case PdmDpiX:
            return m_target.logicalDpiX();
        case PdmDpiY:
            return m_target.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_target.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_target.physicalDpiY();
        case PdmDevicePixelRatio:
            return static_cast<int>(m_target.devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            // The ratio is scaled up to keep its fraction in an int: 1.5 * 65536 = 98304.
            return static_cast<int>(m_target.devicePixelRatioF() * devicePixelRatioFScale());
    }
    return QPaintDevice::metric(metric);
}

}  // namespace kestrion
