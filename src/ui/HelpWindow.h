#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kestrion {

class Prompts;
struct ProgramState;

// The Help window: "README.TXT" of the program directory, read once at start-up, read-only.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    HelpWindow(ProgramState& state, Prompts& prompts, QWidget* parent = nullptr);

    void CloseButtonClick() { hide(); }

    QLabel* TitleLabel;
    QPlainTextEdit* HelpText;
    QPushButton* CloseButton;

private:
    void FormCreate();

    ProgramState& m_state;
    Prompts& m_prompts;
};

}  // namespace kestrion
