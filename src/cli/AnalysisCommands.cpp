/*
 * Implements the two commands that turn the selected runs into files: a chart image and a PDF
 * report. Both check their options and the output name before ReadRunInput loads the runs, then
 * compute, write the file and print the notes. A chart of the trace, gap or segments view goes
 * through AnalyseAlongTheLap and BuildTraceModel, the other views through Analyse and
 * BuildAnalysisModel. The resulting model feeds both the image and the JSON text, so the two show
 * the same figures. The report always takes the lap analysis and adds the page along the lap when
 * there is one.
 */
#include "cli/AnalysisCommands.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>

#include "analysis/AnalysisData.h"
#include "analysis/AnalysisModel.h"
#include "analysis/TraceModel.h"
#include "charts/ChartFrame.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ImageDrawing.h"
#include "cli/Json.h"
#include "cli/LapCommands.h"
#include "cli/RunInput.h"
#include "cli/TraceCommands.h"
#include "import/Refusal.h"
#include "import/WorkFiles.h"
#include "lapdata/FileNames.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion::cli {

namespace {

constexpr int kDefaultWidth = 1000;
constexpr int kDefaultHeight = 600;
constexpr int kMaxSide = 10000;

std::string Colour(Rgb rgb)
{
    // Exactly '#', six digits and the terminating null.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", rgb.r, rgb.g, rgb.b);
    return buffer;
}

// The match is exact, so "MPH" is refused; without the option the units are mph.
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
    // Splits at the first 'x', so "1200x800" gives "1200" and "800". Each side must lie between 1
    // and kMaxSide.
    return {ParseNumberOption(text.substr(0, x), "--size", 1, kMaxSide),
            ParseNumberOption(text.substr(x + 1), "--size", 1, kMaxSide)};
}

// The output file's name, which must end in one of the extensions.
void CheckExtension(const std::string& path, std::initializer_list<const char*> extensions, const char* what)
{
    // One match is enough. The text in what has to name the same extensions as the list, since it
    // is all the user sees on a refusal.
    for (const char* extension : extensions) {
        if (HasExtension(path, extension))
            return;
    }
    throw UsageError(std::string("option --out needs ") + what + ", not \"" + path + "\"");
}

// Options left out keep the defaults of AnalysisSettings. The runs are not read yet, so the
// reference is only held to MaxRunNumber here; Analyse compares it with the runs really present.
AnalysisSettings ParseSettings(const CommandArgs& parsed)
{
    AnalysisSettings settings;
    if (const std::string* reference = parsed.Value("--reference"))
        settings.reference = ParseNumberOption(*reference, "--reference", 1, MaxRunNumber(parsed));
    if (const std::string* window = parsed.Value("--window"))
        settings.window = ParseNumberOption(*window, "--window", 1, kMaxLaps);
    return settings;
}

// Computes the analysis of the runs read. A reference that names none of them is a usage error.
AnalysisData Analyse(const RunInput& input, const AnalysisSettings& settings)
{
    CheckLibraryReference(settings.reference, input);
    const int held = static_cast<int>(input.selection.runs.size());
    // Only a lap file is checked by count: with 3 runs held, reference 3 passes and 4 is refused.
    // For other sources the check above has to do.
    if (input.selection.source == RunSource::LapFile && settings.reference && *settings.reference > held)
        throw UsageError("option --reference names run " + std::to_string(*settings.reference) +
                         ", but the lap file holds " + std::to_string(held) + (held == 1 ? " run" : " runs"));
    return ComputeAnalysis(input.selection, input.trackLength, settings);
}

// The date is in local time, so it can differ from the UTC date around midnight. It takes ten
// characters and a null for a four-digit year.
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

