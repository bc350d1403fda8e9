// The window's canvas stamps most strokes straight into the image instead of calling QPainter for
// each. These tests draw the same operations both ways and require the very same pixels: through
// QtCanvas, and through a canvas that makes one QPainter call per operation, as the plot area was
// first drawn.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <array>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FullChartRecord.h"
#include "charts/ChartFrame.h"
#include "charts/ChartView.h"
#include "charts/TimeChart.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"
#include "qtdraw/ChartImage.h"
#include "qtdraw/QtCanvas.h"

namespace kestrion {
namespace {

// The image, QtCanvas and the comparison canvas all get this one colour, so the background cannot
// add a difference of its own.
const QColor kFace(240, 240, 240);

// One QPainter call per canvas operation, with the pen and clipping of the plot area.
class OneCallPerOperation : public Canvas {
public:
    // Keeps a reference to the painter, which must outlive the canvas. The pen is applied here
    // because the painter starts with its own pen, not the black one-pixel pen of the member
    // defaults.
    OneCallPerOperation(QPainter& painter, QColor face) : m_painter(painter), m_face(face)
    {
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        // Covers pixels 0 to 599 across and 0 to 449 down, in the coordinates the painter has at
        // this moment; a translation set earlier moves the clip with it.
        m_painter.setClipRect(0, 0, 600, 450);
        ApplyPen();
    }
    void SetPenColor(Rgb color) override
    {
        m_colour = QColor(color.r, color.g, color.b);
        ApplyPen();
    }
    void SetPenWidth(int width) override
    {
        m_width = width;
        ApplyPen();
    }
    void Rectangle(int x1, int y1, int x2, int y2) override
    {
        // x2 and y2 are exclusive, while a QRect built from two points includes both. Rectangle(0,
        // 0, 10, 10) gives pixels 0 to 9, ten each way.
        const QRect area(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
        m_painter.fillRect(area, m_face);
        // With a one-pixel pen drawRect reaches one pixel past the rectangle's width and height,
        // so it is shrunk by one to put the outline on the edge of the filled area.
        m_painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
    void MoveTo(int x, int y) override { m_position = QPoint(x, y); }
    void LineTo(int x, int y) override
    {
        m_painter.drawLine(m_position, QPoint(x, y));
        // The end becomes the next start, so successive LineTo calls form a connected path.
        m_position = QPoint(x, y);
    }
    // Leaves m_position alone: a LineTo after a polyline starts from the last MoveTo or LineTo,
    // not from the polyline's last point.
    void Polyline(std::span<const Point> points) override
    {
        QPolygon polygon;
        for (const Point& p : points)
            polygon.append(QPoint(p.x, p.y));
        m_painter.drawPolyline(polygon);
    }

private:
    // Builds the whole pen anew from m_colour and m_width, so either setter can change one without
    // losing the other. The empty brush keeps drawRect from filling.
    void ApplyPen()
    {
        QPen pen(m_colour);
        pen.setWidth(m_width);
        // A square cap extends a stroke by half the pen's width past each end, so cap and join
        // style are part of the pixels compared.
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
    }

    QPainter& m_painter;
    QColor m_face;
    QColor m_colour = Qt::black;
    int m_width = 1;
    // Starts at (0, 0), which is where a LineTo begins when no MoveTo came before it, as can
    // happen in RandomOperations.
    QPoint m_position;
};

using Drawing = std::function<void(Canvas&)>;

QImage DrawnThroughQtCanvas(const Drawing& draw)
{
    QImage image = NewPlotImage(kFace);
    QPainter painter(&image);
    QtCanvas canvas(painter, kFace);
    draw(canvas);
    return image;
}

QImage DrawnOneCallPerOperation(const Drawing& draw)
{
    QImage image = NewPlotImage(kFace);
    QPainter painter(&image);
    // Declared after the painter, so it is destroyed first and its reference never dangles.
    OneCallPerOperation canvas(painter, kFace);
    draw(canvas);
    return image;
}

// Empty when both images are the same, else where and how they differ first.
std::string FirstDifference(const QImage& actual, const QImage& expected)
{
    // Checked first because the loops below use the coordinates of one image to read both.
    if (actual.size() != expected.size())
        return "the sizes differ";
    int count = 0;
    std::ostringstream text;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) == expected.pixel(x, y))
                continue;
            // The count is tested before it is raised, so only the first differing pixel, row by
            // row from the top, is described. std::dec is restored so that the total below is not
            // printed in hex.
            if (count++ == 0)
                text << "first at (" << x << ", " << y << "): " << std::hex << actual.pixel(x, y) << " instead of "
                     << expected.pixel(x, y) << std::dec;
        }
    }
    if (count == 0)
        return {};
    text << "; " << count << " pixels differ";
    return text.str();
}

// Runs `draw` twice, once for each canvas, so it must issue the same operations each time; random
// values have to be picked before it is called. Comparing with an empty string makes a failure
// print the difference.
void ExpectSamePixels(const Drawing& draw)
{
    EXPECT_EQ(FirstDifference(DrawnThroughQtCanvas(draw), DrawnOneCallPerOperation(draw)), "");
}

