#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "lapdata/LapData.h"

namespace kestrion {

// The five scale labels left of the plot area, from top (y = 0) to bottom (y = 450).
enum class ScaleLabel { Hi, HiMid, Mid, LoMid, Lo };

// The labels and "Hide" boxes of the window around the plot area. Captions are the bytes of the
// lap data record as they stand; the window decides how to show them (as Latin-1).
class ChartView {
public:
    virtual ~ChartView() = default;

    // Sets the caption of the label that shows the track of the lap data.
    virtual void SetTrackCaption(const std::string& caption) = 0;
    // Sets the caption of one of the five scale labels.
    virtual void SetScaleCaption(ScaleLabel label, const std::string& caption) = 0;
    // Sets the caption of the driver label of run slot `run` (1..10).
    virtual void SetDriverCaption(int run, const std::string& caption) = 0;
    // Sets the caption of the setup label of run slot `run` (1..10).
    virtual void SetSetupCaption(int run, const std::string& caption) = 0;
    // True when the "Hide" box of run slot `run` (1..10) is checked.
    virtual bool IsHideChecked(int run) const = 0;
};

// A view without a window: captions go nowhere and the "Hide" boxes stand as given. Exports and
// tests draw through it; a view that keeps some captions derives from it.
class FixedHideView : public ChartView {
public:
    explicit FixedHideView(const std::array<bool, kMaxRuns>& hidden = {}) : m_hidden(hidden) {}

    void SetTrackCaption(const std::string&) override {}
    void SetScaleCaption(ScaleLabel, const std::string&) override {}
    void SetDriverCaption(int, const std::string&) override {}
    void SetSetupCaption(int, const std::string&) override {}
    bool IsHideChecked(int run) const override { return m_hidden[static_cast<std::size_t>(run - 1)]; }

private:
    std::array<bool, kMaxRuns> m_hidden;
};

}  // namespace kestrion
