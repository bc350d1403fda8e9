/*
 * Turns library runs into rows with lap figures, shows them as a sortable, filterable table and
 * builds lap data from chosen runs. Rows made by HistoryRowsOfTrack go into HistoryModel through
 * Fill; views read them through data, and ticks and edits come back through setData. Ticks are
 * kept by library id, not by row number, so sorting in HistoryFilter does not disturb them. An
 * edit goes to the library first and to the row held here after that.
 */
#include "ui/HistoryModel.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>

#include "analysis/CountedLaps.h"
#include "analysis/RunStats.h"
#include "lapdata/Errors.h"
#include "ui/QtText.h"

namespace kestrion {

// Clean laps of 40, 42 and 44 seconds give a best lap of 40, a mean of 42 and a count of 3.
HistoryRow HistoryRowOf(LibraryRun run)
{
    HistoryRow row;
    SelectedRun selected;
    selected.number = static_cast<int>(run.id);
    selected.lapSpeeds = run.lapSpeeds;
    selected.excluded = run.excluded;
    try {
        const std::vector<Extended> clean = CleanTimes(CountedLaps(selected, run.trackLength));
        // With no clean lap there is no minimum to read and the mean would divide by zero, so both
        // figures stay unset and the count stays 0.
        if (!clean.empty()) {
            row.cleanLaps = static_cast<int>(clean.size());
            row.bestLap = *std::min_element(clean.begin(), clean.end());
            row.cleanMean =
                std::accumulate(clean.begin(), clean.end(), Extended{0}) / static_cast<Extended>(clean.size());
        }
    } catch (const ArithmeticError&) {
        // A lap time too large to state: the run is listed without figures.
    }
    // Moved last, because the figures above are worked out from the run's laps and track length.
    row.run = std::move(run);
    return row;
}

std::vector<HistoryRow> HistoryRowsOfTrack(std::vector<LibraryRun> runs, const std::string& track)
{
    std::vector<HistoryRow> rows;
    for (LibraryRun& run : runs)
        if (run.track == track)
            rows.push_back(HistoryRowOf(std::move(run)));
    return rows;
}

BestEver BestEverOf(const std::vector<HistoryRow>& rows)
{
    BestEver best;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The strict comparison keeps the first of equal times, and rows without a figure are
        // passed over: 41.2, none, 40.9, 40.9 gives row 2.
        if (rows[i].bestLap && (!best.bestLapRow || *rows[i].bestLap < *rows[*best.bestLapRow].bestLap))
            best.bestLapRow = i;
        if (rows[i].cleanMean && (!best.cleanMeanRow || *rows[i].cleanMean < *rows[*best.cleanMeanRow].cleanMean))
            best.cleanMeanRow = i;
    }
    return best;
}

QString HistoryDate(const std::string& importedAt)
{
    // The first 16 characters reach to the minute: "2026-12-01T14:03:27" becomes "2026-12-01
    // 14:03". A shorter text is taken whole.
    QString text = QString::fromStdString(importedAt.substr(0, 16));
    if (text.size() > 10 && text[10] == QLatin1Char('T'))
        text[10] = QLatin1Char(' ');
    return text;
}

std::vector<std::string> ParseTags(const QString& text)
{
    // The set both sorts and removes duplicates, so "wet, dry,,wet" gives dry and wet. setData
    // relies on this order when it compares tag lists.
    std::set<std::string> tags;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString tag = part.trimmed();
        if (!tag.isEmpty())
            tags.insert(tag.toStdString());
    }
    return {tags.begin(), tags.end()};
}

