/*
 * Compares the whole CSV text that LapCsv builds from a lap record, including the quoting, the
 * conversion of names to UTF-8, the CRLF line ends and the fields left empty. The optional track
 * length decides whether lap times can be filled in.
 */
#include <gtest/gtest.h>

#include <string>

#include "ChartFixture.h"
#include "charts/LapCsv.h"
#include "lapdata/LapTime.h"

namespace kestrion {
namespace {

using LapCsvOf = testing::ChartFixture;

TEST_F(LapCsvOf, OneLinePerLapWithQuotedUtf8NamesAndEmptyFieldsWithoutSpeed)
{
    AddRun({150, 0, 160}, "Ann, Jr.", "He said \"go\"");
    // The explicit length 6 keeps the two trailing zero bytes in the name; the output has to stop
    // before them.
    AddRun({144}, std::string("B\xE9la\0\0", 6), "LOOSE.STG");
    AddRun({});  // a run without laps has no line
    // This line break never reaches the output, since run 3 has no laps.
    data->Driver(3).Assign("Cy\r\nDee");
    // With a length of 5280 the time is 3600 / speed: 150 gives 24, 160 gives 22.5 and 144 gives
    // 25.
    EXPECT_EQ(LapCsv(*data, Real::FromExtended(5280.0L)),
              "run,driver,setup,lap,speed_mph,lap_time_s\r\n"
              "1,\"Ann, Jr.\",\"He said \"\"go\"\"\",1,150,24\r\n"
              "1,\"Ann, Jr.\",\"He said \"\"go\"\"\",2,,\r\n"
              "1,\"Ann, Jr.\",\"He said \"\"go\"\"\",3,160,22.5\r\n"
              "2,B\xC3\xA9la,LOOSE.STG,1,144,25\r\n");
}

TEST_F(LapCsvOf, NumbersAreTheStoredValuesAndTimesNeedTheTrack)
{
    AddRun({0, 175.234L}, "Ann");
    const std::string speed = ShortestText(data->Speed(2, 1).ToDouble());
    EXPECT_EQ(speed, "175.23399999993853") << "the Real's own value, not the text it came from";
    EXPECT_EQ(LapCsv(*data, std::nullopt),
              "run,driver,setup,lap,speed_mph,lap_time_s\r\n"
              "1,Ann,,1,,\r\n"
              "1,Ann,,2," +
                  speed + ",\r\n");
    // The expected time comes from LapTime itself, so this checks that the column carries that
    // value in its shortest text, not the formula.
    const std::string time = ShortestText(LapTime(state.TrackLength, data->Speed(2, 1)).ToDouble());
    EXPECT_EQ(LapCsv(*data, state.TrackLength),
              "run,driver,setup,lap,speed_mph,lap_time_s\r\n"
              "1,Ann,,1,,\r\n"
              "1,Ann,,2," +
                  speed + "," + time + "\r\n");
}

TEST_F(LapCsvOf, AnEmptyRecordIsTheHeaderAlone)
{
    ClearLapData(*data);
    EXPECT_EQ(LapCsv(*data, state.TrackLength), "run,driver,setup,lap,speed_mph,lap_time_s\r\n");
}

}  // namespace
}  // namespace kestrion
