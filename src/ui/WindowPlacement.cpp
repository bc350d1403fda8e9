#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace kestrion {

namespace {

// Top edge that keeps a window of this height inside the area, as near to `wantedTop` as it can.
int FitTop(int wantedTop, int height, const QRect& area)
{
    return std::clamp(wantedTop, area.top(), std::max(area.top(), area.bottom() + 1 - height));
}

// Puts a window's frame where it was meant to be once its window manager has framed it. The frame
// is only estimated before the window is shown, from the main window's, and the two may differ (a
// window that can be resized has grips that one of fixed size lacks). Framing changes no client
// geometry, so no event tells of it: the window is looked at for up to ten seconds after it is shown
// (a loaded machine may take that long to draw the frame).
class FrameFitter : public QObject {
public:
    FrameFitter(QWidget& window, const QRect& frame) : QObject(&window), m_window(window), m_frame(frame)
    {
        connect(&m_timer, &QTimer::timeout, this, &FrameFitter::Check);
        m_timer.start(50);
    }

private:
    void Check()
    {
        const QRect frame = m_window.frameGeometry();
        const QRect client = m_window.geometry();
        if (frame == client && ++m_checks < 200)
            return;  // not framed yet
        m_timer.stop();
        deleteLater();
        if (frame == client)
            return;
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                               frame.bottom() - client.bottom());
        const QRect wanted = m_frame.marginsRemoved(margins);
        if (wanted != client)
            m_window.setGeometry(wanted);
    }

    QWidget& m_window;
    QRect m_frame;
    QTimer m_timer;
    int m_checks = 0;
};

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
    // Placed by its client area: a position that counts the frame is taken by some window managers
    // as the client's before the window has a frame, which put its title bar over the buttons.
    const QRect client = frame.marginsRemoved(mainMargins);
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        companion.resize(client.size());
    else {
        companion.setGeometry(client);
        if (companion.frameGeometry() == companion.geometry())
            new FrameFitter(companion, frame);
    }
}

}  // namespace kestrion
