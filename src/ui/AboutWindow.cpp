#include "ui/AboutWindow.h"

#include <QLabel>
#include <QPushButton>

#include "ui/WindowLook.h"

namespace kestrion {

AboutWindow::AboutWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Kestrion Ver 1.1 - About"));
    ApplyWindowLook(this);
    // 435 by 194 outside, with the frame and the title bar of a usual desktop.
    resize(435 - 8, 194 - 27);
    move(206, 188);

    NameLabel = new QLabel(QStringLiteral("Kestrion"), this);
    NameLabel->setObjectName(QStringLiteral("AboutLabel1"));
    SetTextColor(NameLabel, QColor(255, 255, 0));
    SetBold(NameLabel, 18);
    NameLabel->setAlignment(Qt::AlignCenter);
    // Sizes itself to its text, centred where the caption was laid out.
    const int width = NameLabel->sizeHint().width();
    NameLabel->setGeometry(121 + (148 - width) / 2, 2, width, 29);

    VersionLabel = new QLabel(QStringLiteral("Version 1.1"), this);
    VersionLabel->setObjectName(QStringLiteral("AboutLabel2"));
    VersionLabel->setGeometry(96, 44, 201, 52);
    VersionLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    VersionLabel->setWordWrap(true);

    AboutCloseButton = new QPushButton(QStringLiteral("&Close"), this);
    AboutCloseButton->setObjectName(QStringLiteral("AboutCloseButton"));
    AboutCloseButton->setGeometry(174, 126, 52, 25);
    SetTextColor(AboutCloseButton, Qt::black);
    SetBold(AboutCloseButton);
    connect(AboutCloseButton, &QPushButton::clicked, this, &AboutWindow::AboutCloseButtonClick);
    HideOnKeys(this, {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
}

void ShowAndRaise(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace kestrion
