#pragma once

#include <QPaintDevice>
#include <memory>

class QSvgGenerator;

namespace kestrion {

class ClippingSvgEngine;

// A paint device that draws into an SVG generator and honours the painter's clipping, which Qt's
// SVG generator ignores (a chart's lines would run over its titles and legend). What lies outside
// the clip is cut away before it reaches the SVG: shapes and strokes that cross the clip's edge
// become their visible part, images are cropped, and text that does not lie wholly inside is left
// out. What lies wholly inside is passed on unchanged.
class ClippedSvgDevice : public QPaintDevice {
public:
    explicit ClippedSvgDevice(QSvgGenerator& target);
    ~ClippedSvgDevice() override;
    ClippedSvgDevice(const ClippedSvgDevice&) = delete;
    ClippedSvgDevice& operator=(const ClippedSvgDevice&) = delete;

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSvgGenerator& m_target;
    std::unique_ptr<ClippingSvgEngine> m_engine;
};

}  // namespace kestrion
