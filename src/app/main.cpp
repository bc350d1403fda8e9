#include "ui/Application.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
    if (!DisplayAvailable()) {
        std::fputs("kestrion: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                   "Start Kestrion on a desktop, or under a virtual display with:\n"
                   "    xvfb-run -a ./run\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrion"));
    QApplication::setApplicationVersion(QStringLiteral("1.1"));
    kestrion::Application windows;
    windows.ShowMainWindow();
    // A lap file named on the command line (as the desktop opens files) is opened at once.
    std::vector<std::string> files;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files.push_back(arguments[i].toLocal8Bit().toStdString());
    windows.OpenFromArguments(files);
    return QApplication::exec();
}
