#include "ui/DeleteRunDialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"
#include "ui/WindowLook.h"

namespace kestrion {

DeleteRunDialog::DeleteRunDialog(ProgramState& state, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_state(state),
      m_prompts(prompts)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Kestrion - Delete Lap Data"));
    setFixedSize(257, 273);
    ApplyWindowLook(this);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("DeletePanel1"));
    panel->setGeometry(0, 0, 257, 273);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);

    auto* prompt = new QLabel(QStringLiteral("Select Run Number To Delete Then Press Ok"), panel);
    prompt->setObjectName(QStringLiteral("DeleteLabel1"));
    prompt->setGeometry(38, 13, 171, 26);
    prompt->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    prompt->setWordWrap(true);
    SetTextColor(prompt, QColor(255, 255, 0));
    SetBold(prompt);

    for (int n = 1; n <= kMaxRuns; ++n) {
        auto* button = new QPushButton(QString::number(n), panel);
        button->setObjectName(QStringLiteral("DeleteButton%1").arg(n));
        const int column = (n - 1) / 5;
        const int row = (n - 1) % 5;
        button->setGeometry(column == 0 ? 98 : 138, 80 + 26 * row, 26, 25);
        button->setEnabled(false);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, n] { RunButtonClick(n); });
        m_runButtons[n - 1] = button;
    }

    auto* ok = new QPushButton(QStringLiteral("Ok"), panel);
    ok->setObjectName(QStringLiteral("OkButton1"));
    ok->setGeometry(49, 235, 49, 25);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), panel);
    cancel->setObjectName(QStringLiteral("CancelButton1"));
    cancel->setGeometry(164, 235, 49, 25);
    // Enter presses whichever of the two has the focus; neither is the dialog's default.
    for (QPushButton* b : {ok, cancel})
        b->setAutoDefault(true);
    setTabOrder(cancel, ok);
    cancel->setFocus();
    connect(ok, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

void DeleteRunDialog::SetRunsHeld(int held)
{
    for (int n = 1; n <= kMaxRuns; ++n)
        m_runButtons[n - 1]->setEnabled(n <= held);
}

void DeleteRunDialog::RunButtonClick(int run)
{
    m_state.DeleteRunNo = run;
}

void DeleteRunDialog::OkButtonClick()
{
    std::int32_t& pick = m_state.DeleteRunNo;
    if (pick <= 0) {
        hide();
        return;
    }
    const Question confirm{"Kestrion - Confirm Delete",
                           "Confirm Delete Run ",
                           {Answer::Yes, Answer::No, Answer::Cancel},
                           Answer::No,
                           Icon::None};
    switch (m_prompts.Ask(confirm)) {
        case Answer::Yes:
            DoDelete();
            hide();
            break;
        case Answer::No:
            pick = 0;
            break;
        default:
            pick = 0;
            hide();
            break;
    }
}

void DeleteRunDialog::CancelButtonClick()
{
    hide();
}

void DeleteRunDialog::DoDelete()
{
    const int run = m_state.DeleteRunNo;
    m_state.DeleteRunNo = 0;
    emit DeleteRequested(run);
}

}  // namespace kestrion
