#pragma once

#include <string>

namespace kestrion {
struct AnalysisModel;
struct AnalysisReport;
}  // namespace kestrion

namespace kestrion::cli {

// The Qt side of kestrion-cli plot and report, kept to these two calls. Each draws without a
// display (on Qt's offscreen platform unless QT_QPA_PLATFORM names another one) and writes the
// file whole or not at all. Throw Error when the file cannot be drawn or written, or when this
// build has no Qt.

// The analysis chart as PNG, SVG or PDF, chosen by the extension of path; width and height in
// pixels (PNG, SVG) or points (PDF).
void WriteAnalysisChartFile(const AnalysisModel& model, const std::string& path, int width, int height);

// The analysis report as a PDF file.
void WriteAnalysisReportFile(const AnalysisReport& report, const std::string& path);

}  // namespace kestrion::cli
