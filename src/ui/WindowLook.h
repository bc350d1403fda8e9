#pragma once

#include <QColor>

class QWidget;

namespace kestrion {

// The look shared by the program's windows: a small sans-serif font (8 points at 96 dots per
// inch) and the button-face colour as background.
void ApplyWindowLook(QWidget* window);
void SetTextColor(QWidget* widget, const QColor& colour);
void SetBold(QWidget* widget, int pointSize = 0);

}  // namespace kestrion
