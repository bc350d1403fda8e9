#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace kestrion {

class Prompts;
struct ProgramState;

// The Help window: "README.TXT" of the program directory, read once at start-up (so that its
// errors arise there), read-only; the text is laid out in the window when it is first shown.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    HelpWindow(ProgramState& state, Prompts& prompts, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CloseButtonClick() { hide(); }
    void ReadHelpText();

    ProgramState& m_state;
    Prompts& m_prompts;
    QPlainTextEdit* m_helpText = nullptr;
    QString m_text;  // read, not yet laid out
    bool m_textLaidOut = false;
};

}  // namespace kestrion
