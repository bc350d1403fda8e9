#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Process.h"
#include "TempDir.h"

namespace kestrion {
namespace {

std::vector<char> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The replays shipped in data/samples are exactly what our own replay writer makes.
TEST(BundledSamples, AreTheReplayWritersOutput)
{
    testing::TempDir dir;
    const auto made = testing::RunProcess(KESTRION_MAKE_SAMPLES, {dir.Path()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const auto bundled = std::filesystem::path(KESTRION_SAMPLES_DIR) / entry.path().filename();
        ASSERT_TRUE(std::filesystem::exists(bundled)) << bundled;
        EXPECT_EQ(ReadFile(entry.path()), ReadFile(bundled)) << bundled << " differs from the writer's output";
        ++compared;
    }
    EXPECT_GT(compared, 0u);
}

}  // namespace
}  // namespace kestrion
