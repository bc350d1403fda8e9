#pragma once

#include <QColor>
#include <QImage>

#include "charts/ChartView.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion {

// An image of the plot area (kPlotWidth by kPlotHeight), filled with the face colour.
QImage NewPlotImage(QColor face);

// Redraws the chart of the current PlotMode onto image (the window's plot area and the PNG export
// both draw this way) and sets the captions through view. Without lapData nothing is drawn and
// nothing changes.
void DrawChartImage(QImage& image, const TLapData* lapData, ProgramState& state, ChartView& view, char decimalSeparator,
                    QColor face);

}  // namespace kestrion
