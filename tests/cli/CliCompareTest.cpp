#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Process.h"
#include "ReplayWriter.h"
#include "StatsLapFile.h"
#include "StatsRecordCli.h"
#include "TempDir.h"

namespace kestrion {
namespace {

// Compares JSON text character by character, except that numbers are compared as values within a
// relative tolerance, so that figures found independently (to about 15 digits) can stand in the
// expectation.
void ExpectJsonNear(const std::string& actual, const std::string& expected, double tolerance)
{
    const auto startsNumber = [](const std::string& text, std::size_t at) {
        return std::isdigit(static_cast<unsigned char>(text[at])) ||
               (text[at] == '-' && at + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1])));
    };
    std::size_t a = 0;
    std::size_t e = 0;
    while (a < actual.size() && e < expected.size()) {
        if (startsNumber(actual, a) && startsNumber(expected, e)) {
            char* aEnd = nullptr;
            char* eEnd = nullptr;
            const double x = std::strtod(actual.c_str() + a, &aEnd);
            const double y = std::strtod(expected.c_str() + e, &eEnd);
            ASSERT_LE(std::fabs(x - y), tolerance * std::max(1.0, std::fabs(y)))
                << "at " << actual.substr(0, a) << "\n got " << actual.substr(a, 30) << "\nwant "
                << expected.substr(e, 30);
            a = static_cast<std::size_t>(aEnd - actual.c_str());
            e = static_cast<std::size_t>(eEnd - expected.c_str());
            continue;
        }
        ASSERT_EQ(actual[a], expected[e]) << "at " << actual.substr(0, a + 1) << "\nwant ..." << expected.substr(e, 60);
        ++a;
        ++e;
    }
    EXPECT_EQ(actual.substr(a), expected.substr(e));
}

// The statistics record of StatsLapFile.h: run 1 has the clean laps 2, 3 and 6 of 30, 32 and 30 s,
// run 2 the laps 2 to 4 of 28.125, 30 and 30 s (the lower mean: the reference), run 3 none.
class CliCompare : public testing::StatsRecordCli {};

