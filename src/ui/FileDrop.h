#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace kestrion {

class Prompts;
class MainWindow;

// Files dropped on the main window: a lap file (*.LAP) is opened as Open Lap File opens it, with
// the unsaved-data question; replays (*.RPL) are imported one after another as Import Replay
// imports them, each with its setup choice. Any other file is refused with a message naming it.
// The files are taken in the order dropped, once the drop itself is over.
class FileDrop : public QObject {
    Q_OBJECT
public:
    // Becomes a child of mainWindow and makes it accept drops.
    FileDrop(MainWindow& mainWindow, Prompts& prompts);

    // Opens, imports or refuses each file in turn; only local files are taken.
    void TakeFiles(const QList<QUrl>& urls);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow& m_mainWindow;
    Prompts& m_prompts;
};

}  // namespace kestrion
