#include "import/TrackLearning.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "import/Refusal.h"
#include "import/ReplayFile.h"
#include "import/TextItems.h"
#include "import/TrackTable.h"
#include "lapdata/Errors.h"
#include "lapdata/OutputFile.h"
#include "lapdata/Windows1252.h"

namespace kestrion {

namespace {

// Track names are Windows-1252; messages are UTF-8.
std::string QuotedName(std::string_view bytes)
{
    return Quoted(Windows1252ToUtf8(bytes));
}

std::string_view TrimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

Extended Median(std::vector<Extended> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}

// The replay's file name alone, with control bytes shown as "?" so that the remark stays on its line.
std::string RemarkName(const std::string& replayPath)
{
    const auto slash = replayPath.rfind('/');
    std::string name = slash == std::string::npos ? replayPath : replayPath.substr(slash + 1);
    for (char& c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            c = '?';
    }
    return name;
}

// Up to six decimals, without trailing zeros: a millionth of a foot is far below any lap's precision.
std::string LengthText(Extended feet)
{
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, feet, std::chars_format::fixed, 6);
    (void)ec;  // 64 characters hold every length that ParseLapLength accepts
    std::string result(text, end);
    result.erase(result.find_last_not_of('0') + 1);
    if (result.back() == '.')
        result.pop_back();
    return result;
}

// The table as it stands; empty when it does not exist yet.
std::string ReadExistingTable(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return {};
        throw IoError(DescribeIoFailure("read the track table", path, errno));
    }
    return ReadWholeFile(path, "track table", kTrackTableLimit);
}

}  // namespace

LapUnitsEstimate EstimateLapUnits(std::span<const std::uint32_t> p)
{
    LapUnitsEstimate result;
    if (p.size() < 2)
        return result;
    const std::int64_t highest = *std::max_element(p.begin(), p.end());
    const std::int64_t halfLap = highest / 2;
    // The mean of the two steps is off the step across the line by at most half their difference;
    // allowing a thousandth of a lap keeps each estimate within a twentieth of a percent.
    const std::int64_t steadiness = std::max<std::int64_t>(highest / 1000, 2);

    std::vector<Extended> estimates;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        const std::int64_t last = p[i];
        const std::int64_t first = p[i + 1];
        // A small fall is a car rolling back, not a new lap.
        if (last - first <= halfLap)
            continue;
        ++result.crossingsSeen;
        if (i == 0 || i + 2 >= p.size())
            continue;
        const std::int64_t before = last - p[i - 1];
        const std::int64_t after = p[i + 2] - first;
        // A standstill gives a step of 0 and a roll-back a negative one; a step of half a lap or
        // more is a neighbouring crossing, forwards or backwards.
        if (before <= 0 || after <= 0 || before >= halfLap || after >= halfLap)
            continue;
        if (std::abs(after - before) > steadiness)
            continue;
        // The first position after the line lies within one step of it.
        if (first > std::max(before, after))
            continue;
        estimates.push_back(static_cast<Extended>(last - first) + static_cast<Extended>(before + after) / 2);
    }
    result.crossingsUsed = estimates.size();
    if (!estimates.empty())
        result.lapUnits = static_cast<std::int32_t>(std::llround(Median(std::move(estimates))));
    return result;
}

LearnedTrack LearnTrackFromReplay(const std::string& replayPath)
{
    ReplayFile replay(replayPath);
    LearnedTrack learned;
    learned.trackName = replay.TrackName().Str();
    std::vector<std::uint32_t> positions;
    replay.WalkRecords([&](std::uint32_t v) { positions.push_back(v); });
    // The walk runs from the last record back.
    std::reverse(positions.begin(), positions.end());

    const LapUnitsEstimate estimate = EstimateLapUnits(positions);
    if (estimate.crossingsSeen == 0)
        throw Refusal("The replay " + Quoted(replayPath) +
                      " never crosses the line, so it cannot teach the position units of one lap of its track.");
    if (!estimate.lapUnits)
        throw Refusal("None of the " + std::to_string(estimate.crossingsSeen) +
                      " crossings of the line in the replay " + Quoted(replayPath) +
                      " can be measured: each lies at its first or last sample, at a standstill, in a roll-back or "
                      "in a sharp change of speed. A replay of a few laps at speed can teach the track.");
    learned.lapUnits = *estimate.lapUnits;
    learned.crossingsUsed = estimate.crossingsUsed;
    return learned;
}

bool CanHaveTrackEntry(std::string_view trackName)
{
    return !trackName.empty() && trackName.find_first_of("\r\n") == std::string_view::npos;
}

std::optional<std::size_t> LineListingTrack(std::string_view tableText, std::string_view trackName)
{
    TextLines lines(tableText);
    while (const auto line = lines.Next()) {
        if (line->find(trackName) != std::string_view::npos)
            return lines.LineNumber();
    }
    return std::nullopt;
}

std::optional<Extended> ParseLapLength(std::string_view text)
{
    text = TrimBlanks(text);
    Extended factor = 1;
    if (text.size() > 2) {
        const std::string_view unit = text.substr(text.size() - 2);
        if ((unit[0] == 'm' || unit[0] == 'M') && (unit[1] == 'i' || unit[1] == 'I')) {
            factor = 5280;
            text = TrimBlanks(text.substr(0, text.size() - 2));
        }
    }
    const auto number = ParseNumber(text);
    if (!number)
        return std::nullopt;
    const Extended feet = *number * factor;
    if (!(feet >= 1 && feet <= 5280 * 1000))
        return std::nullopt;
    return feet;
}

std::optional<std::int32_t> ParseLapUnits(std::string_view text)
{
    const auto units = ParseInteger(TrimBlanks(text));
    if (!units || *units < 1 || *units > kMaxLapUnits)
        return std::nullopt;
    return units;
}

std::string TrackEntryText(const TrackEntry& entry)
{
    if (!CanHaveTrackEntry(entry.trackName))
        throw Refusal("The track name " + QuotedName(entry.trackName) +
                      " cannot have an entry of its own in the track table: " +
                      (entry.trackName.empty() ? "every line contains the empty name." : "it holds a line end."));
    return entry.trackName + "    learned from " + Quoted(RemarkName(entry.replayPath)) + " on " + entry.date + "\r\n" +
           std::to_string(entry.lapUnits) + "\r\n" + LengthText(entry.lengthFeet) + "\r\n";
}

std::string TodayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text, n);
}

void AppendTrackEntry(const std::string& tablePath, std::string_view trackName, std::string_view entryText)
{
    std::string text = ReadExistingTable(tablePath);
    if (const auto line = LineListingTrack(text, trackName))
        throw Refusal("The track " + QuotedName(trackName) + " is already in the track table " + Quoted(tablePath) +
                      " (line " + std::to_string(*line) + " contains it); nothing was added.");

    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        text += "\r\n";
    text += entryText;

    WriteFileAtomically(tablePath, text, "the track table");
}

}  // namespace kestrion
