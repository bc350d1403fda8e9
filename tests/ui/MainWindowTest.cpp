/*
 * Checks the main window from the outside: start values, layout, colours, Tab order and how
 * start-up reads the directory file. The tests before the last one call Start and look widgets up
 * by name, so a renamed widget fails here even when it looks the same. The focus and visibility
 * tests also show the window, while the layout tests measure it unshown. The last test does
 * without Start and builds a new program folder, prompts and application for each case.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <memory>

#include "AppFixture.h"
#include "ui/AboutWindow.h"
#include "ui/DeleteRunDialog.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"

namespace kestrion {
namespace {

class MainWindowTest : public testing::RunningProgram {
protected:
    template <class T>
    T* Find(const char* name)
    {
        // Narrows the inherited search to the main window. The name hides the base class's Find,
        // so the call has to be qualified to reach it.
        return RunningProgram::Find<T>(Main(), name);
    }
};

TEST_F(MainWindowTest, WindowTitleSizeAndStartValues)
{
    Start();
    EXPECT_EQ(Main().windowTitle(), QStringLiteral("Kestrion Ver. 1.1"));
    EXPECT_EQ(Main().size(), QSize(778, 524));
    EXPECT_EQ(Main().minimumSize(), Main().maximumSize()) << "the border cannot be resized";
    EXPECT_FALSE(Main().windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(Main().windowFlags() & Qt::WindowMinimizeButtonHint);
    ASSERT_NE(Main().Document().LapData(), nullptr);
    // The record is checked through its file image, so one non-zero byte in what a lap file would
    // hold fails the test.
    const auto image = LapFileImage(*Main().Document().LapData());
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](auto b) { return b == 0; }));
    EXPECT_EQ(Main().Document().State().PlotMode, 1);
    EXPECT_TRUE(Radio("MphRadioButton")->isChecked());
    EXPECT_FALSE(Radio("TimeRadioButton")->isChecked());
    EXPECT_TRUE(prompts.Errors().empty());
}

TEST_F(MainWindowTest, ControlsStandAtTheirPlacesWithTheirCaptions)
{
    Start();
    // Places are relative to the control's parent, as geometry() gives them, and captions are
    // compared raw, including the & that marks the accelerator.
    struct Control {
        const char* name;
        QRect place;
        const char* caption;
    };
    const Control controls[] = {
        {"ExitButton", {0, 0, 39, 22}, "&Exit"},
        {"ProcessReplayButton", {39, 0, 76, 22}, "Import Replay"},
        {"PlotButton", {114, 0, 57, 22}, "Plot Laps"},
        {"OpenButton", {171, 0, 80, 22}, "Open Lap File"},
        {"SaveExistingButton", {251, 0, 75, 22}, "Save Lap File"},
        {"DeleteButton", {326, 0, 56, 22}, "Del Run"},
        {"HelpButton", {382, 0, 56, 22}, "Help"},
        {"AboutButton", {438, 0, 59, 22}, "About"},
        {"StatsButton", {497, 0, 59, 22}, "Stats"},
        {"TimeRadioButton", {703, 0, 71, 17}, "Lap Times"},
        {"MphRadioButton", {704, 19, 47, 17}, "Mph"},
        {"MPHLabelHi", {110, 33, 54, 13}, "0000.000"},
        {"MPHLabelHiMid", {110, 141, 54, 13}, "0000.000"},
        {"MPHLabelMid", {109, 244, 54, 13}, "0000.000"},
        {"MPHLabelLoMid", {107, 366, 54, 13}, "0000.000"},
        {"MPHLabelLo", {114, 481, 58, 13}, "0000.000 "},
        {"Plot1Label", {9, 29, 31, 13}, "Run 1"},
        {"CheckBox1", {47, 27, 46, 16}, "Hide"},
        {"Driver1Label", {9, 40, 87, 13}, ""},
        {"SetupLabel1", {9, 53, 80, 16}, ""},
        {"Plot4Label", {9, 183, 32, 13}, "Run 4"},
        {"CheckBox7", {47, 328, 45, 17}, "Hide"},
        {"Driver9Label", {9, 443, 84, 13}, ""},
        {"Plot10Label", {9, 477, 39, 13}, "Run 10"},
        {"CheckBox10", {47, 476, 46, 17}, "Hide"},
        {"SetupLabel10", {9, 506, 80, 13}, ""},
    };
    for (const auto& c : controls) {
        // The pointer is used right after, so a missing widget ends the test. A widget that is
        // neither a label nor a button leaves the caption empty.
        auto* w = Find<QWidget>(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), c.place) << c.name;
        QString caption;
        if (auto* label = qobject_cast<QLabel*>(w))
            caption = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            caption = button->text();
        EXPECT_EQ(caption, QLatin1String(c.caption)) << c.name;
    }
    EXPECT_EQ(Find<QWidget>("PlotArea")->geometry(), QRect(169, 39, 600, 450));
    // Labels that size themselves start where they are placed.
    for (const char* name : {"ReplayFileLabel", "ReplayTrackNameLabel", "TrackLabel", "TrackNameLabel"})
        EXPECT_EQ(Find<QLabel>(name)->y(), 24) << name;
    EXPECT_EQ(Find<QLabel>("ReplayTrackNameLabel")->text(), QStringLiteral("None"));
    EXPECT_EQ(Find<QLabel>("TrackNameLabel")->text(), QStringLiteral("None"));
    EXPECT_EQ(Find<QLabel>("TrackLabel")->pos(), QPoint(510, 24));
}

TEST_F(MainWindowTest, EveryCaptionFitsItsPlace)
{
    Start();
    for (auto* button : Main().findChildren<QPushButton*>()) {
        // The & marks the underlined letter and takes no width of its own; remove() works on the
        // copy that text() returns. The added 4 pixels must stay free of text: StatsButton, 59
        // wide, may hold a caption of at most 55.
        const QString text = button->text().remove(QLatin1Char('&'));
        EXPECT_LE(button->fontMetrics().horizontalAdvance(text) + 4, button->width()) << text.toStdString();
    }
    for (auto* label : Main().findChildren<QLabel*>()) {
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
            << label->objectName().toStdString();
        // One pixel of excess height is allowed: a label 13 high passes with a font 14 high, but
        // not with 15.
        EXPECT_LE(label->fontMetrics().height(), label->height() + 1) << label->objectName().toStdString();
    }
    // Check boxes and radio buttons: the caption fits the room beside the indicator.
    for (auto* box : Main().findChildren<QAbstractButton*>()) {
        // The indicator's size depends on the style, so the style itself is asked for the room
        // left to the caption. Buttons that are neither check boxes nor radio buttons are skipped,
        // as push buttons were measured above.
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        QStyle::SubElement contents = QStyle::SE_CheckBoxContents;
        if (qobject_cast<QRadioButton*>(box))
            contents = QStyle::SE_RadioButtonContents;
        else if (!qobject_cast<QCheckBox*>(box))
            continue;
        const QRect room = box->style()->subElementRect(contents, &option, box);
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), room.width()) << box->text().toStdString();
    }
}

TEST_F(MainWindowTest, RunCaptionsWearTheRunColours)
{
    Start();
    // Index 0 belongs to run 1, here and in RunLabel, so run 4 has colours[3], white.
    const QColor colours[] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0}, {255, 255, 255}, {0, 0, 128},
                              {128, 0, 128}, {255, 0, 255}, {255, 0, 0}, {255, 255, 0},   {0, 0, 255}};
    for (int n = 1; n <= 10; ++n) {
        const QLabel* label = RunLabel(n - 1);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), colours[n - 1]) << n;
    }
    EXPECT_TRUE(Label("MPHLabelHi")->font().bold());
    EXPECT_EQ(Main().palette().color(QPalette::Window), Main().palette().color(QPalette::Button));
}

TEST_F(MainWindowTest, FocusStartsOnPlotLapsAndTabFollowsTheOrder)
{
    Start();
    // Keyboard focus needs a window that is shown and active, so the test ends here if the window
    // does not become active in time.
    app->ShowMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    EXPECT_EQ(QApplication::focusWidget(), Button("PlotButton"));
    // The walk starts at PlotButton, which has the focus, so the list begins with the control
    // after it and ends with PlotButton itself, which shows that the chain closes.
    std::vector<QWidget*> expected = {Button("ExitButton"), Button("OpenButton"), Button("SaveExistingButton"),
                                      Button("ProcessReplayButton"), Radio("MphRadioButton")};
    // An exclusive radio group takes one Tab stop, at its checked button.
    expected.push_back(Button("AboutButton"));
    expected.push_back(Button("HelpButton"));
    for (int i = 0; i < kMaxRuns; ++i)
        expected.push_back(HideBox(i));
    expected.push_back(Button("DeleteButton"));
    expected.push_back(Button("StatsButton"));  // added after the original controls
    expected.push_back(Button("PlotButton"));
    for (QWidget* next : expected) {
        // The key goes to whichever widget has the focus now, so after one wrong step the later
        // failures may only follow from the first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // Without that exclusive stop, the chain itself runs Mph before Lap Times.
    EXPECT_EQ(Radio("MphRadioButton")->nextInFocusChain(), Radio("TimeRadioButton"));
}

TEST_F(MainWindowTest, OtherWindowsAreCreatedHidden)
{
    Start();
    app->ShowMainWindow();
    EXPECT_TRUE(Main().isVisible());
    EXPECT_FALSE(app->DeleteDialog().isVisible());
    EXPECT_FALSE(app->About().isVisible());
    EXPECT_FALSE(app->Help().isVisible());
    EXPECT_EQ(app->DeleteDialog().windowTitle(), QStringLiteral("Kestrion - Delete Lap Data"));
    EXPECT_EQ(app->About().windowTitle(), QStringLiteral("Kestrion Ver 1.1 - About"));
    EXPECT_EQ(app->Help().windowTitle(), QStringLiteral("Kestrionr Ver 1.1 - Help"));
}

TEST_F(MainWindowTest, ExitAcceleratorIsAltE)
{
    Start();
    // Qt derives this shortcut from the & in the caption "&Exit", so another marked letter would
    // change the key.
    EXPECT_EQ(Button("ExitButton")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
}

// Start-up with the directory file in its different shapes.
TEST_F(MainWindowTest, StartUpReadsTheDirectoryFile)
{
    struct Case {
        const char* name;
        const char* text;  // null: no file
        // The Dir strings are what the program state keeps, the Folder strings what the window
        // holds for its file dialogs. They differ in a trailing separator: /s/setups/ stays as it
        // is in the state and becomes /s/setups in the window.
        std::string setupDir, replayDir;
        std::string setupFolder, replayFolder;
        bool error;
    };
    // In the last case the lone line feed stays part of the first name and the lone carriage
    // return ends it, so the second line is /d. A missing file is an error and leaves a default
    // replay folder, while an empty file is no error and leaves both names empty.
    const Case cases[] = {
        {"TwoLines", "/s/setups\r\n/s/replays\r\n", "/s/setups", "/s/replays", "/s/setups", "/s/replays", false},
        {"Missing", nullptr, "", "C:\\papyrus\\nascar3\\replays", "", "C:\\papyrus\\nascar3\\replays", true},
        {"Empty", "", "", "", "", "", false},
        {"OneLine", "/s/setups\r\n", "/s/setups", "", "/s/setups", "", false},
        {"TrailingSeparator", "/s/setups/\r\n/r/\r\n", "/s/setups/", "/r/", "/s/setups", "/r", false},
        {"LoneLineFeedsAndBlanks", "/a b \n/c\r/d\r\n", "/a b \n/c", "/d", "/a b \n/c", "/d", false},
    };
    for (const auto& c : cases) {
        // The locals are destroyed in reverse order, so the application goes before the prompts it
        // was given a pointer to, and the folder goes last.
        testing::CurrentProgramDir dir;
        testing::ScriptedPrompts casePrompts;
        if (c.text != nullptr)
            dir.Dir().Write("Directry.TXT", c.text);
        dir.Dir().Write("README.TXT", "Help text\r\n");
        // Construction alone reads the directory file, so the results can be checked without
        // showing the window.
        Application caseApp(&casePrompts);
        const MainWindow& window = caseApp.Main();
        const ProgramState& state = caseApp.Document().State();
        EXPECT_EQ(state.ProgramDir, dir.Path()) << c.name;
        EXPECT_EQ(state.SetupDir, c.setupDir) << c.name;
        EXPECT_EQ(state.ReplayDir, c.replayDir) << c.name;
        EXPECT_EQ(window.Folders().setupFile, c.setupFolder) << c.name;
        EXPECT_EQ(window.Folders().importReplay, c.replayFolder) << c.name;
        // Lap files are opened from and saved to the program folder, unless the directory file
        // could not be read; then both folders stay empty.
        EXPECT_EQ(window.Folders().openLapFile, c.error ? "" : dir.Path()) << c.name;
        EXPECT_EQ(window.Folders().saveLapFile, c.error ? "" : dir.Path()) << c.name;
        const auto errors = casePrompts.Errors();
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u) << c.name;
            EXPECT_NE(errors[0].find(dir.Path() + "/Directry.TXT"), std::string::npos) << errors[0];
            EXPECT_EQ(casePrompts.History().front().title, "Kestrion");
        } else {
            EXPECT_TRUE(errors.empty()) << c.name;
        }
        ASSERT_NE(caseApp.Main().Document().LapData(), nullptr) << "the record exists whatever the directory file";
    }
}

}  // namespace
}  // namespace kestrion
