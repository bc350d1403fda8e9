// The window program started where it cannot open its window: Qt aborts there with a core dump
// unless the program ends first with exit code 1 and a sentence that names what is missing.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "Process.h"
#include "TempDir.h"

namespace kestrion {
namespace {

struct Case {
    const char* name;
    std::vector<std::string> environment;  // a bare name removes the variable
    std::vector<testing::ResourceLimit> limits;
    std::string firstLine;  // how stderr begins
};

TEST(StartWithoutDisplay, EndsWithOneSentenceNamingTheDisplayOrLimit)
{
    const testing::TempDir home;
    const std::vector<Case> cases = {
        {"XcbWithoutDisplay",
         {"QT_QPA_PLATFORM=xcb", "DISPLAY", "WAYLAND_DISPLAY"},
         {},
         "kestrion: cannot open the window: Qt could not reach a display (platform \"xcb\", DISPLAY not set, "
         "WAYLAND_DISPLAY not set).\n"},
        {"DeadXDisplay",
         {"QT_QPA_PLATFORM", "DISPLAY=:dead", "WAYLAND_DISPLAY"},
         {},
         "kestrion: cannot open the window: Qt could not reach a display (platform Qt's default, DISPLAY \":dead\", "
         "WAYLAND_DISPLAY not set).\n"},
        {"WaylandWithoutCompositor",
         {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=nonexistent", "DISPLAY"},
         {},
         "kestrion: cannot open the window: Qt could not reach a display (platform \"wayland\", DISPLAY not set, "
         "WAYLAND_DISPLAY \"nonexistent\").\n"},
        {"TooFewFileDescriptors",
         {"QT_QPA_PLATFORM=offscreen"},
         {{RLIMIT_NOFILE, 4}},
         "kestrion: too few file descriptors are allowed (ulimit -n 4) to open the window; at least 19 are "
         "needed.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> environment{"HOME=" + home.Path(), "XDG_CONFIG_HOME=" + home.File("config")};
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        // Should the window open after all, it is ended rather than waited for.
        const auto r =
            testing::RunProcess("/usr/bin/timeout", {"-s", "KILL", "120", KESTRION_PROGRAM}, environment, c.limits);
        EXPECT_EQ(r.exitCode, 1) << r.err;  // 134: Qt aborted
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.firstLine) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

}  // namespace
}  // namespace kestrion
