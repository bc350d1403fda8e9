#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "lapdata/LapData.h"

class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;

namespace kestrion {

class Prompts;
class MainWindow;

// The run-deletion dialog: one button per run held, "Ok" asks for confirmation and deletes the
// picked run. Not modal; created hidden at start-up and shown again as it was left.
class DeleteRunDialog : public QWidget {
    Q_OBJECT
public:
    DeleteRunDialog(MainWindow& mainWindow, Prompts& prompts, QWidget* parent = nullptr);

    void RunButtonClick(int run);  // run button N: picks run N
    void OkButtonClick();
    void CancelButtonClick();
    void DoDelete();
    // Shows the picked run (DeleteRunNo) as the one run button held down.
    void ShowPick();

    QFrame* Panel;
    QLabel* PromptLabel;
    std::array<QPushButton*, kMaxRuns> RunButton{};
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    // "Run N, driver D, setup S" of the picked run, for the confirmation.
    std::string PickedRunText() const;

    QButtonGroup* m_runGroup = nullptr;
    MainWindow& m_mainWindow;
    Prompts& m_prompts;
};

}  // namespace kestrion
