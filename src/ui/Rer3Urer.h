#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kestrion {

class Prompts;
struct ProgramState;

// The Help window: "README.TXT" of the program directory, read once at start-up, read-only.
class TForm4 : public QWidget {
    Q_OBJECT
public:
    TForm4(ProgramState& state, Prompts& prompts, QWidget* parent = nullptr);

    void Button1Click() { hide(); }

    QLabel* Label1;
    QPlainTextEdit* HelpMemo1;
    QPushButton* Button1;

private:
    void FormCreate();

    ProgramState& m_state;
    Prompts& m_prompts;
};

}  // namespace kestrion
