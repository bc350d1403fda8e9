/*
 * Sets up the Help window's name, title, starting size and shared look, with a close button but no
 * minimise or maximise button.
 */
#include "ui/Rer3Urer.h"

#include "ui/WindowLook.h"

namespace kestrion {

TForm4::TForm4(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Kestrionr Ver 1.1 - Help"));
    resize(435, 418);
    ApplyWindowLook(this);
}

}  // namespace kestrion
