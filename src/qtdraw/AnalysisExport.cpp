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
#include <cctype>

#include "charts/ChartFrame.h"
#include "lapdata/Errors.h"

namespace kestrion {

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Bytes(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QColor ToQColor(Rgb rgb)
{
    return QColor(rgb.r, rgb.g, rgb.b);
}

ChartLook PaperLook()
{
    return ChartLook{};
}

}  // namespace

std::optional<ChartFileFormat> ChartFileFormatOf(const std::string& path)
{
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto endsWith = [&](const std::string& suffix) {
        return lower.size() > suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith(".png"))
        return ChartFileFormat::Png;
    if (endsWith(".svg"))
        return ChartFileFormat::Svg;
    if (endsWith(".pdf"))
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
            image.fill(look.background);
            {
                QPainter painter(&image);
                PaintAnalysisChart(painter, target, size, model, look, ranges);
            }
            if (!image.save(&buffer, "PNG"))
                throw Error("Cannot encode the chart as a PNG image.");
            break;
        }
        case ChartFileFormat::Svg: {
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(size);
            svg.setViewBox(target);
            svg.setTitle(FromUtf8(model.title));
            svg.setDescription(QStringLiteral("Kestrion analysis chart"));
            QPainter painter;
            if (!painter.begin(&svg))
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

// Draws the table from `top` across `width`; returns its bottom. Columns take their widest cell.
qreal PaintTable(QPainter& painter, const AnalysisTable& table, qreal left, qreal top, qreal width)
{
    const std::size_t columns = table.header.size();
    if (columns == 0)
        return top;
    QFont font = painter.font();
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF metrics(font, painter.device());
    const QFontMetricsF boldMetrics(bold, painter.device());
    const qreal pad = metrics.averageCharWidth() * 0.8;
    std::vector<qreal> widths(columns, 0);
    for (std::size_t c = 0; c < columns; ++c) {
        widths[c] = boldMetrics.horizontalAdvance(FromUtf8(table.header[c]));
        for (const auto& row : table.rows) {
            if (c < row.size())
                widths[c] = std::max(widths[c], metrics.horizontalAdvance(FromUtf8(row[c])));
        }
    }
    qreal total = 0;
    for (qreal& w : widths) {
        w += 2 * pad;
        total += w;
    }
    // A table wider than the page is set in a smaller font.
    if (total > width) {
        const qreal scale = width / total;
        font.setPointSizeF(font.pointSizeF() * scale);
        bold.setPointSizeF(bold.pointSizeF() * scale);
        for (qreal& w : widths)
            w *= scale;
    }
    const qreal rowHeight = QFontMetricsF(font, painter.device()).height() * 1.5;
    const auto paintRow = [&](const std::vector<std::string>& cells, qreal y, const QFont& f, bool header,
                              std::size_t rowIndex) {
        qreal x = left;
        const bool emphasised = !header && rowIndex < table.emphasised.size() && table.emphasised[rowIndex];
        for (std::size_t c = 0; c < columns; ++c) {
            const QRectF cell(x, y, widths[c], rowHeight);
            painter.setFont(emphasised ? bold : f);
            QColor colour = Qt::black;
            if (!header && c == 0 && rowIndex < table.runs.size()) {
                // As in the window; white and yellow runs are written black on paper.
                const Rgb run = RunColor(table.runs[rowIndex]).value_or(Rgb{});
                if (ContrastRatio(run, Rgb{255, 255, 255}) >= 3.0)
                    colour = ToQColor(run);
            }
            if (!header && static_cast<int>(c) == table.verdictColumn && rowIndex < table.verdictColours.size() &&
                table.verdictColours[rowIndex])
                colour = ToQColor(*table.verdictColours[rowIndex]);
            painter.setPen(colour);
            if (c < cells.size())
                painter.drawText(cell.adjusted(pad, 0, -pad / 2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                                 FromUtf8(cells[c]));
            x += widths[c];
        }
        painter.setPen(QPen(QColor(190, 190, 190), 0));
        painter.drawLine(QPointF(left, y + rowHeight), QPointF(x, y + rowHeight));
    };
    qreal y = top;
    painter.fillRect(QRectF(left, y, std::min(total, width), rowHeight), QColor(235, 235, 235));
    paintRow(table.header, y, bold, true, 0);
    y += rowHeight;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        paintRow(table.rows[r], y, font, false, r);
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
    painter.setFont(text);
    const qreal lineHeight = QFontMetricsF(text, &pdf).height();
    for (const QString& line : {QStringLiteral("Track: %1").arg(FromUtf8(report.track)),
                                QStringLiteral("Lap file: %1").arg(FromUtf8(report.lapFile)),
                                QStringLiteral("Date: %1").arg(FromUtf8(report.date))}) {
        painter.drawText(QRectF(0, y, page.width(), lineHeight), Qt::AlignLeft, line);
        y += lineHeight;
    }
    y += lineHeight;
    y = PaintTable(painter, report.table, 0, y, page.width());
    y += lineHeight;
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
