#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charts/Canvas.h"
#include "charts/ChartView.h"

namespace kestrion::fuzz {

// Stops the run with the message: libFuzzer reports the abort as a crash and keeps the input.
[[noreturn]] void Fail(const std::string& what);

inline void Require(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

// One folder per fuzzing process, made on first use and removed with its files at exit. It serves
// as the program directory, and fuzzed bytes become files in it.
const std::string& ScratchDir();
std::string ScratchFile(const std::string& name);

// Replaces the file with exactly these bytes.
void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);
void WriteFile(const std::string& path, std::string_view text);
bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);

// The record chain of a replay walked as the file format describes it, on the bytes in memory:
// the positions of the records visited (the last record of the file first), and whether the
// chain then led outside the records. For a file of at least 48 bytes.
struct ReplayChain {
    std::vector<std::uint32_t> positions;
    bool damaged = false;
};
ReplayChain WalkReplayBytes(std::span<const std::uint8_t> bytes);

// A canvas for one redraw that checks every operation instead of drawing: coordinates stay within
// the clamp that the charts promise, the pen is one of the chart colours, a marker has four
// corners, and no more operations come than ten runs of 255 laps need.
class CheckingCanvas : public Canvas {
public:
    void SetPenColor(Rgb color) override;
    void SetPenWidth(int width) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(std::span<const Point> points) override;

    std::size_t Operations() const { return m_operations; }

private:
    void Count();

    std::size_t m_operations = 0;
};

// A window stand-in that checks what the charts tell it: run slots 1..10, scale captions that are
// numbers (never NAN or INF, which no stored speed can give), names no longer than their fields.
// Runs whose bit is set in hiddenRuns (bit 0 for run 1) have their "Hide" box checked.
class CheckingView : public ChartView {
public:
    explicit CheckingView(unsigned hiddenRuns, char decimalSeparator)
        : m_hiddenRuns(hiddenRuns), m_separator(decimalSeparator)
    {
    }

    void SetTrackCaption(const std::string& caption) override;
    void SetScaleCaption(ScaleLabel label, const std::string& caption) override;
    void SetDriverCaption(int run, const std::string& caption) override;
    void SetSetupCaption(int run, const std::string& caption) override;
    bool IsHideChecked(int run) const override;

private:
    unsigned m_hiddenRuns;
    char m_separator;
};

// Checks a scale caption: "0.000" style with exactly three decimals, or "1E5" style, an optional
// leading minus, and the given separator.
bool IsScaleCaption(std::string_view caption, char separator);

}  // namespace kestrion::fuzz