// Runs are checked as they are copied; a refusal part way throws, and the half-filled data is
// released with its pointer. Excluded laps are copied like the others, and notes and tags are not
// carried over.
std::unique_ptr<TLapData> LapDataOfRuns(const std::vector<LibraryRun>& runs)
{
    // Has to come before runs.front(), which needs at least one run.
    if (runs.empty())
        throw ArgumentError("No run is checked.");
    if (runs.size() > static_cast<std::size_t>(kMaxRuns))
        throw ArgumentError("A lap file holds up to " + std::to_string(kMaxRuns) + " runs; " +
                            std::to_string(runs.size()) + " are checked.");
    const LibraryRun& first = runs.front();
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    data->TrackName.Assign(first.track);
    int slot = 1;
    for (const LibraryRun& run : runs) {
        // Comparing every run with the first is enough to make them all agree.
        if (run.track != first.track || run.lapUnits != first.lapUnits ||
            run.trackLength.ToDouble() != first.trackLength.ToDouble())
            throw ArgumentError("A lap file holds the runs of one track: #" + std::to_string(run.id) +
                                " was imported with other track constants than #" + std::to_string(first.id) + ".");
        // Checked before the count is narrowed to 8 bits below, where a larger number could wrap
        // round.
        if (run.lapSpeeds.size() > static_cast<std::size_t>(kMaxLaps))
            throw ArgumentError("A lap file holds up to " + std::to_string(kMaxLaps) + " laps a run; #" +
                                std::to_string(run.id) + " has " + std::to_string(run.lapSpeeds.size()) + ".");
        data->Driver(slot).Assign(run.driver);
        data->Setup(slot).Assign(run.setup);
        data->Laps(slot) = static_cast<std::uint8_t>(run.lapSpeeds.size());
        // Laps and slots count from 1 in the lap data, so lapSpeeds[0] of the first run goes to
        // Speed(1, 1).
        for (std::size_t lap = 0; lap < run.lapSpeeds.size(); ++lap)
            data->Speed(static_cast<int>(lap) + 1, slot) = run.lapSpeeds[lap];
        ++slot;
    }
    data->RunCount = static_cast<std::int32_t>(runs.size());
    data->Status = kStatusSaved;
    return data;
}

HistoryModel::HistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

// Ids in `checked` that have no row here are dropped. CheckedChanged is not emitted, so the caller
// has to refresh whatever depends on the ticks.
void HistoryModel::Fill(std::vector<HistoryRow> rows, RunLibrary* library, const std::set<std::int64_t>& checked)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_library = library;
    m_checked.clear();
    for (const HistoryRow& row : m_rows)
        if (checked.count(row.run.id) != 0)
            m_checked.insert(row.run.id);
    endResetModel();
}

void HistoryModel::Clear()
{
    Fill({}, nullptr, {});
}

std::vector<std::int64_t> HistoryModel::CheckedIds() const
{
    std::vector<std::int64_t> ids;
    for (const HistoryRow& row : m_rows)
        if (m_checked.count(row.run.id) != 0)
            ids.push_back(row.run.id);
    return ids;
}

// Goes through setData, so views and listeners are told just as for a click; an id that is not
// listed is ignored.
void HistoryModel::SetChecked(std::int64_t id, bool checked)
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].run.id == id) {
            setData(index(static_cast<int>(i), Date), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            return;
        }
    }
}

int HistoryModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString HistoryModel::Text(const HistoryRow& row, int column) const
{
    const auto seconds = [](const std::optional<Extended>& value) {
        return value ? QString::fromStdString(FormatFixed(*value, 3, LocaleDecimalSeparator())) : QStringLiteral("-");
    };
    switch (column) {
        case Date:
            return HistoryDate(row.run.importedAt);
        case Setup:
            return NameCaption(row.run.setup);
        case Driver:
            return NameCaption(row.run.driver);
        case BestLap:
            return seconds(row.bestLap);
        case CleanMean:
            return seconds(row.cleanMean);
        case Laps:
            // Clean laps against all laps of the run, excluded ones among them, such as "12 / 15".
            return QStringLiteral("%1 / %2").arg(row.cleanLaps).arg(row.run.lapSpeeds.size());
        case Note:
            return QString::fromStdString(row.run.note);
        case Tags: {
            QStringList tags;
            for (const std::string& tag : row.run.tags)
                tags << QString::fromStdString(tag);
            return tags.join(QStringLiteral(", "));
        }
        default:
            return {};
    }
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const HistoryRow& row = m_rows[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
        // The editor starts from the text shown; for tags that is "dry, wet", which ParseTags
        // reads back into the same list.
        case Qt::EditRole:
            return Text(row, column);
        case Qt::CheckStateRole:
            if (column == Date)
                return m_checked.count(row.run.id) != 0 ? Qt::Checked : Qt::Unchecked;
            // An empty value, unlike Qt::Unchecked, makes the view draw no check box in the other
            // columns.
            return {};
        case Qt::TextAlignmentRole:
            if (column == BestLap || column == CleanMean || column == Laps)
                return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case Qt::ToolTipRole:
            if (column == Date)
                return QStringLiteral("#%1, %2").arg(row.run.id).arg(QString::fromStdString(row.run.replayFileName));
            if (column == Note || column == Tags)
                return QStringLiteral("Double-click to edit%1")
                    .arg(column == Tags ? QStringLiteral(" (comma-separated)") : QString());
            return {};
        case kIdRole:
            return static_cast<qlonglong>(row.run.id);
        case Qt::UserRole: {
            // What the column sorts by: figures as numbers (a run without them last), the rest as text.
            constexpr double kNone = std::numeric_limits<double>::infinity();
            switch (column) {
                case Date:
                    return QString::fromStdString(row.run.importedAt);
                case BestLap:
                    return row.bestLap ? static_cast<double>(*row.bestLap) : kNone;
                case CleanMean:
                    return row.cleanMean ? static_cast<double>(*row.cleanMean) : kNone;
                case Laps:
                    // Sorts by all laps and not by the clean ones: "3 / 20" comes after "10 / 12"
                    // in ascending order.
                    return static_cast<int>(row.run.lapSpeeds.size());
                default:
                    return Text(row, column).toLower();
            }
        }
        default:
            return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
        case Date:
            return QStringLiteral("Date");
        case Setup:
            return QStringLiteral("Setup");
        case Driver:
            return QStringLiteral("Driver");
        case BestLap:
            return QStringLiteral("Best lap (s)");
        case CleanMean:
            return QStringLiteral("Clean mean (s)");
        case Laps:
            return QStringLiteral("Clean / laps");
        case Note:
            return QStringLiteral("Note");
        case Tags:
            return QStringLiteral("Tags");
        default:
            return {};
    }
}

