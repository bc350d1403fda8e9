/*
 * Converts between the charts' Rgb and QColor; only red, green and blue pass, so a QColor's
 * transparency is lost.
 */
#pragma once

#include <QColor>
#include <cstdint>

#include "charts/Canvas.h"

namespace kestrion {

inline QColor ToQColor(Rgb colour)
{
    return QColor(colour.r, colour.g, colour.b);
}

inline Rgb ToRgb(const QColor& colour)
{
    return Rgb{static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
               static_cast<std::uint8_t>(colour.blue())};
}

}  // namespace kestrion
