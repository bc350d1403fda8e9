#include "ui/Application.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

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
    return QApplication::exec();
}