using testing::FullChartRecord;

// The returned drawing holds `data` by reference, so the record must outlive it. State and hidden
// runs are copied, and both draws of a comparison use the same copies.
Drawing Chart(const TLapData& data, const ProgramState& state, std::uint8_t plotMode,
              const std::array<bool, kMaxRuns>& hidden = {})
{
    // Setting the plot mode on a copy lets a caller use one state for both the speed and the time
    // chart.
    ProgramState chartState = state;
    chartState.PlotMode = plotMode;
    FixedHideView chartView(hidden);
    return [&data, chartState, chartView](Canvas& canvas) mutable {
        PlotButtonClick(ChartContext{&data, chartState, canvas, chartView});
    };
}

TEST(QtCanvasPixels, FullSpeedChartOfTenRunsOf200Laps)
{
    ProgramState state;
    const auto data = FullChartRecord(state);
    ExpectSamePixels(Chart(*data, state, kPlotModeSpeed));
}

TEST(QtCanvasPixels, FullLapTimeChartOfTenRunsOf200Laps)
{
    ProgramState state;
    const auto data = FullChartRecord(state);
    ExpectSamePixels(Chart(*data, state, kPlotModeTime));
}

// Runs of every length (so every lap step), speeds that leave the plot area at the top and the
// bottom, first laps far from the scale, gaps and hidden runs.
TEST(QtCanvasPixels, ChartsOfManyShapes)
{
    // A fixed seed gives the same 40 charts in each run. Adding, removing or reordering a call to
    // random() changes everything picked after it.
    std::mt19937 random(20240607);
    for (int chart = 0; chart < 40; ++chart) {
        SCOPED_TRACE("chart " + std::to_string(chart));
        ProgramState state;
        auto data = std::make_unique<TLapData>();
        ClearLapData(*data);
        data->Status = kStatusChanged;
        data->TrackName.Assign("Daytona");
        data->RunCount = static_cast<std::uint8_t>(1 + random() % kMaxRuns);
        // An upper limit per chart rather than per run, so some charts hold nothing but short
        // runs.
        const int longest = 1 + static_cast<int>(random() % kMaxLaps);
        for (int run = 1; run <= data->RunCount; ++run) {
            data->Laps(run) = static_cast<std::uint8_t>(1 + random() % longest);
            for (int lap = 1; lap <= data->Laps(run); ++lap) {
                // Kinds 0, 1 and 2 are the special laps, one in twenty each; the other seventeen
                // keep the ordinary speed of 150.0 to 189.9.
                const int kind = static_cast<int>(random() % 20);
                Extended speed = 150.0L + static_cast<Extended>(random() % 400) / 10.0L;
                if (kind == 0)
                    speed = 0.0L;
                else if (kind == 1)
                    speed = 20.0L + static_cast<Extended>(random() % 1000) / 10.0L;  // far below the scale
                else if (kind == 2)
                    speed = 200.0L + static_cast<Extended>(random() % 300);  // above the top
                data->Speed(lap, run) = Real::FromExtended(speed);
            }
        }
        // From 160.0 to 189.9, within the span of the ordinary speeds, so these too can exceed the
        // maximum: 185 does when it is 160. Must be set before Chart copies the state.
        state.MaxSpeed = Real::FromExtended(160.0L + static_cast<Extended>(random() % 300) / 10.0L);
        state.MinLapTime = Real::FromExtended(28.0L + static_cast<Extended>(random() % 100) / 10.0L);
        std::array<bool, kMaxRuns> hidden{};
        // Picks a value for every slot, including those beyond RunCount; each is hidden one time
        // in five.
        for (bool& box : hidden)
            box = random() % 5 == 0;
        ExpectSamePixels(Chart(*data, state, kPlotModeSpeed, hidden));
        ExpectSamePixels(Chart(*data, state, kPlotModeTime, hidden));
    }
}

