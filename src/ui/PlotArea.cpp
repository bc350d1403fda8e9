#include "ui/PlotArea.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

#include "charts/ChartGeometry.h"
#include "charts/ChartView.h"
#include "charts/ImageFormat.h"
#include "charts/LapCsv.h"
#include "charts/PointLookup.h"
#include "charts/SvgCanvas.h"
#include "document/LapDocument.h"
#include "lapdata/Errors.h"
#include "lapdata/LapTime.h"
#include "lapdata/OutputFile.h"
#include "lapdata/Prompts.h"
#include "qtdraw/ChartExport.h"
#include "qtdraw/ChartImage.h"
#include "qtdraw/QtColour.h"
#include "ui/QtText.h"

namespace kestrion {

PlotArea::PlotArea(Host& host, const LapDocument& document, Prompts& prompts, QWidget* parent)
    : QWidget(parent), m_host(host), m_document(document), m_prompts(prompts)
{
    // The plot area has no colour of its own: it shows the window's face colour.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_image = NewPlotImage(palette().color(QPalette::Window));

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("ChartContextMenu"));
    const auto add = [this](const char* name, const QString& text, void (PlotArea::*command)()) {
        QAction* action = m_menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this,
                [this, command] { m_host.RunCommand([this, command] { (this->*command)(); }); });
    };
    add("CopyChartAction", QStringLiteral("Copy Chart"), &PlotArea::CopyChart);
    add("SaveChartAction", QStringLiteral("Save Chart As\u2026"), &PlotArea::SaveChartAs);
    add("ExportCsvAction", QStringLiteral("Export Laps As CSV\u2026"), &PlotArea::ExportLapsAsCsv);
    // The classic window has no menu bar: the lap files used last are offered here.
    m_menu->addSeparator();
    m_recentMenu = m_menu->addMenu(QStringLiteral("Open Recent"));
    m_recentMenu->setObjectName(QStringLiteral("RecentLapFilesMenu"));
    connect(m_menu, &QMenu::aboutToShow, this, &PlotArea::FillRecentMenu);
}

void PlotArea::FillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList files = m_host.RecentLapFiles();
    m_recentMenu->setEnabled(!files.isEmpty());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& path = files[i];
        QString shown = path;
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // &1 to &8: each entry has its key while the menu is open.
        QAction* action = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        connect(action, &QAction::triggered, this,
                [this, path] { m_host.RunCommand([this, path] { m_host.OpenRecentLapFile(path); }); });
    }
}

void PlotArea::Redraw()
{
    m_host.DrawInto(m_image);
    update();
}

void PlotArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Every paint draws the chart anew. An error in it is reported once the paint is over, so that
    // no message box opens inside a paint event, and the same failure only once, not again on
    // every paint that the message box causes.
    try {
        m_host.DrawInto(m_image);
        m_lastPaintError.clear();
    } catch (const std::exception& e) {
        const std::string text = TextOfFailure(e);
        if (text != m_lastPaintError) {
            m_lastPaintError = text;
            QMetaObject::invokeMethod(
                this, [this, text] { m_prompts.ReportError(text); }, Qt::QueuedConnection);
        }
    }
    painter.drawImage(0, 0, m_image);
}

void PlotArea::contextMenuEvent(QContextMenuEvent* event)
{
    // popup, not exec: the menu must not run an event loop inside the plot area's event.
    m_menu->popup(event->globalPos());
    event->accept();
}

bool PlotArea::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    ShowReadout(*static_cast<QHelpEvent*>(event));
    return true;
}

std::optional<PlotArea::Reading> PlotArea::Read(QPoint position) const
{
    const TLapData* lapData = m_document.LapData();
    const ProgramState& state = m_document.State();
    const auto hit = FindLapPoint(lapData, state, m_host.Hidden(), Point{position.x(), position.y()});
    if (!hit)
        return std::nullopt;
    const Real speed = lapData->Speed(hit->lap, hit->run);
    const Real lapTime = LapTime(state.TrackLength, speed);
    const QString text = QStringLiteral("Run %1, lap %2\nLap time: %3 s\nSpeed: %4 mph\nDriver: %5\nSetup: %6")
                             .arg(QString::number(hit->run), QString::number(hit->lap), FigureText(lapTime.Value()),
                                  FigureText(speed.Value()), NameCaption(lapData->Driver(hit->run).Str()),
                                  NameCaption(lapData->Setup(hit->run).Str()));
    return Reading{text, QPoint(hit->at.x, hit->at.y)};
}

QString PlotArea::ReadoutAt(QPoint position) const
{
    const auto reading = Read(position);
    return reading ? reading->text : QString();
}

void PlotArea::ShowReadout(QHelpEvent& event)
{
    std::optional<Reading> reading;
    try {
        reading = Read(event.pos());
    } catch (const std::exception&) {
        // A record whose lap times overflow draws no lap-time chart either: nothing to read.
    }
    if (!reading) {
        QToolTip::hideText();
        event.ignore();
        return;
    }
    // The tip goes once the pointer leaves the point's reach; moving within it looks up again.
    const QRect reach(reading->point - QPoint(kReadoutRadius, kReadoutRadius),
                      QSize(2 * kReadoutRadius + 1, 2 * kReadoutRadius + 1));
    QToolTip::showText(event.globalPos(), reading->text, this, reach);
    event.accept();
}

QImage PlotArea::ExportImage(ProgramState& state) const
{
    const QColor face = palette().color(QPalette::Window);
    QImage image = NewPlotImage(face);
    FixedHideView view(m_host.Hidden());
    DrawChartImage(image, m_document.LapData(), state, view, '.', face);
    return image;
}

void PlotArea::CopyChart()
{
    if (m_document.LapData() == nullptr)
        return;
    // A copy of the program-wide values: the export recomputes the scales without touching them.
    ProgramState state = m_document.State();
    QApplication::clipboard()->setImage(ExportImage(state));
}

void PlotArea::SaveChartAs()
{
    const TLapData* lapData = m_document.LapData();
    if (lapData == nullptr)
        return;
    const auto picked = m_prompts.PickFile(FileDialogRequest::Export("Save Chart As", "Chart Image (*.png *.svg)",
                                                                     "*.png *.svg", "png", m_host.ExportFolder()));
    if (!picked || picked->empty())
        return;
    const auto format = ImageFormatOf(*picked);
    if (!format) {
        m_prompts.ShowMessage("Save Chart As", "The chart was not saved as \"" + *picked +
                                                   "\": charts are saved as PNG (.png) or SVG (.svg) images.");
        return;
    }
    ProgramState state = m_document.State();
    FixedHideView view(m_host.Hidden());
    const QColor face = palette().color(QPalette::Window);
    const std::string bytes = *format == ImageFormat::Png ? DrawChartPng(*lapData, state, view, face)
                                                          : DrawChartSvg(*lapData, state, view, ToRgb(face));
    WriteFileAtomically(*picked, bytes);
}

void PlotArea::ExportLapsAsCsv()
{
    const TLapData* lapData = m_document.LapData();
    if (lapData == nullptr)
        return;
    const auto picked = m_prompts.PickFile(
        FileDialogRequest::Export("Export Laps As CSV", "CSV File (*.csv)", "*.csv", "csv", m_host.ExportFolder()));
    if (!picked || picked->empty())
        return;
    WriteFileAtomically(*picked, LapCsv(*lapData, m_document.State().TrackLength));
}

}  // namespace kestrion
