#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "app/FirstPaintExit.h"
#include "lapdata/Errors.h"
#include "lapdata/ProcessLimits.h"
#include "lapdata/SignalCleanup.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"
#include "ui/StartupArguments.h"

namespace {

const char* const kXvfbAdvice =
    "Start Kestrion on a desktop, or under a virtual display with:\n"
    "    xvfb-run -a ./run\n";

// An environment variable for a message: its value in quotes, or "not set".
std::string Described(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::string(name) + " not set";
    return std::string(name) + " " + kestrion::Quoted(value);
}

// Qt aborts when it finds no display; say what to do instead.
bool DisplayAvailable()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// A message of Qt's, held with its context.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

// The messages held, and the lock for Qt's threads that may report at the same time.
std::vector<HeldMessage>& Held()
{
    static std::vector<HeldMessage> held;
    return held;
}
std::mutex& HeldLock()
{
    static std::mutex lock;
    return lock;
}

// Qt's messages while the window starts. Qt aborts after a fatal message, as when the display
// named cannot be reached or its platform plugin cannot be loaded; the program says so in one
// sentence and ends with exit code 1 instead, what Qt said below it. The other messages are held
// until the window is up, so that the sentence is the first line, and then handed to Qt's handler.
class StartupMessages {
public:
    StartupMessages() : m_previous(qInstallMessageHandler(Hold)) {}
    ~StartupMessages() { Release(); }
    StartupMessages(const StartupMessages&) = delete;
    StartupMessages& operator=(const StartupMessages&) = delete;

    // The window is up: Qt's handler takes the held messages and those to come.
    void Release()
    {
        if (m_previous == nullptr)
            return;
        qInstallMessageHandler(m_previous);
        const std::lock_guard<std::mutex> locked(HeldLock());
        for (const HeldMessage& message : Held()) {
            const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
            m_previous(message.type, context, message.text);
        }
        Held().clear();
        m_previous = nullptr;
    }

private:
    static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        const std::lock_guard<std::mutex> locked(HeldLock());
        if (type != QtFatalMsg) {
            Held().push_back({type, context.category != nullptr ? context.category : "default", text});
            return;
        }
        const std::string descriptors = kestrion::TooFewDescriptors(1, "open the window");
        if (!descriptors.empty()) {
            std::fprintf(stderr, "kestrion: %s.\n", descriptors.c_str());
        } else {
            const char* platform = std::getenv("QT_QPA_PLATFORM");
            std::fprintf(stderr,
                         "kestrion: cannot open the window: Qt could not reach a display (platform %s, %s, %s).\n",
                         platform != nullptr && *platform != '\0' ? kestrion::Quoted(platform).c_str() : "Qt's default",
                         Described("DISPLAY").c_str(), Described("WAYLAND_DISPLAY").c_str());
        }
        std::fputs("Qt said:\n", stderr);
        Held().push_back({type, "", text});
        for (const HeldMessage& message : Held()) {
            std::string line;
            for (const char c : kestrion::ForDisplay(message.text.trimmed().toStdString())) {
                if (line.empty() || line.back() == '\n')
                    line += "    ";
                if (c != '\n' || line.back() != ' ')
                    line += c;
            }
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        if (descriptors.empty())
            std::fputs(kXvfbAdvice, stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }

    QtMessageHandler m_previous;
};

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
        std::fputs("kestrion: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set).\n", stderr);
        std::fputs(kXvfbAdvice, stderr);
        return 1;
    }
    // Qt aborts, or draws without its fonts, when it runs out of file descriptors.
    if (const std::string shortage = kestrion::TooFewDescriptors(kestrion::kDescriptorsForQt, "open the window");
        !shortage.empty()) {
        std::fprintf(stderr, "kestrion: %s.\n", shortage.c_str());
        return 1;
    }
    StartupMessages startupMessages;
    QApplication app(argc, argv);
    // Settings live in ~/.config/Kestrion/Kestrion.conf.
    QApplication::setOrganizationName(QStringLiteral("Kestrion"));
    QApplication::setApplicationName(QStringLiteral("Kestrion"));
    QApplication::setApplicationVersion(QStringLiteral("1.1"));
    kestrion::Application windows;
    kestrion::ExitAfterFirstPaintIfAsked(windows.Main());
    windows.ShowMainWindow();
    startupMessages.Release();
    // A lap file named on the command line (as the desktop opens files) is opened at once.
    windows.OpenFromArguments(startup.lapFiles);
    return QApplication::exec();
}