// Lap markers and short strokes at every place along the edges of the plot area, where the clip
// cuts them, in three pen widths.
TEST(QtCanvasPixels, StrokesCutByTheEdges)
{
    for (const int width : {1, 2, 3}) {
        SCOPED_TRACE("pen width " + std::to_string(width));
        ExpectSamePixels([width](Canvas& canvas) {
            canvas.SetPenWidth(width);
            canvas.SetPenColor({128, 0, 0});
            for (int x = -6; x <= 606; ++x) {
                // Rows on both sides of the clip's top edge at 0 and its bottom edge at 450.
                for (const int y : {-5, -3, -2, -1, 0, 1, 2, 3, 447, 448, 449, 450, 451, 452, 454}) {
                    DrawLapMarker(canvas, x, y);
                    canvas.MoveTo(x, y);
                    // The slope follows x: at 10 the remainder is 3 and the stroke is level, at 7
                    // it rises by 3, at 13 it falls by 3. Below zero the remainder is negative, so
                    // x = -6 rises by 9.
                    canvas.LineTo(x + 2, y + (x % 7) - 3);
                }
            }
            canvas.SetPenColor({0, 128, 0});
            // Long vertical and horizontal strokes whose ends shift with k, so that some stop
            // inside the clip and others beyond it. For k = 600 the horizontal one lies on row
            // 450, the first row clipped away.
            for (int k = -6; k <= 606; k += 3) {
                canvas.MoveTo(k, -9 + k % 13);
                canvas.LineTo(k, 440 + k % 17);
                canvas.MoveTo(-9 + k % 11, k * 3 / 4);
                canvas.LineTo(590 + k % 19, k * 3 / 4);
            }
            canvas.SetPenColor({0, 0, 128});
            // The same for the left and right edges, with strokes that go down three rows and lean
            // sideways.
            for (int y = -6; y <= 456; ++y) {
                for (const int x : {-5, -3, -2, -1, 0, 1, 2, 3, 597, 598, 599, 600, 601, 602, 604}) {
                    DrawLapMarker(canvas, x, y);
                    canvas.MoveTo(x, y);
                    canvas.LineTo(x + (y % 5) - 2, y + 3);
                }
            }
        });
    }
}

// Random operations in every colour, width and direction, over and beyond the plot area: later
// strokes must lie over earlier ones exactly as drawn one by one.
TEST(QtCanvasPixels, RandomOperations)
{
    std::mt19937 random(77);
    const auto coordinate = [&random](int low, int high) {
        // Both ends are included: (-30, 30) has 61 possible values. `high` must not be below
        // `low`.
        return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Operations are recorded with their values first and replayed on each canvas, so both get
        // the same list.
        std::vector<std::function<void(Canvas&)>> ops;
        for (int i = 0; i < 400; ++i) {
            const int kind = static_cast<int>(random() % 12);
            const int x = coordinate(-40, 640);
            const int y = coordinate(-40, 490);
            if (kind == 0) {
                // Braces evaluate their elements from left to right, so the seed fixes which value
                // becomes red, green and blue.
                const Rgb colour{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                 static_cast<std::uint8_t>(random())};
                ops.push_back([colour](Canvas& c) { c.SetPenColor(colour); });
            } else if (kind == 1) {
                const int width = coordinate(0, 4);
                ops.push_back([width](Canvas& c) { c.SetPenWidth(width); });
            } else if (kind == 2) {
                ops.push_back([x, y](Canvas& c) { c.MoveTo(x, y); });
            } else if (kind == 3 && random() % 10 == 0) {
                // Only one in ten of kind 3 gets here, the rest become strokes below; a rectangle
                // paints over what lies under it, so frequent ones would hide the strokes being
                // compared. The second corner is never left of or above the first.
                const int x2 = coordinate(x, 700);
                const int y2 = coordinate(y, 500);
                ops.push_back([x, y, x2, y2](Canvas& c) { c.Rectangle(x, y, x2, y2); });
            } else if (kind < 8) {
                // Mostly short strokes, as the charts draw them; now and then a long one.
                const bool longStroke = random() % 8 == 0;
                // Long strokes may end thousands of pixels outside the plot area, while short ones
                // stay within 30 across and 60 down of the point picked.
                const int tx = longStroke ? coordinate(-3000, 3600) : x + coordinate(-30, 30);
                const int ty = longStroke ? coordinate(-3000, 3500) : y + coordinate(-60, 60);
                ops.push_back([tx, ty](Canvas& c) { c.LineTo(tx, ty); });
            } else {
                std::vector<Point> points;
                // A single point is a valid case here, and neighbouring points may coincide
                // because all lie within 8 of (x, y).
                const int n = coordinate(1, 6);
                for (int k = 0; k < n; ++k)
                    points.push_back({x + coordinate(-8, 8), y + coordinate(-8, 8)});
                ops.push_back([points](Canvas& c) { c.Polyline(points); });
            }
        }
        ExpectSamePixels([&ops](Canvas& canvas) {
            for (const auto& op : ops)
                op(canvas);
        });
    }
}

// A painter that draws through a transformation cannot take stamps; it gets the QPainter calls.
TEST(QtCanvasPixels, TransformedPainterIsDrawnByQPainter)
{
    ProgramState state;
    const auto data = FullChartRecord(state);
    const Drawing chart = Chart(*data, state, kPlotModeSpeed);
    const auto drawn = [&chart](auto makeCanvas) {
        QImage image = NewPlotImage(kFace);
        QPainter painter(&image);
        // Comes before the canvas is made, so the comparison canvas sets its clip in the moved
        // coordinates.
        painter.translate(7, -5);
        auto canvas = makeCanvas(painter);
        chart(canvas);
        return image;
    };
    // The two lambdas return different canvas types, which is why `drawn` takes its maker as auto.
    const QImage stamped = drawn([](QPainter& p) { return QtCanvas(p, kFace); });
    const QImage plain = drawn([](QPainter& p) { return OneCallPerOperation(p, kFace); });
    EXPECT_EQ(FirstDifference(stamped, plain), "");
}

}  // namespace
}  // namespace kestrion
