// The whole import of an arbitrary replay into a record, in a program directory whose track table
// lists the replay's track. Whatever the replay holds, the import either adds one sound run or
// ends with one of the system's errors, and the record stays within its bounds; a failure before
// the run is added leaves the record as it was. The lap speeds of an added run are compared with
// the ones that the plain computation gives, store by store, from the same positions.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "FuzzInputs.h"
#include "FuzzSupport.h"
#include "import/ImportReplay.h"
#include "import/LapSpeeds.h"
#include "import/ReadReplay.h"
#include "lapdata/Errors.h"

namespace kestrion::fuzz {
namespace {

// Answers the messages that an import may show (track mismatch, full record, laps cut).
class MessagePrompts : public Prompts {
public:
    void ShowMessage(const std::string&, const std::string&) override { ++messages; }
    Answer Ask(const Question& q) override { Fail("unexpected question " + q.text); }
    void ReportError(const std::string& text) override { Fail("unexpected error report " + text); }
    std::optional<std::string> PickFile(const FileDialogRequest&) override { Fail("unexpected file dialog"); }

    int messages = 0;
};

struct Settings {
    std::int32_t lapUnits = 188546;
    Real trackLength;
    unsigned flags = 0;
};

Settings ReadSettings(const std::uint8_t* data, std::size_t size)
{
    Settings s;
    if (size > kReplayFlagsAt) {
        std::uint32_t units = 0;
        for (int i = 3; i >= 0; --i)
            units = units << 8 | data[kReplayLapUnitsAt + static_cast<std::size_t>(i)];
        s.lapUnits = static_cast<std::int32_t>(units);
        std::memcpy(s.trackLength.bytes.data(), data + kReplayTrackLengthAt, 6);
        s.flags = data[kReplayFlagsAt];
    }
    return s;
}

// The replay's track name as the reader takes it: header bytes 24..31 without the zero bytes.
std::string TrackOf(const std::uint8_t* data, std::size_t size)
{
    std::string name;
    for (std::size_t i = 24; i < 32 && i < size; ++i) {
        if (data[i] != 0)
            name += static_cast<char>(data[i]);
    }
    return name;
}

// Earlier runs of the replay's track, so that the track check passes and run insertion appends
// after them (or finds the record full).
void FillRecord(TLapData& record, const std::string& track, int runs)
{
    record.Status = kStatusSaved;
    record.TrackName.Assign(track);
    for (int run = 1; run <= runs; ++run) {
        record.Driver(run).Assign("Earlier");
        record.Setup(run).Assign("EARLY.STG");
        record.Laps(run) = 3;
        for (int lap = 1; lap <= 3; ++lap)
            record.Speed(lap, run) = Real::FromExtended(150.0L + run + lap);
        record.RunCount = run;
    }
}

// One sample's speed in mph, each of the five steps stored as a Real.
Real SampleSpeedPlainly(std::uint32_t current, std::uint32_t previous, std::int32_t lapUnits, Real trackLength)
{
    const Extended step = static_cast<Extended>(std::int64_t{current} - std::int64_t{previous});
    const Real feetPerSample = Real::FromExtended(trackLength.Value() * CheckedDivide(step, lapUnits));
    const Real feetPerSecond = Real::FromExtended(feetPerSample.Value() * 15.0L);
    const Real feetPerMinute = Real::FromExtended(feetPerSecond.Value() * 60.0L);
    const Real feetPerHour = Real::FromExtended(feetPerMinute.Value() * 60.0L);
    return Real::FromExtended(feetPerHour.Value() * kReciprocalFeetPerMile);
}

// The lap speeds of positions in driving order: a step forward adds its sample (when above 0) to
// the lap's sum, stored as a Real each time; a step back ends the lap with the mean of its
// samples (zero without one). Throws ArithmeticError where the computation overflows.
std::vector<Real> LapSpeedsPlainly(const std::vector<std::uint32_t>& positions, std::int32_t lapUnits, Real trackLength)
{
    std::vector<Real> laps;
    Real sum;
    std::uint64_t count = 0;
    for (std::size_t i = 1; i < positions.size(); ++i) {
        if (positions[i] > positions[i - 1]) {
            const Real s = SampleSpeedPlainly(positions[i], positions[i - 1], lapUnits, trackLength);
            if (s.Value() > 0.0L) {
                sum = Real::FromExtended(sum.Value() + s.Value());
                ++count;
            }
        } else if (positions[i] < positions[i - 1]) {
            laps.push_back(count == 0 ? Real{}
                                      : Real::FromExtended(CheckedDivide(sum.Value(), static_cast<Extended>(count))));
            sum = Real{};
            count = 0;
        }
    }
    return laps;
}

// The highest speed above 0 of laps 2 and up of every run, zero when there is none.
Real FastestLap(const TLapData& record)
{
    Real fastest;
    for (int run = 1; run <= record.RunCount; ++run) {
        for (int lap = 2; lap <= record.Laps(run); ++lap) {
            const Real& s = record.Speed(lap, run);
            if (s.Value() > 0.0L && s.Value() > fastest.Value())
                fastest = s;
        }
    }
    return fastest;
}

}  // namespace
}  // namespace kestrion::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kestrion;
    using namespace kestrion::fuzz;
    const Settings settings = ReadSettings(data, size);
    const std::string track = TrackOf(data, size);

    ProgramState state;
    state.ProgramDir = ScratchDir();
    state.DiagnosticsOn = (settings.flags & kFlagDiagnostics) != 0;
    WriteFile(ScratchFile("TrackDat.Dat"), "Fuzzed track: " + track + "\r\n" + std::to_string(settings.lapUnits) +
                                               "\r\n" + ShortestText(settings.trackLength.ToDouble()) + "\r\n");
    WriteFile(ScratchFile(kPpuTraceFile), std::string_view("42\r\n"));
    const std::string replayPath = ScratchFile("fuzzed.RPL");
    WriteFile(replayPath, {data, size});

    auto record = std::make_unique<TLapData>();
    ClearLapData(*record);
    if ((settings.flags & kFlagRecordFull) != 0)
        FillRecord(*record, track, kMaxRuns);
    else if ((settings.flags & kFlagRecordHoldsRun) != 0)
        FillRecord(*record, track, 1);
    const auto before = LapFileImage(*record);
    const int runsBefore = record->RunCount;

    bool runAdded = false;
    MessagePrompts prompts;
    bool failed = false;
    bool arithmeticFailure = false;
    try {
        runAdded = ImportOneReplay(state, *record, replayPath, prompts).runAdded;
    } catch (const ArithmeticError&) {
        failed = arithmeticFailure = true;
    } catch (const Error&) {
        failed = true;
    }
    // A failed import leaves RunAdded as it stood when the failure came.
    if (failed)
        runAdded = state.RunAdded;

    Require(CheckLapDataBounds(*record).empty(), "the import left counts outside the record");
    if (!runAdded) {
        Require(LapFileImage(*record) == before, "an import that added no run changed the record");
        Require(failed || prompts.messages == 1, "an import that added no run and failed in nothing said nothing");
        if (arithmeticFailure) {
            // Only the lap speeds divide and multiply before a run is added: they overflow plainly too.
            ReplayChain chain = WalkReplayBytes({data, size});
            std::reverse(chain.positions.begin(), chain.positions.end());
            try {
                LapSpeedsPlainly(chain.positions, state.LapUnits, state.TrackLength);
                Fail("the import failed in its arithmetic where the plain computation does not");
            } catch (const ArithmeticError&) {
            }
        }
        return 0;
    }
    Require(record->RunCount == runsBefore + 1, "an added run is not the next run");
    Require(record->Status == kStatusChanged, "an added run does not mark the record changed");
    Require(record->TrackName.Str() == track, "the record does not carry the replay's track");
    Require(record->Driver(record->RunCount).Str() == state.ReplayDriverName,
            "the new run does not carry the replay's driver");
    for (int run = 1; run <= runsBefore; ++run) {
        Require(record->Laps(run) == 3, "an earlier run lost its laps");
        for (int lap = 1; lap <= kMaxLaps; ++lap) {
            Require(std::memcmp(&record->Speed(lap, run), before.data() + 318 + 60 * (lap - 1) + 6 * (run - 1), 6) == 0,
                    "an earlier run's speeds changed");
        }
    }
    // The run that came in holds the lap speeds of the replay's positions, the first 200 of them.
    ReplayChain chain = WalkReplayBytes({data, size});
    std::reverse(chain.positions.begin(), chain.positions.end());
    const std::vector<Real> laps = LapSpeedsPlainly(chain.positions, state.LapUnits, state.TrackLength);
    const int run = record->RunCount;
    Require(!chain.damaged, "a run was added from a damaged replay");
    Require(record->Laps(run) == std::min<std::size_t>(laps.size(), kMaxLaps), "the run has not the replay's laps");
    Require((laps.size() > kMaxLaps) == (prompts.messages == 1), "the user was not told, or wrongly told, of laps cut");
    for (int lap = 1; lap <= record->Laps(run); ++lap) {
        if (!(record->Speed(lap, run) == laps[static_cast<std::size_t>(lap - 1)]))
            Fail("lap " + std::to_string(lap) + " holds " + ShortestText(record->Speed(lap, run).ToDouble()) +
                 " mph, the plain computation gives " +
                 ShortestText(laps[static_cast<std::size_t>(lap - 1)].ToDouble()));
    }
    if (!failed) {
        Require(!FileExists(ScratchFile(kPositionWorkFile)) && !FileExists(ScratchFile(kSpeedWorkFile)),
                "a finished import left its work files");
        Require(state.MaxSpeed == FastestLap(*record), "the speed range is not the one of the record with the new run");
    }
    return 0;
}
