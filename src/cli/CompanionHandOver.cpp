#include "cli/CompanionHandOver.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "lapdata/Errors.h"

namespace kestrion::cli {

namespace {

#ifndef KESTRION_CLI_QT_DIR
#define KESTRION_CLI_QT_DIR "../libexec/kestrion"
#endif

// The path of the running program; empty when it cannot be read whole (no /proc, a longer path).
std::string ProgramPath()
{
    std::vector<char> path(4096);
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size())
        return {};
    return {path.data(), static_cast<std::size_t>(n)};
}

}  // namespace

std::vector<std::string> CompanionCandidates(const std::string& programPath)
{
    // Only an absolute path from the program's own place: never the current directory or PATH,
    // where anyone could put a program of that name.
    if (programPath.empty() || programPath.front() != '/')
        return {};
    const std::string folder = programPath.substr(0, programPath.rfind('/') + 1);
    return {folder + KESTRION_CLI_QT_DIR + "/" + kCompanionProgram, folder + kCompanionProgram};
}

void CompanionHandOver::HandOver(const std::string& cannot, const std::string& advice) const
{
    // What this process printed must come before what the companion prints.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);

    const std::vector<std::string> candidates = CompanionCandidates(ProgramPath());
    std::string problem = candidates.empty() ? "the program's own folder cannot be read from /proc/self/exe" : "";
    for (const std::string& candidate : candidates) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(candidate.c_str()));
        for (const std::string& arg : m_args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(candidate.c_str(), argv.data());
        // Only reached when the companion could not be started.
        problem += (problem.empty() ? "" : "; ") + candidate + ": " + std::strerror(errno);
    }
    throw Error("This kestrion-cli cannot " + cannot + " without its companion program " + kCompanionProgram + " (" +
                problem + ")" + advice + ".");
}

std::string CompanionHandOver::ChartPng(const TLapData&, ProgramState&, ChartView&)
{
    HandOver("write PNG images", "; write an SVG file instead");
}

void CompanionHandOver::AnalysisChartFile(const AnalysisModel&, const std::string&, int, int)
{
    HandOver("draw the analysis chart", "");
}

void CompanionHandOver::AnalysisReportFile(const AnalysisReport&, const std::string&)
{
    HandOver("draw the report", "");
}

}  // namespace kestrion::cli
