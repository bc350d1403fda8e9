// A lap file from elsewhere and everything that reads it: the checked load of the Open command,
// the speed range, both charts on a checking canvas, the data that "kestrion-cli show" prints and
// the deletion of a run, the run statistics and the verdict. A record that fails the bounds check is drawn as well,
// since the charts promise to stay within the record whatever its counts say.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "FuzzInputs.h"
#include "FuzzSupport.h"
#include "analysis/RunStats.h"
#include "analysis/Verdict.h"
#include "charts/ChartFrame.h"
#include "charts/TimeChart.h"
#include "import/RunInsertion.h"
#include "lapdata/Errors.h"
#include "lapdata/LapFile.h"
#include "lapdata/LapTime.h"
#include "lapdata/RunDeletion.h"

namespace kestrion::fuzz {
namespace {

// Track lengths that a track table may hold, from the usual to the extremes of a Real.
Real TrackLengthChoice(std::uint8_t choice)
{
    switch (choice % 6) {
        case 0:
            return ProgramState{}.TrackLength;  // 8131.2
        case 1:
            return Real::FromExtended(5280.0L);
        case 2:
            return Real{};  // zero
        case 3:
            return Real::FromBytes({0x01, 0, 0, 0, 0, 0});  // the smallest, 2^-128
        case 4:
            return Real::FromBytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});  // the largest
        default:
            return Real::FromExtended(-8131.2L);
    }
}

void DrawBothCharts(const TLapData& record, ProgramState& state, unsigned hidden)
{
    // The speed chart, the lap-time chart, and the lap-time chart for a mode value of neither.
    const struct {
        std::uint8_t mode;
        char separator;
    } redraws[] = {{1, '.'}, {0, ','}, {7, '.'}};
    for (const auto& redraw : redraws) {
        state.PlotMode = redraw.mode;
        CheckingCanvas canvas;
        CheckingView view(hidden, redraw.separator);
        try {
            PlotButtonClick(ChartContext{&record, state, canvas, view, redraw.separator});
        } catch (const ArithmeticError&) {
            // Lap times that overflow a Real end the redraw with an error report.
            Require(redraw.mode != 1, "the speed chart cannot fail, yet it threw");
        }
    }
}

void RequireReadsBack(double value, const char* what)
{
    const std::string text = ShortestText(value);
    double back = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    if (ec != std::errc{} || end != text.data() + text.size() || back != value)
        Fail(std::string("a printed ") + what + " \"" + text + "\" does not read back as the stored value");
}

// What "show" prints for each run: the names, every lap speed and the time of every lap with a
// speed, as the shortest texts that read back as the stored values.
void CheckShownData(const TLapData& record, Real trackLength)
{
    Require(record.TrackName.Str().size() <= 8, "a track name longer than its field");
    for (int run = 1; run <= record.RunCount; ++run) {
        Require(record.Driver(run).Str().size() <= 15 && record.Setup(run).Str().size() <= 12,
                "a name longer than its field");
        for (int lap = 1; lap <= record.Laps(run); ++lap) {
            const Real speed = record.Speed(lap, run);
            RequireReadsBack(speed.ToDouble(), "lap speed");
            if (!(speed.Value() > 0.0L))
                continue;
            try {
                RequireReadsBack(LapTime(trackLength, speed).ToDouble(), "lap time");
            } catch (const ArithmeticError&) {
                // A lap time too large for a Real is an error of the command, not a printed value.
            }
        }
    }
}

bool Finite(const std::optional<double>& value)
{
    return !value || std::isfinite(*value);
}

// The statistics window and "compare" for every run, whatever its laps: figures exist or are
// empty, and none is NaN or infinite.
void CheckStatistics(const TLapData& record, Real trackLength)
{
    try {
        const RecordStats stats = ComputeRunStats(record, trackLength);
        for (const RunStats& run : stats.runs) {
            Require(run.cleanLaps <= run.laps, "more clean laps than laps that count");
            Require(run.figures.has_value() == (run.cleanLaps > 0), "figures without a clean lap, or none with one");
        }
        const RecordVerdict verdict = ComputeVerdict(record, trackLength, {});
        for (const RunVerdict& v : verdict.runs) {
            for (const auto& value : {v.mean, v.sd, v.diff, v.df, v.p, v.pHolm, v.pTost, v.hlShift})
                Require(Finite(value), "a verdict figure that is not a number");
            Require(!v.p || (*v.p >= 0 && *v.p <= 1 && *v.pHolm >= *v.p && *v.pHolm <= 1), "a p outside 0 to 1");
            Require(!v.lapsNeeded || (*v.lapsNeeded >= 2 && *v.lapsNeeded <= 10000), "laps needed out of range");
        }
    } catch (const ArithmeticError&) {
        // A lap time too large for a Real ends the statistics with an error report, as the chart.
    }
}

void CheckDeletion(TLapData record, int run)
{
    const int held = record.RunCount;
    const bool deleted = DeleteRun(record, run);
    Require(deleted == (run >= 1 && run <= held), "a run was deleted that is not held, or a held one was not");
    Require(CheckLapDataBounds(record).empty(), "a deletion left counts outside the record");
    if (deleted)
        Require(record.RunCount == held - 1, "a deletion did not remove exactly one run");
}

}  // namespace
}  // namespace kestrion::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kestrion;
    using namespace kestrion::fuzz;
    const std::string path = ScratchFile("fuzzed.LAP");
    WriteFile(path, {data, size});

    // The image as the Open command reads it: the leading 12,320 bytes, zeros after a short file.
    auto image = std::make_unique<TLapData>();
    LoadLapFileImage(*image, data, size);
    const std::string fault = CheckLapDataBounds(*image);
    unsigned controls = 0;
    if (size >= kLapControlsAt + 2)
        controls = data[kLapControlsAt] | data[kLapControlsAt + 1] << 8;

    auto record = std::make_unique<TLapData>();
    ClearLapData(*record);
    record->Status = kStatusChanged;
    record->RunCount = 3;
    const auto previous = LapFileImage(*record);
    try {
        LoadCheckedLapFile(path, *record);
        Require(fault.empty(), "a lap file with counts outside the record was opened");
        Require(std::memcmp(record.get(), image.get(), kLapDataSize) == 0,
                "the opened record is not the file's leading bytes");
    } catch (const FormatError&) {
        Require(!fault.empty(), "a lap file with sound counts was refused");
        Require(LapFileImage(*record) == previous, "a refused lap file changed the record");
    }

    ProgramState state;
    state.TrackLength = TrackLengthChoice(size > kLapTrackLengthChoiceAt ? data[kLapTrackLengthChoiceAt] : 0);
    if (fault.empty()) {
        try {
            FindSpeedRange(*image, state);
        } catch (const ArithmeticError&) {
            // A lap time too large for a Real; the charts then work with the values so far.
        }
        CheckShownData(*image, state.TrackLength);
        CheckStatistics(*image, state.TrackLength);
        CheckDeletion(*image, static_cast<int>(controls >> 10 & 15u));
    } else {
        try {
            FindSpeedRange(*image, state);
            Fail("the speed range was found for a record with counts outside it");
        } catch (const FormatError&) {
        }
    }
    DrawBothCharts(*image, state, controls & 0x3FFu);
    return 0;
}