// Writes the keys shared by the views first, then the ones of the view at hand. Values that may be
// missing are written as null rather than left out, so a reader finds the same keys for each run
// of a view.
std::string AnalysisModelJson(const AnalysisModel& model)
{
    Json doc = {{"view", AnalysisViewKey(model.view)},
                {"units", model.units == SpeedUnits::Kmh ? "kmh" : "mph"},
                {"x_title", model.xTitle},
                {"y_title", model.yTitle},
                {"reference", JsonOptional(model.reference)},
                {"y_range", Json{model.y.min, model.y.max}}};
    if (IsTraceView(model.view)) {
        doc["x_range"] = Json{model.x.min, model.x.max};
        doc["lap_length"] = model.lapLength;
        Json& segments = doc["segments"] = Json::array();
        for (const ModelSegment& segment : model.segments)
            segments.push_back(
                Json{{"segment", segment.number}, {"name", segment.name}, {"from", segment.from}, {"to", segment.to}});
    }
    // The segments view is a trace view too, so it has the ranges and segment list from above as
    // well as its bars. The trace and gap views fall through to the last branch and are written as
    // series.
    if (model.view == AnalysisView::Segments) {
        Json& bars = doc["bars"] = Json::array();
        for (const ModelBar& bar : model.bars) {
            bars.push_back(
                Json{{"run", bar.run},
                     {"label", bar.label},
                     {"colour", Colour(bar.colour)},
                     {"segment", bar.segment},
                     {"x", bar.x},
                     {"value", bar.value},
                     {"ci95", bar.interval ? Json{bar.interval->first, bar.interval->second} : Json(nullptr)},
                     {"verdict", bar.verdict}});
        }
    } else if (model.view == AnalysisView::Distribution) {
        Json& boxes = doc["boxes"] = Json::array();
        for (const ModelBox& box : model.boxes) {
            boxes.push_back(Json{{"run", box.run},
                                 {"label", box.label},
                                 {"colour", Colour(box.colour)},
                                 {"q1", box.q1},
                                 {"median", box.median},
                                 {"q3", box.q3},
                                 {"whisker_low", box.whiskerLow},
                                 {"whisker_high", box.whiskerHigh},
                                 {"outliers", box.outliers}});
        }
    } else {
        Json& series = doc["series"] = Json::array();
        for (const ModelSeries& s : model.series) {
            // Two arrays in step: clean[i] belongs to points[i], so both must be filled in the
            // same loop.
            Json points = Json::array();
            Json clean = Json::array();
            for (const ModelPoint& p : s.points) {
                points.push_back(Json{p.lap, p.value});
                clean.push_back(p.clean);
            }
            // The reference to the new entry lets the view's own keys be added below. It is good
            // only until the next entry is appended, which may move the array's elements.
            Json& entry = series.emplace_back(Json{{"run", s.run},
                                                   {"label", s.label},
                                                   {"colour", Colour(s.colour)},
                                                   {"points", std::move(points)},
                                                   {"clean", std::move(clean)}});
            if (model.view == AnalysisView::Delta)
                entry["ci95"] = s.band ? Json{s.band->first, s.band->second} : Json(nullptr);
            if (model.view == AnalysisView::Rolling)
                entry["best_window"] = s.bestWindow ? Json{s.bestWindow->first, s.bestWindow->second} : Json(nullptr);
            // Here ci95 is a list of [low, high] pairs along the lap, while in the delta view it
            // is a single pair for the run.
            if (model.view == AnalysisView::Gap) {
                Json band = Json::array();
                for (const auto& [lo, hi] : s.bandPoints)
                    band.push_back(Json{lo, hi});
                entry["ci95"] = s.bandPoints.empty() ? Json(nullptr) : std::move(band);
            }
        }
    }
    return JsonText(doc, JsonDigits::Seventeen);
}

