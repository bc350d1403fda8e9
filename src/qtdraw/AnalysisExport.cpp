#include "qtdraw/AnalysisExport.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <new>
#include <numeric>

#include "charts/ChartFrame.h"
#include "lapdata/Errors.h"
#include "lapdata/FileNames.h"
#include "lapdata/ProcessLimits.h"
#include "qtdraw/ClippedSvg.h"
#include "qtdraw/QtColour.h"
#include "qtdraw/QtStrings.h"

namespace kestrion {

namespace {

std::string Bytes(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

ChartLook PaperLook()
{
    return ChartLook{};
}

}  // namespace

std::optional<ChartFileFormat> ChartFileFormatOf(const std::string& path)
{
    if (HasExtension(path, ".png"))
        return ChartFileFormat::Png;
    if (HasExtension(path, ".svg"))
        return ChartFileFormat::Svg;
    if (HasExtension(path, ".pdf"))
        return ChartFileFormat::Pdf;
    return std::nullopt;
}

void PaintAnalysisChart(QPainter& painter, const QRectF& target, QSize layout, const AnalysisModel& model,
                        const ChartLook& look, const ChartRanges& ranges)
{
    QGraphicsScene scene;
    auto* chart = new AnalysisChart;
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(layout)));
    chart->SetModel(model, look);
    // Laid out now rather than by the event loop, which may not run before the painting: the
    // chart, then the legend, whose entries stay hidden until its own layout request is handled.
    const auto layOut = [chart] {
        chart->layout()->activate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    layOut();
    if (ranges)
        chart->SetRanges(ranges->first, ranges->second);
    else
        chart->ResetZoom();
    // Again, so that the axes' labels follow their new range: without it a zoomed chart would
    // show the labels of the whole range piled at its edges.
    layOut();
    scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(layout)));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&painter, target, scene.sceneRect(), Qt::IgnoreAspectRatio);
    painter.restore();
}

