#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TempDir.h"
#include "import/LapSpeeds.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

// A program directory whose track has 1000 units and 5280 feet a lap: a step of k units is k x 54
// mph, up to the roundings of the sample speed.
class LapSpeeds : public ::testing::Test {
protected:
    LapSpeeds()
    {
        state.ProgramDir = dir.Path();
        state.LapUnits = 1000;
        state.TrackLength = Real::FromExtended(5280.0L);
    }

    // Writes the position work file as the replay reader does: the last position first.
    void WritePositions(const std::vector<std::int32_t>& drivingOrder, std::size_t strayLeadingBytes = 0) const
    {
        std::string bytes(strayLeadingBytes, '\x77');
        for (auto it = drivingOrder.rbegin(); it != drivingOrder.rend(); ++it) {
            const auto v = static_cast<std::uint32_t>(*it);
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
        dir.Write("replytmp.dat", bytes);
    }

    std::vector<Real> Build()
    {
        std::string name = dir.File("replytmp.dat");
        BuildLapSpeeds(name, state);
        EXPECT_EQ(name, dir.File("speed.dat"));
        const auto bytes = dir.ReadBytes("speed.dat");
        EXPECT_EQ(bytes.size() % 6, 0u);
        std::vector<Real> speeds(bytes.size() / 6);
        for (std::size_t i = 0; i < speeds.size(); ++i)
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(6 * i), 6, speeds[i].bytes.begin());
        return speeds;
    }

    static std::vector<Real> Reals(const std::vector<Extended>& values)
    {
        std::vector<Real> out;
        for (const Extended v : values)
            out.push_back(Real::FromExtended(v));
        return out;
    }

    testing::TempDir dir;
    ProgramState state;
};

TEST_F(LapSpeeds, SampleSpeedRoundsEveryStepToAReal)
{
    struct Case {
        std::int32_t lapUnits;
        Extended trackLength;
        std::int32_t step;
        double mph;
    };
    const Case cases[] = {
        {1000, 5280, 1, 54.0},
        {1000, 5280, 2, 108.0},
        {1000, 5280, 10, 540.0},
        // Each store to a Real on the way leaves 162 one unit in the last place short.
        {1000, 5280, 3, 161.99999999976717},
        // The default track: each of these comes out differently when one of the stores is left
        // out (the first and fourth, the third, the second in turn).
        {188546, 8131.2L, 1, 0.4410594762020992},
        {188546, 8131.2L, 9, 3.969535285821621},
        {188546, 8131.2L, 33, 14.554962714697467},
    };
    for (const auto& c : cases) {
        state.LapUnits = c.lapUnits;
        state.TrackLength = Real::FromExtended(c.trackLength);
        EXPECT_EQ(SampleSpeed(500 + c.step, 500, state).ToDouble(), c.mph) << c.lapUnits << ": " << c.step;
        EXPECT_EQ(SampleSpeed(c.step, 0, state).ToDouble(), c.mph) << "only the difference counts";
    }
}

TEST_F(LapSpeeds, SampleSpeedWithoutLapUnitsIsADivisionByZero)
{
    state.LapUnits = 0;
    EXPECT_THROW(SampleSpeed(2, 1, state), ArithmeticError);
}

TEST_F(LapSpeeds, LapsEndAtEveryDecrease)
{
    struct Case {
        const char* name;
        std::vector<std::int32_t> positions;  // driving order
        std::vector<Extended> speeds;
    };
    const Case cases[] = {
        {"SingleValue", {42}, {}},
        {"NeverDecreasing", {0, 10, 20, 20, 900}, {}},
        {"UnfinishedLapIsNotWritten", {10, 20, 30, 5, 15, 25}, {540}},
        {"StandstillAddsNothing", {10, 20, 20, 30, 5}, {540}},
        {"MeanOfOneAndThreeUnits", {0, 1, 4, 2}, {107.99999999988358L}},
        {"StandingStillInsideTheMean", {0, 1, 1, 1, 4, 4, 2}, {107.99999999988358L}},
        {"EverySmallDecreaseEndsALap", {0, 2, 1, 3, 2}, {108, 108}},
        // Laps without a sample write zero, so later laps keep their numbers.
        {"FirstStepAlreadyADecrease", {30, 10, 20, 5}, {0, 540}},
        {"RollingBackOverTwoRecords", {10, 20, 15, 12, 22, 3}, {540, 0, 540}},
    };
    for (const auto& c : cases) {
        WritePositions(c.positions);
        EXPECT_EQ(Build(), Reals(c.speeds)) << c.name;
    }
}

