#include "cli/AnalysisCommands.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>

#include "analysis/AnalysisData.h"
#include "analysis/AnalysisModel.h"
#include "charts/ChartFrame.h"
#include "cli/AnalysisOutput.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "import/OpenLapData.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion::cli {

namespace {

constexpr int kDefaultWidth = 1000;
constexpr int kDefaultHeight = 600;
constexpr int kMaxSide = 10000;

std::string Number17(double value)
{
    if (!std::isfinite(value))
        return "null";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

std::string Colour(Rgb rgb)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", rgb.r, rgb.g, rgb.b);
    return buffer;
}

template <class T, class F>
std::string List(const std::vector<T>& items, F&& each)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + each(items[i]);
    return out + "]";
}

SpeedUnits ParseUnits(const CommandArgs& parsed)
{
    const std::string* units = parsed.Value("--units");
    if (units == nullptr || *units == "mph")
        return SpeedUnits::Mph;
    if (*units == "kmh")
        return SpeedUnits::Kmh;
    throw UsageError("option --units takes mph or kmh, not \"" + *units + "\"");
}

// "1200x800".
std::pair<int, int> ParseSize(const std::string& text)
{
    const std::size_t x = text.find('x');
    if (x == std::string::npos)
        throw UsageError("option --size takes WIDTHxHEIGHT, such as 1200x800, not \"" + text + "\"");
    return {ParseNumberOption(text.substr(0, x), "--size", 1, kMaxSide),
            ParseNumberOption(text.substr(x + 1), "--size", 1, kMaxSide)};
}

void CheckExtension(const std::string& path, std::initializer_list<const char*> extensions, const char* what)
{
    std::string lower = path;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* extension : extensions) {
        const std::string e(extension);
        if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0)
            return;
    }
    throw UsageError(std::string("option --out needs ") + what + ", not \"" + path + "\"");
}

AnalysisSettings ParseSettings(const CommandArgs& parsed)
{
    AnalysisSettings settings;
    if (const std::string* reference = parsed.Value("--reference"))
        settings.reference = ParseNumberOption(*reference, "--reference", 1, kMaxRuns);
    if (const std::string* window = parsed.Value("--window"))
        settings.window = ParseNumberOption(*window, "--window", 1, kMaxLaps);
    return settings;
}

// Opens the lap file as the window does and computes its analysis. A reference beyond the runs
// held is a usage error.
AnalysisData Analyse(const std::string& lapFile, const AnalysisSettings& settings, TLapData& data, ProgramState& state)
{
    OpenLapData(lapFile, data, state);
    if (settings.reference && *settings.reference > RunsToDraw(data))
        throw UsageError("option --reference names run " + std::to_string(*settings.reference) +
                         ", but the lap file holds " + std::to_string(RunsToDraw(data)) +
                         (RunsToDraw(data) == 1 ? " run" : " runs"));
    return ComputeAnalysis(data, state.TrackLength, settings);
}

std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

}  // namespace

