// The analysis window's files: the chart and the report it saves.
#include <QComboBox>
#include <QDate>
#include <QFileInfo>

#include "analysis/AnalysisData.h"
#include "lapdata/OutputFile.h"
#include "lapdata/Prompts.h"
#include "qtdraw/AnalysisChart.h"
#include "qtdraw/AnalysisExport.h"
#include "ui/AnalysisChartView.h"
#include "ui/AnalysisWindow.h"
#include "ui/MainWindow.h"
#include "ui/QtText.h"

namespace kestrion {

// Saves the analysis on show, as a chart image or as a PDF report. Both saves hand their work to
// the main window's RunCommand and take the same path: stop when there is no analysis, ask for a
// file name, stop when none is picked, build the content, then pass it to WriteFileAtomically. The
// chart takes its model, look and zoom from the chart view, while the report is built from
// m_analysis and the chosen units.
void AnalysisWindow::RunCommand(const std::function<void()>& command)
{
    m_main.RunCommand(command);
}

void AnalysisWindow::SaveChartAs()
{
    RunCommand([this] {
        if (!m_analysis)
            return;
        const auto picked = m_prompts.PickFile(FileDialogRequest::Export(
            "Save Chart As", "Chart (*.png *.svg *.pdf)", "*.png *.svg *.pdf", "png", m_main.Folders().saveLapFile));
        if (!picked || picked->empty())
            return;
        // The format is judged from the picked name, so a name that gives no known format is
        // turned down here, before anything is drawn or written.
        const auto format = ChartFileFormatOf(*picked);
        if (!format) {
            const QByteArray shown = FromLocal(*picked).toLatin1();
            m_prompts.ShowMessage("Save Chart As", "The chart was not saved as \"" + shown.toStdString() +
                                                       "\": charts are saved as PNG (.png), SVG (.svg) or PDF (.pdf).");
            return;
        }
        QSize size = m_exportSizeChoice->currentData().toSize();
        // An entry whose data holds no size yields an invalid QSize, and the chart is then saved
        // at the size it has on screen.
        if (!size.isValid())
            size = m_chartView->viewport()->size();
        const AnalysisChart& chart = m_chartView->Chart();
        // A zoomed chart is saved with the ranges in view; otherwise no ranges are passed on.
        const ChartRanges ranges =
            chart.IsZoomed() ? ChartRanges(std::pair{chart.XRange(), chart.YRange()}) : std::nullopt;
        WriteFileAtomically(*picked, AnalysisChartFile(chart.Model(), chart.Look(), size, *format, ranges));
    });
}

void AnalysisWindow::SaveReport()
{
    RunCommand([this] {
        if (!m_analysis)
            return;
        const auto picked = m_prompts.PickFile(FileDialogRequest::Export("Save Report", "PDF Report (*.pdf)", "*.pdf",
                                                                         "pdf", m_main.Folders().saveLapFile));
        if (!picked || picked->empty())
            return;
        const std::string& lapFile = m_document.State().LapFileName;
        std::string name = "the run library";
        // A report on a lap file carries the file's name without its folder, or "(not saved)"
        // while the file has no name yet.
        if (m_analysis->selection.source == RunSource::LapFile)
            name =
                lapFile.empty() ? std::string("(not saved)") : QFileInfo(FromLocal(lapFile)).fileName().toStdString();
        const AnalysisReport report =
            BuildAnalysisReport(*m_analysis, name, QDate::currentDate().toString(Qt::ISODate).toStdString(),
                                static_cast<SpeedUnits>(m_unitsChoice->currentData().toInt()));
        WriteFileAtomically(*picked, AnalysisReportPdf(report));
    });
}

}  // namespace kestrion
