#pragma once

#include <QWidget>
#include <array>

#include "lapdata/LapData.h"

class QFrame;
class QLabel;
class QPushButton;

namespace kestrion {

class Prompts;
class TForm1;

// The run-deletion dialog: one button per run held, "Ok" asks for confirmation and deletes the
// picked run. Not modal; created hidden at start-up and shown again as it was left.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    TForm2(TForm1& form1, Prompts& prompts, QWidget* parent = nullptr);

    void DeleteButtonClick(int run);  // run button N: picks run N
    void OkButton1Click();
    void CancelButton1Click();
    void DoDelete();

    QFrame* DeletePanel1;
    QLabel* DeleteLabel1;
    std::array<QPushButton*, kMaxRuns> DeleteButton{};
    QPushButton* OkButton1;
    QPushButton* CancelButton1;

private:
    TForm1& m_form1;
    Prompts& m_prompts;
};

}  // namespace kestrion
