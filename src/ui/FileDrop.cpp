/*
 * Watches the main window's drag and drop events and hands the dropped files to the window's own
 * open and import commands. eventFilter accepts whatever carries URLs and queues TakeFiles, which
 * runs later from the event loop and sorts the files by suffix. A file's kind is thus judged after
 * the drop and not while dragging.
 */
#include "ui/FileDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "lapdata/Prompts.h"
#include "ui/MainWindow.h"
#include "ui/QtText.h"

namespace kestrion {

FileDrop::FileDrop(MainWindow& mainWindow, Prompts& prompts)
    : QObject(&mainWindow), m_mainWindow(mainWindow), m_prompts(prompts)
{
    setObjectName(QStringLiteral("FileDrop"));
    m_mainWindow.setAcceptDrops(true);
    m_mainWindow.installEventFilter(this);
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_mainWindow)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDropEvent is the base class of both the enter and the move event, so one cast
            // serves the two.
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasUrls())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // The list is copied into the queued call, since the event and its mime data do not
            // last until that runs.
            const QList<QUrl> urls = drop->mimeData()->urls();
            drop->acceptProposedAction();
            // The dialogs that the files bring must not open while the drag source still waits for
            // the drop to end.
            QMetaObject::invokeMethod(
                this, [this, urls] { TakeFiles(urls); }, Qt::QueuedConnection);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

void FileDrop::TakeFiles(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
        const QFileInfo info(path);
        // A folder named "old.lap" or a web address gets an empty suffix and so ends in the
        // refusal below; "RACE.LAP" gives "lap".
        const QString suffix = !url.isLocalFile() || info.isDir() ? QString() : info.suffix().toLower();
        const std::string local = ToLocal(path);
        // A file of the right kind that cannot be read is reported by its command, naming it.
        if (suffix == QLatin1String("lap")) {
            // The path is captured by reference, which relies on RunCommand running the function
            // before it returns.
            m_mainWindow.RunCommand([this, &local] { m_mainWindow.OpenLapFileAsking(local); });
        } else if (suffix == QLatin1String("rpl")) {
            m_mainWindow.RunCommand([this, &local] { m_mainWindow.ImportReplayFile(local); });
        } else {
            m_prompts.ShowMessage("Kestrion", "\"" + path.toStdString() +
                                                  "\" is neither a lap file (*.LAP) nor a replay (*.RPL): it was not "
                                                  "opened.");
        }
    }
}

}  // namespace kestrion
