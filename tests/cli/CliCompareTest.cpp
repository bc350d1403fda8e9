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
    // Window speeds are 7200 / total mph. At equal tyre age (laps 2, 3, 6 against 2, 3, 4), worked
    // independently in 50 digits: the common slope is (1.875 - 4/3) / (2 + 26/3) = 0.05078125, and the
    // lap gap of 2/3 takes 0.0339 s of the 1.2917 s difference; Student's t on 3 df.
    ExpectJsonNear(
        result.out,
        "{\"track\": \"tst\", \"reference\": 2, \"margin\": 0.1, \"gap\": 1, \"window\": 2, "
        "\"headline\": \"TIGHT.STG (run 2) is the fastest. LOOSE.STG (run 1): inconclusive at equal tyre age, "
        "+1.258 s [-2.194, +4.710]; about 18 more clean laps in each run would tell a 1.000 s gap. unnamed setup "
        "(run 3): not enough laps; a run needs 2 clean laps to be compared.\", \"runs\": ["
        "{\"run\": 1, \"driver\": \"Ann\", \"setup\": \"LOOSE.STG\", \"clean_laps\": 3, "
        "\"mean\": 30.666666666666668, \"sd\": 1.1547005383792515, \"diff\": 1.2916666666666667, "
        "\"ci95\": [-1.2496697545203825, 3.8330030878537182], \"df\": 3.9834539991907785, "
        "\"p\": 0.23068117519241854, \"p_holm\": 0.23068117519241854, \"p_tost\": 0.8687670462664161, "
        "\"hl_shift\": 1.875, \"verdict\": \"inconclusive\", \"laps_needed\": 21, \"laps_to_drive\": 18, "
        "\"falloff\": {\"slope\": 0, \"ci95\": [-0.66666666666666663, 2]}, "
        "\"best_window\": {\"first_lap\": 2, \"laps\": 2, \"total_time\": 62, \"mean_time\": 31, "
        "\"avg_speed_mph\": 116.12903225806451}, "
        "\"adjusted\": {\"slope\": 0.05078125, \"diff\": 1.2578125, \"drift_part\": 0.033854166666666667, "
        "\"se\": 1.0846752756281613, \"ci95\": [-2.1941083233554314, 4.7097333233554314], \"df\": 3, "
        "\"p\": 0.33011223972159414, \"p_holm\": 0.33011223972159414, \"p_tost\": 0.81797501142311997, "
        "\"verdict\": \"inconclusive\", \"se_inflation\": 1.0307764064044151, \"r1\": -0.23808794708476237, "
        "\"slopes_differ_p\": 0.37677096720633586}, \"excluded_laps\": []}, "
        "{\"run\": 2, \"driver\": \"Bob\", \"setup\": \"TIGHT.STG\", \"clean_laps\": 3, "
        "\"mean\": 29.375, \"sd\": 1.0825317547305484, \"diff\": null, \"ci95\": null, \"df\": null, "
        "\"p\": null, \"p_holm\": null, \"p_tost\": null, \"hl_shift\": null, \"verdict\": \"reference\", "
        "\"laps_needed\": null, \"laps_to_drive\": null, \"falloff\": {\"slope\": 0.9375, \"ci95\": [0, 1.875]}, "
        "\"best_window\": {\"first_lap\": 2, \"laps\": 2, \"total_time\": 58.125, \"mean_time\": 29.0625, "
        "\"avg_speed_mph\": 123.87096774193549}, \"excluded_laps\": []}, "
        "{\"run\": 3, \"driver\": \"Cy\", \"setup\": \"\", \"clean_laps\": 0, \"mean\": null, "
        "\"sd\": null, \"diff\": null, \"ci95\": null, \"df\": null, \"p\": null, \"p_holm\": null, "
        "\"p_tost\": null, \"hl_shift\": null, \"verdict\": \"not enough laps\", \"laps_needed\": null, "
        "\"laps_to_drive\": null, "
        "\"falloff\": null, \"best_window\": null, \"adjusted\": null, "
        "\"adjusted_reason\": \"the run has fewer than 3 clean laps\", \"excluded_laps\": []}]}\n",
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
              "LOOSE.STG (run 1) is the reference. TIGHT.STG (run 2): inconclusive at equal tyre age, -1.258 s "
              "[-4.710, +2.194]; about 18 more clean laps in each run would tell a 1.000 s gap. unnamed setup (run "
              "3): not enough laps; a run needs 2 clean laps to be compared.\n"
              "\n"
              "Track: tst\n"
              "Reference: run 1 LOOSE.STG (chosen)\n"
              "\n"
              "Run 1  LOOSE.STG   reference\n"
              "Run 2  TIGHT.STG   -1.258 s/lap [-4.710, +2.194]  inconclusive at equal tyre age\n"
              "Run 3  (no setup)  not enough laps\n"
              "\n"
              "Run 1 LOOSE.STG: 3 clean laps, mean 30.667 s, sd 1.155 s\n"
              "  fall-off 0.000 s/lap [-0.667, +2.000]\n"
              "  best 2 laps from lap 2: 62.000 s, mean 31.000 s, 116.129 mph\n"
              "\n"
              "Run 2 TIGHT.STG: 3 clean laps, mean 29.375 s, sd 1.083 s\n"
              "  at equal tyre age: -1.258 s/lap [-4.710, +2.194]  inconclusive; p 0.330, after Holm 0.330; the "
              "same within 0.100 s: p 0.818\n"
              "  tyre age: its laps were 0.7 laps fresher on average, worth -0.034 s/lap at a common fall-off of "
              "+0.051 s/lap\n"
              "  fall-off against the reference's: alike, p 0.377\n"
              "  mean against mean: -1.292 s/lap [-3.833, +1.250]  inconclusive\n"
              "  p 0.231, after Holm 0.231; the same within 0.100 s: p 0.869; shift -1.875 s\n"
              "  21 laps a run in all would show a gap of 1.000 s (80% power)\n"
              "  fall-off +0.938 s/lap [0.000, +1.875]\n"
              "  best 2 laps from lap 2: 58.125 s, mean 29.062 s, 123.871 mph\n"
              "\n"
              "Run 3 (no setup): 0 clean laps\n"
              "  at equal tyre age: none, the run has fewer than 3 clean laps\n");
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

