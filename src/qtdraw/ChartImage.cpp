/*
 * Creates the blank plot image, then has the chart code draw on it through a canvas wrapped around
 * a painter.
 */
#include "qtdraw/ChartImage.h"

#include <QPainter>

#include "charts/ChartFrame.h"
#include "charts/ChartGeometry.h"
#include "charts/TimeChart.h"
#include "qtdraw/QtCanvas.h"

namespace kestrion {

QImage NewPlotImage(QColor face)
{
    QImage image(kPlotWidth, kPlotHeight, QImage::Format_RGB32);
    image.fill(face);
    return image;
}

void DrawChartImage(QImage& image, const TLapData* lapData, ProgramState& state, ChartView& view, char decimalSeparator,
                    QColor face)
{
    if (lapData == nullptr)
        return;
    QPainter painter(&image);
    // Declared after the painter so that it is destroyed first: its destructor still flushes
    // gathered lines through that painter.
    QtCanvas canvas(painter, face);
    PlotButtonClick(ChartContext{lapData, state, canvas, view, decimalSeparator});
}

}  // namespace kestrion
