/*
 * Lays out the About window at fixed pixel positions, without a layout manager, and offers
 * ShowAndRaise for windows that stay open beside others. The close button only hides the window,
 * so the same object can be shown again.
 */
#include "ui/AboutWindow.h"

#include <QLabel>
#include <QPushButton>

#include "ui/WindowLook.h"

namespace kestrion {

// CustomizeWindowHint drops the default title bar buttons, so only those listed here remain and
// there is none to minimise or maximise.
AboutWindow::AboutWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(QStringLiteral("Kestrion Ver 1.1 - About"));
    ApplyWindowLook(this);
    // 435 by 194 outside, with the frame and the title bar of a usual desktop.
    resize(435 - 8, 194 - 27);
    move(206, 188);

    auto* nameLabel = new QLabel(QStringLiteral("Kestrion"), this);
    nameLabel->setObjectName(QStringLiteral("NameLabel"));
    SetTextColor(nameLabel, QColor(255, 255, 0));
    // Set before sizeHint is asked below, since the width depends on the font.
    SetBold(nameLabel, 18);
    nameLabel->setAlignment(Qt::AlignCenter);
    // Sizes itself to its text, centred where the caption was laid out.
    const int width = nameLabel->sizeHint().width();
    // A text 100 wide starts at 121 + 24 = 145; the centre stays at 195 for other widths.
    nameLabel->setGeometry(121 + (148 - width) / 2, 2, width, 29);

    auto* versionLabel = new QLabel(QStringLiteral("Version 1.1"), this);
    versionLabel->setObjectName(QStringLiteral("VersionLabel"));
    versionLabel->setGeometry(96, 44, 201, 52);
    versionLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    versionLabel->setWordWrap(true);

    auto* closeButton = new QPushButton(QStringLiteral("&Close"), this);
    closeButton->setObjectName(QStringLiteral("AboutCloseButton"));
    closeButton->setGeometry(174, 126, 52, 25);
    SetTextColor(closeButton, Qt::black);
    SetBold(closeButton);
    connect(closeButton, &QPushButton::clicked, this, &AboutWindow::AboutCloseButtonClick);
    // Return is the main key, Enter the one on the keypad.
    HideOnKeys(this, {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
}

void ShowAndRaise(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace kestrion