// A lap file of the given record on "tst", and kestrion-cli run on it.
class CliCompareRecord : public ::testing::Test {
protected:
    testing::ProcessResult Compare(const TLapData& record, std::vector<std::string> args) const
    {
        dir.Write("TrackDat.Dat", testing::kStatsTrackTable);
        testing::WriteBytes(dir.File("r.LAP"), LapFileImage(record));
        args.insert(args.begin(), {"--dir", dir.Path(), "compare", dir.File("r.LAP")});
        return testing::RunProcess(KESTRION_CLI, args);
    }

    testing::TempDir dir;
};

// The short run on fresh tyres of StatsLapFile.h's DriftRecord against the long one: the means
// tell it 0.277 s faster (Welch: p 0.0019), at equal tyre age it is the same within 0.1 s.
TEST_F(CliCompareRecord, TextNamesTheDriftThatMadeTheGap)
{
    const auto result = Compare(*testing::DriftRecord(), {"--reference", "1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
              "LONG.STG (run 1) is the reference. FRESH.STG (run 2) looks 0.277 s a lap faster, but its laps were 6 "
              "laps fresher on average; at equal tyre age the difference is +0.022 s [-0.001, +0.045]: equivalent.");
    EXPECT_NE(result.out.find("Run 2  FRESH.STG  +0.022 s/lap [-0.001, +0.045]  equivalent at equal tyre age\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("  mean against mean: -0.277 s/lap"), std::string::npos) << result.out;
}

// Figures worked independently in 50 digits (laps 2 to 9 against 2 to 21, Student's t on 25 df);
// the lap times come back from the stored speeds to about 1e-11 s.
TEST_F(CliCompareRecord, JsonGivesTheVerdictAtEqualTyreAge)
{
    const auto result = Compare(*testing::DriftRecord(), {"--reference", "1", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::size_t at = result.out.find("\"adjusted\": {");
    ASSERT_NE(at, std::string::npos) << result.out;
    ExpectJsonNear(
        result.out.substr(at),
        "\"adjusted\": {\"slope\": 0.049853606789250305, \"diff\": 0.021746640735501591, "
        "\"drift_part\": -0.29912164073550183, \"se\": 0.01128426770191234, "
        "\"ci95\": [-0.001493743636175731, 0.044987025107178913], \"df\": 25, "
        "\"p\": 0.065396619081604329, \"p_holm\": 0.065396619081604329, \"p_tost\": 1.4337333e-07, "
        "\"verdict\": \"equivalent\", \"se_inflation\": 1.1362076712896432, "
        "\"r1\": -0.58492150167008706, \"slopes_differ_p\": 0.59007449714019407}, \"excluded_laps\": []}]}\n",
        1e-8);
    // The reference has no verdict at equal tyre age, not even an empty one.
    EXPECT_EQ(result.out.find("\"adjusted\""), at) << result.out;
}

// Ann gains 0.1 s a lap over laps 2 to 5, Bob 0.3 s over laps 3 to 6 (his lap 2 is an out-lap);
// each lap is 0.01 s off its line, alternately, so that each run's own line is exact: the lines
// are 0.1 s apart at lap 3 and 0.3 s at lap 5, each ± t(0.975, 4)·sqrt(0.0002).
TEST_F(CliCompareRecord, RunsThatFadeDifferentlyGetTheDifferenceAtTheSharedLaps)
{
    auto record = testing::StatsRecord();
    record->RunCount = 0;
    testing::AddTimedRun(*record, "Ann", "SOFT.STG", {36, 30.01, 30.09, 30.19, 30.31});
    testing::AddTimedRun(*record, "Bob", "HARD.STG", {36, 40, 29.99, 30.31, 30.61, 30.89});
    const auto json = Compare(*record, {"--reference", "1", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const std::size_t at = json.out.find("\"diff_first_shared_lap\"");
    ASSERT_NE(at, std::string::npos) << json.out;
    const double half = 2.7764451051977987 * std::sqrt(0.0002);
    ExpectJsonNear(
        json.out.substr(at),
        "\"diff_first_shared_lap\": {\"lap\": 3, \"diff\": -0.1, \"ci95\": [" + std::to_string(-0.1 - half) + ", " +
            std::to_string(-0.1 + half) + "]}, \"diff_last_shared_lap\": {\"lap\": 5, \"diff\": 0.3, \"ci95\": [" +
            std::to_string(0.3 - half) + ", " + std::to_string(0.3 + half) + "]}}, \"excluded_laps\": []}]}\n",
        1e-6);
    const auto text = Compare(*record, {"--reference", "1"});
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
              "SOFT.STG (run 1) is the reference. HARD.STG (run 2) and SOFT.STG (run 1) fade differently: the "
              "difference is -0.100 s [-0.139, -0.061] at lap 3 and +0.300 s [+0.261, +0.339] at lap 5.");
}

}  // namespace
}  // namespace kestrion
