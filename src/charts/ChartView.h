#pragma once

#include <string>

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

}  // namespace kestrion
