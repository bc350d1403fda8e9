#include "cli/CompanionHandOver.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "lapdata/Errors.h"
#include "lapdata/ProcessLimits.h"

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

// Under an address space limit (ulimit -v) the dynamic loader may fail to map the companion's
// libraries; it then ends the companion with exit code 127 and names a library, after this process
// has given its place to the companion. A trial start tells beforehand: the loader's message when
// it could not load the companion for lack of memory, empty otherwise (no limit, or it loaded).
std::string LoaderShortOfMemory(const std::string& candidate)
{
    if (AddressSpaceLimit().empty())
        return {};
    int pipeEnds[2] = {-1, -1};
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {};
    std::vector<char*> argv{const_cast<char*>(candidate.c_str()), const_cast<char*>(kCompanionTrialArgument), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], 2);
        ::execv(candidate.c_str(), argv.data());
        ::_exit(126);
    }
    ::close(pipeEnds[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n = 0; pid > 0 && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0 && said.size() < 4096)
            said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 127)
        return {};
    const bool memory = said.find("failed to map segment") != std::string::npos ||
                        said.find("annot allocate memory") != std::string::npos;
    while (!said.empty() && (said.back() == '\n' || said.back() == ' '))
        said.pop_back();
    return memory ? ForDisplay(said) : std::string();
}

// "There is not enough memory to start kestrion-cli's companion program …, which would <cannot>".
std::string NoMemoryToStart(const std::string& cannot)
{
    return "There is not enough memory to start kestrion-cli's companion program " + std::string(kCompanionProgram) +
           ", which would " + cannot;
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

std::string CompanionFailure(const std::string& cannot, const std::string& advice,
                             const std::vector<std::pair<std::string, int>>& failures)
{
    std::string problem = failures.empty() ? "the program's own folder cannot be read from /proc/self/exe" : "";
    bool memory = false;
    bool descriptors = false;
    for (const auto& [candidate, error] : failures) {
        problem += (problem.empty() ? "" : "; ") + candidate + ": " + std::strerror(error);
        // The kernel gives E2BIG when the arguments and environment do not fit the new program's
        // stack, which its limit (ulimit -s) sets.
        memory = memory || error == ENOMEM || error == E2BIG;
        descriptors = descriptors || error == EMFILE || error == ENFILE;
    }
    const std::string program(kCompanionProgram);
    const std::string reason = " (" + problem + ")" + advice + ".";
    if (memory)
        return NoMemoryToStart(cannot) + reason;
    if (descriptors)
        return "Too many files are open to start kestrion-cli's companion program " + program + ", which would " +
               cannot + reason;
    return "This kestrion-cli cannot " + cannot + " without its companion program " + program + reason;
}

void CompanionHandOver::HandOver(const std::string& cannot, const std::string& advice) const
{
    // What this process printed must come before what the companion prints.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);

    std::vector<std::pair<std::string, int>> failures;
    for (const std::string& candidate : CompanionCandidates(ProgramPath())) {
        if (const std::string loader = LoaderShortOfMemory(candidate); !loader.empty()) {
            throw Error(NoMemoryToStart(cannot) + ": " + AddressSpaceLimit() + " and its libraries do not fit (" +
                        loader + ")" + advice + ".");
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(candidate.c_str()));
        for (const std::string& arg : m_args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(candidate.c_str(), argv.data());
        // Only reached when the companion could not be started.
        failures.emplace_back(candidate, errno);
    }
    throw Error(CompanionFailure(cannot, advice, failures));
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
