#pragma once

#include <QString>
#include <QStringList>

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

}  // namespace kestrion
