/*
 * Lets the user pick a run by number and deletes it from the lap data after a confirmation. The
 * pick lives in the main form's State().DeleteRunNo, where 0 means none: a number button sets it,
 * Ok reads it and asks, and DoDelete clears it before acting. The record is fetched from the main
 * form at the moment of deletion, not kept here, because it can change while the dialog is open.
 */
#include "ui/DelLap.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "lapdata/Prompts.h"
#include "lapdata/RunDeletion.h"
#include "ui/Laps.h"
#include "ui/WindowLook.h"

namespace kestrion {

TForm2::TForm2(TForm1& form1, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_form1(form1),
      m_prompts(prompts)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Kestrion - Delete Lap Data"));
    setFixedSize(257, 273);
    ApplyWindowLook(this);

    DeletePanel1 = new QFrame(this);
    DeletePanel1->setObjectName(QStringLiteral("DeletePanel1"));
    DeletePanel1->setGeometry(0, 0, 257, 273);
    DeletePanel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    DeletePanel1->setLineWidth(1);

    DeleteLabel1 = new QLabel(QStringLiteral("Select Run Number To Delete Then Press Ok"), DeletePanel1);
    DeleteLabel1->setObjectName(QStringLiteral("DeleteLabel1"));
    DeleteLabel1->setGeometry(38, 13, 171, 26);
    DeleteLabel1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    DeleteLabel1->setWordWrap(true);
    SetTextColor(DeleteLabel1, QColor(255, 255, 0));
    SetBold(DeleteLabel1);

    for (int n = 1; n <= kMaxRuns; ++n) {
        auto* button = new QPushButton(QString::number(n), DeletePanel1);
        button->setObjectName(QStringLiteral("DeleteButton%1").arg(n));
        // The buttons stand in two columns of five, filled downwards: run 7 gets column 1 and row
        // 1, so it sits at x 138, y 106.
        const int column = (n - 1) / 5;
        const int row = (n - 1) % 5;
        button->setGeometry(column == 0 ? 98 : 138, 80 + 26 * row, 26, 25);
        // Nothing in this class enables the buttons again, so a run can be picked only after code
        // outside has done so.
        button->setEnabled(false);
        // Without this, clicking a number would take the focus from Ok or Cancel, and Enter would
        // no longer press one of those two.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, n] { DeleteButtonClick(n); });
        DeleteButton[n - 1] = button;
    }

    OkButton1 = new QPushButton(QStringLiteral("Ok"), DeletePanel1);
    OkButton1->setObjectName(QStringLiteral("OkButton1"));
    OkButton1->setGeometry(49, 235, 49, 25);
    CancelButton1 = new QPushButton(QStringLiteral("Cancel"), DeletePanel1);
    CancelButton1->setObjectName(QStringLiteral("CancelButton1"));
    CancelButton1->setGeometry(164, 235, 49, 25);
    // Enter presses whichever of the two has the focus; neither is the dialog's default.
    for (QPushButton* b : {OkButton1, CancelButton1})
        b->setAutoDefault(true);
    setTabOrder(CancelButton1, OkButton1);
    // Cancel holds the focus at first, so an Enter pressed without thinking deletes nothing.
    CancelButton1->setFocus();
    connect(OkButton1, &QPushButton::clicked, this, [this] { m_form1.RunCommand([this] { OkButton1Click(); }); });
    connect(CancelButton1, &QPushButton::clicked, this, [this] { CancelButton1Click(); });
}

void TForm2::DeleteButtonClick(int run)
{
    // Only the choice is recorded; a later click on another number replaces it.
    m_form1.State().DeleteRunNo = run;
}

void TForm2::OkButton1Click()
{
    // A reference, so setting pick to 0 below clears the shared state itself.
    std::int32_t& pick = m_form1.State().DeleteRunNo;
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
            // The dialog closes after this even when the deletion was refused, but stays open if
            // DoDelete throws.
            DoDelete();
            hide();
            break;
        case Answer::No:
            // No drops the pick but keeps the dialog open for another choice, while Cancel closes
            // it too.
            pick = 0;
            break;
        default:
            pick = 0;
            hide();
            break;
    }
}

void TForm2::CancelButton1Click()
{
    hide();
}

void TForm2::DoDelete()
{
    std::int32_t& pick = m_form1.State().DeleteRunNo;
    TLapData* record = m_form1.LapData();
    // Copied before the reset, since pick refers to the shared value. Clearing it ahead of the
    // checks means no way out of this method leaves an old pick behind.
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
        m_form1.SetButtons();
        return;
    }
    // update() only schedules the repaint; the form is redrawn once control is back in the event
    // loop, with the run already gone.
    m_form1.update();
}

}  // namespace kestrion
