#include "cli/ChartCommand.h"

#include <array>
#include <cstddef>
#include <memory>
#include <ostream>

#include "charts/ChartFrame.h"
#include "charts/ChartView.h"
#include "charts/ImageFormat.h"
#include "charts/SvgCanvas.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ImageDrawing.h"
#include "cli/Json.h"
#include "cli/LapCommands.h"
#include "import/OpenLapData.h"
#include "import/WorkFiles.h"
#include "lapdata/LapData.h"
#include "lapdata/OutputFile.h"
#include "lapdata/ProgramState.h"

namespace kestrion::cli {

namespace {

// The captions a chart sets and the "Hide" boxes it reads, without a window. The scale labels
// start with the window's start-up captions, which an empty record leaves in place.
class CaptionView : public FixedHideView {
public:
    using FixedHideView::FixedHideView;

    void SetTrackCaption(const std::string& caption) override { m_track = caption; }
    void SetScaleCaption(ScaleLabel label, const std::string& caption) override
    {
        m_scale[static_cast<std::size_t>(label)] = caption;
    }
    const std::string& Track() const { return m_track; }
    // Top to bottom, in the order of ScaleLabel.
    const std::array<std::string, 5>& Scale() const { return m_scale; }

private:
    std::string m_track = "None";
    std::array<std::string, 5> m_scale{"0000.000", "0000.000", "0000.000", "0000.000", "0000.000 "};
};

std::uint8_t ParseMode(const std::string& mode)
{
    if (mode == "speed")
        return kPlotModeSpeed;
    if (mode == "time")
        return kPlotModeTime;
    throw UsageError("option --mode takes speed or time, not \"" + mode + "\"");
}

ImageFormat FormatOf(const std::string& path)
{
    if (const auto format = ImageFormatOf(path))
        return *format;
    throw UsageError("option --out needs a file name ending in .png or .svg, not \"" + path + "\"");
}

}  // namespace

int ChartCommand(const CommandCall& call)
{
    ProgramState& state = call.state;
    std::ostream& out = call.out;

    const CommandArgs parsed = ParseCommandArgs(call, {"--json"});
    const std::string& lapFile = OnePositional(parsed, "lap file");
    const std::uint8_t mode = ParseMode(RequiredValue(parsed, "--mode"));
    const std::string& outPath = RequiredValue(parsed, "--out");
    const ImageFormat format = FormatOf(outPath);
    const std::string* hideList = parsed.Value("--hide");
    CaptionView view(hideList != nullptr ? ParseHidden(*hideList) : std::array<bool, kMaxRuns>{});

    RefuseOutputOverInputs(outPath, {lapFile}, state);
    auto data = std::make_unique<TLapData>();
    const std::size_t lapFileSize = OpenLapData(lapFile, *data, state);
    state.PlotMode = mode;

    // Everything is drawn in memory first: a chart that fails leaves no file behind.
    const std::string bytes = format == ImageFormat::Png ? call.images.ChartPng(*data, state, view)
                                                         : DrawChartSvg(*data, state, view, kFaceColour);
    WriteFileAtomically(outPath, bytes);
    // Only now: kestrion-cli hands a PNG over to its companion, which runs the command again.
    NoteShortLapFile(call.err, lapFile, lapFileSize);

    if (parsed.Has("--json")) {
        Json labels = Json::array();
        for (const std::string& label : view.Scale())
            labels.push_back(JsonWindows1252(label));
        out << JsonText({{"track", JsonWindows1252(view.Track())}, {"labels", std::move(labels)}}) << '\n';
    }
    return kExitOk;
}

}  // namespace kestrion::cli
