/*
 * Builds the About window, with two captions and a close button at fixed pixel positions, and
 * offers ShowAndRaise for bringing a window to the front.
 */
#include "ui/carabout.h"

#include <QLabel>
#include <QPushButton>

#include "ui/WindowLook.h"

namespace kestrion {

TForm3::TForm3(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Kestrion Ver 1.1 - About"));
    ApplyWindowLook(this);
    // 435 by 194 outside, with the frame and the title bar of a usual desktop.
    resize(435 - 8, 194 - 27);
    move(206, 188);

    AboutLabel1 = new QLabel(QStringLiteral("Kestrion"), this);
    AboutLabel1->setObjectName(QStringLiteral("AboutLabel1"));
    SetTextColor(AboutLabel1, QColor(255, 255, 0));
    // 18 points become 18 * 96 / 72 = 24 pixels. The font must be set before sizeHint is read
    // below, or the width would be that of the smaller text.
    SetBold(AboutLabel1, 18);
    AboutLabel1->setAlignment(Qt::AlignCenter);
    // Sizes itself to its text, centred where the caption was laid out.
    const int width = AboutLabel1->sizeHint().width();
    // The caption's slot is 148 wide from x 121: a text 100 wide starts at 121 + 24 = 145.
    AboutLabel1->setGeometry(121 + (148 - width) / 2, 2, width, 29);

    AboutLabel2 = new QLabel(QStringLiteral("Version 1.1"), this);
    AboutLabel2->setObjectName(QStringLiteral("AboutLabel2"));
    AboutLabel2->setGeometry(96, 44, 201, 52);
    AboutLabel2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    AboutLabel2->setWordWrap(true);

    AboutCloseButton = new QPushButton(QStringLiteral("&Close"), this);
    AboutCloseButton->setObjectName(QStringLiteral("AboutCloseButton"));
    AboutCloseButton->setGeometry(174, 126, 52, 25);
    SetTextColor(AboutCloseButton, Qt::black);
    SetBold(AboutCloseButton);
    connect(AboutCloseButton, &QPushButton::clicked, this, &TForm3::AboutCloseButtonClick);
}

// show alone does nothing for a window already visible behind others, hence the raise and the
// request for focus.
void ShowAndRaise(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace kestrion
