#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <fstream>
#include <iterator>
#include <string>

#include "AppFixture.h"
#include "ui/DelLap.h"
#include "ui/Rer3Urer.h"
#include "ui/carabout.h"

namespace kestrion {
namespace {

class HelpAndAbout : public testing::RunningProgram {};

TEST_F(HelpAndAbout, HelpShowsTheHelpTextReadOnlyAndWrapped)
{
    std::string longText = "First line\r\nSecond line\rThird line\nFourth\r\n";
    longText += std::string(300, 'w') + "\r\n";
    for (int i = 0; i < 200; ++i)
        longText += "Line " + std::to_string(i) + "\r\n";
    Start("/s\r\n/r\r\n", longText.c_str());
    app->ShowMainWindow();
    QTest::mouseClick(Form1().HelpButton, Qt::LeftButton);
    TForm4& help = app->Form4();
    ASSERT_TRUE(help.isVisible());
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Kestrionr Ver 1.1 - Help"));
    EXPECT_EQ(help.Label1->text(), QStringLiteral("Kestrion Help"));
    EXPECT_EQ(help.HelpMemo1->geometry(), QRect(2, 45, 420, 287));
    EXPECT_EQ(help.Button1->geometry(), QRect(179, 360, 75, 25));
    const QStringList lines = help.HelpMemo1->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.mid(0, 4), (QStringList{QStringLiteral("First line"), QStringLiteral("Second line"),
                                            QStringLiteral("Third line"), QStringLiteral("Fourth")}));
    EXPECT_EQ(lines[4].size(), 300) << "a long line is kept whole and wraps on screen";
    EXPECT_EQ(help.HelpMemo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(help.HelpMemo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_GT(help.HelpMemo1->verticalScrollBar()->maximum(), 0) << "the long text scrolls";

    // Typing changes nothing.
    const QString before = help.HelpMemo1->toPlainText();
    help.HelpMemo1->setFocus();
    QTest::keyClicks(help.HelpMemo1, QStringLiteral("typed"));
    QTest::keyClick(help.HelpMemo1, Qt::Key_Delete);
    EXPECT_EQ(help.HelpMemo1->toPlainText(), before);
    EXPECT_TRUE(help.HelpMemo1->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// The help text shipped beside the program is read without sideways wrapping: every line of it
// fits the text box's width.
TEST_F(HelpAndAbout, ShippedHelpTextFitsTheHelpWindow)
{
    std::ifstream file(KESTRION_DATA_DIR "/README.TXT", std::ios::binary);
    ASSERT_TRUE(file) << KESTRION_DATA_DIR "/README.TXT";
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Start("/s\r\n/r\r\n", text.c_str());
    app->ShowMainWindow();
    QTest::mouseClick(Form1().HelpButton, Qt::LeftButton);
    QPlainTextEdit* memo = app->Form4().HelpMemo1;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->Form4()));
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 50);
    ASSERT_TRUE(memo->verticalScrollBar()->isVisible()) << "the width is measured beside the scroll bar";
    const qreal room = memo->viewport()->width() - 2 * memo->document()->documentMargin();
    for (const QString& line : lines)
        EXPECT_LE(memo->fontMetrics().horizontalAdvance(line), room) << "wraps: " << line.toStdString();
}

TEST_F(HelpAndAbout, EachWindowIsOneInstanceBroughtToTheFrontAndHiddenByClose)
{
    Start();
    app->ShowMainWindow();
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(Form1().HelpButton, Qt::LeftButton);
        QTest::mouseClick(Form1().AboutButton, Qt::LeftButton);
    }
    EXPECT_EQ(QApplication::topLevelWidgets().count(&app->Form4()), 1);
    int visibleHelp = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        visibleHelp += (w->isVisible() && w->objectName() == QStringLiteral("Form4")) ? 1 : 0;
    EXPECT_EQ(visibleHelp, 1);
    EXPECT_TRUE(app->Form3().isVisible());
    EXPECT_TRUE(Form1().isVisible()) << "neither window is modal";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QTest::mouseClick(app->Form3().AboutCloseButton, Qt::LeftButton);
    EXPECT_FALSE(app->Form3().isVisible());
    app->Form4().close();  // the title bar's close box
    EXPECT_FALSE(app->Form4().isVisible());
    QTest::mouseClick(Form1().HelpButton, Qt::LeftButton);
    EXPECT_TRUE(app->Form4().isVisible());
    EXPECT_EQ(app->Form4().HelpMemo1->toPlainText(), QStringLiteral("Help text\n"));
}

TEST_F(HelpAndAbout, AboutShowsNameAndVersion)
{
    Start();
    TForm3& about = app->Form3();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Kestrion Ver 1.1 - About"));
    EXPECT_EQ(about.AboutLabel1->text(), QStringLiteral("Kestrion"));
    EXPECT_EQ(about.AboutLabel2->text(), QStringLiteral("Version 1.1"));
    EXPECT_EQ(about.AboutCloseButton->text(), QStringLiteral("&Close"));
    EXPECT_EQ(about.AboutCloseButton->geometry(), QRect(174, 126, 52, 25));
    EXPECT_EQ(about.AboutCloseButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    EXPECT_EQ(app->Form4().Button1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
}

TEST_F(HelpAndAbout, MissingHelpTextIsReportedAndStartUpGoesOn)
{
    Start("/s\r\n/r\r\n", nullptr);
    const auto errors = prompts.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("README.TXT"), std::string::npos) << errors[0];
    EXPECT_EQ(app->Form4().HelpMemo1->toPlainText(), QString());
    QTest::mouseClick(Form1().HelpButton, Qt::LeftButton);
    EXPECT_TRUE(app->Form4().isVisible());
}

// The deletion dialog, driven through its buttons with scripted answers to the confirmation.
class DeletionDialog : public testing::RunningProgram {
protected:
    void SetUp() override
    {
        Start();
        app->ShowMainWindow();
        TLapData& data = *Form1().LapData();
        data.Status = kStatusSaved;
        data.TrackName.Assign("kestrel");
        data.RunCount = 3;
        for (int run = 1; run <= 3; ++run) {
            data.Laps(run) = 5;
            data.Driver(run).Assign("Driver " + std::to_string(run));
        }
    }
    TForm2& Form2() { return app->Form2(); }
    void Pick(int run) { QTest::mouseClick(Form2().DeleteButton[run - 1], Qt::LeftButton); }
    void Ok() { QTest::mouseClick(Form2().OkButton1, Qt::LeftButton); }
    void OpenDialog() { QTest::mouseClick(Form1().DeleteButton, Qt::LeftButton); }
    std::size_t Questions() const
    {
        std::size_t n = 0;
        for (const auto& s : prompts.History())
            n += s.kind == testing::ScriptedPrompts::Shown::Kind::Question ? 1 : 0;
        return n;
    }
};

TEST_F(DeletionDialog, ButtonsFollowTheRunsHeldWhenOpened)
{
    OpenDialog();
    ASSERT_TRUE(Form2().isVisible());
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(Form2().DeleteButton[n - 1]->isEnabled(), n <= 3) << n;
    EXPECT_EQ(Form2().windowTitle(), QStringLiteral("Kestrion - Delete Lap Data"));
    EXPECT_EQ(Form2().DeleteButton[5]->geometry(), QRect(138, 80, 26, 25));
    EXPECT_EQ(Form2().DeleteButton[4]->geometry(), QRect(98, 184, 26, 25));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form2()));
    EXPECT_EQ(QApplication::focusWidget(), Form2().CancelButton1) << "the focus starts on Cancel";
    QTest::keyClick(Form2().CancelButton1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form2().OkButton1) << "the run buttons take no focus";

