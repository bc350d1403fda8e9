#pragma once

#include <memory>
#include <string>

#include "charts/Canvas.h"
#include "charts/ChartView.h"

namespace kestrion {
struct ProgramState;
struct TLapData;
}  // namespace kestrion

namespace kestrion::cli {

// The window's side of the chart export. With Qt it holds a GUI application for its lifetime,
// on the offscreen platform unless QT_QPA_PLATFORM names another one, so that the face colour is
// the one the window takes from its palette and the pixels are the ones its plot area shows.
// Built without Qt, the face colour is Qt's default button face and PNG cannot be written.
class ImageExport {
public:
    ImageExport();
    ~ImageExport();
    ImageExport(const ImageExport&) = delete;
    ImageExport& operator=(const ImageExport&) = delete;

    // The plot area's background: the window's face colour.
    Rgb FaceColour() const;

    // Draws the chart of state.PlotMode on a 600 by 450 image exactly as the window's plot area
    // does, setting the captions through view, and returns the image as the bytes of a PNG file.
    // Throws Error when the image cannot be encoded or PNG is not available in this build, and
    // ArithmeticError as the charts do.
    std::string DrawPng(const TLapData& lapData, ProgramState& state, ChartView& view) const;

private:
    struct Gui;
    std::unique_ptr<Gui> m_gui;
};

}  // namespace kestrion::cli
