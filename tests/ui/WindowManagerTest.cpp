// Runs on an X display with a window manager (with-window-manager.sh), where windows have frames
// and title bars that their placement has to count.
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "AppFixture.h"
#include "ui/AnalysisWindow.h"

namespace kestrion {
namespace {

class UnderAWindowManager : public testing::RunningProgram {};

// The window manager has framed a shown window once its frame is larger than its client area.
bool Framed(const QWidget& window)
{
    return window.frameGeometry().height() > window.geometry().height();
}

TEST_F(UnderAWindowManager, TheAnalysisWindowAndItsTitleBarOpenClearOfTheMainWindowsButtons)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Start();
    app->ShowMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    QTRY_VERIFY_WITH_TIMEOUT(Framed(Main()), 10000);
    QTest::mouseClick(Button("StatsButton"), Qt::LeftButton);
    AnalysisWindow& stats = Main().Analysis();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stats));
    QTRY_VERIFY_WITH_TIMEOUT(Framed(stats), 10000);
    // The row of buttons, from the first to the last, in screen pixels.
    QRect buttons;
    for (const char* name : {"ExitButton", "StatsButton"}) {
        const QPushButton* button = Button(name);
        buttons |= QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
    }
    // Its frame is fitted once the window manager has drawn it, which on a loaded machine takes a
    // while.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QTRY_VERIFY_WITH_TIMEOUT(available.contains(stats.frameGeometry()) && !stats.frameGeometry().intersects(buttons),
                             12000);

    const QRect placed = stats.frameGeometry();
    const QString where = QStringLiteral("analysis window frame %1,%2 %3x%4, screen %5x%6")
                              .arg(placed.x())
                              .arg(placed.y())
                              .arg(placed.width())
                              .arg(placed.height())
                              .arg(QGuiApplication::primaryScreen()->size().width())
                              .arg(QGuiApplication::primaryScreen()->size().height());
    EXPECT_TRUE(available.contains(placed)) << where.toStdString();
    EXPECT_FALSE(placed.intersects(buttons)) << "the buttons stay visible; " << where.toStdString();
    EXPECT_FALSE(
        placed.intersects(Main().frameGeometry().adjusted(0, 0, 0, buttons.bottom() - Main().frameGeometry().bottom())))
        << "nor the main window's title bar; " << where.toStdString();
}

}  // namespace
}  // namespace kestrion
