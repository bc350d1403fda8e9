#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AnalysisData.h"
#include "analysis/AnalysisModel.h"
#include "qtdraw/AnalysisChart.h"

class QPaintDevice;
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

// A table of the report laid out for the page: the table's columns it holds, its fonts, the
// padding either side of a cell, the width of each column and the height of each row, the
// header's first.
struct ReportTable {
    std::vector<std::size_t> columns;
    QFont font;
    QFont bold;  // the header and the best run
    qreal pad = 0;
    std::vector<qreal> widths;
    std::vector<qreal> heights;
    qreal Width() const { return std::accumulate(widths.begin(), widths.end(), qreal(0)); }
    qreal Height() const { return std::accumulate(heights.begin(), heights.end(), qreal(0)); }
};

// The report's tables across `width` of `device`, in `font` where they fit: first the compact
// columns and as many of the others, in order, as fit beside them; then, if any are left, the run
// and the rest. Names the run's label holds in every row (the setup; the driver where drivers
// differ) are left out. A table too wide narrows the run's column down to its longest word, the
// labels wrapped onto higher rows, and then takes a smaller font.
std::vector<ReportTable> LayOutReportTables(const AnalysisTable& table, const QFont& font, qreal width,
                                            QPaintDevice* device);
// The text of a cell as the report writes it: "run" and its number in a run's label are kept on
// one line.
QString ReportCellText(const AnalysisTable& table, std::size_t row, std::size_t column);

// The report as the bytes of an A4 landscape PDF, in the light look. Throws Error when it cannot
// be written.
std::string AnalysisReportPdf(const AnalysisReport& report);

}  // namespace kestrion
