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

// The shape of run slot 1..10.
int MarkerShapeOfRun(int run);

// A marker as an image of `size` logical pixels at the given device pixel ratio: filled with
// `colour` or, hollow, filled with `background` inside a ring of `colour`; `outline` (for a
// colour that fades into the background) is drawn around it.
QImage MarkerImage(int shape, qreal size, const QColor& colour, const std::optional<QColor>& outline, bool hollow,
                   const QColor& background, qreal devicePixelRatio = 1.0);

}  // namespace kestrion
