#include "cli/ImageExport.h"
#include "lapdata/Errors.h"

namespace kestrion::cli {

// Nothing to hold without Qt.
struct ImageExport::Gui {};

ImageExport::ImageExport() = default;

ImageExport::~ImageExport() = default;

Rgb ImageExport::FaceColour() const
{
    // The button face of Qt's default palette, which the window shows on the offscreen platform.
    return Rgb{0xef, 0xef, 0xef};
}

std::string ImageExport::DrawPng(const TLapData&, ProgramState&, ChartView&) const
{
    throw Error("This kestrion-cli was built without Qt and cannot write PNG images; write an SVG file instead.");
}

}  // namespace kestrion::cli
