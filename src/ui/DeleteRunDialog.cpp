/*
 * Lets the user pick one run and, once a question is answered with Yes, emits DeleteRequested with
 * its number; removing the run is left to whoever receives the signal. The pick is kept in the
 * shared DeleteRunNo, with 0 for none, and the run buttons only mirror it: code that changes the
 * pick calls ShowPick afterwards. The run buttons start disabled, so SetRunsHeld has to be called
 * before one can be clicked.
 */
#include "ui/DeleteRunDialog.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "document/LapDocument.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"
#include "lapdata/Windows1252.h"
#include "ui/WindowLook.h"

namespace kestrion {

// The references to the document, its state and the prompts are kept, so all three must outlive
// the dialog.
DeleteRunDialog::DeleteRunDialog(LapDocument& document, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_document(document),
      m_state(document.State()),
      m_prompts(prompts)
{
    setObjectName(QStringLiteral("DeleteRunDialog"));
    setWindowTitle(QStringLiteral("Kestrion - Delete Lap Data"));
    setFixedSize(257, 273);
    ApplyWindowLook(this);
    ApplyClassicPalette(this);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("RunPanel"));
    panel->setGeometry(0, 0, 257, 273);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);

    auto* prompt = new QLabel(QStringLiteral("Select Run Number To Delete Then Press Ok"), panel);
    prompt->setObjectName(QStringLiteral("PromptLabel"));
    prompt->setGeometry(38, 13, 171, 26);
    prompt->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    prompt->setWordWrap(true);
    SetTextColor(prompt, QColor(255, 255, 0));
    SetBold(prompt);

    m_runGroup = new QButtonGroup(this);
    for (int n = 1; n <= kMaxRuns; ++n) {
        auto* button = new QPushButton(QString::number(n), panel);
        button->setObjectName(QStringLiteral("RunButton%1").arg(n));
        const int column = (n - 1) / 5;
        const int row = (n - 1) % 5;
        // Two columns of five, filled downwards: run 7 gives column 1 and row 1, so it sits at x
        // 138, y 106. Runs above 10 would land on the second column again.
        button->setGeometry(column == 0 ? 98 : 138, 80 + 26 * row, 26, 25);
        button->setEnabled(false);
        // The picked run stays pressed; the buttons are reached with Tab and picked with Space or
        // the arrow keys, as radio buttons are.
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAccessibleName(QStringLiteral("Run %1").arg(n));
        m_runGroup->addButton(button, n);
        // The signal clicked comes from the user and not from setChecked, so ShowPick can set the
        // buttons without calling RunButtonClick again.
        connect(button, &QPushButton::clicked, this, [this, n] { RunButtonClick(n); });
        m_runButtons[n - 1] = button;
    }

    auto* ok = new QPushButton(QStringLiteral("Ok"), panel);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setGeometry(49, 235, 49, 25);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), panel);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setGeometry(164, 235, 49, 25);
    // Enter presses whichever of the two has the focus; neither is the dialog's default.
    for (QPushButton* b : {ok, cancel})
        b->setAutoDefault(true);
    // Each setTabOrder call links just two widgets, so the chain is built pair by pair: Cancel,
    // run 1 to the last run, then Ok.
    QWidget* previous = cancel;
    for (QPushButton* button : m_runButtons) {
        setTabOrder(previous, button);
        previous = button;
    }
    setTabOrder(previous, ok);
    cancel->setFocus();
    connect(ok, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

// With 3 held, buttons 1 to 3 are enabled; with 0, none is. DeleteRunNo is left as it was.
void DeleteRunDialog::SetRunsHeld(int held)
{
    for (int n = 1; n <= kMaxRuns; ++n)
        m_runButtons[n - 1]->setEnabled(n <= held);
    ShowPick();
}

std::string DeleteRunDialog::DescribeRun(int run) const
{
    std::string text = "Run " + std::to_string(run);
    const TLapData* lapData = m_document.LapData();
    // Without lap data, or for a run outside it, the text is just "Run N". The test against
    // kMaxRuns still limits the run when RunCount is larger.
    if (lapData == nullptr || run < 1 || run > lapData->RunCount || run > kMaxRuns)
        return text;
    const std::string driver = NameToUtf8(lapData->Driver(run).View());
    const std::string setup = NameToUtf8(lapData->Setup(run).View());
    text += ", driver " + (driver.empty() ? std::string("(none)") : driver);
    text += ", setup " + (setup.empty() ? std::string("(none)") : setup);
    return text;
}

// Clicking the button already held down leaves it down, as ShowPick sets it from the pick and not
// from its former state.
void DeleteRunDialog::RunButtonClick(int run)
{
    m_state.DeleteRunNo = run;
    ShowPick();
}

void DeleteRunDialog::ShowPick()
{
    // An exclusive group always keeps one button down; none is down while nothing is picked.
    m_runGroup->setExclusive(false);
    for (int n = 1; n <= kMaxRuns; ++n)
        m_runButtons[n - 1]->setChecked(n == m_state.DeleteRunNo);
    m_runGroup->setExclusive(true);
}

void DeleteRunDialog::OkButtonClick()
{
    // A reference, so setting pick to 0 below clears the program-wide value itself.
    std::int32_t& pick = m_state.DeleteRunNo;
    if (pick <= 0) {
        hide();
        return;
    }
    const std::string named = DescribeRun(pick);
    const Question confirm{"Kestrion - Confirm Delete",
                           "Confirm Delete Run \n" + named,
                           {Answer::Yes, Answer::No, Answer::Cancel},
                           Answer::No,
                           Icon::None};
    // Yes requests the deletion and closes the dialog. No drops the pick but leaves the dialog
    // open for another choice; Cancel, or whatever else comes back, drops it and closes.
    switch (m_prompts.Ask(confirm)) {
        case Answer::Yes:
            DoDelete();
            hide();
            break;
        case Answer::No:
            pick = 0;
            ShowPick();
            break;
        default:
            pick = 0;
            ShowPick();
            hide();
            break;
    }
}

// The pick is not cleared, so it still shows as pressed when the dialog is next opened.
void DeleteRunDialog::CancelButtonClick()
{
    hide();
}

void DeleteRunDialog::DoDelete()
{
    // The number is copied first because the pick is cleared before the signal goes out: a
    // receiver already finds DeleteRunNo at 0 and must use the signal's argument.
    const int run = m_state.DeleteRunNo;
    m_state.DeleteRunNo = 0;
    ShowPick();
    emit DeleteRequested(run);
}

}  // namespace kestrion