std::string AnalysisChartFile(const AnalysisModel& model, const ChartLook& look, QSize size, ChartFileFormat format,
                              const ChartRanges& ranges)
{
    if (size.width() < 1 || size.height() < 1)
        throw Error("The chart size must be at least 1 by 1.");
    const QRectF target(QPointF(0, 0), QSizeF(size));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    switch (format) {
        case ChartFileFormat::Png: {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            // An image of a valid size is null only when its pixels could not be allocated.
            if (image.isNull())
                throw std::bad_alloc();
            image.fill(look.background);
            {
                QPainter painter(&image);
                PaintAnalysisChart(painter, target, size, model, look, ranges);
            }
            if (!image.save(&buffer, "PNG")) {
                // Qt does not say why; the likely cause under a memory limit is named.
                const std::string cause = LimitAtFault();
                throw Error("Cannot encode the chart as a PNG image" + (cause.empty() ? "" : ": " + cause) + ".");
            }
            break;
        }
        case ChartFileFormat::Svg: {
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(size);
            svg.setViewBox(target);
            svg.setTitle(FromUtf8(model.title));
            svg.setDescription(QStringLiteral("Kestrion analysis chart"));
            // The generator ignores clipping; this device cuts what lies outside the plot area.
            ClippedSvgDevice clipped(svg);
            QPainter painter;
            if (!painter.begin(&clipped))
                throw Error("Cannot write the chart as SVG.");
            PaintAnalysisChart(painter, target, size, model, look, ranges);
            painter.end();
            break;
        }
        case ChartFileFormat::Pdf: {
            QPdfWriter pdf(&buffer);
            pdf.setTitle(FromUtf8(model.title));
            pdf.setCreator(QStringLiteral("Kestrion"));
            pdf.setResolution(72);  // one unit a point: the page is `size` points
            pdf.setPageLayout(
                QPageLayout(QPageSize(QSizeF(size), QPageSize::Point), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            QPainter painter;
            if (!painter.begin(&pdf))
                throw Error("Cannot write the chart as PDF.");
            painter.fillRect(target, look.background);
            PaintAnalysisChart(painter, target, size, model, look, ranges);
            painter.end();
            break;
        }
    }
    return Bytes(bytes);
}

namespace {

constexpr int kRunColumn = 0;
constexpr int kWrapped = Qt::TextWordWrap;

}  // namespace

QString ReportCellText(const AnalysisTable& table, std::size_t row, std::size_t column)
{
    QString text = FromUtf8(table.rows[row][column]);
    if (column == kRunColumn)
        text.replace(QStringLiteral("run "), QStringLiteral("run\u00A0"));
    return text;
}

namespace {

// The widest cell of a column, the header and the best run's row in bold, with its padding.
qreal NaturalWidth(const AnalysisTable& table, std::size_t column, const ReportTable& layout, QPaintDevice* device)
{
    const QFontMetricsF metrics(layout.font, device);
    const QFontMetricsF boldMetrics(layout.bold, device);
    qreal width = boldMetrics.horizontalAdvance(FromUtf8(table.header[column]));
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const QFontMetricsF& m = table.emphasised[r] ? boldMetrics : metrics;
        width = std::max(width, m.horizontalAdvance(ReportCellText(table, r, column)));
    }
    return width + 2 * layout.pad;
}

// The narrowest the run's column may get: its longest word, so that a label wraps at its spaces
// and a setup name is never cut.
qreal LongestWord(const AnalysisTable& table, const ReportTable& layout, QPaintDevice* device)
{
    const QFontMetricsF boldMetrics(layout.bold, device);
    qreal width = boldMetrics.horizontalAdvance(FromUtf8(table.header[kRunColumn]));
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (const QString& word : ReportCellText(table, r, kRunColumn).split(QLatin1Char(' ')))
            width = std::max(width, boldMetrics.horizontalAdvance(word));
    }
    return width + 2 * layout.pad;
}

// Lays the columns out across at most `width`: each as wide as its widest cell; where that is too
// wide, the run's column narrows down to its longest word, its labels wrapped, and then the font
// shrinks.
ReportTable LayOutTable(const AnalysisTable& table, std::vector<std::size_t> columns, const QFont& font, qreal width,
                        QPaintDevice* device)
{
    ReportTable layout;
    layout.columns = std::move(columns);
    layout.font = font;
    layout.bold = font;
    layout.bold.setBold(true);
    for (int attempt = 0; attempt < 6; ++attempt) {
        layout.pad = QFontMetricsF(layout.font, device).averageCharWidth() * 0.8;
        layout.widths.clear();
        for (const std::size_t c : layout.columns)
            layout.widths.push_back(NaturalWidth(table, c, layout, device));
        const qreal lacking = layout.Width() - width;
        if (lacking <= 0)
            break;
        if (layout.columns.front() == kRunColumn) {
            const qreal narrowest = LongestWord(table, layout, device);
            layout.widths.front() = std::max(narrowest, layout.widths.front() - lacking);
            if (layout.Width() <= width)
                break;
        }
        const qreal scale = width / layout.Width() * 0.98;
        layout.font.setPointSizeF(layout.font.pointSizeF() * scale);
        layout.bold.setPointSizeF(layout.bold.pointSizeF() * scale);
    }
    const qreal line = QFontMetricsF(layout.font, device).height();
    layout.heights.assign(table.rows.size() + 1, line * 1.5);
    if (layout.columns.front() == kRunColumn) {
        const qreal textWidth = layout.widths.front() - 2 * layout.pad;
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const QFontMetricsF metrics(table.emphasised[r] ? layout.bold : layout.font, device);
            const QRectF used =
                metrics.boundingRect(QRectF(0, 0, textWidth, 1e6), kWrapped, ReportCellText(table, r, kRunColumn));
            layout.heights[r + 1] = std::max(layout.heights[r + 1], used.height() + line * 0.5);
        }
    }
    return layout;
}

