// The yardstick of Kestrion's start-up: a Qt Widgets program that shows one empty window of the
// main window's size, with the same first-paint hook (see app/FirstPaintExit.h).

#include <QApplication>
#include <QWidget>

#include "app/FirstPaintExit.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(778, 524);
    kestrion::ExitAfterFirstPaintIfAsked(window);
    window.show();
    return QApplication::exec();
}
