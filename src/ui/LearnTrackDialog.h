#pragma once

#include <QDialog>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "document/LapDocument.h"
#include "lapdata/Real.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrion {

class Prompts;
struct ProgramState;

// Asks for the entry of a track learned from a replay: the estimated position units per lap, which
// the user may correct, and the length of one lap in feet or in miles ending in "mi". OK stays
// disabled, with the reason shown, until both can be read.
class LearnTrackDialog : public QDialog {
    Q_OBJECT
public:
    LearnTrackDialog(const std::string& trackName, std::int32_t estimatedUnits, std::size_t crossings,
                     QWidget* parent = nullptr);

    // The values typed; nothing while a field cannot be read.
    std::optional<std::int32_t> LapUnits() const;
    std::optional<Extended> LapLengthFeet() const;

    QLabel* EstimateLabel;
    QLineEdit* LapUnitsEdit;
    QLineEdit* LapLengthEdit;
    QLabel* HintLabel;
    QPushButton* OkButton;

private:
    void ShowWhatIsMissing();
};

// Offered when an import was refused because "TrackDat.Dat" does not list the replay's track
// (state.ReplayTrackName of state.ReplayFileName): asks whether to learn it, estimates the units
// from the replay, asks for the entry and appends it to the table. Throws Refusal when the replay
// cannot teach the track, IoError and FormatError.
LearnOutcome OfferToLearnTrack(QWidget* parent, Prompts& prompts, const ProgramState& state);

}  // namespace kestrion
