// kestrion-cli draws the SVG chart without Qt, on the face colour that the window shows on Qt's
// offscreen platform; the PNG chart and the window take it from the palette.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <cstdlib>

#include "cli/ImageDrawing.h"

namespace kestrion {
namespace {

TEST(FaceColour, IsThePaletteButtonColourOnTheOffscreenPlatform)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char name[] = "cli_tests";
    char* argv[] = {name, nullptr};
    int argc = 1;
    const QApplication application(argc, argv);
    const QColor face = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(face.red(), cli::kFaceColour.r);
    EXPECT_EQ(face.green(), cli::kFaceColour.g);
    EXPECT_EQ(face.blue(), cli::kFaceColour.b);
}

}  // namespace
}  // namespace kestrion
