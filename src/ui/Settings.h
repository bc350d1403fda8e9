#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QSettings;
class QSplitter;
class QWidget;

namespace kestrion {

// What the program remembers between runs, through QSettings (organisation and application names
// are set once at start-up, so the file is ~/.config/Kestrion/Kestrion.conf).

inline constexpr int kMaxRecentFiles = 8;

// The recent lap files, newest first.
QStringList RecentLapFiles(const QSettings& settings);
// Puts `path` first in the list (once), keeping at most kMaxRecentFiles.
void AddRecentLapFile(QSettings& settings, const QString& path);
void RemoveRecentLapFile(QSettings& settings, const QString& path);

// A resizable window's geometry under `group`; restoring returns false when none was saved.
void SaveWindowGeometry(QSettings& settings, const QString& group, const QWidget& window);
bool RestoreWindowGeometry(const QSettings& settings, const QString& group, QWidget& window);

// A splitter's sizes under `group`.
void SaveSplitterState(QSettings& settings, const QString& group, const QSplitter& splitter);
bool RestoreSplitterState(const QSettings& settings, const QString& group, QSplitter& splitter);

// The analysis window's place, split and choices are kept under this group.
inline const QString kAnalysisWindowGroup = QStringLiteral("AnalysisWindow");

// The analysis window's choices: the view and the units as their items' data, the reference run
// (0: automatic), the window in laps, whether the value axis fits every lap and whether the table
// shows its details; nothing where none was saved or it cannot be read.
struct AnalysisChoices {
    QVariant view;
    QVariant units;
    std::optional<int> reference;
    std::optional<int> window;
    std::optional<bool> everyLap;
    std::optional<bool> details;  // the table shows every column
    // Along the lap: sectors or turns, the number of sectors, feet or per cent of the lap, the
    // mean of the laps or the best lap.
    QVariant segmentKind;
    std::optional<int> sectors;
    QVariant distance;
    QVariant traceLaps;
};
void SaveAnalysisChoices(QSettings& settings, const AnalysisChoices& choices);
AnalysisChoices RestoreAnalysisChoices(const QSettings& settings);

}  // namespace kestrion
