#include "qtdraw/ChartExport.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "lapdata/Errors.h"
#include "qtdraw/ChartImage.h"

namespace kestrion {

std::string DrawChartPng(const TLapData& lapData, ProgramState& state, ChartView& view, QColor face)
{
    QImage image = NewPlotImage(face);
    // Labels are not part of the image, so the separator only reaches the captions.
    DrawChartImage(image, &lapData, state, view, '.', face);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw Error("Cannot encode the chart as a PNG image.");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace kestrion
