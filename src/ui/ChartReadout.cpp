/*
 * Answers tooltip events of the plot area with the details of the lap point under the pointer. The
 * event filter passes the position to Read, which looks the point up afresh from the current
 * record, state and hidden runs, so nothing is cached that could go stale. TextAt gives the same
 * text without showing a tip.
 */
#include "ui/ChartReadout.h"

#include <QHelpEvent>
#include <QLocale>
#include <QToolTip>

#include "charts/PointLookup.h"
#include "lapdata/LapTime.h"
#include "ui/MainWindow.h"
#include "ui/PlotArea.h"
#include "ui/QtText.h"

namespace kestrion {

namespace {

QString Number(Extended value)
{
    // A default QLocale brings the user's decimal separator; with grouping off, 1234.5 reads
    // "1234.500" or "1234,500".
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<double>(value), 'f', 3);
}

}  // namespace

ChartReadout::ChartReadout(MainWindow& mainWindow) : QObject(&mainWindow), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("ChartReadout"));
    m_plotArea = m_mainWindow.Plot;
    m_plotArea->installEventFilter(this);
}

std::optional<ChartReadout::Reading> ChartReadout::Read(QPoint position) const
{
    const TLapData* lapData = m_mainWindow.LapData();
    const ProgramState& state = m_mainWindow.State();
    const auto hit = FindLapPoint(lapData, state, m_mainWindow.HiddenRuns(), Point{position.x(), position.y()});
    if (!hit)
        return std::nullopt;
    const Real speed = lapData->Speed(hit->lap, hit->run);
    const Real lapTime = LapTime(state.TrackLength, speed);
    // The arguments are filled in by one call, in a single pass, so a "%1" inside a driver or
    // setup name stays as typed.
    const QString text =
        QStringLiteral("Run %1, lap %2\nLap time: %3 s\nSpeed: %4 mph\nDriver: %5\nSetup: %6")
            .arg(QString::number(hit->run), QString::number(hit->lap), Number(lapTime.Value()), Number(speed.Value()),
                 NameCaption(lapData->Driver(hit->run).Str()), NameCaption(lapData->Setup(hit->run).Str()));
    return Reading{text, QPoint(hit->at.x, hit->at.y)};
}

QString ChartReadout::TextAt(QPoint position) const
{
    const auto reading = Read(position);
    return reading ? reading->text : QString();
}

bool ChartReadout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_plotArea || event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    std::optional<Reading> reading;
    // Caught here because Qt does not support exceptions passing out of an event handler.
    try {
        reading = Read(help->pos());
    } catch (const std::exception&) {
        // A record whose lap times overflow draws no lap-time chart either: nothing to read.
    }
    if (!reading) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The tip goes once the pointer leaves the point's reach; moving within it looks up again.
    const QRect reach(reading->point - QPoint(kReadoutRadius, kReadoutRadius),
                      QSize(2 * kReadoutRadius + 1, 2 * kReadoutRadius + 1));
    // The rectangle is in the plot area's coordinates. The extra pixel in its size keeps the point
    // in the middle: a radius of 4 would give 9 pixels, 4 on either side.
    QToolTip::showText(help->globalPos(), reading->text, m_mainWindow.Plot, reach);
    event->accept();
    return true;
}

}  // namespace kestrion
