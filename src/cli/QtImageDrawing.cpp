#include "cli/QtImageDrawing.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "lapdata/Errors.h"
#include "lapdata/OutputFile.h"
#include "lapdata/ProcessLimits.h"
#include "qtdraw/AnalysisExport.h"
#include "qtdraw/ChartExport.h"

namespace kestrion::cli {

namespace {

// Qt's own chatter (for instance about XDG_RUNTIME_DIR) is no concern of a command-line user;
// only what would make the drawing fail is passed on. Qt aborts after a fatal message; the
// command ends with exit code 1 instead, before anything was written, saying why when the
// process's limits tell.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg)
        std::fprintf(stderr, "kestrion-cli: Qt: %s\n", message.toLocal8Bit().constData());
    if (type != QtFatalMsg)
        return;
    const std::string cause = LimitAtFault();
    std::fprintf(stderr, "kestrion-cli: Qt could not draw the image%s%s. Qt said: %s\n", cause.empty() ? "" : ": ",
                 cause.c_str(), message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

// A Qt application of type App for one drawing, made when the program has none. The chart PNG
// needs only a QGuiApplication; Qt Charts draws on graphics widgets, which need a QApplication.
// It is always on Qt's offscreen platform, whatever QT_QPA_PLATFORM says: the images need no
// display, a display that cannot be reached must not stop them, and the pixels (the face colour
// among them) are those of the offscreen platform's palette.
template <class App>
class Application {
public:
    Application()
    {
        if (QCoreApplication::instance() != nullptr)
            return;
        if (const std::string shortage = TooFewDescriptors(kDescriptorsForQt, "draw the image with Qt");
            !shortage.empty())
            throw Error(shortage + ".");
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
