#include "cli/AnalysisOutput.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "lapdata/Errors.h"
#include "lapdata/OutputFile.h"
#include "qtdraw/AnalysisExport.h"

namespace kestrion::cli {

namespace {

// Qt's own chatter (for instance about XDG_RUNTIME_DIR) is no concern of a command-line user;
// only what would make the drawing fail is passed on.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "kestrion-cli: Qt: %s\n", message.toLocal8Bit().constData());
}

// Qt Charts draws on graphics widgets, which need a QApplication: one is made for the call when
// the program has none.
class WidgetApplication {
public:
    WidgetApplication()
    {
        if (QCoreApplication::instance() != nullptr)
            return;
        if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform == nullptr || *platform == '\0')
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_previousHandler = qInstallMessageHandler(QuietMessages);
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }
    ~WidgetApplication()
    {
        if (!m_application)
            return;
        m_application.reset();
        qInstallMessageHandler(m_previousHandler);
    }
    WidgetApplication(const WidgetApplication&) = delete;
    WidgetApplication& operator=(const WidgetApplication&) = delete;

private:
    // QApplication keeps references to these for its whole life.
    char m_name[13] = "kestrion-cli";
    char* m_argv[2] = {m_name, nullptr};
    int m_argc = 1;
    QtMessageHandler m_previousHandler = nullptr;
    std::unique_ptr<QApplication> m_application;
};

}  // namespace

void WriteAnalysisChartFile(const AnalysisModel& model, const std::string& path, int width, int height)
{
    const auto format = ChartFileFormatOf(path);
    if (!format)
        throw Error("Cannot write \"" + path + "\": charts are written as .png, .svg or .pdf files.");
    const WidgetApplication application;
    // Files are drawn in the light look whatever the desktop's scheme: they end up on paper and in
    // documents.
    const std::string bytes = AnalysisChartFile(model, ChartLook{}, QSize(width, height), *format);
    WriteFileAtomically(path, bytes, "the chart");
}

void WriteAnalysisReportFile(const AnalysisReport& report, const std::string& path)
{
    const WidgetApplication application;
    WriteFileAtomically(path, AnalysisReportPdf(report), "the report");
}

}  // namespace kestrion::cli
