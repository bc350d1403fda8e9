#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "charts/ChartView.h"
#include "lapdata/LapData.h"

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QString;
class QWidget;

namespace kestrion {

class PlotArea;

// The main window's fixed classic layout: every control at its pixel place with its caption and
// object name (tests find the controls by these names), the tab order, the names for screen
// readers and the keyboard shortcuts of the buttons.
struct MainWindowLayout {
    // Creates the controls on window, places the plot area among them and sets the tab order,
    // the accessible names and the shortcuts. Undo and Redo are actions left to connect.
    static MainWindowLayout Create(QWidget& window, PlotArea& plotArea);

    // Which run slots the "Hide" boxes leave out of the chart (index run - 1).
    std::array<bool, kMaxRuns> HiddenRuns() const;
    // Client y just below the row of buttons.
    int ButtonsBottom() const;

    QPushButton* exitButton = nullptr;
    QPushButton* processReplayButton = nullptr;
    QPushButton* plotButton = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* saveExistingButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* helpButton = nullptr;
    QPushButton* aboutButton = nullptr;
    QPushButton* statsButton = nullptr;
    QLabel* replayTrackNameLabel = nullptr;
    QLabel* trackNameLabel = nullptr;
    QRadioButton* timeRadioButton = nullptr;
    QRadioButton* mphRadioButton = nullptr;
    PlotArea* plotArea = nullptr;
    std::array<QLabel*, 5> scaleLabels{};  // top to bottom, in the order of ScaleLabel
    std::array<QCheckBox*, kMaxRuns> hideBoxes{};
    std::array<QLabel*, kMaxRuns> driverLabels{};
    std::array<QLabel*, kMaxRuns> setupLabels{};
    QAction* undoAction = nullptr;
    QAction* redoAction = nullptr;
};

// The layout's labels and "Hide" boxes as the charts see them.
class LegendView : public ChartView {
public:
    explicit LegendView(const MainWindowLayout& layout) : m_layout(layout) {}

    void SetTrackCaption(const std::string& caption) override;
    void SetScaleCaption(ScaleLabel label, const std::string& caption) override;
    void SetDriverCaption(int run, const std::string& caption) override;
    void SetSetupCaption(int run, const std::string& caption) override;
    bool IsHideChecked(int run) const override;

private:
    const MainWindowLayout& m_layout;
};

// Sets a label's caption and, for a label that sizes itself, its width to the text's.
void SetAutoSizeCaption(QLabel* label, const QString& caption);

}  // namespace kestrion
