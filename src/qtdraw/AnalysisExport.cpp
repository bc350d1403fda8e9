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
    chart->layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (ranges)
        chart->SetRanges(ranges->first, ranges->second);
    else
        chart->ResetZoom();
    // The axes' labels follow their new range at the next layout: without it a zoomed chart would
    // show the labels of the whole range piled at its edges.
    chart->layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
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

// Draws the given columns of the table from `top` across at most `width`; returns its bottom.
// Columns take their widest cell; a table too wide for the page is set in a smaller font.
qreal PaintTable(QPainter& painter, const AnalysisTable& table, const std::vector<std::size_t>& columns, qreal left,
                 qreal top, qreal width)
{
    if (columns.empty())
        return top;
    QFont font = painter.font();
    QFont bold = font;
    bold.setBold(true);
    std::vector<qreal> widths;
    qreal pad = 0;
    qreal total = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QFontMetricsF metrics(font, painter.device());
        const QFontMetricsF boldMetrics(bold, painter.device());
        pad = metrics.averageCharWidth() * 0.8;
        widths.assign(columns.size(), 0);
        total = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::size_t c = columns[i];
            widths[i] = boldMetrics.horizontalAdvance(FromUtf8(table.header[c]));
            for (std::size_t r = 0; r < table.rows.size(); ++r) {
                const QFontMetricsF& m = table.emphasised[r] ? boldMetrics : metrics;
                widths[i] = std::max(widths[i], m.horizontalAdvance(FromUtf8(table.rows[r][c])));
            }
            widths[i] += 2 * pad;
            total += widths[i];
        }
        if (total <= width)
            break;
        const qreal scale = width / total * 0.98;
        font.setPointSizeF(font.pointSizeF() * scale);
        bold.setPointSizeF(bold.pointSizeF() * scale);
    }
    const qreal rowHeight = QFontMetricsF(font, painter.device()).height() * 1.5;
    const auto paintRow = [&](bool header, std::size_t r, qreal y) {
        qreal x = left;
        const bool emphasised = header || table.emphasised[r];
        painter.setFont(emphasised ? bold : font);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::size_t c = columns[i];
            QColor colour = Qt::black;
            if (!header && c == 0) {
                // As in the window; white and yellow runs are written black on paper.
                const Rgb run = RunColor(table.runs[r]).value_or(Rgb{});
                if (ContrastRatio(run, Rgb{255, 255, 255}) >= 3.0)
                    colour = ToQColor(run);
            }
            if (!header && static_cast<int>(c) == table.verdictColumn && table.verdictColours[r])
                colour = ToQColor(*table.verdictColours[r]);
            painter.setPen(colour);
            const QString text = FromUtf8(header ? table.header[c] : table.rows[r][c]);
            painter.drawText(QRectF(x + pad, y, widths[i] - pad, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, text);
            x += widths[i];
        }
        painter.setPen(QPen(QColor(190, 190, 190), 0));
        painter.drawLine(QPointF(left, y + rowHeight), QPointF(x, y + rowHeight));
    };
    qreal y = top;
    painter.fillRect(QRectF(left, y, total, rowHeight), QColor(235, 235, 235));
    paintRow(true, 0, y);
    y += rowHeight;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        paintRow(false, r, y);
        y += rowHeight;
    }
    painter.setFont(font);
    return y;
}

}  // namespace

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
    for (const QString& line : {QStringLiteral("Track: %1").arg(FromUtf8(report.track)),
                                QStringLiteral("Lap file: %1").arg(FromUtf8(report.lapFile)),
                                QStringLiteral("Date: %1").arg(FromUtf8(report.date))}) {
        painter.drawText(QRectF(0, y, page.width(), lineHeight), Qt::AlignLeft, line);
        y += lineHeight;
    }
    y += lineHeight;
    // The statistics, then the verdict beside each run's names: one table of every column would
    // need a font too small to read.
    std::vector<std::size_t> statistics;
    std::vector<std::size_t> verdict{0, 1, 2};
    for (std::size_t c = 0; c < report.table.header.size(); ++c)
        (c < report.table.statisticsColumns ? statistics : verdict).push_back(c);
    y = PaintTable(painter, report.table, statistics, 0, y, page.width());
    y += lineHeight;
    if (verdict.size() > 3) {
        y = PaintTable(painter, report.table, verdict, 0, y, page.width());
        y += lineHeight;
    }
    painter.setPen(Qt::black);
    painter.setFont(text);
    for (const std::string& note : report.notes) {
        const QRectF box(0, y, page.width(), page.height() - y);
        const QRectF used = painter.boundingRect(box, Qt::TextWordWrap, FromUtf8(note));
        painter.drawText(box, Qt::TextWordWrap, FromUtf8(note));
        y += used.height() + lineHeight * 0.4;
    }

    // Each chart on a page of its own, laid out at a screen-like size and scaled to the page.
    const QSize layout(1100, static_cast<int>(1100 * page.height() / page.width()));
    for (const AnalysisModel& chart : report.charts) {
        if (!pdf.newPage())
            throw Error("Cannot add a page to the report.");
        PaintAnalysisChart(painter, page, layout, chart, PaperLook());
    }
    painter.end();
    return Bytes(bytes);
}

}  // namespace kestrion
