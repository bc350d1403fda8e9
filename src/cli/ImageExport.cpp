#include "cli/ImageExport.h"

#include "cli/QtModule.h"
#include "cli/QtModuleLoader.h"
#include "lapdata/Errors.h"

namespace kestrion::cli {

// The GUI application of the Qt module, held from the export's start to its end.
struct ImageExport::Gui {
    explicit Gui(const QtModule& qt) : module(qt) { module.Run(kGuiBegin, nullptr); }
    ~Gui()
    {
        try {
            module.Run(kGuiEnd, nullptr);
        } catch (const Error&) {
            // Ending the application reports nothing worth failing the export for.
        }
    }
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    const QtModule& module;
};

ImageExport::ImageExport()
{
    if (const QtModule* qt = QtModule::Get())
        m_gui = std::make_unique<Gui>(*qt);
}

ImageExport::~ImageExport() = default;

Rgb ImageExport::FaceColour() const
{
    if (!m_gui) {
        // The button face of Qt's default palette, which the window shows on the offscreen platform.
        return Rgb{0xef, 0xef, 0xef};
    }
    FaceColourRequest request;
    m_gui->module.Run(kFaceColour, &request);
    return request.face;
}

std::string ImageExport::DrawPng(const TLapData& lapData, ProgramState& state, ChartView& view) const
{
    if (!m_gui)
        throw Error("This kestrion-cli cannot write PNG images without its Qt module (" + QtModule::Problem() +
                    "); write an SVG file instead.");
    ChartPngRequest request;
    request.lapData = &lapData;
    request.state = &state;
    request.view = &view;
    request.face = FaceColour();
    m_gui->module.Run(kChartPng, &request);
    return std::move(request.png);
}

}  // namespace kestrion::cli
