#include "FuzzSupport.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "charts/ChartFrame.h"
#include "charts/ChartGeometry.h"
#include "lapdata/LapData.h"

namespace kestrion::fuzz {

void Fail(const std::string& what)
{
    std::fprintf(stderr, "\nFUZZ CHECK FAILED: %s\n", what.c_str());
    // abort does not promise to flush streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

namespace {

std::string MakeScratchDir()
{
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string and
    // afterwards holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrion-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        Fail("cannot create a scratch folder in " + std::filesystem::temp_directory_path().string());
    return pattern;
}

// Removes the scratch folder when the fuzzer exits normally (a crash leaves it for a look).
struct ScratchHolder {
    std::string path = MakeScratchDir();
    ~ScratchHolder()
    {
        // The overload with an error code does not throw on a file system error; an exception
        // leaving a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::string& ScratchDir()
{
    // The static local is built on the first call and destroyed at normal exit. Fail aborts, which
    // skips that destructor, so the files of a failed input stay on disk.
    static const ScratchHolder holder;
    return holder.path;
}

std::string ScratchFile(const std::string& name)
{
    return ScratchDir() + '/' + name;
}

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void WriteFile(const std::string& path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the test flushes the buffer, so a write that fails only at that point, as on
    // a full disk, is still noticed.
    out.close();
    if (!out)
        Fail("cannot write the scratch file " + path);
}

bool FileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read the scratch file " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Walks backwards from the end of the file. The four bytes at p close a record and begin with its
// 16-bit length, which counts those four bytes too. In a file of 100 bytes p starts at 96; a
// length of 9 puts the record's start at 91, its 24-bit position in bytes 93 to 95, and the next p
// at 87.
ReplayChain WalkReplayBytes(std::span<const std::uint8_t> bytes)
{
    ReplayChain chain;
    // Widening to unsigned 32 bits keeps the shift by 24 out of the sign bit of an int.
    const auto at = [bytes](std::int64_t i) { return static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(i)]); };
    const auto base = static_cast<std::int32_t>(at(0) | at(1) << 8 | at(2) << 16 | at(3) << 24);
    std::int64_t p = static_cast<std::int64_t>(bytes.size()) - 4;
    for (;;) {
        const std::int64_t length = at(p) | at(p + 1) << 8;
        const std::int64_t start = p - length + 4;
        // A length of at least 9 keeps the position bytes ahead of the length field and moves p
        // back on each pass, so the loop ends. A start of at least 48 keeps the next p at 44 or
        // more, inside the buffer.
        if (length < 9 || start < 48) {
            chain.damaged = true;
            return chain;
        }
        chain.positions.push_back(at(start + 2) | at(start + 3) << 8 | at(start + 4) << 16);
        p = start - 4;
        // The sum is taken in 64 bits because base comes from the input and may be near the 32-bit
        // limit. With a negative base this exit is not reached, and the chain ends as damaged
        // instead.
        if (p < std::int64_t{base} + 16)
            return chain;
    }
}

namespace {

// The charts clamp computed coordinates to kCoordinateLimit; a lap marker reaches two pixels
// further.
constexpr int kReach = kCoordinateLimit + 2;

// Both limits are allowed. The message is put together only on failure, which keeps this frequent
// check cheap.
void RequireCoordinate(int value, const char* what)
{
    if (value < -kReach || value > kReach)
        Fail(std::string(what) + " lies at " + std::to_string(value) + ", outside the clamp of the charts");
}

bool IsChartColor(Rgb color)
{
    if (color == kFrameColor || color == kGridColor)
        return true;
    for (int run = 1; run <= kMaxRuns; ++run) {
        if (RunColor(run) == color)
            return true;
    }
    return false;
}

void RequireRunSlot(int run, const char* what)
{
    if (run < 1 || run > kMaxRuns)
        Fail(std::string(what) + " for run slot " + std::to_string(run) + ", outside 1..10");
}

}  // namespace

void CheckingCanvas::Count()
{
    // The most one redraw can draw: the frame with 44 + 255 grid lines, ten runs of 255 laps.
    constexpr std::size_t kMostPerRedraw = 6 + 2 * (44 + 255) + kMaxRuns * (2 + 3 * 255);
    // With ten runs the limit is 6 + 598 + 7,670 = 8,274. The counter is never reset, so each
    // redraw needs a fresh canvas.
    if (++m_operations > kMostPerRedraw)
        Fail("one redraw drew more operations than ten runs of 255 laps can need");
}

void CheckingCanvas::SetPenColor(Rgb color)
{
    Count();
    Require(IsChartColor(color), "the pen took a colour that is neither the frame's, the grid's nor a run's");
}

void CheckingCanvas::SetPenWidth(int width)
{
    Count();
    Require(width == 2, "the charts draw with a pen of width 2 only");
}

void CheckingCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Count();
    Require(x1 == 0 && y1 == 0 && x2 == kPlotWidth && y2 == kPlotHeight, "the only rectangle is the frame");
}

void CheckingCanvas::MoveTo(int x, int y)
{
    Count();
    RequireCoordinate(x, "a move-to x");
    RequireCoordinate(y, "a move-to y");
}

void CheckingCanvas::LineTo(int x, int y)
{
    Count();
    RequireCoordinate(x, "a line-to x");
    RequireCoordinate(y, "a line-to y");
}

void CheckingCanvas::Polyline(std::span<const Point> points)
{
    // A polyline counts as one operation, however many points it has.
    Count();
    Require(points.size() == 4, "a lap marker has four corners");
    for (const Point& p : points) {
        RequireCoordinate(p.x, "a marker corner x");
        RequireCoordinate(p.y, "a marker corner y");
    }
}

void CheckingView::SetTrackCaption(const std::string& caption)
{
    Require(caption.size() <= 8, "the track caption is longer than a track name field");
}

void CheckingView::SetScaleCaption(ScaleLabel label, const std::string& caption)
{
    Require(label >= ScaleLabel::Hi && label <= ScaleLabel::Lo, "a scale label outside the five");
    if (!IsScaleCaption(caption, m_separator))
        Fail("the scale caption \"" + caption + "\" is not a number in the label format");
}

void CheckingView::SetDriverCaption(int run, const std::string& caption)
{
    RequireRunSlot(run, "a driver caption");
    Require(caption.size() <= 15, "a driver caption is longer than its field");
}

void CheckingView::SetSetupCaption(int run, const std::string& caption)
{
    RequireRunSlot(run, "a setup caption");
    Require(caption.size() <= 12, "a setup caption is longer than its field");
}

bool CheckingView::IsHideChecked(int run) const
{
    // The slot is checked first because run 0 would make the shift count negative. A mask of 5
    // hides runs 1 and 3.
    RequireRunSlot(run, "a hide test");
    return (m_hiddenRuns >> (run - 1) & 1u) != 0;
}

// Accepts "150.000" and "1.25E4"; rejects "12345.000" (five digits before the separator), "1.50E4"
// (trailing zero) and "NAN" (no leading digit).
bool IsScaleCaption(std::string_view caption, char separator)
{
    auto digits = [](std::string_view text) {
        std::size_t n = 0;
        while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n])) != 0)
            ++n;
        return n;
    };
    if (caption.starts_with('-'))
        caption.remove_prefix(1);
    const std::size_t whole = digits(caption);
    if (whole == 0)
        return false;
    if (const auto e = caption.find('E'); e != std::string_view::npos) {
        // One digit, then up to three more after the separator without trailing zeros, then the
        // power of ten, at least 4 (more than four digits before the separator).
        if (whole != 1)
            return false;
        std::string_view rest = caption.substr(1, e - 1);
        if (!rest.empty()) {
            if (rest[0] != separator || rest.size() < 2 || rest.size() > 4 ||
                digits(rest.substr(1)) != rest.size() - 1 || rest.back() == '0')
                return false;
        }
        const std::string_view power = caption.substr(e + 1);
        return !power.empty() && digits(power) == power.size() && power[0] != '0' &&
               (power.size() > 1 || power[0] >= '4');
    }
    // The length is compared before the separator is read, so the index stays inside the caption.
    return whole <= 4 && caption.size() == whole + 4 && caption[whole] == separator &&
           digits(caption.substr(whole + 1)) == 3;
}

}  // namespace kestrion::fuzz
