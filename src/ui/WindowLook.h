#pragma once

#include <QColor>
#include <QKeySequence>
#include <initializer_list>

class QWidget;

namespace kestrion {

// The look shared by the program's windows: a small sans-serif font (8 points at 96 dots per
// inch) and the button-face colour as background.
void ApplyWindowLook(QWidget* window);
// The classic windows (main window, run deletion) were drawn for a light face: fixed black captions,
// a black frame and a black run line. They keep that light palette, face #efefef, whatever the
// desktop's theme; the other windows follow the theme.
inline constexpr QRgb kClassicFace = 0xFFEFEFEF;
void ApplyClassicPalette(QWidget* window);
// Each of the keys hides the window (Esc for the companion windows, and Enter for About).
void HideOnKeys(QWidget* window, std::initializer_list<QKeySequence> keys);
void SetTextColor(QWidget* widget, const QColor& colour);
void SetBold(QWidget* widget, int pointSize = 0);

}  // namespace kestrion