// Draws a table laid out by LayOutTable from `top`; returns its bottom.
qreal PaintTable(QPainter& painter, const AnalysisTable& table, const ReportTable& layout, qreal top)
{
    const Rgb paper{255, 255, 255};
    const auto paintRow = [&](bool header, std::size_t r, qreal y, qreal height) {
        qreal x = 0;
        painter.setFont(header || table.emphasised[r] ? layout.bold : layout.font);
        for (std::size_t i = 0; i < layout.columns.size(); ++i) {
            const std::size_t c = layout.columns[i];
            QColor colour = Qt::black;
            // As in the window: the run's and the verdict's colours, shaded to be read on paper.
            if (!header && c == kRunColumn)
                colour = ToQColor(ReadableShade(table.runColours[r], paper));
            if (!header && static_cast<int>(c) == table.verdictColumn && table.verdictColours[r])
                colour = ToQColor(ReadableShade(*table.verdictColours[r], paper));
            painter.setPen(colour);
            const QString text = header ? FromUtf8(table.header[c]) : ReportCellText(table, r, c);
            const QRectF box(x + layout.pad, y, layout.widths[i] - 2 * layout.pad, height);
            const int flags = static_cast<int>(Qt::AlignVCenter) | static_cast<int>(Qt::AlignLeft);
            painter.drawText(box, flags | (c == kRunColumn ? kWrapped : 0), text);
            x += layout.widths[i];
        }
        painter.setPen(QPen(QColor(190, 190, 190), 0));
        painter.drawLine(QPointF(0, y + height), QPointF(x, y + height));
    };
    qreal y = top;
    painter.fillRect(QRectF(0, y, layout.Width(), layout.heights[0]), QColor(235, 235, 235));
    paintRow(true, 0, y, layout.heights[0]);
    y += layout.heights[0];
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        paintRow(false, r, y, layout.heights[r + 1]);
        y += layout.heights[r + 1];
    }
    painter.setFont(layout.font);
    return y;
}

// A column of names that the run's label already holds in every row (the setup; the driver where
// drivers differ).
bool InRunLabel(const AnalysisTable& table, std::size_t column)
{
    return !table.numeric[column] && std::all_of(table.rows.begin(), table.rows.end(), [column](const auto& row) {
        return row[kRunColumn].find(row[column]) != std::string::npos;
    });
}

// The compact columns and after them as many of the others, in order, as fit the page at the
// text's size; the rest in a second table after the run's column. Names the run's label holds are
// left out.
std::pair<std::vector<std::size_t>, std::vector<std::size_t>> ReportColumns(const AnalysisTable& table,
                                                                            const QFont& font, qreal width,
                                                                            QPaintDevice* device)
{
    std::vector<std::size_t> first;
    for (std::size_t c = 0; c < table.compactColumns && c < table.header.size(); ++c)
        first.push_back(c);
    std::vector<std::size_t> second{kRunColumn};
    const ReportTable layout = LayOutTable(table, first, font, 1e9, device);
    qreal used = layout.Width();
    for (std::size_t c = first.size(); c < table.header.size(); ++c) {
        if (InRunLabel(table, c))
            continue;
        const qreal more = NaturalWidth(table, c, layout, device);
        if (second.size() == 1 && used + more <= width) {
            first.push_back(c);
            used += more;
        } else {
            second.push_back(c);
        }
    }
    return {first, second.size() > 1 ? second : std::vector<std::size_t>{}};
}

}  // namespace

std::vector<ReportTable> LayOutReportTables(const AnalysisTable& table, const QFont& font, qreal width,
                                            QPaintDevice* device)
{
    const auto [first, second] = ReportColumns(table, font, width, device);
    std::vector<ReportTable> tables{LayOutTable(table, first, font, width, device)};
    if (!second.empty())
        tables.push_back(LayOutTable(table, second, font, width, device));
    return tables;
}

