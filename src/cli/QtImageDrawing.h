#pragma once

#include "cli/ImageDrawing.h"

namespace kestrion::cli {

// The drawing of the companion program kestrion-cli-qt, with Qt. Each call draws without a
// display: it holds a Qt application for the drawing, always on the offscreen platform, so that
// the face colour is the one the window takes from its palette and the pixels are the ones the
// windows show. Each throws Error, before Qt starts, when too few file descriptors are allowed for
// Qt; a fatal message of Qt ends the program with exit code 1 and a message instead of an abort.
class QtImageDrawing : public ImageDrawing {
public:
    std::string ChartPng(const TLapData& lapData, ProgramState& state, ChartView& view) override;
    void AnalysisChartFile(const AnalysisModel& model, const std::string& path, int width, int height) override;
    void AnalysisReportFile(const AnalysisReport& report, const std::string& path) override;
};

}  // namespace kestrion::cli