// Options are settled first, so a usage error found there ends the command before runs are read or
// a file is written. The model is built once and used for both the image and --json.
int PlotCommand(const CommandCall& call)
{
    ProgramState& state = call.state;
    std::ostream& out = call.out;

    const CommandArgs parsed = ParseCommandArgs(call, {"--json", "--every-lap", "--turns", "--best-lap"});
    const std::string& viewKey = RequiredValue(parsed, "--view");
    const auto view = AnalysisViewFromKey(viewKey);
    if (!view)
        throw UsageError(
            "option --view takes speed, time, delta, rolling, distribution, trace, gap or segments, not \"" + viewKey +
            "\"");
    // Options that have no effect on the chosen view are refused instead of being ignored. Value
    // finds options that carry a value and Has finds plain flags, hence two loops.
    if (!IsTraceView(*view)) {
        for (const char* option : {"--points", "--sectors", "--distance"}) {
            if (parsed.Value(option) != nullptr)
                throw UsageError(std::string("option ") + option + " is for the views trace, gap and segments");
        }
        for (const char* flag : {"--turns", "--best-lap"}) {
            if (parsed.Has(flag))
                throw UsageError(std::string("option ") + flag + " is for the views trace, gap and segments");
        }
    }
    const std::string& outPath = RequiredValue(parsed, "--out");
    CheckExtension(outPath, {".png", ".svg", ".pdf"}, "a file name ending in .png, .svg or .pdf");
    const auto [width, height] =
        parsed.Value("--size") ? ParseSize(*parsed.Value("--size")) : std::pair{kDefaultWidth, kDefaultHeight};
    AnalysisOptions options;
    options.view = *view;
    options.units = ParseUnits(parsed);
    options.everyLap = parsed.Has("--every-lap");
    if (const std::string* distance = parsed.Value("--distance")) {
        if (*distance != "feet" && *distance != "percent")
            throw UsageError("option --distance takes feet or percent, not \"" + *distance + "\"");
        options.distance = *distance == "feet" ? TraceDistance::Feet : TraceDistance::Percent;
    }
    options.traceLaps = parsed.Has("--best-lap") ? TraceLaps::Best : TraceLaps::Mean;
    // Without --runs the list can be parsed before anything is read, so a malformed one fails
    // early. With --runs its meaning depends on the selection, and it waits until the runs are
    // loaded.
    if (const std::string* hide = parsed.Value("--hide"); hide != nullptr && parsed.Value("--runs") == nullptr)
        options.hidden = ParseHidden(*hide);
    // Both settings are parsed whatever the view, so a bad --window is reported for a trace chart
    // too, although only the other views use it.
    const AnalysisSettings settings = ParseSettings(parsed);
    const TraceSettings traceSettings = ParseTraceSettings(parsed);

    // Has to come before the drawing, which would otherwise overwrite a file the runs are read
    // from.
    RefuseOutputOverInputs(outPath, InputFiles(call, parsed), state);
    const RunInput input = ReadRunInput(call, parsed);
    // Replaces the early result in either case, now that the runs are known.
    if (const std::string* hide = parsed.Value("--hide"))
        options.hidden = ParseHiddenRuns(*hide, input.selection);
    if (IsTraceView(*view)) {
        // The result is used without a test, so this relies on the call with true giving a value
        // or throwing. ReportCommand passes false and tests for an empty result.
        const std::optional<AlongTheLap> along = AnalyseAlongTheLap(call, input, traceSettings, true);
        const AnalysisModel model = BuildTraceModel(input.selection, along->trace, along->segments, options);
        call.images.AnalysisChartFile(model, outPath, width, height);
        // Notes go to the error stream, which keeps the JSON on the output stream free of other
        // text.
        PrintInputNotes(input, call.err);
        if (!along->note.empty())
            call.err << "kestrion-cli: " << along->note << '\n';
        if (parsed.Has("--json"))
            out << AnalysisModelJson(model) << '\n';
        return kExitOk;
    }
    const AnalysisData analysis = Analyse(input, settings);
    const AnalysisModel model = BuildAnalysisModel(analysis.selection, analysis.laps, options, analysis.marks);
    call.images.AnalysisChartFile(model, outPath, width, height);
    // After the drawing, which kestrion-cli hands over to its companion: the notes are given once.
    PrintInputNotes(input, call.err);
    if (parsed.Has("--json"))
        out << AnalysisModelJson(model) << '\n';
    return kExitOk;
}

// Follows the same order as PlotCommand: options, output check, reading, analysis, file, notes.
// The page along the lap is an addition, so having none does not stop the report.
int ReportCommand(const CommandCall& call)
{
    ProgramState& state = call.state;

    const CommandArgs parsed = ParseCommandArgs(call, {});
    const std::string& outPath = RequiredValue(parsed, "--out");
    CheckExtension(outPath, {".pdf"}, "a file name ending in .pdf");
    const SpeedUnits units = ParseUnits(parsed);
    const AnalysisSettings settings = ParseSettings(parsed);

    RefuseOutputOverInputs(outPath, InputFiles(call, parsed), state);
    const RunInput input = ReadRunInput(call, parsed);
    const AnalysisData analysis = Analyse(input, settings);
    const std::string name = std::filesystem::path(input.lapFile).filename().string();
    AnalysisReport report = BuildAnalysisReport(analysis, name, Today(), units);
    // The page along the lap, when a run has positions; its reference is the report's where that
    // run has laps to trace, else the runs' own choice.
    TraceSettings traceSettings;
    // Only the reference is carried over; the other trace settings keep their defaults, as this
    // command does not parse them.
    traceSettings.reference = settings.reference;
    std::optional<AlongTheLap> along;
    try {
        along = AnalyseAlongTheLap(call, input, traceSettings, false);
    } catch (const Refusal&) {
        // Second try without the reference. A Refusal from this call is not caught here and ends
        // the command, so a cause that has nothing to do with the reference still reaches the
        // caller. If no reference was given, the retry runs with the same settings.
        traceSettings.reference.reset();
        along = AnalyseAlongTheLap(call, input, traceSettings, false);
    }
    // An empty result leaves report.along as BuildAnalysisReport set it.
    if (along)
        report.along = BuildTracePage(input.selection, along->trace, along->segments, units, along->note);
    call.images.AnalysisReportFile(report, outPath);
    PrintInputNotes(input, call.err);
    return kExitOk;
}

}  // namespace kestrion::cli
