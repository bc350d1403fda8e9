#include "cli/QtImageDrawing.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "lapdata/Errors.h"
#include "lapdata/OutputFile.h"
#include "qtdraw/AnalysisExport.h"
#include "qtdraw/ChartExport.h"

namespace kestrion::cli {

namespace {

// Qt's own chatter (for instance about XDG_RUNTIME_DIR) is no concern of a command-line user;
// only what would make the drawing fail is passed on.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "kestrion-cli: Qt: %s\n", message.toLocal8Bit().constData());
}

// A Qt application of type App for one drawing, made when the program has none. The chart PNG
// needs only a QGuiApplication; Qt Charts draws on graphics widgets, which need a QApplication.
template <class App>
class Application {
public:
    Application()
    {
        if (QCoreApplication::instance() != nullptr)
            return;
        if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform == nullptr || *platform == '\0')
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_previousHandler = qInstallMessageHandler(QuietMessages);
        m_application = std::make_unique<App>(m_argc, m_argv);
    }
    ~Application()
    {
        if (!m_application)
            return;
        m_application.reset();
        qInstallMessageHandler(m_previousHandler);
    }
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

private:
    // The application keeps references to these for its whole life.
    char m_name[13] = "kestrion-cli";
    char* m_argv[2] = {m_name, nullptr};
    int m_argc = 1;
    QtMessageHandler m_previousHandler = nullptr;
    std::unique_ptr<App> m_application;
};

}  // namespace

std::string QtImageDrawing::ChartPng(const TLapData& lapData, ProgramState& state, ChartView& view)
{
    const Application<QGuiApplication> application;
    // The window paints its background, and so the plot area, in the palette's button colour.
    return DrawChartPng(lapData, state, view, QGuiApplication::palette().color(QPalette::Button));
}

void QtImageDrawing::AnalysisChartFile(const AnalysisModel& model, const std::string& path, int width, int height)
{
    const auto format = ChartFileFormatOf(path);
    if (!format)
        throw Error("Cannot write \"" + path + "\": charts are written as .png, .svg or .pdf files.");
    const Application<QApplication> application;
    // Files are drawn in the light look whatever the desktop's scheme: they end up on paper and in
    // documents.
    const std::string bytes = kestrion::AnalysisChartFile(model, ChartLook{}, QSize(width, height), *format);
    WriteFileAtomically(path, bytes, "the chart");
}

void QtImageDrawing::AnalysisReportFile(const AnalysisReport& report, const std::string& path)
{
    const Application<QApplication> application;
    WriteFileAtomically(path, AnalysisReportPdf(report), "the report");
}

}  // namespace kestrion::cli
