#pragma once

#include <benchmark/benchmark.h>

namespace kestrion::bench {

// Runs the benchmarks that the arguments select; an argument it does not know fails the run
// instead of being ignored.
inline int RunBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace kestrion::bench
