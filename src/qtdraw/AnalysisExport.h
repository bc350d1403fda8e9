#pragma once

#include <QSize>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AnalysisData.h"
#include "analysis/AnalysisModel.h"
#include "qtdraw/AnalysisChart.h"

class QPainter;
class QRectF;

namespace kestrion {

enum class ChartFileFormat { Png, Svg, Pdf };

// The format named by a file's extension (.png, .svg, .pdf, any case); nothing for another one.
std::optional<ChartFileFormat> ChartFileFormatOf(const std::string& path);

// The axes' ranges of a zoomed chart; nothing: the model's fitted ranges.
using ChartRanges = std::optional<std::pair<AxisRange, AxisRange>>;

// The one painting routine of the analysis chart off the screen: lays the chart out at `layout`
// size (logical pixels: fonts, markers and lines keep that scale) and paints it scaled into
// `target` of the painter. Needs a QApplication.
void PaintAnalysisChart(QPainter& painter, const QRectF& target, QSize layout, const AnalysisModel& model,
                        const ChartLook& look, const ChartRanges& ranges = std::nullopt);

// The chart as the bytes of a PNG image (size in pixels), an SVG drawing or a one-page PDF (size in
// points). Throws Error when the file cannot be encoded.
std::string AnalysisChartFile(const AnalysisModel& model, const ChartLook& look, QSize size, ChartFileFormat format,
                              const ChartRanges& ranges = std::nullopt);

// The report as the bytes of an A4 landscape PDF, in the light look. Throws Error when it cannot
// be written.
std::string AnalysisReportPdf(const AnalysisReport& report);

}  // namespace kestrion
