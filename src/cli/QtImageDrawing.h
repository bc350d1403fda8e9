#pragma once

#include "cli/ImageDrawing.h"

namespace kestrion::cli {

// The drawing of the companion program kestrion-cli-qt, with Qt. Each call draws without a
// display: it holds a Qt application for the drawing, on the offscreen platform unless
// QT_QPA_PLATFORM names another one, so that the face colour is the one the window takes from
// its palette and the pixels are the ones the windows show.
class QtImageDrawing : public ImageDrawing {
public:
    std::string ChartPng(const TLapData& lapData, ProgramState& state, ChartView& view) override;
    void AnalysisChartFile(const AnalysisModel& model, const std::string& path, int width, int height) override;
    void AnalysisReportFile(const AnalysisReport& report, const std::string& path) override;
};

}  // namespace kestrion::cli
