#pragma once

#include <cstdint>
#include <span>

namespace kestrion {

// A colour as red, green and blue components.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A point of the plot area in whole pixels: origin top-left, y downwards.
struct Point {
    int x = 0;
    int y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

// The drawing surface of the charts. Coordinates arrive exactly as the chart routines compute
// them (no offset, no scaling); the implementation clips whatever lies outside the plot area.
// It keeps a pen (colour and width) and a current position between calls.
class Canvas {
public:
    virtual ~Canvas() = default;

    // Sets the colour of the pen for the following operations.
    virtual void SetPenColor(Rgb color) = 0;
    // Sets the width of the pen in pixels for the following operations.
    virtual void SetPenWidth(int width) = 0;
    // Outlines the rectangle with the pen and fills it with the plot area's background colour.
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    // Sets the current position without drawing.
    virtual void MoveTo(int x, int y) = 0;
    // Draws with the pen from the current position to (x, y), which becomes the current position.
    virtual void LineTo(int x, int y) = 0;
    // Draws connected segments through the points in order; the current position is neither used
    // nor moved.
    virtual void Polyline(std::span<const Point> points) = 0;
};

}  // namespace kestrion