std::string AnalysisModelJson(const AnalysisModel& model)
{
    std::string out = "{\"view\": " + JsonUtf8String(AnalysisViewKey(model.view)) +
                      ", \"units\": " + JsonUtf8String(model.units == SpeedUnits::Kmh ? "kmh" : "mph") +
                      ", \"x_title\": " + JsonUtf8String(model.xTitle) +
                      ", \"y_title\": " + JsonUtf8String(model.yTitle) +
                      ", \"reference\": " + (model.reference ? std::to_string(*model.reference) : "null");
    if (model.view == AnalysisView::Distribution) {
        out += ", \"boxes\": " + List(model.boxes, [](const ModelBox& box) {
                   return "{\"run\": " + std::to_string(box.run) + ", \"label\": " + JsonUtf8String(box.label) +
                          ", \"colour\": " + JsonUtf8String(Colour(box.colour)) + ", \"q1\": " + Number17(box.q1) +
                          ", \"median\": " + Number17(box.median) + ", \"q3\": " + Number17(box.q3) +
                          ", \"whisker_low\": " + Number17(box.whiskerLow) +
                          ", \"whisker_high\": " + Number17(box.whiskerHigh) +
                          ", \"outliers\": " + List(box.outliers, [](double v) { return Number17(v); }) + "}";
               });
    } else {
        out +=
            ", \"series\": " + List(model.series, [&](const ModelSeries& s) {
                std::string series =
                    "{\"run\": " + std::to_string(s.run) + ", \"label\": " + JsonUtf8String(s.label) +
                    ", \"colour\": " + JsonUtf8String(Colour(s.colour)) + ", \"points\": " +
                    List(s.points,
                         [](const ModelPoint& p) { return "[" + Number17(p.lap) + ", " + Number17(p.value) + "]"; }) +
                    ", \"clean\": " +
                    List(s.points, [](const ModelPoint& p) { return std::string(p.clean ? "true" : "false"); });
                if (model.view == AnalysisView::Delta)
                    series +=
                        ", \"ci95\": " + (s.band ? "[" + Number17(s.band->first) + ", " + Number17(s.band->second) + "]"
                                                 : std::string("null"));
                if (model.view == AnalysisView::Rolling)
                    series += ", \"best_window\": " + (s.bestWindow ? "[" + std::to_string(s.bestWindow->first) + ", " +
                                                                          std::to_string(s.bestWindow->second) + "]"
                                                                    : std::string("null"));
                return series + "}";
            });
    }
    return out + "}";
}

int PlotCommand(const std::vector<std::string>& args, std::size_t first, ProgramState& state, std::ostream& out)
{
    const CommandArgs parsed = ParseCommandArgs(
        args, first, {"--json"}, {"--view", "--units", "--reference", "--window", "--hide", "--out", "--size"});
    const std::string& lapFile = OnePositional(parsed, "lap file");
    const std::string& viewKey = RequiredValue(parsed, "--view");
    const auto view = AnalysisViewFromKey(viewKey);
    if (!view)
        throw UsageError("option --view takes speed, time, delta, rolling or distribution, not \"" + viewKey + "\"");
    const std::string& outPath = RequiredValue(parsed, "--out");
    CheckExtension(outPath, {".png", ".svg", ".pdf"}, "a file name ending in .png, .svg or .pdf");
    const auto [width, height] =
        parsed.Value("--size") ? ParseSize(*parsed.Value("--size")) : std::pair{kDefaultWidth, kDefaultHeight};
    AnalysisOptions options;
    options.view = *view;
    options.units = ParseUnits(parsed);
    if (const std::string* hide = parsed.Value("--hide"))
        options.hidden = ParseHidden(*hide);
    const AnalysisSettings settings = ParseSettings(parsed);

    auto data = std::make_unique<TLapData>();
    const AnalysisData analysis = Analyse(lapFile, settings, *data, state);
    const AnalysisModel model = BuildAnalysisModel(*data, analysis.laps, options, analysis.marks);
    WriteAnalysisChartFile(model, outPath, width, height);
    if (parsed.Has("--json"))
        out << AnalysisModelJson(model) << '\n';
    return kExitOk;
}

int ReportCommand(const std::vector<std::string>& args, std::size_t first, ProgramState& state, std::ostream&)
{
    const CommandArgs parsed = ParseCommandArgs(args, first, {}, {"--out", "--reference", "--window", "--units"});
    const std::string& lapFile = OnePositional(parsed, "lap file");
    const std::string& outPath = RequiredValue(parsed, "--out");
    CheckExtension(outPath, {".pdf"}, "a file name ending in .pdf");
    const SpeedUnits units = ParseUnits(parsed);
    const AnalysisSettings settings = ParseSettings(parsed);

    auto data = std::make_unique<TLapData>();
    const AnalysisData analysis = Analyse(lapFile, settings, *data, state);
    const std::string name = std::filesystem::path(lapFile).filename().string();
    WriteAnalysisReportFile(BuildAnalysisReport(*data, analysis, name, Today(), units), outPath);
    return kExitOk;
}

}  // namespace kestrion::cli
