#include "ui/PlotArea.h"

#include <QPainter>

namespace kestrion {

PlotArea::PlotArea(QWidget* parent) : QWidget(parent)
{
    // The plot area has no colour of its own: it shows the window's face colour.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PlotArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_handler)
        m_handler(painter);
}

}  // namespace kestrion
