#include "ui/carabout.h"

#include "ui/WindowLook.h"

namespace kestrion {

TForm3::TForm3(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Kestrion Ver 1.1 - About"));
    resize(435, 194);
    ApplyWindowLook(this);
}

}  // namespace kestrion
