#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace kestrion {

class Prompts;
struct ProgramState;

// The Help window: "README.TXT" of the program directory, read once at start-up, read-only.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    HelpWindow(ProgramState& state, Prompts& prompts, QWidget* parent = nullptr);

private:
    void CloseButtonClick() { hide(); }
    void FormCreate();

    ProgramState& m_state;
    Prompts& m_prompts;
    QPlainTextEdit* m_helpText = nullptr;
};

}  // namespace kestrion
