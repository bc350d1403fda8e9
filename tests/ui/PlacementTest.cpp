#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "AppFixture.h"
#include "ui/AnalysisWindow.h"
#include "ui/WindowPlacement.h"

namespace kestrion {
namespace {

struct PlaceCase {
    const char* name;
    QRect mainFrame;
    QSize wanted;
    QRect expected;
};

// A main window of 790 by 550 with a title bar of 30; the companion wants 700 by 500 and can be
// used from 420 by 200. Panels take the bottom 28 pixels of the screen.
TEST(CompanionPlacement, BesideTheMainWindowWhereThereIsRoomElseBelowItsButtons)
{
    const QSize minimum(420, 200);
    const PlaceCase wide[] = {
        {"room on the right", {400, 200, 790, 550}, {700, 500}, {1190, 200, 700, 500}},
        {"right side usable but the left has more room", {600, 200, 790, 550}, {700, 500}, {0, 200, 600, 500}},
        {"right side usable, left side too narrow", {300, 200, 790, 550}, {700, 500}, {1090, 200, 700, 500}},
        {"right side narrower than wanted", {700, 200, 790, 550}, {700, 500}, {0, 200, 700, 500}},
        {"no room right: on the left", {1100, 100, 790, 550}, {700, 500}, {400, 100, 700, 500}},
        {"kept above the panels", {400, 600, 790, 400}, {700, 500}, {1190, 552, 700, 500}},
        {"taller than the screen: cut", {400, 0, 790, 550}, {700, 2000}, {1190, 0, 700, 1052}},
    };
    for (const auto& c : wide) {
        const int buttonsBottom = c.mainFrame.top() + 30 + 22;
        EXPECT_EQ(PlaceCompanion({c.mainFrame, buttonsBottom, c.wanted, minimum, QRect(0, 0, 1920, 1052)}), c.expected)
            << c.name;
    }
    // 1366 by 768: a centred main window leaves 288 pixels each side, too few; the companion goes
    // over the chart, below the buttons (at 95 + 30 + 22), cut to the screen's bottom.
    const QRect laptop(0, 0, 1366, 740);
    EXPECT_EQ(PlaceCompanion({{288, 95, 790, 550}, 147, {700, 500}, minimum, laptop}), QRect(288, 147, 700, 500));
    EXPECT_EQ(PlaceCompanion({{288, 95, 790, 550}, 147, {900, 800}, minimum, laptop}), QRect(288, 147, 900, 593));
    EXPECT_EQ(PlaceCompanion({{200, 95, 790, 550}, 147, {1200, 500}, minimum, laptop}), QRect(166, 147, 1200, 500))
        << "moved left to stay on the screen";
    EXPECT_EQ(PlaceCompanion({{600, 95, 790, 550}, 147, {900, 500}, minimum, laptop}), QRect(0, 95, 600, 500))
        << "a main window moved right leaves room on the left";
}

class LaptopScreen : public testing::RunningProgram {};

// This test runs with Qt's offscreen screen set to 1366 x 768.
TEST_F(LaptopScreen, TheAnalysisWindowOpensClearOfTheMainWindowsButtons)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768));
    Start();
    app->ShowMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    QTest::mouseClick(Button("StatsButton"), Qt::LeftButton);
    AnalysisWindow& stats = Main().Analysis();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stats));
    const QRect placed = stats.frameGeometry();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(placed))
        << placed.x() << ',' << placed.y() << ' ' << placed.width() << 'x' << placed.height();
    const QRect buttons(Main().mapToGlobal(QPoint(0, 0)), QSize(Main().width(), Button("StatsButton")->height()));
    EXPECT_FALSE(placed.intersects(buttons)) << "the buttons stay visible";
    const QRect mainFrame = Main().frameGeometry();
    const bool beside = placed.left() > mainFrame.right() || placed.right() < mainFrame.left();
    EXPECT_TRUE(beside || placed.top() > buttons.bottom());
}

}  // namespace
}  // namespace kestrion