std::string AnalysisReportPdf(const AnalysisReport& report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setTitle(QStringLiteral("Kestrion analysis - %1").arg(FromUtf8(report.track)));
    pdf.setCreator(QStringLiteral("Kestrion"));
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(15, 15, 15, 15),
                                  QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&pdf))
        throw Error("Cannot write the report as PDF.");
    const QRectF page(QPointF(0, 0), QSizeF(pdf.width(), pdf.height()));

    QFont title = painter.font();
    title.setPointSizeF(16);
    title.setBold(true);
    QFont text = painter.font();
    text.setPointSizeF(9.5);
    painter.setPen(Qt::black);
    painter.setFont(title);
    qreal y = 0;
    const qreal titleHeight = QFontMetricsF(title, &pdf).height();
    painter.drawText(QRectF(0, y, page.width(), titleHeight), Qt::AlignLeft,
                     QStringLiteral("Kestrion - Analysis of %1").arg(FromUtf8(report.track)));
    y += titleHeight * 1.3;
    // The answer first, in words.
    QFont headline = text;
    headline.setPointSizeF(11);
    headline.setBold(true);
    painter.setFont(headline);
    const QRectF headlineBox(0, y, page.width(), page.height() - y);
    y += painter.boundingRect(headlineBox, Qt::TextWordWrap, FromUtf8(report.headline)).height();
    painter.drawText(headlineBox, Qt::TextWordWrap, FromUtf8(report.headline));
    painter.setFont(text);
    const qreal lineHeight = QFontMetricsF(text, &pdf).height();
    y += lineHeight * 0.6;
    for (const QString& line : {QStringLiteral("Track: %1").arg(FromUtf8(report.track)), FromUtf8(report.source),
                                QStringLiteral("Date: %1").arg(FromUtf8(report.date))}) {
        painter.drawText(QRectF(0, y, page.width(), lineHeight), Qt::AlignLeft, line);
        y += lineHeight;
    }
    y += lineHeight;
    // The columns that tell which setup is faster and what else fits beside them; the others in a
    // second table, on a page of its own when this one has no room left.
    const auto newPage = [&pdf, &y] {
        if (!pdf.newPage())
            throw Error("Cannot add a page to the report.");
        y = 0;
    };
    for (const ReportTable& table : LayOutReportTables(report.table, text, page.width(), &pdf)) {
        if (y > 0 && y + table.Height() > page.height())
            newPage();
        y = PaintTable(painter, report.table, table, y) + lineHeight;
    }
    // Notes under a table, each wrapped across the page; one that does not fit starts a new page.
    const auto paintNotes = [&](const std::vector<std::string>& notes) {
        painter.setPen(Qt::black);
        painter.setFont(text);
        for (const std::string& note : notes) {
            QRectF box(0, y, page.width(), page.height() - y);
            QRectF used = painter.boundingRect(box, Qt::TextWordWrap, FromUtf8(note));
            if (used.bottom() > page.height()) {
                newPage();
                box = QRectF(0, y, page.width(), page.height());
                used = painter.boundingRect(box, Qt::TextWordWrap, FromUtf8(note));
            }
            painter.drawText(box, Qt::TextWordWrap, FromUtf8(note));
            y += used.height() + lineHeight * 0.4;
        }
    };
    paintNotes(report.notes);

    // Each chart on a page of its own, laid out at a screen-like size and scaled to the page.
    const QSize layout(1100, static_cast<int>(1100 * page.height() / page.width()));
    for (const AnalysisModel& chart : report.charts) {
        if (!pdf.newPage())
            throw Error("Cannot add a page to the report.");
        PaintAnalysisChart(painter, page, layout, chart, PaperLook());
    }

    // Along the lap: the time gap above, the segments table and its notes below.
    if (report.along) {
        newPage();
        painter.setPen(Qt::black);
        painter.setFont(headline);
        const qreal headingHeight = QFontMetricsF(headline, &pdf).height();
        painter.drawText(QRectF(0, 0, page.width(), headingHeight), Qt::AlignLeft, QStringLiteral("Along the lap"));
        y = headingHeight * 1.4;
        const QRectF chartBox(0, y, page.width(), page.height() * 0.37);
        const QSize chartLayout(1100, static_cast<int>(1100 * chartBox.height() / chartBox.width()));
        PaintAnalysisChart(painter, chartBox, chartLayout, report.along->gap, PaperLook());
        y = chartBox.bottom() + lineHeight;
        const AnalysisTable& segments = report.along->segments;
        for (const ReportTable& table : LayOutReportTables(segments, text, page.width(), &pdf)) {
            if (y > 0 && y + table.Height() > page.height())
                newPage();
            y = PaintTable(painter, segments, table, y) + lineHeight;
        }
        paintNotes(report.along->notes);
    }
    painter.end();
    return Bytes(bytes);
}

}  // namespace kestrion
