#pragma once

#include <string>
#include <vector>

namespace kestrion::testing {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with the arguments and extra environment entries ("NAME=value"), waits for it
// and returns its exit code and everything it wrote.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment = {});

}  // namespace kestrion::testing
