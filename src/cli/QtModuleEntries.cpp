// The Qt module of kestrion-cli: the operations that need Qt, behind the C table of QtModule.h.

#include <QGuiApplication>
#include <QPalette>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "cli/AnalysisDrawing.h"
#include "cli/QtModule.h"
#include "lapdata/Errors.h"
#include "qtdraw/ChartExport.h"

namespace kestrion::cli {

namespace {

// Qt's own chatter (for instance about XDG_RUNTIME_DIR) is no concern of a command-line user;
// only what would make the export fail is passed on.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "kestrion-cli: Qt: %s\n", message.toLocal8Bit().constData());
}

struct Gui {
    Gui()
    {
        if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform == nullptr || *platform == '\0')
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        previousHandler = qInstallMessageHandler(QuietMessages);
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    ~Gui()
    {
        application.reset();
        qInstallMessageHandler(previousHandler);
    }
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // QGuiApplication keeps references to these for its whole life.
    char name[13] = "kestrion-cli";
    char* argv[2] = {name, nullptr};
    int argc = 1;
    QtMessageHandler previousHandler = nullptr;
    std::unique_ptr<QGuiApplication> application;
};

std::unique_ptr<Gui> g_gui;

// Runs work, turning what it throws into an outcome and a message.
template <class Work>
int Guarded(char* message, std::size_t size, Work&& work)
{
    auto say = [&](const char* text) { std::snprintf(message, size, "%s", text); };
    try {
        work();
        return kQtDone;
    } catch (const ArithmeticError& e) {
        say(e.what());
        return kQtArithmeticFailed;
    } catch (const std::exception& e) {
        say(e.what());
        return kQtFailed;
    }
}

int GuiBegin(void*, char* message, std::size_t size)
{
    return Guarded(message, size, [] {
        if (!g_gui)
            g_gui = std::make_unique<Gui>();
    });
}

int GuiEnd(void*, char* message, std::size_t size)
{
    return Guarded(message, size, [] { g_gui.reset(); });
}

int FaceColour(void* request, char* message, std::size_t size)
{
    return Guarded(message, size, [request] {
        // The window paints its background, and so the plot area, in the palette's button colour.
        const QColor face = QGuiApplication::palette().color(QPalette::Button);
        static_cast<FaceColourRequest*>(request)->face =
            Rgb{static_cast<std::uint8_t>(face.red()), static_cast<std::uint8_t>(face.green()),
                static_cast<std::uint8_t>(face.blue())};
    });
}

int ChartPng(void* request, char* message, std::size_t size)
{
    return Guarded(message, size, [request] {
        auto& r = *static_cast<ChartPngRequest*>(request);
        r.png = DrawChartPng(*r.lapData, *r.state, *r.view, QColor(r.face.r, r.face.g, r.face.b));
    });
}

int AnalysisChartEntry(void* request, char* message, std::size_t size)
{
    return Guarded(message, size, [request] {
        const auto& r = *static_cast<AnalysisChartRequest*>(request);
        DrawAnalysisChartFile(*r.model, r.path, r.width, r.height);
    });
}

int AnalysisReportEntry(void* request, char* message, std::size_t size)
{
    return Guarded(message, size, [request] {
        const auto& r = *static_cast<AnalysisReportRequest*>(request);
        DrawAnalysisReportFile(*r.report, r.path);
    });
}

constexpr KestrionQtEntry kEntries[] = {
    {kGuiBegin, GuiBegin},
    {kGuiEnd, GuiEnd},
    {kFaceColour, FaceColour},
    {kChartPng, ChartPng},
    {kAnalysisChart, AnalysisChartEntry},
    {kAnalysisReport, AnalysisReportEntry},
};

constexpr KestrionQtModule kModule = {kQtModuleAbi, static_cast<std::uint32_t>(std::size(kEntries)), kEntries};

}  // namespace

}  // namespace kestrion::cli

extern "C" __attribute__((visibility("default"))) const KestrionQtModule* kestrion_qt_module(void)
{
    return &kestrion::cli::kModule;
}
