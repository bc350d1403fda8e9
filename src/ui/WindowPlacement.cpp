#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kestrion {

namespace {

// Top edge that keeps a window of this height inside the area, as near to `wantedTop` as it can.
int FitTop(int wantedTop, int height, const QRect& area)
{
    return std::clamp(wantedTop, area.top(), std::max(area.top(), area.bottom() + 1 - height));
}

}  // namespace

QRect PlaceCompanion(const CompanionPlacement& p)
{
    const QRect& area = p.available;
    const int height = std::min(p.wanted.height(), area.height());
    const int roomRight = area.right() - p.mainFrame.right();
    const int roomLeft = p.mainFrame.left() - area.left();
    const bool rightFits = roomRight >= p.minimum.width();
    const bool leftFits = roomLeft >= p.minimum.width();
    if (rightFits && (roomRight >= p.wanted.width() || !leftFits || roomRight >= roomLeft)) {
        const int width = std::min(p.wanted.width(), roomRight);
        return {p.mainFrame.right() + 1, FitTop(p.mainFrame.top(), height, area), width, height};
    }
    if (leftFits) {
        const int width = std::min(p.wanted.width(), roomLeft);
        return {p.mainFrame.left() - width, FitTop(p.mainFrame.top(), height, area), width, height};
    }
    // Over the main window's chart, below its buttons.
    const int top = std::clamp(p.buttonsBottom, area.top(), area.bottom());
    const int belowHeight = std::min(p.wanted.height(), area.bottom() + 1 - top);
    const int width = std::min(p.wanted.width(), area.width());
    const int left = std::clamp(p.mainFrame.left(), area.left(), area.right() + 1 - width);
    return {left, top, width, belowHeight};
}

void PlaceCompanionWindow(QWidget& companion, const QWidget& mainWindow, int buttonsBottom)
{
    const QScreen* screen = mainWindow.screen() != nullptr ? mainWindow.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // The frame's margins are known once a window has been shown; before that, the main window's
    // margins stand for them, as both get the same decoration.
    const QMargins mainMargins(mainWindow.geometry().left() - mainWindow.frameGeometry().left(),
                               mainWindow.geometry().top() - mainWindow.frameGeometry().top(),
                               mainWindow.frameGeometry().right() - mainWindow.geometry().right(),
                               mainWindow.frameGeometry().bottom() - mainWindow.geometry().bottom());
    const QSize clientWanted = companion.size().expandedTo(companion.minimumSizeHint());
    const QSize clientMinimum = companion.minimumSize().expandedTo(companion.minimumSizeHint());
    const QSize frameExtra(mainMargins.left() + mainMargins.right(), mainMargins.top() + mainMargins.bottom());
    const QRect frame =
        PlaceCompanion({mainWindow.frameGeometry(), mainWindow.geometry().top() + buttonsBottom,
                        clientWanted + frameExtra, clientMinimum + frameExtra, screen->availableGeometry()});
    companion.resize(frame.size() - frameExtra);
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        companion.move(frame.topLeft());
}

}  // namespace kestrion
