#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lapdata/LapData.h"
#include "lapdata/Real.h"
#include "library/RunLibrary.h"

namespace kestrion {

// One run of a track's history with the figures the list shows, worked out once from its laps
// that count (excluded laps left out).
struct HistoryRow {
    LibraryRun run;
    std::optional<Extended> bestLap;    // seconds: the best clean lap
    std::optional<Extended> cleanMean;  // seconds: the mean of the clean laps
    int cleanLaps = 0;
};

// The figures of one library run on its own track constants; none when no lap is clean or a lap
// time overflows.
HistoryRow HistoryRowOf(LibraryRun run);

// The rows of the runs of `track` among `runs` (the library's, oldest first), in their order.
std::vector<HistoryRow> HistoryRowsOfTrack(std::vector<LibraryRun> runs, const std::string& track);

// The best lap and the best clean mean over a track's whole history, with the rows they come from
// (indexes into the rows given); the first of equal ones.
struct BestEver {
    std::optional<std::size_t> bestLapRow;
    std::optional<std::size_t> cleanMeanRow;
};
BestEver BestEverOf(const std::vector<HistoryRow>& rows);

// The date of a run as the list shows it: "2026-12-01 14:03" (its import time to the minute).
QString HistoryDate(const std::string& importedAt);

// A comma-separated list of tags as typed: trimmed, empty ones dropped, each once, sorted.
std::vector<std::string> ParseTags(const QString& text);

// Library runs as a lap file holds them, in the order given: refused (ArgumentError, the text
// saying why) for no run, more than ten, runs of different tracks or track constants, or a run of
// more than 200 laps.
std::unique_ptr<TLapData> LapDataOfRuns(const std::vector<LibraryRun>& runs);

// The runs of one track in the run library, one row each, oldest first: the date with a check box
// (the runs to analyse), setup, driver, best lap, clean mean, laps, note and tags. Note and tags
// are edited in place and written to the library at once. Sorting keys are in Qt::UserRole.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Date, Setup, Driver, BestLap, CleanMean, Laps, Note, Tags, ColumnCount };
    // The run's library id, in every column.
    static constexpr int kIdRole = Qt::UserRole + 1;

    explicit HistoryModel(QObject* parent = nullptr);

    // Shows `rows` (a track's runs, oldest first) of `library`, which edits are written to (it
    // must outlive the rows; null makes the list read-only), with the runs of `checked` ticked.
    void Fill(std::vector<HistoryRow> rows, RunLibrary* library, const std::set<std::int64_t>& checked);
    void Clear();

    const std::vector<HistoryRow>& Rows() const { return m_rows; }
    // The ticked runs' ids, oldest first.
    std::vector<std::int64_t> CheckedIds() const;
    void SetChecked(std::int64_t id, bool checked);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The ticked runs changed.
    void CheckedChanged();
    // The library refused an edit: the text says why.
    void EditFailed(const QString& text);

private:
    QString Text(const HistoryRow& row, int column) const;

    std::vector<HistoryRow> m_rows;
    std::set<std::int64_t> m_checked;
    RunLibrary* m_library = nullptr;
};

// The history list's sorting and filter: the filter text (case ignored) must occur in the date,
// setup, driver, note or tags of a run.
class HistoryFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit HistoryFilter(QObject* parent = nullptr);
    void SetText(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_text;
};

}  // namespace kestrion
