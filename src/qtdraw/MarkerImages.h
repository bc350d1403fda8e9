#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <optional>

namespace kestrion {

inline constexpr int kMarkerShapes = 10;

// The outline of marker shape 0..9 (circle, square, diamond, triangle up, triangle down, pentagon,
// hexagon, star, plus, cross) centred on (0, 0), `size` across. Each run slot has its own shape,
// so runs differ by more than colour.
QPainterPath MarkerPath(int shape, qreal size);

// The shape of a run slot (its place in the selection plus 1): slots 1-10 take shapes 0-9, and each
// further ten runs shift by one more (StyleOfSlot), so that runs of one colour never share a shape.
int MarkerShapeOfRun(int run);

// The marks a lap can have in the chart, each unlike the others: a clean lap wears its run's shape
// filled with the run's colour; a lap that is not clean the same shape smaller and grey; a lap off
// the value axis an arrow in the run's colour at the plot's edge, pointing the way it went; a lap
// left out a dotted grey ring.
enum class LapMark { Clean, Unclean, OffScaleAbove, OffScaleBelow, LeftOut };

// What a mark is drawn with: the run's colour, its casing where the colour fades into the
// background (OutlineFor), and the chart's text and background colours.
struct MarkInk {
    QColor colour;
    std::optional<QColor> casing;
    QColor text;
    QColor background;
};

// The grey of the marks that are not a run's own (not clean, left out), standing out from the
// background.
QColor LapMarkGrey(const QColor& background);

// A lap's mark for run shape `shape` as an image of `size` logical pixels at the given device pixel
// ratio, centred.
QImage LapMarkImage(LapMark mark, int shape, qreal size, const MarkInk& ink, qreal devicePixelRatio = 1.0);

}  // namespace kestrion
