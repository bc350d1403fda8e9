#include "ui/WindowLook.h"

#include <QFont>
#include <QPalette>
#include <QShortcut>
#include <QStringList>
#include <QWidget>

namespace kestrion {

void ApplyWindowLook(QWidget* window)
{
    QFont font;
    // Liberation Sans has the metrics of Arial, the nearest common relative of the small system
    // font that the captions were sized for.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    window->setFont(font);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void ApplyClassicPalette(QWidget* window)
{
    // Built from the face colour alone: black text, white bases, the bevel shades and the greyed
    // text of disabled controls all follow from it.
    QPalette palette{QColor(kClassicFace)};
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    window->setPalette(palette);
}

void HideOnKeys(QWidget* window, std::initializer_list<QKeySequence> keys)
{
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, window);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::hide);
    }
}

void SetTextColor(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

void SetBold(QWidget* widget, int pointSize)
{
    QFont font = widget->font();
    font.setBold(true);
    if (pointSize > 0)
        font.setPixelSize(pointSize * 96 / 72);
    widget->setFont(font);
}

}  // namespace kestrion
