// Writes the sample replays bundled in data/samples, made by our own replay writer.
// Usage: kestrion-make-samples OUTDIR
#include "ReplayWriter.h"

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace {

using kestrion::testing::ReplaySpec;
using kestrion::testing::SpeedProfile;

struct Sample {
    const char* file;
    const char* driver;
    double baseMph;      // the run's typical lap speed
    double fadeMph;      // speed lost per lap as the tyres wear
    std::uint32_t seed;  // varies the laps a little, the same way on every machine
};

// A small deterministic generator: the samples must come out byte for byte the same everywhere.
double Jitter(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 24) - 0.5;
}

ReplaySpec MakeReplay(const Sample& s)
{
    SpeedProfile profile;
    profile.lapUnits = 188546;
    profile.trackLengthFeet = 8131.2;
    profile.startFraction = 0.62;  // the replay starts on the back straight
    std::uint32_t state = s.seed;
    profile.lapSpeedsMph.push_back(s.baseMph - 25.0);  // lap 1: out of the pits
    for (int lap = 2; lap <= 12; ++lap)
        profile.lapSpeedsMph.push_back(s.baseMph - s.fadeMph * lap + 1.6 * Jitter(state));
    ReplaySpec spec = ReplaySpec::Named("kestrel", s.driver);
    const auto positions = kestrion::testing::PositionsFromProfile(profile);
    for (std::size_t i = 0; i < positions.size(); ++i)
        spec.records.push_back({positions[i], static_cast<std::uint16_t>(40 + (i * 7) % 11)});
    return spec;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "Usage: kestrion-make-samples OUTDIR\n";
        return 64;
    }
    const std::string dir = argv[1];
    const Sample samples[] = {
        {"kestrel-baseline.RPL", "Sam Sample", 178.0, 0.10, 11},
        {"kestrel-loose.RPL", "Sam Sample", 179.2, 0.22, 23},
        {"kestrel-tight.RPL", "Sam Sample", 176.8, 0.04, 37},
    };
    try {
        for (const auto& s : samples)
            kestrion::testing::WriteReplay(dir + "/" + s.file, MakeReplay(s));
    } catch (const std::exception& e) {
        std::cerr << "kestrion-make-samples: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