TEST_F(CliCompare, JsonGivesEveryFigureAndNullWhereNoneExists)
{
    const auto result = Cli({"compare", dir.File("s.LAP"), "--json", "--gap", "1", "--window", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Run 1 against run 2, worked independently in double precision with the standard library
    // (Student's t through the incomplete beta function, the noncentral t by integrating over the
    // chi distribution): d = 31/24, se = 0.91382, df = 3.98345; power 0.78625 at 20 laps and
    // 0.80652 at 21 for a gap of 1 s with the pooled deviation 1.11920. The shift is the median of
    // the nine differences (1.875); the fall-off slopes are 2, 0 and -2/3 (laps 2, 3, 6) and
    // 1.875, 0.9375 and 0 (laps 2 to 4), and with three laps Sen's interval spans all three.
    // Window speeds are 7200 / total mph.
    ExpectJsonNear(
        result.out,
        "{\"track\": \"tst\", \"reference\": 2, \"margin\": 0.1, \"gap\": 1, \"window\": 2, "
        "\"headline\": \"TIGHT.STG (run 2) is the fastest. LOOSE.STG (run 1): inconclusive; about 18 more "
        "clean laps in each run would tell a 1.000 s gap. unnamed setup (run 3): not enough laps; a run "
        "needs 2 clean laps to be compared.\", \"runs\": ["
        "{\"run\": 1, \"driver\": \"Ann\", \"setup\": \"LOOSE.STG\", \"clean_laps\": 3, "
        "\"mean\": 30.666666666666668, \"sd\": 1.1547005383792515, \"diff\": 1.2916666666666667, "
        "\"ci95\": [-1.2496697545203825, 3.8330030878537182], \"df\": 3.9834539991907785, "
        "\"p\": 0.23068117519241854, \"p_holm\": 0.23068117519241854, \"p_tost\": 0.8687670462664161, "
        "\"hl_shift\": 1.875, \"verdict\": \"inconclusive\", \"laps_needed\": 21, \"laps_to_drive\": 18, "
        "\"falloff\": {\"slope\": 0, \"ci95\": [-0.66666666666666663, 2]}, "
        "\"best_window\": {\"first_lap\": 2, \"laps\": 2, \"total_time\": 62, \"mean_time\": 31, "
        "\"avg_speed_mph\": 116.12903225806451}}, "
        "{\"run\": 2, \"driver\": \"Bob\", \"setup\": \"TIGHT.STG\", \"clean_laps\": 3, "
        "\"mean\": 29.375, \"sd\": 1.0825317547305484, \"diff\": null, \"ci95\": null, \"df\": null, "
        "\"p\": null, \"p_holm\": null, \"p_tost\": null, \"hl_shift\": null, \"verdict\": \"reference\", "
        "\"laps_needed\": null, \"laps_to_drive\": null, \"falloff\": {\"slope\": 0.9375, \"ci95\": [0, 1.875]}, "
        "\"best_window\": {\"first_lap\": 2, \"laps\": 2, \"total_time\": 58.125, \"mean_time\": 29.0625, "
        "\"avg_speed_mph\": 123.87096774193549}}, "
        "{\"run\": 3, \"driver\": \"Cy\", \"setup\": \"\", \"clean_laps\": 0, \"mean\": null, "
        "\"sd\": null, \"diff\": null, \"ci95\": null, \"df\": null, \"p\": null, \"p_holm\": null, "
        "\"p_tost\": null, \"hl_shift\": null, \"verdict\": \"not enough laps\", \"laps_needed\": null, "
        "\"laps_to_drive\": null, "
        "\"falloff\": null, \"best_window\": null}]}\n",
        1e-12);
    // Seventeen significant digits: every double reads back exactly.
    EXPECT_NE(result.out.find("\"margin\": 0.10000000000000001,"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"mean\": 30.666666666666668,"), std::string::npos) << result.out;
}

TEST_F(CliCompare, TextIsATableAtAGlanceThenTheDetails)
{
    const auto result = Cli({"compare", dir.File("s.LAP"), "--reference", "1", "--gap", "1", "--window", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "LOOSE.STG (run 1) is the reference. TIGHT.STG (run 2): inconclusive; about 18 more clean laps in "
              "each run would tell a 1.000 s gap. unnamed setup (run 3): not enough laps; a run needs 2 clean laps "
              "to be compared.\n"
              "\n"
              "Track: tst\n"
              "Reference: run 1 LOOSE.STG (chosen)\n"
              "\n"
              "Run 1  LOOSE.STG   reference\n"
              "Run 2  TIGHT.STG   -1.292 s/lap [-3.833, +1.250]  inconclusive\n"
              "Run 3  (no setup)  not enough laps\n"
              "\n"
              "Run 1 LOOSE.STG: 3 clean laps, mean 30.667 s, sd 1.155 s\n"
              "  fall-off 0.000 s/lap [-0.667, +2.000]\n"
              "  best 2 laps from lap 2: 62.000 s, mean 31.000 s, 116.129 mph\n"
              "\n"
              "Run 2 TIGHT.STG: 3 clean laps, mean 29.375 s, sd 1.083 s\n"
              "  p 0.231, after Holm 0.231; the same within 0.100 s: p 0.869; shift -1.875 s\n"
              "  21 laps a run in all would show a gap of 1.000 s (80% power)\n"
              "  fall-off +0.938 s/lap [0.000, +1.875]\n"
              "  best 2 laps from lap 2: 58.125 s, mean 29.062 s, 123.871 mph\n"
              "\n"
              "Run 3 (no setup): 0 clean laps\n");
}

TEST_F(CliCompare, FailuresAndRefusalsHaveTheirExitCodes)
{
    ExpectFailures({
        {{"compare"}, 64, "lap file"},
        {{"compare", "s.LAP", "--margin", "0"}, 64, "--margin"},
        {{"compare", "s.LAP", "--margin", "-0.1"}, 64, "--margin"},
        {{"compare", "s.LAP", "--gap", "nan"}, 64, "--gap"},
        {{"compare", "s.LAP", "--gap", "0.1s"}, 64, "--gap"},
        {{"compare", "s.LAP", "--window", "0"}, 64, "--window"},
        {{"compare", "s.LAP", "--reference", "0"}, 64, "--reference"},
        {{"compare", "s.LAP", "--reference", "4"}, 64, "runs 1 to 3"},
        {{"compare", "s.LAP", "--csv"}, 64, "--csv"},
        {{"compare", "missing.LAP"}, 1, "missing.LAP"},
    });
    dir.Write("TrackDat.Dat", "other\r\n1000\r\n5280\r\n");
    const auto refused = Cli({"compare", dir.File("s.LAP")});
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
    EXPECT_NE(refused.err.find("tst"), std::string::npos) << refused.err;
}

// A negative length would make every lap time negative and leave no lap clean; the track table's
// lookup refuses it, naming the line and the value, before any statistic is computed (the
// statistics' own handling of such a run is tested on the record itself).
TEST_F(CliCompare, ATrackOfNegativeLengthIsRefusedWhereItIsLookedUp)
{
    dir.Write("TrackDat.Dat", "tst test track\r\n1000\r\n-5280\r\n");
    for (const char* command : {"stats", "compare"}) {
        const auto result = Cli({command, dir.File("s.LAP"), "--json"});
        EXPECT_EQ(result.exitCode, 1) << command;
        EXPECT_TRUE(result.out.empty()) << result.out;
        EXPECT_NE(result.err.find("\"-5280\" on line 3"), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace kestrion
