// Runs GoogleTest inside a QApplication on Qt's offscreen platform, so the real widgets can be
// created, shown and clicked without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <cstdlib>

#include "DataHome.h"

int main(int argc, char* argv[])
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kestrion::testing::IsolateDataHome();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrion"));
    QApplication::setApplicationName(QStringLiteral("Kestrion"));
    // Settings go to a folder of the test run, never to the user's own (fixtures give each test
    // a folder of its own).
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