Qt::ItemFlags HistoryModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == Date)
        flags |= Qt::ItemIsUserCheckable;
    // setData tests the same condition again, so the two must be changed together.
    if ((index.column() == Note || index.column() == Tags) && m_library != nullptr)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool HistoryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return false;
    HistoryRow& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::CheckStateRole && index.column() == Date) {
        const bool checked = value.toInt() == Qt::Checked;
        // Setting a tick to what it already is succeeds without a signal, so a listener that sets
        // ticks in answer to CheckedChanged does not go round in circles.
        if (checked == (m_checked.count(row.run.id) != 0))
            return true;
        if (checked)
            m_checked.insert(row.run.id);
        else
            m_checked.erase(row.run.id);
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit CheckedChanged();
        return true;
    }
    if (role != Qt::EditRole || m_library == nullptr || (index.column() != Note && index.column() != Tags))
        return false;
    // The row takes the new value only after the library calls have returned. If one throws, the
    // row keeps its old text, EditFailed carries the reason and the edit is refused.
    try {
        if (index.column() == Note) {
            const std::string note = value.toString().trimmed().toStdString();
            m_library->SetNote(row.run.id, note);
            row.run.note = note;
        } else {
            const std::vector<std::string> wanted = ParseTags(value.toString());
            std::vector<std::string> gone;
            // set_difference needs both lists sorted: `wanted` is by way of ParseTags, and the
            // row's tags must be too. From dry, test to test, wet, `gone` is dry, and AddTags is
            // then given both test and wet.
            std::set_difference(row.run.tags.begin(), row.run.tags.end(), wanted.begin(), wanted.end(),
                                std::back_inserter(gone));
            if (!gone.empty())
                m_library->RemoveTags(row.run.id, gone);
            if (!wanted.empty())
                m_library->AddTags(row.run.id, wanted);
            row.run.tags = wanted;
        }
    } catch (const std::exception& e) {
        emit EditFailed(FromLocal(e.what()));
        return false;
    }
    // The sort role is named too, because the sort key of these columns is made from the edited
    // text.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::UserRole});
    return true;
}

// Sorting by the shown text would put "102.500" before "98.300"; the model's sort role gives the
// times as numbers.
HistoryFilter::HistoryFilter(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortRole(Qt::UserRole);
}

void HistoryFilter::SetText(const QString& text)
{
    m_text = text.trimmed();
    invalidateFilter();
}

// The text must occur whole within one column, as that column is displayed; words spread over
// setup and driver do not match. Lap figures are not searched, so typing "40" does not find a lap
// time.
bool HistoryFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_text.isEmpty())
        return true;
    for (const int column :
         {HistoryModel::Date, HistoryModel::Setup, HistoryModel::Driver, HistoryModel::Note, HistoryModel::Tags}) {
        const QString text = sourceModel()->index(sourceRow, column, sourceParent).data().toString();
        if (text.contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}  // namespace kestrion