    Form1().LapData()->RunCount = 0;
    OpenDialog();
    for (int n = 1; n <= 10; ++n)
        EXPECT_FALSE(Form2().DeleteButton[n - 1]->isEnabled()) << n;
}

TEST_F(DeletionDialog, YesDeletesThePickedRun)
{
    OpenDialog();
    Pick(2);
    prompts.QueueAnswer(Answer::Yes);
    Ok();
    const auto& asked = prompts.History().back().question;
    EXPECT_EQ(asked.title, "Kestrion - Confirm Delete");
    EXPECT_EQ(asked.text, "Confirm Delete Run ");
    EXPECT_EQ(asked.buttons, (std::vector<Answer>{Answer::Yes, Answer::No, Answer::Cancel}));
    EXPECT_EQ(asked.defaultButton, Answer::No);
    EXPECT_EQ(asked.icon, Icon::None);
    EXPECT_FALSE(Form2().isVisible());
    const TLapData& data = *Form1().LapData();
    EXPECT_EQ(data.RunCount, 2);
    EXPECT_EQ(data.Driver(2).Str(), "Driver 3");
    EXPECT_EQ(data.Status, kStatusChanged);
    EXPECT_EQ(Form1().State().DeleteRunNo, 0);
}

TEST_F(DeletionDialog, NoKeepsTheDialogOpenAndForgetsThePick)
{
    OpenDialog();
    Pick(3);
    prompts.QueueAnswer(Answer::No);
    Ok();
    EXPECT_TRUE(Form2().isVisible());
    EXPECT_EQ(Form1().LapData()->RunCount, 3);
    Ok();  // no pick now: hides without a question
    EXPECT_FALSE(Form2().isVisible());
    EXPECT_EQ(Questions(), 1u);
}

TEST_F(DeletionDialog, CancelButtonKeepsThePickForTheNextTime)
{
    OpenDialog();
    Pick(3);
    QTest::mouseClick(Form2().CancelButton1, Qt::LeftButton);
    EXPECT_FALSE(Form2().isVisible());
    OpenDialog();
    prompts.QueueAnswer(Answer::Yes);
    Ok();
    EXPECT_EQ(Questions(), 1u);
    EXPECT_EQ(Form1().LapData()->RunCount, 2);
    EXPECT_EQ(Form1().LapData()->Driver(2).Str(), "Driver 2");
}

TEST_F(DeletionDialog, CancelAnswerForgetsThePickAndHides)
{
    OpenDialog();
    Pick(1);
    prompts.QueueAnswer(Answer::Cancel);
    Ok();
    EXPECT_FALSE(Form2().isVisible());
    EXPECT_EQ(Form1().State().DeleteRunNo, 0);
    EXPECT_EQ(Form1().LapData()->RunCount, 3);
}

TEST_F(DeletionDialog, StalePickDeletesNothingAndSaysWhy)
{
    OpenDialog();
    Pick(3);
    // The record shrinks while the dialog is open (it is not modal).
    Form1().LapData()->RunCount = 1;
    const auto before = LapFileImage(*Form1().LapData());
    prompts.QueueAnswer(Answer::Yes);
    Ok();
    EXPECT_EQ(LapFileImage(*Form1().LapData()), before);
    const auto messages = prompts.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Run 3 is no longer held"), std::string::npos) << messages[0];
    EXPECT_FALSE(Form2().DeleteButton[2]->isEnabled()) << "the buttons follow the record again";
}

TEST_F(DeletionDialog, DeletingTheOnlyRunEmptiesTheRecord)
{
    Form1().LapData()->RunCount = 1;
    OpenDialog();
    Pick(1);
    prompts.QueueAnswer(Answer::Yes);
    Ok();
    const auto image = LapFileImage(*Form1().LapData());
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](auto b) { return b == 0; }));
}

}  // namespace
}  // namespace kestrion
