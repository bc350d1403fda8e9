/*
 * Runs the chart command of the command-line program on a small two-run record and checks the
 * drawing it writes, the JSON captions and its behaviour on failure. The fixture writes the track
 * table and lap file, and keeps the record so that tests can alter a copy or draw it again in
 * process. SVG output is compared as text, with coordinates worked out from the lap speeds. PNG
 * tests depend on the build: with Qt the image is compared pixel by pixel with one drawn directly,
 * without Qt the command has to fail.
 */
#include "Process.h"
#include "ReplayWriter.h"
#include "TempDir.h"
#include "lapdata/LapData.h"

#ifdef KESTRION_CLI_PNG
#include <QImage>

#include "charts/ChartView.h"
#include "import/RunInsertion.h"
#include "import/TrackTable.h"
#include "lapdata/ProgramState.h"
#include "qtdraw/ChartImage.h"
#endif

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kestrion {
namespace {

// The platform is named, so that the face colour does not depend on the desktop the tests run on.
testing::ProcessResult Cli(const std::vector<std::string>& args)
{
    return testing::RunProcess(KESTRION_CLI, args, {"QT_QPA_PLATFORM=offscreen"});
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // The search resumes one character after the last hit, so overlapping occurrences count as
    // well.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Two runs on "kestrel" over four lap columns (a lap step of 120 pixels). Run 1 (black) has the
// fastest lap, 175.234 mph, so the speed scale runs from 180.234 down to 135.234 and that lap
// lies at y = 50. Run 2 (maroon) has no speed on laps 1 and 3.
class CliChart : public ::testing::Test {
protected:
    CliChart() : data(std::make_unique<TLapData>())
    {
        // The last line is the track length in feet: 8131.2 / 5280 = 1.54 miles, so a lap at
        // 175.234 mph takes 5544 / 175.234 = 31.64 s.
        dir.Write("TrackDat.Dat", "Kestrel Park: kestrel\r\n188546\r\n8131.2\r\n");
        // The record is cleared first, so that the laps not assigned below, such as laps 1 and 3
        // of run 2, count as laps without speed.
        ClearLapData(*data);
        data->Status = 1;
        data->TrackName.Assign("kestrel");
        data->RunCount = 2;
        data->Laps(1) = 3;
        data->Speed(1, 1) = Real::FromExtended(170.0L);
        data->Speed(2, 1) = Real::FromExtended(175.234L);
        data->Speed(3, 1) = Real::FromExtended(160.0L);
        // The longer run sets the number of columns: 600 / (4 + 1) gives the step of 120 pixels.
        data->Laps(2) = 4;
        data->Speed(2, 2) = Real::FromExtended(170.0L);
        data->Speed(4, 2) = Real::FromExtended(165.0L);
        testing::WriteBytes(dir.File("k.LAP"), LapFileImage(*data));
    }

    testing::ProcessResult Chart(const std::string& mode, const std::string& out, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"--dir",  dir.Path(), "chart", dir.File("k.LAP"),
                                      "--mode", mode,       "--out", dir.File(out)};
        args.insert(args.end(), extra.begin(), extra.end());
        return Cli(args);
    }

    // Lists the entries whose names begin with a dot, to show that a failed command leaves none
    // behind. The directory iterator skips "." and ".." itself, so they need no filter.
    std::vector<std::string> LeftOvers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            if (entry.path().filename().string().front() == '.')
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    testing::TempDir dir;
    std::unique_ptr<TLapData> data;
};

TEST_F(CliChart, SpeedChartAsSvg)
{
    const auto r = Chart("speed", "k.svg");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    const std::string svg = dir.ReadText("k.svg");

    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test of how the file begins.
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                        "width=\"600\" height=\"450\" viewBox=\"0 0 600 450\">\n",
                        0),
              0u)
        << svg;
    const std::string frame =
        "<rect x=\"0\" y=\"0\" width=\"600\" height=\"450\" fill=\"#efefef\" stroke=\"#000000\" stroke-width=\"2\"/>\n";
    EXPECT_EQ(Count(svg, "<rect "), 1u);
    EXPECT_NE(svg.find(frame), std::string::npos) << svg;

    // 44 horizontal grid lines and one vertical line per lap column, bottom first.
    EXPECT_EQ(Count(svg, "stroke=\"#808080\""), 48u);
    // The speed scale covers 45 mph in 450 pixels, 10 pixels per mph: 160 mph lies at (180.234 -
    // 160) * 10 = 202. Lap 2 stands at x = 0 and each later lap 120 further right, so lap 4 is at
    // 240. A point's box reaches 1 pixel sideways and 2 up and down.
    const std::vector<std::string> elements{
        frame,
        "<line x1=\"3\" y1=\"440\" x2=\"597\" y2=\"440\" stroke=\"#808080\" stroke-width=\"2\"/>\n",
        "<line x1=\"480\" y1=\"447\" x2=\"480\" y2=\"3\" stroke=\"#808080\" stroke-width=\"2\"/>\n",
        // Run 1 climbs the left edge to its fastest lap.
        "<line x1=\"0\" y1=\"450\" x2=\"0\" y2=\"50\" stroke=\"#000000\" stroke-width=\"2\"/>\n",
        "<polyline points=\"-1,48 -1,52 1,52 1,48\" stroke=\"#000000\" stroke-width=\"2\"/>\n",
        "<line x1=\"0\" y1=\"50\" x2=\"120\" y2=\"202\" stroke=\"#000000\" stroke-width=\"2\"/>\n",
        // Run 2 drops to the bottom edge for lap 3 and climbs again to lap 4.
        "<polyline points=\"-1,100 -1,104 1,104 1,100\" stroke=\"#800000\" stroke-width=\"2\"/>\n",
        "<line x1=\"0\" y1=\"102\" x2=\"120\" y2=\"450\" stroke=\"#800000\" stroke-width=\"2\"/>\n",
        "<line x1=\"120\" y1=\"450\" x2=\"240\" y2=\"152\" stroke=\"#800000\" stroke-width=\"2\"/>\n",
        "<polyline points=\"239,150 239,154 241,154 241,150\" stroke=\"#800000\" stroke-width=\"2\"/>\n",
    };
    std::size_t at = 0;
    for (const auto& element : elements) {
        // Each search starts where the previous element ended, so the order is checked too, while
        // other elements may lie in between.
        const auto found = svg.find(element, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << element << svg;
        at = found + element.size();
    }
    // Only the closing tags may follow, so the box of run 2's last lap is the last thing drawn.
    EXPECT_EQ(svg.substr(at), "</g>\n</svg>\n");
}

TEST_F(CliChart, HiddenRunsAreLeftOut)
{
    ASSERT_EQ(Chart("speed", "all.svg").exitCode, 0);
    // The record has no run 7, and naming it must not make the command fail.
    const auto r = Chart("speed", "hidden.svg", {"--hide", "2,7"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string all = dir.ReadText("all.svg");
    const std::string hidden = dir.ReadText("hidden.svg");
    EXPECT_GT(Count(all, "#800000"), 0u);
    EXPECT_EQ(Count(hidden, "#800000"), 0u) << hidden;
    // The frame is black like run 1, so the count is compared with the full chart to show that
    // hiding run 2 changes neither.
    EXPECT_EQ(Count(hidden, "stroke=\"#000000\""), Count(all, "stroke=\"#000000\""));
}

TEST_F(CliChart, LapTimeChartSkipsLapsWithoutSpeed)
{
    // Hidden run 1 still sets the scale: its 31.64 s gives a top of 32 + 4 = 36, where run 2's own
    // best of 32.61 s would give 37. Hence lap 2 lies at (36 - 32.61) * 45 = 152 and lap 4, at
    // 33.6 s, at 108.
    const auto r = Chart("time", "t.svg", {"--hide", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string svg = dir.ReadText("t.svg");
    // Run 2 has no lap 1 speed, so its line begins at its lap 2 point; lap 4 takes the next column.
    const std::string lap2 = "<polyline points=\"-1,150 -1,154 1,154 1,150\" stroke=\"#800000\" stroke-width=\"2\"/>\n";
    const std::string toLap4 =
        "<line x1=\"0\" y1=\"152\" x2=\"120\" y2=\"108\" stroke=\"#800000\" stroke-width=\"2\"/>\n";
    EXPECT_NE(svg.find(lap2 + toLap4), std::string::npos) << svg;
    EXPECT_EQ(Count(svg, "<line x1=\"0\" y1=\"152\""), 1u) << svg;
    // Two boxes and the line between them are all that run 2 draws.
    EXPECT_EQ(Count(svg, "#800000"), 3u) << svg;
}

TEST_F(CliChart, JsonGivesTheTrackAndTheScaleCaptions)
{
    struct Case {
        const char* mode;
        const char* labels;
    };
    // Speed captions are rounded to a tenth but written with three decimals: 180.234 becomes
    // 180.200, and the next, 11.25 lower at 168.984, becomes 169.000.
    const Case cases[] = {
        {"speed", "[\"180.200\", \"169.000\", \"157.700\", \"146.500\", \"135.200\"]"},
        // The fastest lap takes 31.637 s: the top is 32 s rounded up, plus 4.
        {"time", "[\"36.000\", \"33.500\", \"31.000\", \"28.500\", \"26.000\"]"},
    };
    for (const auto& c : cases) {
        const auto r = Cli(
            {"--dir", dir.Path(), "chart", dir.File("k.LAP"), "--mode", c.mode, "--out", dir.File("k.svg"), "--json"});
        EXPECT_EQ(r.exitCode, 0) << c.mode << ": " << r.err;
        EXPECT_EQ(r.out, std::string("{\"track\": \"kestrel\", \"labels\": ") + c.labels + "}\n") << c.mode;
    }

    // An empty record draws the frame alone and leaves the captions as the window starts with them.
    testing::WriteBytes(dir.File("empty.LAP"), {});
    // No program directory is given here: an empty record names no track that would have to be
    // looked up.
    const auto empty = Cli({"chart", dir.File("empty.LAP"), "--mode", "speed", "--out", dir.File("e.svg"), "--json"});
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_EQ(empty.out,
              "{\"track\": \"None\", \"labels\": [\"0000.000\", \"0000.000\", \"0000.000\", "
              "\"0000.000\", \"0000.000 \"]}\n");
    const std::string svg = dir.ReadText("e.svg");
    EXPECT_EQ(Count(svg, "<rect "), 1u);
    EXPECT_EQ(Count(svg, "<line ") + Count(svg, "<polyline "), 0u) << svg;
}

TEST_F(CliChart, FailuresLeaveTheOutputFileAsItWas)
{
    dir.Write("old.svg", "old");
    auto unlisted = std::make_unique<TLapData>(*data);
    unlisted->TrackName.Assign("gone");
    testing::WriteBytes(dir.File("gone.LAP"), LapFileImage(*unlisted));

    struct Case {
        const char* name;
        std::string lapFile;
        std::string out;
        int exitCode;
        std::string message;
    };
    // A track missing from the table gives exit code 2, a file that cannot be read or written
    // gives 1. The message must name the track or the path concerned.
    const Case cases[] = {
        {"TrackNotInTable", dir.File("gone.LAP"), dir.File("old.svg"), 2, "\"gone\""},
        {"MissingLapFile", dir.File("missing.LAP"), dir.File("old.svg"), 1, dir.File("missing.LAP")},
        {"OutputFolderMissing", dir.File("k.LAP"), dir.File("none/k.svg"), 1, dir.File("none/k.svg")},
    };
    for (const auto& c : cases) {
        const auto r = Cli({"--dir", dir.Path(), "chart", c.lapFile, "--mode", "speed", "--out", c.out, "--json"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        // Even with --json nothing is printed on a failure, so a caller never receives captions
        // for a chart that was not written.
        EXPECT_TRUE(r.out.empty()) << c.name;
        EXPECT_EQ(dir.ReadText("old.svg"), "old") << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir.File("none"))) << c.name;
        EXPECT_TRUE(LeftOvers().empty()) << c.name;
    }
}

#ifdef KESTRION_CLI_PNG

bool HasPixel(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == colour)
                return true;
        }
    }
    return false;
}

// The PNG holds the pixels that the window's plot area shows for the same record and boxes.
TEST_F(CliChart, PngHasThePixelsOfThePaintBox)
{
    struct Case {
        const char* mode;
        std::uint8_t plotMode;
        const char* hide;
        std::array<bool, kMaxRuns> hidden;
    };
    // The hide option counts runs from 1 and the array from 0, so "2" goes with {false, true}.
    // Both must describe the same runs, since one drives the program and the other the expected
    // image. Entries left out are false.
    const Case cases[] = {
        {"speed", 1, nullptr, {}},
        {"time", 0, "1", {true}},
        {"speed", 1, "2", {false, true}},
    };
    const QColor face(0xef, 0xef, 0xef);
    for (const auto& c : cases) {
        std::vector<std::string> extra;
        if (c.hide != nullptr)
            extra = {"--hide", c.hide};
        const auto r = Chart(c.mode, "k.png", extra);
        ASSERT_EQ(r.exitCode, 0) << c.mode << ": " << r.err;
        // Both images are brought to the same format first, because QImage's comparison also takes
        // the format into account.
        const QImage png = QImage(QString::fromStdString(dir.File("k.png"))).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(png.width(), 600);
        ASSERT_EQ(png.height(), 450);

        ProgramState state;
        // The order matters: the track table is looked up in ProgramDir, and the speed range needs
        // the track's length for the fastest lap time that the time chart's scale is built on.
        state.ProgramDir = dir.Path();
        LoadTrackData(data->TrackName, state);
        FindSpeedRange(*data, state);
        state.PlotMode = c.plotMode;
        FixedHideView view(c.hidden);
        QImage expected = NewPlotImage(face);
        DrawChartImage(expected, data.get(), state, view, '.', face);
        EXPECT_TRUE(png == expected.convertToFormat(QImage::Format_RGB32))
            << c.mode << " hide " << (c.hide ? c.hide : "");

        EXPECT_EQ(png.pixel(5, 5), face.rgb()) << c.mode;
        // Run 2 draws in 128, 0, 0, the #800000 of the SVG tests, and hidden[1] is that run. This
        // confirms that the option had a visible effect, which two equal images alone would not
        // show.
        EXPECT_EQ(HasPixel(png, qRgb(128, 0, 0)), !c.hidden[1]) << c.mode;
    }
}

#else

TEST_F(CliChart, PngNeedsABuildWithQt)
{
    const auto r = Chart("speed", "k.png");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("without Qt"), std::string::npos) << r.err;
    // The refusal must come before the output file is created.
    EXPECT_FALSE(dir.Exists("k.png"));
}

#endif

}  // namespace
}  // namespace kestrion
