#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "charts/Canvas.h"
#include "charts/ChartView.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion {
struct AnalysisModel;
struct AnalysisReport;
}  // namespace kestrion

// kestrion-cli loads Qt only for the commands that draw with it: their Qt side lives in a module
// (a shared library) that the program opens on demand. The module exports one C function that
// gives its table of named operations. Each operation takes a request of a type agreed below by
// name and answers through it; it never lets an exception out, but returns what kind of failure
// it met with the text in message. Program and module are built together, so the requests may
// hold C++ types.
extern "C" {

struct KestrionQtEntry {
    const char* name;
    int (*run)(void* request, char* message, std::size_t messageSize);
};

struct KestrionQtModule {
    std::uint32_t abi;  // kQtModuleAbi of the build that made the module
    std::uint32_t count;
    const KestrionQtEntry* entries;
};

// The one symbol the module exports.
const KestrionQtModule* kestrion_qt_module(void);
}

namespace kestrion::cli {

// Changes whenever a request type below changes.
inline constexpr std::uint32_t kQtModuleAbi = 2;
inline constexpr const char* kQtModuleSymbol = "kestrion_qt_module";
inline constexpr const char* kQtModuleFile = "kestrion-cli-qt.so";

// What an operation returns.
enum QtOutcome : int { kQtDone = 0, kQtFailed = 1, kQtArithmeticFailed = 2 };

// "gui-begin" and "gui-end" (request ignored): hold a GUI application, on the offscreen platform
// unless QT_QPA_PLATFORM names another, from one to the other; the operations below run within.
inline constexpr const char* kGuiBegin = "gui-begin";
inline constexpr const char* kGuiEnd = "gui-end";

// "face-colour": the window's face colour, from the application's palette.
inline constexpr const char* kFaceColour = "face-colour";
struct FaceColourRequest {
    Rgb face;  // out
};

// "chart-png": the chart of state->PlotMode drawn as the window's plot area draws it.
inline constexpr const char* kChartPng = "chart-png";
struct ChartPngRequest {
    const TLapData* lapData = nullptr;
    ProgramState* state = nullptr;
    ChartView* view = nullptr;
    Rgb face;
    std::string png;  // out: the bytes of the PNG file
};

// "analysis-chart": the analysis chart written to path as PNG, SVG or PDF (by its extension).
inline constexpr const char* kAnalysisChart = "analysis-chart";
struct AnalysisChartRequest {
    const AnalysisModel* model = nullptr;
    std::string path;
    int width = 0;
    int height = 0;
};

// "analysis-report": the analysis report written to path as a PDF file.
inline constexpr const char* kAnalysisReport = "analysis-report";
struct AnalysisReportRequest {
    const AnalysisReport* report = nullptr;
    std::string path;
};

}  // namespace kestrion::cli
