// The yardsticks of Kestrion's start-up: a Qt Widgets program that shows one window of the main
// window's size, with the same first-paint hook (see app/FirstPaintExit.h). Run with the argument
// --label, the window shows one text label, so that the program pays for setting up fonts and
// laying out text as any window with words in it does; without it the window is empty.

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

#include "app/FirstPaintExit.h"

int main(int argc, char* argv[])
{
    const bool label = argc > 1 && std::strcmp(argv[1], "--label") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(778, 524);
    if (label) {
        auto* text = new QLabel(QStringLiteral("Kestrion"), &window);
        text->move(20, 20);
    }
    kestrion::ExitAfterFirstPaintIfAsked(window);
    window.show();
    return QApplication::exec();
}
