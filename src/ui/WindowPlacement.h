#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace kestrion {

// Where a companion window (the analysis window) opens next to the main window, all
// rectangles in screen pixels with the window frames included.
struct CompanionPlacement {
    QRect mainFrame;    // the main window as it stands
    int buttonsBottom;  // screen y just below the main window's row of buttons
    QSize wanted;       // the companion's preferred frame size
    QSize minimum;      // the smallest frame size it can be used at
    QRect available;    // the screen's area that windows may take (without panels and docks)
};

// Returns the companion's frame: beside the main window (right, else left) where that side has room
// for its minimum width, else under the main window's buttons, so they stay visible and usable;
// always inside the available area, the size cut down to what fits there.
QRect PlaceCompanion(const CompanionPlacement& placement);

// Moves and sizes `companion` beside `mainWindow` on the main window's screen, as PlaceCompanion
// says; buttonsBottom is the client y below the buttons. Wayland places windows itself, so there
// it only sizes the window.
void PlaceCompanionWindow(QWidget& companion, const QWidget& mainWindow, int buttonsBottom);

}  // namespace kestrion
