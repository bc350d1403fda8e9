#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/ImageDrawing.h"

namespace kestrion::cli {

// The name of kestrion-cli's Qt-linked companion program.
inline constexpr const char* kCompanionProgram = "kestrion-cli-qt";

// The only argument of a trial start of the companion: it ends at once, with exit code 0, once the
// dynamic loader has loaded its libraries. kestrion-cli never hands it over from its own command
// line, which has no such command.
inline constexpr const char* kCompanionTrialArgument = "--kestrion-cli-trial-start";

// kestrion-cli's side of the drawing that needs Qt: it runs the same command line again in the
// companion program, which takes the place of this process (exec), so that the companion's
// output, messages and exit code are the command's own. The commands that reach here have only
// read files so far, so running them again from the start changes nothing. The companion is
// looked for in the program's own folder of an installed program (KESTRION_CLI_QT_DIR, relative
// to the folder of the running program) and beside the program (the build tree).
// Where the companion may be, for the running program at programPath: in the installed program's
// folder and beside the program. None when programPath is not absolute (not known).
std::vector<std::string> CompanionCandidates(const std::string& programPath);

// The message when the companion could not be started: each candidate tried with the error of
// its execv (none: the program's own place is unknown). A lack of memory or of file descriptors
// is said as such, since the companion is there; otherwise the message says it is missing.
std::string CompanionFailure(const std::string& cannot, const std::string& advice,
                             const std::vector<std::pair<std::string, int>>& failures);

class CompanionHandOver : public ImageDrawing {
public:
    // args: the command line without the program name, as the companion is to receive it.
    explicit CompanionHandOver(std::vector<std::string> args) : m_args(std::move(args)) {}

    // Each hands over and does not return; throws Error when the companion cannot be started.
    std::string ChartPng(const TLapData& lapData, ProgramState& state, ChartView& view) override;
    void AnalysisChartFile(const AnalysisModel& model, const std::string& path, int width, int height) override;
    void AnalysisReportFile(const AnalysisReport& report, const std::string& path) override;

private:
    // Throws Error with CompanionFailure's message when the companion cannot be started.
    [[noreturn]] void HandOver(const std::string& cannot, const std::string& advice) const;

    std::vector<std::string> m_args;
};

}  // namespace kestrion::cli