TEST_F(LapSpeeds, LapSumIsStoredAsARealAfterEachSample)
{
    // Default track; kept in extended precision, the sum would give 6.321852492241305.
    state.LapUnits = 188546;
    state.TrackLength = Real::FromExtended(8131.2L);
    WritePositions({100, 101, 110, 143, 0});
    const auto speeds = Build();
    ASSERT_EQ(speeds.size(), 1u);
    EXPECT_EQ(speeds[0].ToDouble(), 6.321852492248581);
}

TEST_F(LapSpeeds, ZeroLapIsSixZeroBytes)
{
    WritePositions({30, 10});
    EXPECT_EQ(dir.ReadBytes("replytmp.dat").size(), 8u);
    Build();
    EXPECT_EQ(dir.ReadBytes("speed.dat"), std::vector<std::uint8_t>(6, 0));
}

TEST_F(LapSpeeds, WorkFilesLiveAndDie)
{
    dir.Write("speed.dat", std::string(60, 'x'));
    WritePositions({0, 2, 4, 1});
    Build();
    EXPECT_FALSE(dir.Exists("replytmp.dat"));
    EXPECT_EQ(dir.ReadBytes("speed.dat").size(), 6u) << "created anew";
    EXPECT_FALSE(dir.Exists("Speed2.Txt")) << "no trace without diagnostics";
}

TEST_F(LapSpeeds, DiagnosticsTraceEveryLapInTheTraceForm)
{
    state.DiagnosticsOn = true;
    dir.Write("Speed2.Txt", "older trace, longer than the new one\r\n\r\n\r\n\r\n");
    WritePositions({30, 10, 13, 0, 10, 0});
    Build();
    EXPECT_EQ(dir.ReadText("Speed2.Txt"),
              " 0.00000000000000E+0000\r\n"
              " 1.61999999999767E+0002\r\n"
              " 5.40000000000000E+0002\r\n");
}

TEST_F(LapSpeeds, LongLapIsAveragedOverItsTrueSampleCount)
{
    // 70,000 one-unit samples, beyond a 16-bit count; the file spans several read blocks.
    std::vector<std::int32_t> positions;
    for (std::int32_t p = 0; p <= 70000; ++p)
        positions.push_back(p);
    positions.push_back(0);
    positions.push_back(10);
    positions.push_back(0);
    WritePositions(positions);
    EXPECT_EQ(Build(), Reals({54, 540}));
}

TEST_F(LapSpeeds, BytesBeforeTheFirstWholeValueAreNotRead)
{
    // Values are read from the end in steps of 4; what lies before offset 0 of the last step is
    // left alone, whatever the block boundaries.
    for (const std::size_t stray : {1u, 2u, 3u}) {
        std::vector<std::int32_t> positions;
        for (int lap = 0; lap < 3; ++lap)
            for (std::int32_t p = 0; p < 40000; p += 2)
                positions.push_back(p);
        positions.push_back(0);
        WritePositions(positions, stray);
        EXPECT_EQ(Build(), Reals({108, 108, 108})) << stray;
    }
}

TEST_F(LapSpeeds, FailuresLeaveTheWorkFiles)
{
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {{"Empty", ""}, {"ThreeBytes", "abc"}};
    for (const auto& c : cases) {
        dir.Write("replytmp.dat", c.content);
        std::string name = dir.File("replytmp.dat");
        try {
            BuildLapSpeeds(name, state);
            ADD_FAILURE() << c.name << ": built";
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find(dir.File("replytmp.dat")), std::string::npos) << e.what();
        }
        EXPECT_TRUE(dir.Exists("replytmp.dat")) << c.name;
        EXPECT_EQ(name, dir.File("replytmp.dat")) << c.name;
    }

    std::string missing = dir.File("none.dat");
    EXPECT_THROW(BuildLapSpeeds(missing, state), IoError);

    state.LapUnits = 0;
    WritePositions({1, 2, 0});
    std::string name = dir.File("replytmp.dat");
    EXPECT_THROW(BuildLapSpeeds(name, state), ArithmeticError);
    EXPECT_TRUE(dir.Exists("replytmp.dat"));
}

}  // namespace
}  // namespace kestrion
