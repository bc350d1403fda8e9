#include "qtdraw/ChartExport.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <new>

#include "lapdata/Errors.h"
#include "lapdata/ProcessLimits.h"
#include "qtdraw/ChartImage.h"

namespace kestrion {

std::string DrawChartPng(const TLapData& lapData, ProgramState& state, ChartView& view, QColor face)
{
    QImage image = NewPlotImage(face);
    // An image of a valid size is null only when its pixels could not be allocated.
    if (image.isNull())
        throw std::bad_alloc();
    // Labels are not part of the image, so the separator only reaches the captions.
    DrawChartImage(image, &lapData, state, view, '.', face);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        // Qt does not say why; the likely cause under a memory limit is named.
        const std::string cause = LimitAtFault();
        throw Error("Cannot encode the chart as a PNG image" + (cause.empty() ? "" : ": " + cause) + ".");
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace kestrion
