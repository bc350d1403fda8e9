#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrion::testing {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A resource limit (RLIMIT_NOFILE, ...) set in the child before it starts the program.
struct ResourceLimit {
    int resource = 0;
    std::uint64_t value = 0;
};

// Runs a program with the arguments and extra environment entries ("NAME=value"; a bare "NAME"
// removes the variable), waits for it and returns its exit code (128 + the signal that ended it)
// and everything it wrote. With limits the program inherits no descriptor but its standard ones.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment = {},
                         const std::vector<ResourceLimit>& limits = {});

}  // namespace kestrion::testing
