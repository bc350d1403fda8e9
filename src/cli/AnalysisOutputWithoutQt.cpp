/*
 * Stands in for the Qt drawing calls in a build without Qt: both throw Error at once, before any
 * file is touched.
 */
#include "cli/AnalysisOutput.h"
#include "lapdata/Errors.h"

namespace kestrion::cli {

void WriteAnalysisChartFile(const AnalysisModel&, const std::string&, int, int)
{
    throw Error("This kestrion-cli was built without Qt: it cannot draw the analysis chart.");
}

void WriteAnalysisReportFile(const AnalysisReport&, const std::string&)
{
    throw Error("This kestrion-cli was built without Qt: it cannot write the report.");
}

}  // namespace kestrion::cli
