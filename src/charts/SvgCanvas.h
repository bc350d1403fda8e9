#pragma once

#include <string>

#include "charts/Canvas.h"
#include "charts/ChartView.h"

namespace kestrion {

struct ProgramState;
struct TLapData;

// The charts' canvas as an SVG document of the 600 by 450 plot area: one element per drawing
// operation (rect, line, polyline) with the coordinates exactly as the chart gives them, the pen
// colour as stroke and the pen width as stroke-width. The document's viewport clips what lies
// outside the plot area, as the window does.
class SvgCanvas : public Canvas {
public:
    // face: the fill of rectangles, the window's face colour.
    explicit SvgCanvas(Rgb face) : m_face(face) {}

    void SetPenColor(Rgb color) override { m_pen = color; }
    void SetPenWidth(int width) override { m_penWidth = width; }
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void MoveTo(int x, int y) override { m_position = {x, y}; }
    void LineTo(int x, int y) override;
    void Polyline(std::span<const Point> points) override;

    // The whole document: the elements drawn so far inside the svg element.
    std::string Document() const;

private:
    std::string Stroke() const;

    Rgb m_face;
    Rgb m_pen;
    int m_penWidth = 1;
    Point m_position;
    std::string m_elements;
};

// "#rrggbb" in lower-case hexadecimal.
std::string HexColour(Rgb colour);

// Redraws the chart of state.PlotMode on an SvgCanvas, setting the captions through view (with "."
// as separator), and returns the document. The window's "Save Chart As" and kestrion-cli chart
// both export this way. Throws ArithmeticError as the charts do.
std::string DrawChartSvg(const TLapData& lapData, ProgramState& state, ChartView& view, Rgb face);

}  // namespace kestrion
