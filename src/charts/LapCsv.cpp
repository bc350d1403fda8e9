#include "charts/LapCsv.h"

#include "charts/ChartFrame.h"
#include "lapdata/LapTime.h"

namespace kestrion {

namespace {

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
    return CsvField(Latin1ToUtf8(bytes.substr(0, bytes.find('\0'))));
}

}  // namespace

std::string Latin1ToUtf8(std::string_view latin1)
{
    std::string utf8;
    utf8.reserve(latin1.size());
    for (const char ch : latin1) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            utf8 += ch;
        } else {
            utf8 += static_cast<char>(0xC0 | (b >> 6));
            utf8 += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return utf8;
}

std::string LapCsv(const TLapData& lapData, std::optional<Real> trackLength)
{
    std::string csv = "run,driver,setup,lap,speed_mph,lap_time_s\r\n";
    for (int run = 1; run <= RunsToDraw(lapData); ++run) {
        const std::string names = NameField(lapData.Driver(run).View()) + ',' + NameField(lapData.Setup(run).View());
        for (int lap = 1; lap <= LapsToDraw(lapData, run); ++lap) {
            const Real speed = lapData.Speed(lap, run);
            std::string speedText;
            std::string timeText;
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
