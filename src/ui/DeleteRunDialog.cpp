#include "ui/DeleteRunDialog.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "lapdata/Prompts.h"
#include "lapdata/RunDeletion.h"
#include "lapdata/Windows1252.h"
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
    ApplyClassicPalette(this);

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

    m_runGroup = new QButtonGroup(this);
    for (int n = 1; n <= kMaxRuns; ++n) {
        auto* button = new QPushButton(QString::number(n), Panel);
        button->setObjectName(QStringLiteral("DeleteButton%1").arg(n));
        const int column = (n - 1) / 5;
        const int row = (n - 1) % 5;
        button->setGeometry(column == 0 ? 98 : 138, 80 + 26 * row, 26, 25);
        button->setEnabled(false);
        // The picked run stays pressed, and the buttons are reached with Tab and pressed with Space.
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAccessibleName(QStringLiteral("Run %1").arg(n));
        m_runGroup->addButton(button, n);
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
    QWidget* previous = CancelButton;
    for (QPushButton* button : RunButton) {
        setTabOrder(previous, button);
        previous = button;
    }
    setTabOrder(previous, OkButton);
    CancelButton->setFocus();
    connect(OkButton, &QPushButton::clicked, this, [this] { m_mainWindow.RunCommand([this] { OkButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

void DeleteRunDialog::RunButtonClick(int run)
{
    m_mainWindow.State().DeleteRunNo = run;
    ShowPick();
}

void DeleteRunDialog::ShowPick()
{
    const std::int32_t pick = m_mainWindow.State().DeleteRunNo;
    // An exclusive group always keeps one button down; none is down while nothing is picked.
    m_runGroup->setExclusive(false);
    for (int n = 1; n <= kMaxRuns; ++n)
        RunButton[n - 1]->setChecked(n == pick);
    m_runGroup->setExclusive(true);
}

std::string DeleteRunDialog::PickedRunText() const
{
    const int run = m_mainWindow.State().DeleteRunNo;
    const TLapData* record = m_mainWindow.LapData();
    std::string text = "Run " + std::to_string(run);
    if (record == nullptr || run > record->RunCount || run > kMaxRuns)
        return text;
    const std::string driver = NameToUtf8(record->Driver(run).View());
    const std::string setup = NameToUtf8(record->Setup(run).View());
    text += ", driver " + (driver.empty() ? std::string("(none)") : driver);
    text += ", setup " + (setup.empty() ? std::string("(none)") : setup);
    return text;
}

void DeleteRunDialog::OkButtonClick()
{
    std::int32_t& pick = m_mainWindow.State().DeleteRunNo;
    if (pick <= 0) {
        hide();
        return;
    }
    const Question confirm{"Kestrion - Confirm Delete",
                           "Confirm Delete Run \n" + PickedRunText(),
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
            ShowPick();
            break;
        default:
            pick = 0;
            ShowPick();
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
    ShowPick();
    if (record == nullptr)
        return;
    bool deleted = false;
    m_mainWindow.UndoableChange(QStringLiteral("Delete Run %1").arg(run), [&] { deleted = DeleteRun(*record, run); });
    if (!deleted) {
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
