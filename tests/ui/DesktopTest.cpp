/*
 * Drives the whole program through its windows, with file dialogs answered from a script, and
 * checks its desktop behaviour: colours under a dark theme, keyboard shortcuts, remembered files
 * and settings, and accessible texts. DarkTheme and Desktop both start the program and show the
 * main window before a test body runs; DarkTheme first puts a dark palette on the application.
 * FillRecord writes a known two-run record straight into the program's lap data, so a test has to
 * press a button or refresh a window before it reads what is displayed. Tests about remembered
 * state destroy the Application, build a second one with the same prompts and compare the two.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "AppFixture.h"
#include "lapdata/LapFile.h"
#include "ui/AboutWindow.h"
#include "ui/AnalysisChartView.h"
#include "ui/AnalysisWindow.h"
#include "ui/DeleteRunDialog.h"
#include "ui/HelpWindow.h"
#include "ui/PlotArea.h"

namespace kestrion {
namespace {

using Kind = testing::ScriptedPrompts::Shown::Kind;

// WCAG contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b)
{
    // The weights add up to 1, so black has luminance 0 and white 1. With 0.05 added to each,
    // white on black gives 1.05 / 0.05 = 21, and two equal colours give 1.
    const auto luminance = [](const QColor& c) {
        // Undoes the sRGB gamma of one channel given as 0 to 1: dark values are scaled linearly,
        // the rest follow a power curve. 0xef is about 0.937 and comes out near 0.863.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    // The lighter colour goes on top, so the order of the arguments does not matter and the result
    // is at least 1.
    return la > lb ? la / lb : lb / la;
}

// A record of two runs on the track "kestrel", saved.
void FillRecord(TLapData& data)
{
    // Cleared first, so that nothing from an earlier record survives beside the fields set here.
    // The record is written directly, without going through a command of the program.
    ClearLapData(data);
    data.Status = kStatusSaved;
    data.TrackName.Assign("kestrel");
    data.RunCount = 2;
    for (int run = 1; run <= 2; ++run) {
        data.Driver(run).Assign(run == 1 ? "Ann" : "Bob");
        data.Setup(run).Assign(run == 1 ? "LOOSE.STG" : "TIGHT.STG");
        data.Laps(run) = 4;
        // Speeds rise with the lap and the run: run 1 goes from 152 to 155 and run 2 from 153 to
        // 156. The last lap is therefore the fastest of each run, which the "best lap 4" texts in
        // the accessibility test rely on.
        for (int lap = 1; lap <= 4; ++lap)
            data.Speed(lap, run) = Real::FromExtended(150.0L + lap + run);
    }
}

// Fixture that runs the program under a dark application palette and puts the former palette back
// afterwards.
class DarkTheme : public testing::RunningProgram {
protected:
    void SetUp() override
    {
        m_saved = QApplication::palette();
        QPalette dark(QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
        dark.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
        dark.setColor(QPalette::ButtonText, QColor(0xdd, 0xdd, 0xdd));
        dark.setColor(QPalette::Text, QColor(0xdd, 0xdd, 0xdd));
        dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
        // Set before Start(), so that the windows are built under the dark palette as they would
        // be on a dark desktop.
        QApplication::setPalette(dark);
        Start();
        app->ShowMainWindow();
    }
    void TearDown() override
    {
        // The program goes first, so no window of it is alive to react when the palette changes
        // back.
        app.reset();
        QApplication::setPalette(m_saved);
    }

private:
    // The palette belongs to the whole process; without this copy the tests that run after this
    // one would inherit the dark colours.
    QPalette m_saved;
};

// Checks by contrast, not by exact colour, that text stays legible on the fixed light face. The
// theme's own text colour 0xdd on the face 0xef reaches only about 1.2, so a caption that
// inherited it would fail the 4.5 limit, while black reaches about 18. The limit is the WCAG AA
// minimum for normal text.
TEST_F(DarkTheme, ClassicWindowsKeepTheirLightFaceAndTheOthersFollowTheTheme)
{
    const QColor face(0xef, 0xef, 0xef);
    for (QWidget* window : {static_cast<QWidget*>(&Main()), static_cast<QWidget*>(&app->DeleteDialog())}) {
        EXPECT_EQ(window->palette().color(QPalette::Window), face) << window->objectName().toStdString();
        // Every caption in black or the window's text colour reads on the face; the run colours
        // and the deletion dialog's yellow prompt are the design's own.
        for (QLabel* label : window->findChildren<QLabel*>()) {
            const QColor text = label->palette().color(QPalette::WindowText);
            const bool runCaption = label->objectName().startsWith(QStringLiteral("Plot")) &&
                                    label->objectName().endsWith(QStringLiteral("Label"));
            if (runCaption || label->objectName() == QStringLiteral("PromptLabel"))
                continue;
            EXPECT_GE(Contrast(text, face), 4.5) << label->objectName().toStdString();
        }
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (!button->isEnabled())
                continue;  // greyed on purpose
            const QPalette& p = button->palette();
            // A push button draws its caption on its own Button colour, whereas check boxes and
            // radio buttons have theirs on the window behind them, so each kind is measured with
            // its own pair of roles.
            const QPalette::ColorRole text =
                qobject_cast<QPushButton*>(button) ? QPalette::ButtonText : QPalette::WindowText;
            const QPalette::ColorRole back = qobject_cast<QPushButton*>(button) ? QPalette::Button : QPalette::Window;
            EXPECT_GE(Contrast(p.color(text), p.color(back)), 4.5) << button->objectName().toStdString();
        }
    }
    EXPECT_EQ(Main().ChartImage().pixelColor(300, 1), face) << "the chart stands on the same face";
    // The expected background is the theme's Button colour, 0x35 in each channel, and not its
    // Window colour, 0x30. The two differ on purpose in SetUp(), so the check can tell which role
    // the Help window takes.
    EXPECT_EQ(app->Help().palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(Main().Analysis().palette().color(QPalette::WindowText), QColor(0xdd, 0xdd, 0xdd));
}

// Fixture for tests that need the main window shown and active. If it does not become active, the
// fatal assertion in SetUp() keeps the test body from running.
class Desktop : public testing::RunningProgram {
protected:
    void SetUp() override
    {
        Start();
        app->ShowMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    }
    // Keys reach a window's shortcuts while it is the active window.
    static bool Activated(QWidget& window)
    {
        // Activation is asynchronous on a desktop, so the request is followed by a wait, and the
        // result tells the caller whether keys can be sent now.
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    // Counts the file dialogs shown since the prompts were created. Tests compare the count before
    // and after an action, so dialogs from earlier steps do not matter.
    std::size_t FileDialogs() const
    {
        std::size_t n = 0;
        for (const auto& s : prompts.History())
            n += s.kind == Kind::FileDialog ? 1 : 0;
        return n;
    }
};

// Sends real key events and looks at their visible effect: a further file dialog, or a window that
// opens or closes. The steps share one program, so each one leaves the main window ready for the
// next.
TEST_F(Desktop, StandardKeysPressTheButtonsAndShowInTheirTooltips)
{
    struct Case {
        QPushButton* button;
        QKeySequence key;
        QString tip;
    };
    const Case cases[] = {
        {Button("OpenButton"), QKeySequence(Qt::CTRL | Qt::Key_O), QStringLiteral("Open Lap File (Ctrl+O)")},
        {Button("SaveExistingButton"), QKeySequence(Qt::CTRL | Qt::Key_S), QStringLiteral("Save Lap File (Ctrl+S)")},
        {Button("ProcessReplayButton"), QKeySequence(Qt::CTRL | Qt::Key_I), QStringLiteral("Import Replay (Ctrl+I)")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.button->toolTip(), c.tip);
        const std::size_t before = FileDialogs();
        // The answer names no file, so the step is about the dialog alone. The count must grow by
        // exactly one, which catches a key that does nothing as well as one that fires twice.
        prompts.QueueFile(std::nullopt);
        QTest::keySequence(&Main(), c.key);
        EXPECT_EQ(FileDialogs(), before + 1) << c.tip.toStdString();
    }
    EXPECT_TRUE(Button("HelpButton")->toolTip().startsWith(QStringLiteral("Help (")));

    QTest::keyClick(&Main(), Qt::Key_Delete);
    EXPECT_TRUE(app->DeleteDialog().isVisible());
    app->DeleteDialog().hide();

    // Esc closes the Help, About and analysis windows, Enter closes About.
    QTest::keyClick(&Main(), Qt::Key_F1);
    ASSERT_TRUE(app->Help().isVisible());
    ASSERT_TRUE(Activated(app->Help()));
    // The key goes to the text widget inside the window and not to the window itself, as it would
    // for a user who has clicked into the text. Esc must still close the window from there; the
    // statistics table below is treated the same way.
    QTest::keyClick(Find<QPlainTextEdit>(app->Help(), "HelpText"), Qt::Key_Escape);
    EXPECT_FALSE(app->Help().isVisible());
    // About is reopened in each pass, because the key of the previous pass closed it.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        QTest::mouseClick(Button("AboutButton"), Qt::LeftButton);
        ASSERT_TRUE(app->About().isVisible());
        ASSERT_TRUE(Activated(app->About()));
        QTest::keyClick(&app->About(), key);
        EXPECT_FALSE(app->About().isVisible()) << key;
    }
    QTest::mouseClick(Button("StatsButton"), Qt::LeftButton);
    ASSERT_TRUE(Main().Analysis().isVisible());
    ASSERT_TRUE(Activated(Main().Analysis()));
    QTest::keyClick(testing::Child<QTableWidget>(Main().Analysis(), "StatsTable"), Qt::Key_Escape);
    EXPECT_FALSE(Main().Analysis().isVisible());

    // The analysis window was the active one until now, and Ctrl+Q is a shortcut of the main
    // window, which has to be active to get it.
    ASSERT_TRUE(Activated(Main()));
    QTest::keySequence(&Main(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_FALSE(Main().isVisible()) << "Ctrl+Q exits";
}

// Opens files through the button, then through the chart's menu, and follows the order of the list
// at each step. Both lap files are real and loadable, since opening one from the menu is checked
// by the record that arrives.
TEST_F(Desktop, RecentLapFilesAreRememberedAndOfferedInTheChartMenu)
{
    auto data = std::make_unique<TLapData>();
    FillRecord(*data);
    const std::string first = programDir.Dir().File("first.LAP");
    const std::string second = programDir.Dir().File("second.LAP");
    // The entry has the same track name that FillRecord() gives the record.
    programDir.Dir().Write("TrackDat.Dat", "kestrel\r\n1000\r\n5280\r\n");
    WriteLapFileAtomically(first, *data);
    WriteLapFileAtomically(second, *data);
    // Opening first, second, first gives the lists [first], [second, first] and [first, second].
    // The repeated file moves to the front without a second entry.
    for (const std::string& path : {first, second, first}) {
        prompts.QueueFile(path);
        QTest::mouseClick(Button("OpenButton"), Qt::LeftButton);
    }
    const QStringList expected{QString::fromStdString(first), QString::fromStdString(second)};
    EXPECT_EQ(Main().RecentLapFiles(), expected) << "newest first, each once";

    // Still there after a restart, and in the chart's menu.
    app.reset();
    // The new program shares nothing with the old one but the prompts object, so an equal list
    // must have been kept outside the Application. The old one is destroyed before the new one
    // starts to read.
    app = std::make_unique<Application>(&prompts);
    app->ShowMainWindow();
    EXPECT_EQ(Main().RecentLapFiles(), expected);
    // The menu object is looked up once and stays valid while FillRecentMenu() changes its
    // entries. The actions, in contrast, are fetched again after each fill.
    auto* recent = Find<QMenu>(*Plot(), "RecentLapFilesMenu");
    Plot()->FillRecentMenu();
    const QList<QAction*> entries = recent->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[1]->text().endsWith(QStringLiteral("second.LAP")));
    // Entry 1 is second.LAP here, because the list still reads [first, second].
    entries[1]->trigger();
    EXPECT_EQ(Main().Document().State().LapFileName, second);
    EXPECT_EQ(Main().Document().LapData()->RunCount, 2);

    // A file that is gone is said so and leaves the list.
    std::remove(first.c_str());
    // Opening second.LAP moved it to the front, so after this fill entry 1 is first.LAP, the file
    // just removed from disk.
    Plot()->FillRecentMenu();
    recent->actions()[1]->trigger();
    EXPECT_EQ(Main().RecentLapFiles(), QStringList{QString::fromStdString(second)});
    EXPECT_NE(prompts.History().back().text.find("first.LAP"), std::string::npos);
}

// Changes every setting it checks in one program, ends that program and looks for the same values
// in a new one. Choices are compared before the analysis window is shown, but geometry and
// splitter sizes only after the button has opened it.
TEST_F(Desktop, TheAnalysisWindowOpensAsItWasLeft)
{
    // Run 2 has to exist, because it is chosen as the reference further down.
    FillRecord(*Main().Document().LapData());
    QTest::mouseClick(Button("StatsButton"), Qt::LeftButton);
    AnalysisWindow& analysis = Main().Analysis();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&analysis));
    analysis.setGeometry(QRect(40, 60, 900, 700));
    // Read back rather than taken from the request, since a window manager may adjust what was
    // asked for.
    const QRect left = analysis.geometry();
    auto* splitter = testing::Child<QSplitter>(analysis, "AnalysisSplitter");
    splitter->setSizes({200, 400});
    // QSplitter treats the requested 200 and 400 as proportions and spreads the space it really
    // has, so the resulting sizes are what the next program must reproduce.
    const QList<int> sizes = splitter->sizes();
    const auto choose = [&analysis](const char* name, int data) {
        auto* choice = testing::Child<QComboBox>(analysis, name);
        // Looks the entry up by its data value, so the test does not depend on the order of the
        // entries. A value that is not in the list gives index -1, which clears the choice.
        choice->setCurrentIndex(choice->findData(data));
    };
    choose("ViewChoice", static_cast<int>(AnalysisView::Distribution));
    choose("UnitsChoice", static_cast<int>(SpeedUnits::Kmh));
    choose("ReferenceChoice", 2);
    testing::Child<QSpinBox>(analysis, "WindowChoice")->setValue(3);
    testing::Child<QCheckBox>(analysis, "EveryLapBox")->setChecked(true);
    testing::Child<QCheckBox>(analysis, "DetailsBox")->setChecked(true);
    // The window is closed before the program is destroyed, the way a user ends it.
    Main().close();
    app.reset();

    // The new program holds no run yet: the reference waits for the record that has run 2.
    app = std::make_unique<Application>(&prompts);
    app->ShowMainWindow();
    AnalysisWindow& again = Main().Analysis();
    EXPECT_EQ(again.View(), AnalysisView::Distribution);
    EXPECT_EQ(static_cast<SpeedUnits>(testing::Child<QComboBox>(again, "UnitsChoice")->currentData().toInt()),
              SpeedUnits::Kmh);
    EXPECT_EQ(again.Settings().window, 3);
    EXPECT_TRUE(testing::Child<QCheckBox>(again, "EveryLapBox")->isChecked());
    EXPECT_TRUE(testing::Child<QCheckBox>(again, "DetailsBox")->isChecked());
    FillRecord(*Main().Document().LapData());
    QTest::mouseClick(Button("StatsButton"), Qt::LeftButton);
    EXPECT_EQ(again.geometry(), left);
    EXPECT_EQ(testing::Child<QSplitter>(again, "AnalysisSplitter")->sizes(), sizes);
    EXPECT_EQ(again.Settings().reference, std::optional<int>(2));

    // A choice of the analysis only; the classic window is where its design puts it.
    EXPECT_FALSE(QSettings().childGroups().contains(QStringLiteral("MainWindow")));
}

TEST_F(Desktop, TheAnalysisWindowFirstOpensWithMostOfItsHeightForTheChart)
{
    FillRecord(*Main().Document().LapData());
    QTest::mouseClick(Button("StatsButton"), Qt::LeftButton);
    AnalysisWindow& analysis = Main().Analysis();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&analysis));
    auto* splitter = testing::Child<QSplitter>(analysis, "AnalysisSplitter");
    const QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // With 360 and 240 pixels, for example, the chart's share is exactly 0.6; anything from 0.58
    // to 0.62 passes, which leaves room for rounding.
    EXPECT_NEAR(static_cast<double>(sizes[0]) / (sizes[0] + sizes[1]), 0.6, 0.02) << sizes[0] << " / " << sizes[1];
    // Grown, the window gives the chart the larger share of what it gains.
    analysis.resize(analysis.width(), analysis.height() + 200);
    // Lets the layout carry the new height through to the splitter before its sizes are read
    // again.
    QApplication::processEvents();
    // Compares gains, not sizes: if the splitter receives all 200 pixels, the chart must take more
    // than 100 of them.
    EXPECT_GT(splitter->sizes()[0] - sizes[0], splitter->sizes()[1] - sizes[1]);
}

// First walks the controls of five windows, then reads the descriptions of the two charts while
// the record, the view and the Hide boxes change. The interfaces are fetched once and asked again
// after each change, so a description has to reflect the current state when it is read.
TEST_F(Desktop, EveryControlHasAnAccessibleNameAndTheChartADescription)
{
    for (QWidget* window : {static_cast<QWidget*>(&Main()), static_cast<QWidget*>(&app->DeleteDialog()),
                            static_cast<QWidget*>(&app->Help()), static_cast<QWidget*>(&app->About()),
                            static_cast<QWidget*>(&Main().Analysis())}) {
        QStringList names;
        // The search covers all levels, so it also meets focusable widgets that Qt places inside
        // composite controls. They may have no object name, which is why the failure message adds
        // the class of the control and of its parent.
        for (QWidget* control : window->findChildren<QWidget*>()) {
            // Keeps buttons, anything that can take the focus, and the chart area, which counts
            // even if it takes no focus. Labels and plain containers are passed over.
            if (qobject_cast<QAbstractButton*>(control) == nullptr && control->focusPolicy() == Qt::NoFocus &&
                qobject_cast<PlotArea*>(control) == nullptr)
                continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(accessible, nullptr) << control->objectName().toStdString();
            const QString name = accessible->text(QAccessible::Name);
            EXPECT_FALSE(name.isEmpty()) << control->metaObject()->className() << ' '
                                         << control->objectName().toStdString() << " in "
                                         << control->parent()->metaObject()->className();
            if (qobject_cast<QAbstractButton*>(control) != nullptr)
                names << name;
        }
        // Removing duplicates shortens the list if two buttons of one window share a name. The
        // list starts afresh for each window, so the same name in two windows is allowed.
        const qsizetype all = names.size();
        names.removeDuplicates();
        EXPECT_EQ(names.size(), all) << "buttons tell themselves apart: " << window->objectName().toStdString();
    }

    FillRecord(*Main().Document().LapData());
    QTest::mouseClick(Button("PlotButton"), Qt::LeftButton);
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(Plot());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->text(QAccessible::Name), QStringLiteral("Chart"));
    const QString description = chart->text(QAccessible::Description);
    EXPECT_TRUE(description.startsWith(QStringLiteral("Lap speed chart of the track kestrel, 2 runs.")))
        << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("Run 2, Bob, TIGHT.STG: best lap 4 in")))
        << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("average"))) << description.toStdString();

    QTest::mouseClick(Radio("TimeRadioButton"), Qt::LeftButton);
    EXPECT_TRUE(chart->text(QAccessible::Description).startsWith(QStringLiteral("Lap time chart")));

    // The analysis chart states the view chosen there, and follows the Hide boxes.
    QTest::mouseClick(Button("StatsButton"), Qt::LeftButton);
    AnalysisWindow& analysis = Main().Analysis();
    QAccessibleInterface* analysisChart =
        QAccessible::queryAccessibleInterface(testing::Child<AnalysisChartView>(analysis, "AnalysisChartView"));
    ASSERT_NE(analysisChart, nullptr);
    EXPECT_EQ(analysisChart->text(QAccessible::Name), QStringLiteral("Analysis chart"));
    struct ViewCase {
        AnalysisView view;
        const char* start;
    };
    for (const ViewCase& c : {ViewCase{AnalysisView::Distribution, "Distribution chart of the track kestrel, 2 runs."},
                              ViewCase{AnalysisView::Speed, "Lap speed chart of the track kestrel, 2 runs."}}) {
        // The view is changed through the combo box, as a user would do it, and the loop ends on
        // the speed view, which the checks after it then read.
        auto* viewChoice = testing::Child<QComboBox>(analysis, "ViewChoice");
        viewChoice->setCurrentIndex(viewChoice->findData(static_cast<int>(c.view)));
        const QString text = analysisChart->text(QAccessible::Description);
        EXPECT_TRUE(text.startsWith(QString::fromLatin1(c.start))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Run 1, Ann, LOOSE.STG: best lap 4 in"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("average"))) << text.toStdString();
    }
    // Hide boxes count from 0 and runs from 1, so box 1 hides run 2. The box is in the main
    // window, yet the analysis chart must follow without being refreshed by the test.
    QTest::mouseClick(HideBox(1), Qt::LeftButton);
    EXPECT_TRUE(
        analysisChart->text(QAccessible::Description).contains(QStringLiteral("Run 2, Bob, TIGHT.STG: hidden.")));
    // The record is emptied behind the program's back, so the window has to be told to read it
    // again.
    ClearLapData(*Main().Document().LapData());
    analysis.Refresh();
    EXPECT_EQ(analysisChart->text(QAccessible::Description), QStringLiteral("No runs"));
}

}  // namespace
}  // namespace kestrion
