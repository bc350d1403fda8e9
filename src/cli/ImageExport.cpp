#include "cli/ImageExport.h"

#include <QGuiApplication>
#include <QPalette>
#include <cstdio>
#include <cstdlib>

#include "qtdraw/ChartExport.h"
#include "qtdraw/QtColour.h"

namespace kestrion::cli {

namespace {

// Qt's own chatter (for instance about XDG_RUNTIME_DIR) is no concern of a command-line user;
// only what would make the export fail is passed on.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "kestrion-cli: Qt: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

struct ImageExport::Gui {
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

ImageExport::ImageExport() : m_gui(std::make_unique<Gui>()) {}

ImageExport::~ImageExport() = default;

Rgb ImageExport::FaceColour() const
{
    // The window paints its background, and so the plot area, in the palette's button colour.
    return ToRgb(QGuiApplication::palette().color(QPalette::Button));
}

std::string ImageExport::DrawPng(const TLapData& lapData, ProgramState& state, ChartView& view) const
{
    return DrawChartPng(lapData, state, view, ToQColor(FaceColour()));
}

}  // namespace kestrion::cli
