// The window under a comma locale: its scale labels use the locale's separator, while every file
// it reads or writes keeps "." (this executable runs with LC_ALL=de_DE.UTF-8).
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <clocale>
#include <cstdio>

#include "AppFixture.h"
#include "ReplayWriter.h"

namespace kestrion {
namespace {

class CommaLocale : public testing::RunningProgram {
protected:
    void SetUp() override
    {
        if (QLocale().decimalPoint() != QStringLiteral(","))
            GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed here (locale -a), so the comma "
                            "locale cannot be tried";
        programDir.Dir().Write("TrackDat.Dat", "tst\r\n1000\r\n5280.0\r\n");
        std::vector<std::uint32_t> positions;
        for (std::uint32_t i = 0; i < 1600; ++i)
            positions.push_back((i * 2) % 1000);  // 108 mph, laps of 500 samples
        testing::WriteReplay(programDir.Dir().File("a.RPL"),
                             testing::ReplaySpec::Named("tst", "Ann").WithPositions(positions));
        Start();
        app->ShowMainWindow();
    }
};

TEST_F(CommaLocale, LabelsUseTheCommaAndFilesKeepThePoint)
{
    // The C library follows the locale too, so a stray printf or strtod would show here.
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    ASSERT_STREQ(text, "1,5") << "the process runs under the comma locale";

    prompts.QueueFile(programDir.Dir().File("a.RPL"));
    prompts.QueueFile(std::nullopt);
    QTest::mouseClick(Button("ProcessReplayButton"), Qt::LeftButton);
    ASSERT_TRUE(prompts.Errors().empty()) << prompts.Errors().front();
    EXPECT_EQ(Main().Document().LapData()->Speed(2, 1).ToDouble(), 108.0) << "5280.0 read from the table";
    EXPECT_EQ(Label("MPHLabelHi")->text(), QStringLiteral("113,000"));
    EXPECT_EQ(Label("MPHLabelLo")->text(), QStringLiteral("68,000"));
}

}  // namespace
}  // namespace kestrion
