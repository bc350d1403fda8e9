/*
 * Reads and writes the values the program keeps in QSettings: recent lap files, window geometry,
 * splitter sizes and the analysis window's choices. The per-window values are stored under
 * "group/name" paths built by Key, so each Save function and its Restore partner must use the same
 * names. The recent list is read through RecentLapFiles, which tidies it, before it is changed and
 * written back.
 */
#include "ui/Settings.h"

#include <QSettings>
#include <QSplitter>
#include <QWidget>

namespace kestrion {

namespace {

const QString kRecentKey = QStringLiteral("RecentLapFiles");

// For example, "AnalysisWindow" and "geometry" give "AnalysisWindow/geometry".
QString Key(const QString& group, const char* name)
{
    return group + QLatin1Char('/') + QLatin1String(name);
}

}  // namespace

QStringList RecentLapFiles(const QSettings& settings)
{
    QStringList files = settings.value(kRecentKey).toStringList();
    files.removeAll(QString());
    // Keeps the first of equal entries, which is the newest.
    files.removeDuplicates();
    return files.mid(0, kMaxRecentFiles);
}

void AddRecentLapFile(QSettings& settings, const QString& path)
{
    QStringList files = RecentLapFiles(settings);
    // Removing before prepending moves a known path to the front: the third of five becomes first
    // and the list stays at five. A new path added to eight pushes out the last. Paths are
    // compared as exact text.
    files.removeAll(path);
    files.prepend(path);
    settings.setValue(kRecentKey, files.mid(0, kMaxRecentFiles));
}

void RemoveRecentLapFile(QSettings& settings, const QString& path)
{
    QStringList files = RecentLapFiles(settings);
    files.removeAll(path);
    settings.setValue(kRecentKey, files);
}

void SaveWindowGeometry(QSettings& settings, const QString& group, const QWidget& window)
{
    settings.setValue(Key(group, "geometry"), window.saveGeometry());
}

bool RestoreWindowGeometry(const QSettings& settings, const QString& group, QWidget& window)
{
    const QByteArray saved = settings.value(Key(group, "geometry")).toByteArray();
    // Also false when Qt rejects the saved bytes, so a caller can fall back to its own placement
    // in both cases.
    return !saved.isEmpty() && window.restoreGeometry(saved);
}

void SaveSplitterState(QSettings& settings, const QString& group, const QSplitter& splitter)
{
    settings.setValue(Key(group, "splitter"), splitter.saveState());
}

bool RestoreSplitterState(const QSettings& settings, const QString& group, QSplitter& splitter)
{
    const QByteArray saved = settings.value(Key(group, "splitter")).toByteArray();
    return !saved.isEmpty() && splitter.restoreState(saved);
}

void SaveAnalysisChoices(QSettings& settings, const AnalysisChoices& choices)
{
    settings.setValue(Key(kAnalysisWindowGroup, "view"), choices.view);
    settings.setValue(Key(kAnalysisWindowGroup, "units"), choices.units);
    // An unset choice is skipped, not erased: a value saved earlier under that name stays and is
    // restored next time.
    if (choices.reference)
        settings.setValue(Key(kAnalysisWindowGroup, "reference"), *choices.reference);
    if (choices.window)
        settings.setValue(Key(kAnalysisWindowGroup, "window"), *choices.window);
    if (choices.everyLap)
        settings.setValue(Key(kAnalysisWindowGroup, "everyLap"), *choices.everyLap);
    if (choices.details)
        settings.setValue(Key(kAnalysisWindowGroup, "details"), *choices.details);
    settings.setValue(Key(kAnalysisWindowGroup, "segmentKind"), choices.segmentKind);
    if (choices.sectors)
        settings.setValue(Key(kAnalysisWindowGroup, "sectors"), *choices.sectors);
    settings.setValue(Key(kAnalysisWindowGroup, "distance"), choices.distance);
    settings.setValue(Key(kAnalysisWindowGroup, "traceLaps"), choices.traceLaps);
}

AnalysisChoices RestoreAnalysisChoices(const QSettings& settings)
{
    // The ok flag separates a missing or unreadable number from a saved 0, which for the reference
    // run means automatic.
    const auto number = [&settings](const char* name) -> std::optional<int> {
        bool ok = false;
        const int value = settings.value(Key(kAnalysisWindowGroup, name)).toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    };
    AnalysisChoices choices;
    choices.view = settings.value(Key(kAnalysisWindowGroup, "view"));
    choices.units = settings.value(Key(kAnalysisWindowGroup, "units"));
    choices.reference = number("reference");
    choices.window = number("window");
    const QVariant everyLap = settings.value(Key(kAnalysisWindowGroup, "everyLap"));
    // toBool would turn a missing entry into false, so validity is tested first to leave the
    // choice unset.
    if (everyLap.isValid())
        choices.everyLap = everyLap.toBool();
    const QVariant details = settings.value(Key(kAnalysisWindowGroup, "details"));
    if (details.isValid())
        choices.details = details.toBool();
    choices.segmentKind = settings.value(Key(kAnalysisWindowGroup, "segmentKind"));
    choices.sectors = number("sectors");
    choices.distance = settings.value(Key(kAnalysisWindowGroup, "distance"));
    choices.traceLaps = settings.value(Key(kAnalysisWindowGroup, "traceLaps"));
    return choices;
}

}  // namespace kestrion
