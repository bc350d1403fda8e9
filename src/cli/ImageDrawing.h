#pragma once

#include <string>

#include "charts/Canvas.h"
#include "charts/ChartView.h"

namespace kestrion {
struct AnalysisModel;
struct AnalysisReport;
struct ProgramState;
struct TLapData;
}  // namespace kestrion

namespace kestrion::cli {

// The window's face colour, the background of its plot area, as Qt's offscreen platform gives
// it (the button colour of Qt's default palette). The SVG chart uses it without loading Qt.
inline constexpr Rgb kFaceColour{0xef, 0xef, 0xef};

// What only Qt draws: the PNG chart and the analysis charts and report. kestrion-cli hands these
// over to its Qt-linked companion program; the companion draws them itself.
class ImageDrawing {
public:
    virtual ~ImageDrawing() = default;

    // The chart of state.PlotMode on a 600 by 450 image exactly as the window's plot area draws
    // it, setting the captions through view, as the bytes of a PNG file. Throws Error when it
    // cannot be drawn or encoded, and ArithmeticError as the charts do.
    virtual std::string ChartPng(const TLapData& lapData, ProgramState& state, ChartView& view) = 0;

    // The analysis chart written to path as PNG, SVG or PDF (by its extension); width and height
    // in pixels (PNG, SVG) or points (PDF). The file is written whole or not at all.
    virtual void AnalysisChartFile(const AnalysisModel& model, const std::string& path, int width, int height) = 0;

    // The analysis report written to path as a PDF file, whole or not at all.
    virtual void AnalysisReportFile(const AnalysisReport& report, const std::string& path) = 0;
};

}  // namespace kestrion::cli
