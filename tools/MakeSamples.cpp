// Writes the sample replays bundled in data/samples, made by our own replay writer, and a lap
// file of the three runs imported with their setups.
// Usage: kestrion-make-samples OUTDIR
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "TempDir.h"
#include "import/ImportReplay.h"
#include "lapdata/LapFile.h"
#include "lapdata/Prompts.h"

namespace {

using kestrion::testing::ReplaySpec;
using kestrion::testing::SpeedProfile;

struct Sample {
    const char* file;
    const char* setup;
    const char* driver;
    double baseMph;       // the run's typical lap speed
    double fadeMph;       // speed lost per lap as the tyres wear
    std::uint32_t seed;   // varies the laps a little, the same way on every machine
    double cornerDepths;  // how much the setup slows the car in the corners, 1 for the baseline
};

// The four corners of the kestrel track, as the baseline setup takes them: a medium turn 1 at the
// end of the front straight, a tight, slow turn 2 onto the long back straight, a long, fast turn 3
// and a sharper turn 4 onto the front straight, on which the line lies.
SpeedProfile::Corner KestrelCorner(int turn, double depths)
{
    switch (turn) {
        case 1:
            return {0.16, 0.14 * depths, 0.06, 0.05};
        case 2:
            return {0.36, 0.22 * depths, 0.04, 0.06};
        case 3:
            return {0.76, 0.09 * depths, 0.08, 0.07};
        default:
            return {0.91, 0.15 * depths, 0.04, 0.04};
    }
}

// A small deterministic generator: the samples must come out byte for byte the same everywhere.
double Jitter(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 24) - 0.5;
}

// How much a corner's depth varies from lap to lap, as a share of it, either way.
constexpr double kCornerVariation = 0.08;
// Offsets a run's seed for the corners' generator.
constexpr std::uint32_t kCornerSeed = 1000;

ReplaySpec MakeReplay(const Sample& s)
{
    SpeedProfile profile;
    profile.lapUnits = 188546;
    profile.trackLengthFeet = 8131.2;
    profile.startFraction = 0.62;  // the replay starts on the back straight
    for (int turn = 1; turn <= 4; ++turn)
        profile.corners.push_back(KestrelCorner(turn, s.cornerDepths));
    std::uint32_t state = s.seed;
    profile.lapSpeedsMph.push_back(s.baseMph - 25.0);  // lap 1: out of the pits
    for (int lap = 2; lap <= 12; ++lap)
        profile.lapSpeedsMph.push_back(s.baseMph - s.fadeMph * lap + 1.6 * Jitter(state));
    // The driver takes each corner a little differently on every lap, up to 8% deeper or shallower,
    // so that no lap is best everywhere. A generator of its own leaves the lap speeds as they were.
    std::uint32_t cornerState = s.seed + kCornerSeed;
    for (std::size_t lap = 0; lap < profile.lapSpeedsMph.size(); ++lap) {
        std::vector<double> factors;
        for (std::size_t corner = 0; corner < profile.corners.size(); ++corner)
            factors.push_back(1.0 + kCornerVariation * 2.0 * Jitter(cornerState));
        profile.lapDepthFactors.push_back(factors);
    }
    ReplaySpec replaySpec = ReplaySpec::Named("kestrel", s.driver);
    const auto positions = kestrion::testing::PositionsFromProfile(profile);
    for (std::size_t i = 0; i < positions.size(); ++i)
        replaySpec.records.push_back({positions[i], static_cast<std::uint16_t>(40 + (i * 7) % 11)});
    return replaySpec;
}

// Nothing is asked while the samples are made; a message would mean a fault in them.
class NoPrompts : public kestrion::Prompts {
public:
    void ShowMessage(const std::string& title, const std::string& text) override { Fail(title + ": " + text); }
    kestrion::Answer Ask(const kestrion::Question& q) override { Fail(q.text); }
    void ReportError(const std::string& text) override { Fail(text); }
    std::optional<std::string> PickFile(const kestrion::FileDialogRequest&) override { Fail("file dialog"); }

private:
    [[noreturn]] static void Fail(const std::string& what) { throw std::runtime_error("unexpected: " + what); }
};

// Imports the replays into one lap file, as a driver would with the window.
void WriteLapFile(const std::string& dir, const std::vector<Sample>& samples, const std::string& lapFile)
{
    kestrion::testing::TempDir programDir;
    programDir.Write("TrackDat.Dat", "kestrel\r\n188546\r\n8131.2\r\n");
    kestrion::ProgramState state;
    state.ProgramDir = programDir.Path();
    NoPrompts prompts;
    auto data = std::make_unique<kestrion::TLapData>();
    kestrion::ClearLapData(*data);
    for (const auto& s : samples) {
        if (!kestrion::ImportOneReplay(state, *data, dir + "/" + s.file, prompts).runAdded)
            throw std::runtime_error(std::string("not imported: ") + s.file);
        data->Setup(data->RunCount).Assign(s.setup);
    }
    kestrion::WriteLapFileAtomically(dir + "/" + lapFile, *data);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "Usage: kestrion-make-samples OUTDIR\n";
        return 64;
    }
    const std::string dir = argv[1];
    const std::vector<Sample> samples = {
        // LOOSE carries more speed through the corners and less to the ends of the straights, TIGHT
        // the opposite; the lap speeds decide which is faster over the lap.
        {"kestrel-baseline.RPL", "BASELINE.STG", "Sam Sample", 178.0, 0.10, 11, 1.0},
        {"kestrel-loose.RPL", "LOOSE.STG", "Sam Sample", 179.2, 0.22, 23, 0.6},
        {"kestrel-tight.RPL", "TIGHT.STG", "Sam Sample", 176.8, 0.04, 37, 1.4},
    };
    try {
        for (const auto& s : samples)
            kestrion::testing::WriteReplay(dir + "/" + s.file, MakeReplay(s));
        WriteLapFile(dir, samples, "kestrel-setups.LAP");
    } catch (const std::exception& e) {
        std::cerr << "kestrion-make-samples: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
