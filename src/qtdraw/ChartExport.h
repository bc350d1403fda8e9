#pragma once

#include <QColor>
#include <string>

#include "charts/ChartView.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion {

// Redraws the chart of state.PlotMode on a 600 by 450 image exactly as the plot area shows it (the
// captions go to view, with "." as separator) and returns the image as the bytes of a PNG file.
// The window's "Save Chart As" and kestrion-cli chart both export this way. Throws Error when the
// image cannot be encoded, std::bad_alloc when it cannot be allocated, and ArithmeticError as the charts do.
std::string DrawChartPng(const TLapData& lapData, ProgramState& state, ChartView& view, QColor face);

}  // namespace kestrion
