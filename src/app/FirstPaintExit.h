#pragma once

// Start-up measurement. With the environment variable KESTRION_EXIT_AFTER_FIRST_PAINT set, the
// program prints "first paint after N ms" once its window has been painted for the first time
// (N counted from the program's static initialisation, just before main) and quits. bench/run
// starts the program this way, times it from the process's start to that line, and compares it
// with a minimal Qt Widgets program that shows one empty window through the same hook. Without
// the variable nothing changes.

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace kestrion {

inline const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

// Watches window and, when asked to by the environment, quits after its first paint.
inline void ExitAfterFirstPaintIfAsked(QWidget& window)
{
    if (std::getenv("KESTRION_EXIT_AFTER_FIRST_PAINT") == nullptr)
        return;
    class Watch : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !m_painted) {
                m_painted = true;
                // The window's paint event comes before its children's and before the pixels
                // reach the screen; a queued call runs once the whole paint is done.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [] {
                        const auto elapsed = std::chrono::steady_clock::now() - kProgramStart;
                        std::printf("first paint after %.1f ms\n",
                                    std::chrono::duration<double, std::milli>(elapsed).count());
                        std::fflush(stdout);
                        QCoreApplication::quit();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }

    private:
        bool m_painted = false;
    };
    window.installEventFilter(new Watch(&window));
}

}  // namespace kestrion
