/*
 * Writes the laps of a record as CSV text, using the same run and lap limits as the charts. Names
 * pass through NameField, which converts and then quotes them, while numbers are written unquoted.
 */
#include "charts/LapCsv.h"

#include "charts/ChartFrame.h"
#include "lapdata/LapTime.h"
#include "lapdata/Windows1252.h"

namespace kestrion {

namespace {

// Quotes only text holding a comma, a quote or a line break, and doubles inner quotes: Al "Ace"
// becomes "Al ""Ace""".
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char ch : text) {
        if (ch == '"')
            quoted += '"';
        quoted += ch;
    }
    return quoted + '"';
}

// A name as the legend shows it: up to its first zero byte (replays pad names with them).
std::string NameField(std::string_view bytes)
{
    return CsvField(NameToUtf8(bytes));
}

}  // namespace

std::string LapCsv(const TLapData& lapData, std::optional<Real> trackLength)
{
    std::string csv = "run,driver,setup,lap,speed_mph,lap_time_s\r\n";
    for (int run = 1; run <= RunsToDraw(lapData); ++run) {
        // Built once per run, since both names repeat on each of its lines.
        const std::string names = NameField(lapData.Driver(run).View()) + ',' + NameField(lapData.Setup(run).View());
        for (int lap = 1; lap <= LapsToDraw(lapData, run); ++lap) {
            const Real speed = lapData.Speed(lap, run);
            std::string speedText;
            std::string timeText;
            // LapTime is reached only with a speed above zero; other laps keep their line with
            // both fields empty.
            if (speed.Value() > 0.0L) {
                speedText = ShortestText(speed.ToDouble());
                if (trackLength)
                    timeText = ShortestText(LapTime(*trackLength, speed).ToDouble());
            }
            csv += std::to_string(run) + ',' + names + ',' + std::to_string(lap) + ',' + speedText + ',' + timeText +
                   "\r\n";
        }
    }
    return csv;
}

}  // namespace kestrion
