/*
 * Records drawing calls as SVG text. Each shape is appended to m_elements with the pen colour and
 * width of that moment, so a later pen change leaves earlier shapes alone. Document only wraps
 * what has gathered so far, and DrawChartSvg runs the normal redraw against such a canvas.
 */
#include "charts/SvgCanvas.h"

#include <algorithm>
#include <cstdlib>

#include "charts/ChartFrame.h"
#include "charts/TimeChart.h"

namespace kestrion {

// Each byte gives two digits, high half first: 255, 128, 0 becomes "#ff8000".
std::string HexColour(Rgb colour)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "#";
    for (const std::uint8_t c : {colour.r, colour.g, colour.b}) {
        text += kHex[c >> 4];
        text += kHex[c & 15];
    }
    return text;
}

// Also closes the element, so callers must append it last.
std::string SvgCanvas::Stroke() const
{
    return " stroke=\"" + HexColour(m_pen) + "\" stroke-width=\"" + std::to_string(m_penWidth) + "\"/>\n";
}

void SvgCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    // Widen before subtracting: coordinates far outside the plot area must not overflow an int.
    const long long width = std::llabs(static_cast<long long>(x2) - x1);
    const long long height = std::llabs(static_cast<long long>(y2) - y1);
    // The corners may come in either order: the smaller coordinates become x and y, as SVG allows
    // no negative width or height.
    m_elements += "<rect x=\"" + std::to_string(std::min(x1, x2)) + "\" y=\"" + std::to_string(std::min(y1, y2)) +
                  "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"" +
                  HexColour(m_face) + '"' + Stroke();
}

void SvgCanvas::LineTo(int x, int y)
{
    m_elements += "<line x1=\"" + std::to_string(m_position.x) + "\" y1=\"" + std::to_string(m_position.y) +
                  "\" x2=\"" + std::to_string(x) + "\" y2=\"" + std::to_string(y) + '"' + Stroke();
    // The end becomes the next start, so successive calls form a connected line.
    m_position = {x, y};
}

// Neither reads nor moves the pen position, so a LineTo afterwards still starts where the last
// MoveTo or LineTo left it.
void SvgCanvas::Polyline(std::span<const Point> points)
{
    std::string list;
    for (const Point& p : points) {
        if (!list.empty())
            list += ' ';
        list += std::to_string(p.x) + ',' + std::to_string(p.y);
    }
    m_elements += "<polyline points=\"" + list + '"' + Stroke();
}

std::string SvgCanvas::Document() const
{
    // Square caps and mitred joins, as the window's pen draws them; shapes are strokes only,
    // except the rectangle, whose fill is the face colour.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"450\" viewBox=\"0 0 600 450\">\n"
           "<g fill=\"none\" stroke-linecap=\"square\" stroke-linejoin=\"miter\">\n" +
           m_elements + "</g>\n</svg>\n";
}

std::string DrawChartSvg(const TLapData& lapData, ProgramState& state, ChartView& view, Rgb face)
{
    SvgCanvas canvas(face);
    // The caller's state and view are passed on by the context, so an export updates them as a
    // redraw does.
    PlotButtonClick(ChartContext{&lapData, state, canvas, view, '.'});
    return canvas.Document();
}

}  // namespace kestrion
