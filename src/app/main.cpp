#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/FirstPaintExit.h"
#include "lapdata/SignalCleanup.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"
#include "ui/StartupArguments.h"

namespace {

// Qt aborts when it finds no display; say what to do instead.
bool DisplayAvailable()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char* argv[])
{
    // The conventions of a command-line program hold before any window opens. File names stay the
    // system's bytes: Qt's own copy of the arguments turns bytes invalid in the locale into U+FFFD.
    const kestrion::StartupArguments startup =
        kestrion::ReadStartupArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (startup.exitCode) {
        std::fputs(startup.out.c_str(), stdout);
        std::fputs(startup.err.c_str(), stderr);
        return *startup.exitCode;
    }
    kestrion::InstallSignalCleanup();
    if (!DisplayAvailable()) {
        std::fputs(
            "kestrion: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
            "Start Kestrion on a desktop, or under a virtual display with:\n"
            "    xvfb-run -a ./run\n",
            stderr);
        return 1;
    }
    QApplication app(argc, argv);
    // Settings live in ~/.config/Kestrion/Kestrion.conf.
    QApplication::setOrganizationName(QStringLiteral("Kestrion"));
    QApplication::setApplicationName(QStringLiteral("Kestrion"));
    QApplication::setApplicationVersion(QStringLiteral("1.1"));
    kestrion::Application windows;
    kestrion::ExitAfterFirstPaintIfAsked(windows.Main());
    windows.ShowMainWindow();
    // A lap file named on the command line (as the desktop opens files) is opened at once.
    windows.OpenFromArguments(startup.lapFiles);
    return QApplication::exec();
}
