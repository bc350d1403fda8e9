/*
 * Finds the lap point under the pointer by walking the vertices of the current chart again instead
 * of remembering what was drawn. FindLapPoint works out step and scale from the record and the
 * program state, then offers each visible run's vertices to Nearest, which keeps the best hit.
 */
#include "charts/PointLookup.h"

#include "charts/ChartFrame.h"
#include "charts/ChartGeometry.h"
#include "charts/RunPoints.h"
#include "lapdata/ProgramState.h"

namespace kestrion {

namespace {

// Keeps the nearest lap point seen so far; points come in drawing order, so a later one at the
// same distance replaces an earlier one, as it covers it on screen.
class Nearest {
public:
    explicit Nearest(Point pointer) : m_pointer(pointer) {}

    void Offer(int run, const RunVertex& vertex)
    {
        if (!vertex.lapPoint || vertex.at.x < 0 || vertex.at.x >= kPlotWidth || vertex.at.y < 0 ||
            vertex.at.y >= kPlotHeight)
            return;
        // Widened before subtracting and squaring, as the pointer position is not limited here.
        const long long dx = static_cast<long long>(vertex.at.x) - m_pointer.x;
        const long long dy = static_cast<long long>(vertex.at.y) - m_pointer.y;
        const long long distance = dx * dx + dy * dy;
        // Only a greater distance is turned down, so a tie goes to the later point.
        if (distance > m_best)
            return;
        m_best = distance;
        m_hit = LapPointHit{run, vertex.lap, vertex.at};
    }
    const std::optional<LapPointHit>& Hit() const { return m_hit; }

private:
    Point m_pointer;
    // Starting at the squared radius, 36, makes the first comparison the radius test too: an
    // offset of (6, 0) gives 36 and counts, (5, 4) gives 41 and does not.
    long long m_best = static_cast<long long>(kReadoutRadius) * kReadoutRadius;
    std::optional<LapPointHit> m_hit;
};

}  // namespace

std::optional<LapPointHit> FindLapPoint(const TLapData* lapData, const ProgramState& state,
                                        const std::array<bool, kMaxRuns>& hidden, Point pointer)
{
    if (lapData == nullptr || lapData->Status == kStatusEmpty)
        return std::nullopt;
    // Hidden runs count towards the step, so hiding one leaves the other columns in place.
    const int step = LapStep(GetMaxLaps(*lapData));
    Nearest nearest(pointer);
    const bool speedChart = state.PlotMode == kPlotModeSpeed;
    const Real scaleLo = speedChart ? ComputeSpeedScale(state.MaxSpeed).lo : Real{};
    // Computed only for the lap-time chart, because TimeScaleHiOf can throw and the speed chart
    // does not need it.
    const Real scaleHi = speedChart ? Real{} : TimeScaleHiOf(state.MinLapTime);
    for (int run = 1; run <= RunsToDraw(*lapData); ++run) {
        if (hidden[static_cast<std::size_t>(run - 1)])
            continue;
        const auto offer = [&nearest, run](const RunVertex& vertex) { nearest.Offer(run, vertex); };
        if (speedChart)
            ForEachSpeedVertex(*lapData, run, scaleLo, step, offer);
        else
            ForEachTimeVertex(*lapData, run, state.TrackLength, scaleHi, step, offer);
    }
    return nearest.Hit();
}

}  // namespace kestrion
