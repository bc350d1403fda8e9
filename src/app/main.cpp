#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/FirstPaintExit.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"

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

constexpr const char* kUsage =
    "Usage: kestrion [LAPFILE]\n"
    "\n"
    "Kestrion compares NASCAR Racing 3 car setups lap by lap. It works in the folder it is started\n"
    "in, which holds Directry.TXT, TrackDat.Dat and README.TXT. A lap file given is opened at once.\n"
    "\n"
    "Options:\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n";

}  // namespace

int main(int argc, char* argv[])
{
    // The conventions of a command-line program hold before any window opens.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::fputs("kestrion 1.1\n", stdout);
            return 0;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "kestrion: unknown option %s\n\n%s", arg.c_str(), kUsage);
            return 64;
        }
    }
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
    std::vector<std::string> files;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files.push_back(arguments[i].toLocal8Bit().toStdString());
    windows.OpenFromArguments(files);
    return QApplication::exec();
}
