#include "ui/WindowLook.h"

#include <QFont>
#include <QPalette>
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
