#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "lapdata/LapData.h"

class QButtonGroup;
class QPushButton;

namespace kestrion {

class LapDocument;
class Prompts;
struct ProgramState;

// The run-deletion dialog: one button per run held, "Ok" asks for confirmation and asks for the
// picked run to be deleted. Not modal; created hidden at start-up and shown again as it was left.
// The pick is the program-wide DeleteRunNo of the document's values.
class DeleteRunDialog : public QWidget {
    Q_OBJECT
public:
    DeleteRunDialog(LapDocument& document, Prompts& prompts, QWidget* parent = nullptr);

    // Enables the buttons of runs 1 to held and disables the others; the pick shows as pressed.
    void SetRunsHeld(int held);

signals:
    // The user confirmed the deletion of this run.
    void DeleteRequested(int run);

private:
    void RunButtonClick(int run);  // run button N: picks run N
    void OkButtonClick();
    void CancelButtonClick();
    void DoDelete();
    // Shows the pick (DeleteRunNo) as the one run button held down.
    void ShowPick();
    // "Run N, driver D, setup S" for the confirmation.
    std::string DescribeRun(int run) const;

    const LapDocument& m_document;
    ProgramState& m_state;
    Prompts& m_prompts;
    std::array<QPushButton*, kMaxRuns> m_runButtons{};
    QButtonGroup* m_runGroup = nullptr;
};

}  // namespace kestrion
