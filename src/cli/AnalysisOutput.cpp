#include "cli/AnalysisOutput.h"

#include "cli/QtModule.h"
#include "cli/QtModuleLoader.h"
#include "lapdata/Errors.h"

namespace kestrion::cli {

namespace {

const QtModule& Module(const char* what)
{
    const QtModule* qt = QtModule::Get();
    if (qt == nullptr)
        throw Error(std::string("This kestrion-cli cannot draw ") + what + " without its Qt module (" +
                    QtModule::Problem() + ").");
    return *qt;
}

}  // namespace

void WriteAnalysisChartFile(const AnalysisModel& model, const std::string& path, int width, int height)
{
    AnalysisChartRequest request{&model, path, width, height};
    Module("the analysis chart").Run(kAnalysisChart, &request);
}

void WriteAnalysisReportFile(const AnalysisReport& report, const std::string& path)
{
    AnalysisReportRequest request{&report, path};
    Module("the report").Run(kAnalysisReport, &request);
}

}  // namespace kestrion::cli
