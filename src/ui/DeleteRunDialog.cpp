#include "ui/DeleteRunDialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "lapdata/Prompts.h"
#include "lapdata/RunDeletion.h"
#include "ui/MainWindow.h"
#include "ui/WindowLook.h"

namespace kestrion {

DeleteRunDialog::DeleteRunDialog(MainWindow& mainWindow, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_mainWindow(mainWindow),
      m_prompts(prompts)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Kestrion - Delete Lap Data"));
    setFixedSize(257, 273);
    ApplyWindowLook(this);

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("DeletePanel1"));
    Panel->setGeometry(0, 0, 257, 273);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel->setLineWidth(1);

    PromptLabel = new QLabel(QStringLiteral("Select Run Number To Delete Then Press Ok"), Panel);
    PromptLabel->setObjectName(QStringLiteral("DeleteLabel1"));
    PromptLabel->setGeometry(38, 13, 171, 26);
    PromptLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    PromptLabel->setWordWrap(true);
    SetTextColor(PromptLabel, QColor(255, 255, 0));
    SetBold(PromptLabel);

    for (int n = 1; n <= kMaxRuns; ++n) {
        auto* button = new QPushButton(QString::number(n), Panel);
        button->setObjectName(QStringLiteral("DeleteButton%1").arg(n));
        const int column = (n - 1) / 5;
        const int row = (n - 1) % 5;
        button->setGeometry(column == 0 ? 98 : 138, 80 + 26 * row, 26, 25);
        button->setEnabled(false);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, n] { RunButtonClick(n); });
        RunButton[n - 1] = button;
    }

    OkButton = new QPushButton(QStringLiteral("Ok"), Panel);
    OkButton->setObjectName(QStringLiteral("OkButton1"));
    OkButton->setGeometry(49, 235, 49, 25);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), Panel);
    CancelButton->setObjectName(QStringLiteral("CancelButton1"));
    CancelButton->setGeometry(164, 235, 49, 25);
    // Enter presses whichever of the two has the focus; neither is the dialog's default.
    for (QPushButton* b : {OkButton, CancelButton})
        b->setAutoDefault(true);
    setTabOrder(CancelButton, OkButton);
    CancelButton->setFocus();
    connect(OkButton, &QPushButton::clicked, this, [this] { m_mainWindow.RunCommand([this] { OkButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

void DeleteRunDialog::RunButtonClick(int run)
{
    m_mainWindow.State().DeleteRunNo = run;
}

void DeleteRunDialog::OkButtonClick()
{
    std::int32_t& pick = m_mainWindow.State().DeleteRunNo;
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
    std::int32_t& pick = m_mainWindow.State().DeleteRunNo;
    TLapData* record = m_mainWindow.LapData();
    const int run = pick;
    pick = 0;
    if (record == nullptr)
        return;
    if (!DeleteRun(*record, run)) {
        // The dialog is not modal: the record may have been replaced or shrunk since the pick.
        m_prompts.ShowMessage("Kestrion - Delete Lap Data",
                              "Run " + std::to_string(run) + " is no longer held: the lap data hold " +
                                  std::to_string(record->RunCount) + (record->RunCount == 1 ? " run" : " runs") +
                                  " now. Nothing was deleted.");
        m_mainWindow.SetButtons();
        return;
    }
    m_mainWindow.update();
}

}  // namespace kestrion
