#pragma once

#include <string>

namespace kestrion {
struct AnalysisModel;
struct AnalysisReport;
}  // namespace kestrion

namespace kestrion::cli {

// The Qt side of kestrion-cli plot and report, inside the Qt module. Each draws without a display
// (on Qt's offscreen platform unless QT_QPA_PLATFORM names another one) and writes the file whole
// or not at all. Throw Error when the file cannot be drawn or written.

// The analysis chart as PNG, SVG or PDF, chosen by the extension of path; width and height in
// pixels (PNG, SVG) or points (PDF).
void DrawAnalysisChartFile(const AnalysisModel& model, const std::string& path, int width, int height);

// The analysis report as a PDF file.
void DrawAnalysisReportFile(const AnalysisReport& report, const std::string& path);

}  // namespace kestrion::cli
