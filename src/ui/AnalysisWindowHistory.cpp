// The analysis window's history: the runs of a track from the run library, their notes, tags and
// laps left out, and the lap file made of them.
#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/AnalysisModel.h"
#include "analysis/RunStats.h"
#include "charts/ChartFrame.h"
#include "lapdata/Errors.h"
#include "lapdata/LapFile.h"
#include "lapdata/Prompts.h"
#include "library/RunLibrary.h"
#include "ui/AnalysisChartView.h"
#include "ui/AnalysisTableWidget.h"
#include "ui/AnalysisWindow.h"
#include "ui/HistoryModel.h"
#include "ui/MainWindow.h"
#include "ui/QtText.h"

namespace kestrion {

namespace {

// The runs ticked when a track's history is first shown: the latest ones.
constexpr std::size_t kRunsTickedAtFirst = 5;

// Captions the second entry of the source choice; with no track known yet the caption is just
// "History".
QString TrackCaption(const std::string& track)
{
    return track.empty() ? QStringLiteral("History") : QStringLiteral("History of %1").arg(NameCaption(track));
}

}  // namespace

// Builds the pane and connects it, leaving the caller to place it. The widgets and both models are
// children of the pane and go with it. The chart view must exist before this is called, since the
// lap menu is hung on it at the end.
QWidget* AnalysisWindow::CreateHistoryPane()
{
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("HistoryPane"));
    m_bestLapLabel = new QLabel(pane);
    m_bestLapLabel->setObjectName(QStringLiteral("BestLapEverLabel"));
    m_bestLapLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_bestLapLabel->setAccessibleName(QStringLiteral("Best lap ever"));
    m_bestMeanLabel = new QLabel(pane);
    m_bestMeanLabel->setObjectName(QStringLiteral("BestCleanMeanLabel"));
    m_bestMeanLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_bestMeanLabel->setAccessibleName(QStringLiteral("Best clean mean"));
    m_historyFilterEdit = new QLineEdit(pane);
    m_historyFilterEdit->setObjectName(QStringLiteral("HistoryFilterEdit"));
    m_historyFilterEdit->setPlaceholderText(QStringLiteral("Filter by setup, driver, note, tag or date"));
    m_historyFilterEdit->setAccessibleName(QStringLiteral("Filter"));
    m_openAsLapFileButton = new QPushButton(QStringLiteral("Open as Lap File\u2026"), pane);
    m_openAsLapFileButton->setObjectName(QStringLiteral("OpenAsLapFileButton"));
    m_openAsLapFileButton->setToolTip(QStringLiteral("Write up to ten ticked runs to a lap file and open it"));
    m_historyMessage = new QLabel(pane);
    m_historyMessage->setObjectName(QStringLiteral("HistoryMessage"));
    m_historyMessage->setWordWrap(true);
    // The text can hold track names and error messages, which a label left to guess could take for
    // rich text.
    m_historyMessage->setTextFormat(Qt::PlainText);
    m_historyMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_historyMessage->setAccessibleName(QStringLiteral("Run library"));

    m_historyModel = new HistoryModel(pane);
    m_historyFilter = new HistoryFilter(pane);
    // The filter sits between model and list, so typing a filter or sorting a column changes the
    // list alone. The ticks and rows used for the analysis are read from m_historyModel itself.
    m_historyFilter->setSourceModel(m_historyModel);
    m_historyView = new QTableView(pane);
    m_historyView->setObjectName(QStringLiteral("HistoryList"));
    m_historyView->setAccessibleName(QStringLiteral("Runs of the track"));
    m_historyView->setModel(m_historyFilter);
    m_historyView->setSortingEnabled(true);
    m_historyView->sortByColumn(HistoryModel::Date, Qt::DescendingOrder);
    m_historyView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_historyView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_historyView->verticalHeader()->hide();
    // Qt offers no accessor for the button in the table's corner, so it is looked up among the
    // children to give it a name for screen readers.
    if (auto* corner = m_historyView->findChild<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("Select every run"));
    m_historyView->verticalHeader()->setDefaultSectionSize(m_historyView->fontMetrics().height() + 6);
    m_historyView->horizontalHeader()->setStretchLastSection(true);
    m_historyView->setWordWrap(false);
    // Columns fitted to a sample of the rows, however long the history.
    m_historyView->horizontalHeader()->setResizeContentsPrecision(200);

    auto* best = new QVBoxLayout;
    best->setSpacing(2);
    best->addWidget(m_bestLapLabel);
    best->addWidget(m_bestMeanLabel);
    auto* top = new QHBoxLayout;
    top->addLayout(best, 1);
    top->addWidget(m_historyFilterEdit, 1);
    top->addWidget(m_openAsLapFileButton);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_historyMessage);
    layout->addWidget(m_historyView, 1);

    connect(m_historyFilterEdit, &QLineEdit::textChanged, m_historyFilter, &HistoryFilter::SetText);
    connect(m_historyModel, &HistoryModel::CheckedChanged, this, &AnalysisWindow::HistoryChecksChanged);
    connect(m_historyModel, &HistoryModel::EditFailed, this,
            [this](const QString& text) { m_prompts.ReportError(ToLocal(text)); });
    connect(m_openAsLapFileButton, &QPushButton::clicked, this, &AnalysisWindow::OpenAsLapFile);
    // The chart view supplies the run and lap; AddLapMenu decides which action they get.
    m_chartView->SetLapMenu([this](QMenu& menu, int run, int lap) { AddLapMenu(menu, run, lap); });
    return pane;
}

bool AnalysisWindow::ShowsHistory() const
{
    // The second entry of the choice carries true and stands for the history; ShowHistory relies
    // on the same order when it sets the index.
    return m_sourceChoice->currentData().toBool();
}

// Switches between the lap file's runs and the history. When the choice still shows the other
// source, it is changed first and the rest is done on the call that its signal brings. Both ways
// end in one Refresh, as ReloadHistory finishes with its own.
void AnalysisWindow::ShowHistory(bool history)
{
    if (ShowsHistory() != history) {
        // Comes back here through the choice's signal.
        m_sourceChoice->setCurrentIndex(history ? 1 : 0);
        return;
    }
    m_historyPane->setVisible(history);
    m_trackChoice->setVisible(history);
    if (history && !m_historySized) {
        // The list gets room for a handful of runs the first time, at most a third of the height
        // so that a short window keeps its chart readable; later the user's divider stands.
        m_historySized = true;
        const int height = m_historySplitter->height();
        const int handful = m_historyView->horizontalHeader()->sizeHint().height() +
                            5 * m_historyView->verticalHeader()->defaultSectionSize() + 2 * m_historyView->frameWidth();
        // With a header of 25, rows of 20 and a frame of 1, a handful is 25 + 100 + 2 = 127
        // pixels. A splitter 600 high gives the list 127 and the chart 473; one 300 high gives
        // them 100 and 200.
        const int list = std::min(height / 3, handful);
        m_historySplitter->setSizes({list, height - list});
    }
    // Run numbers of one source mean other runs in the other.
    m_filling = true;
    // m_filling is raised around this change because the code makes it, not the user.
    m_referenceChoice->setCurrentIndex(0);
    m_filling = false;
    m_legendHidden = {};
    history ? ReloadHistory() : Refresh();
}

// Opens the library on first use and keeps it. A null result means that m_libraryError says why.
// Failures are not remembered, so the next call tries again and finds a library made in the
// meantime. The pointer stays owned by m_library and is dead once that is reset.
RunLibrary* AnalysisWindow::Library()
{
    if (m_library)
        return m_library.get();
    const std::string path = RunLibrary::DefaultPath();
    if (path.empty() || !QFileInfo::exists(FromLocal(path))) {
        // Not made here: the library is the imports' record, and an empty one would say nothing.
        m_libraryError = QStringLiteral(
            "No run library yet. Every replay imported from now on is recorded in it, with its run's laps, setup "
            "and driver; older replays are added with\n    kestrion-cli library add REPLAY...");
        return nullptr;
    }
    try {
        // If opening throws, m_library stays null, and so does the result below.
        m_library = std::make_unique<RunLibrary>(path);
        m_libraryError.clear();
    } catch (const std::exception& e) {
        m_libraryError = QStringLiteral("The run library cannot be read: %1").arg(FromLocal(TextOfFailure(e)));
    }
    return m_library.get();
}

// Reads the library afresh and rebuilds what depends on it in turn: the track, the track choice,
// the ticks, the rows and the message. The track must be settled before the rows are picked, and
// the ticks must be stored before Refresh.
void AnalysisWindow::ReloadHistory()
{
    // The history follows the track of the lap file opened, until another track is picked.
    const TLapData* lapData = m_document.LapData();
    const std::string lapFileTrack =
        lapData != nullptr && lapData->Status != kStatusEmpty ? lapData->TrackName.Str() : std::string();
    // Only a change of the lap file's track moves the history. With a file of track A open and B
    // picked by the user, a reload finds A unchanged and keeps B; opening a file of track C then
    // switches to C.
    if (lapFileTrack != m_lapFileTrack) {
        m_lapFileTrack = lapFileTrack;
        if (!lapFileTrack.empty())
            m_historyTrack = lapFileTrack;
    }
    RunLibrary* library = Library();
    std::vector<LibraryRun> all;
    if (library != nullptr) {
        try {
            all = library->Runs();
        } catch (const std::exception& e) {
            m_libraryError = QStringLiteral("The run library cannot be read: %1").arg(FromLocal(TextOfFailure(e)));
            // The failed library is dropped so that the next Library() call opens it anew. The
            // local pointer must be cleared with it, as it would otherwise dangle and be handed to
            // the model below.
            m_library.reset();
            library = nullptr;
        }
    }
    // With no track from a lap file or the user, the history starts with the track of the last run
    // listed.
    if (m_historyTrack.empty() && !all.empty())
        m_historyTrack = all.back().track;

    std::vector<std::string> tracks;
    tracks.reserve(all.size() + 1);
    for (const LibraryRun& run : all)
        tracks.push_back(run.track);
    // The current track is listed even when the library has no run of it, so that the lookup below
    // can still select it.
    if (!m_historyTrack.empty())
        tracks.push_back(m_historyTrack);
    // Sorting puts equal names side by side, which std::unique needs to drop repeats: B, A, B
    // becomes A, B.
    std::sort(tracks.begin(), tracks.end());
    tracks.erase(std::unique(tracks.begin(), tracks.end()), tracks.end());
    m_filling = true;
    m_trackChoice->clear();
    // The caption is for show; the item's data keeps the track name's own bytes, and entries are
    // looked up by them.
    for (const std::string& track : tracks)
        m_trackChoice->addItem(NameCaption(track), QByteArray::fromStdString(track));
    m_trackChoice->setCurrentIndex(m_trackChoice->findData(QByteArray::fromStdString(m_historyTrack)));
    m_sourceChoice->setItemText(1, TrackCaption(m_historyTrack));
    m_filling = false;

    std::vector<HistoryRow> rows = HistoryRowsOfTrack(std::move(all), m_historyTrack);
    // Ticks are remembered per track, so going to another track and back restores them.
    const auto remembered = m_checkedByTrack.find(m_historyTrack);
    std::set<std::int64_t> checked;
    if (remembered != m_checkedByTrack.end()) {
        checked = remembered->second;
    } else {
        // With 8 rows this starts at 3 and ticks rows 3 to 7; with 4 rows it starts at 0 and ticks
        // them all. The size is compared first because subtracting 5 from a smaller unsigned count
        // would wrap around.
        for (std::size_t i = rows.size() > kRunsTickedAtFirst ? rows.size() - kRunsTickedAtFirst : 0; i < rows.size();
             ++i)
            checked.insert(rows[i].run.id);
        // SelectionToAnalyse reads the ticks from this map, so the first ones must be stored too.
        // From now on the remembered set counts, even when it is empty.
        m_checkedByTrack[m_historyTrack] = checked;
    }
    ShowBestEver(rows);
    // Noted now, because the rows are moved into the model on the next line.
    const bool empty = rows.empty();
    m_historyModel->Fill(std::move(rows), library, checked);
    m_historyView->resizeColumnsToContents();

    // Without a library the message gives the reason and the list is hidden; with a library but no
    // rows it tells an empty library from a track without runs.
    if (library == nullptr)
        m_historyMessage->setText(m_libraryError);
    else if (empty)
        m_historyMessage->setText(
            m_historyTrack.empty()
                ? QStringLiteral("The run library holds no run yet.")
                : QStringLiteral("The run library holds no run of %1 yet.").arg(NameCaption(m_historyTrack)));
    else
        m_historyMessage->clear();
    m_historyMessage->setVisible(!m_historyMessage->text().isEmpty());
    m_historyView->setVisible(library != nullptr);
    m_historyFilterEdit->setEnabled(library != nullptr);
    m_openAsLapFileButton->setEnabled(library != nullptr);
    Refresh();
}

// Fills the two labels above the list from the rows of the current track, whatever the filter
// hides. It has to run before the rows are moved into the model.
void AnalysisWindow::ShowBestEver(const std::vector<HistoryRow>& rows)
{
    const BestEver best = BestEverOf(rows);
    const auto describe = [&rows](const char* what, std::optional<std::size_t> at, bool mean) {
        // No row qualifies, for instance when the track has no runs, so the label shows a dash.
        if (!at)
            return QStringLiteral("%1: -").arg(QString::fromLatin1(what));
        const HistoryRow& row = rows[*at];
        const Extended seconds = mean ? *row.cleanMean : *row.bestLap;
        // A run recorded without a setup is named by its number alone.
        const QString setup = NameCaption(row.run.setup);
        // Setup "Base" and run 12 give "(Base, #12, " and then the date; without a setup it reads
        // "(#12, ". The first call fills %1 to %3 together, and the later ones fill %4 and %5.
        return QStringLiteral("%1: %2 s (%3#%4, %5)")
            .arg(QString::fromLatin1(what), QString::fromStdString(FormatFixed(seconds, 3, LocaleDecimalSeparator())),
                 setup.isEmpty() ? QString() : setup + QStringLiteral(", "))
            .arg(row.run.id)
            .arg(HistoryDate(row.run.importedAt).left(10));
    };
    m_bestLapLabel->setText(describe("Best lap ever", best.bestLapRow, false));
    m_bestMeanLabel->setText(describe("Best clean mean", best.cleanMeanRow, true));
}

void AnalysisWindow::HistoryChecksChanged()
{
    // The ticks go into the map before Refresh, since that is where SelectionToAnalyse looks them
    // up, not in the model.
    const std::vector<std::int64_t> ids = m_historyModel->CheckedIds();
    m_checkedByTrack[m_historyTrack] = {ids.begin(), ids.end()};
    // The runs' places change with the ticks: the legend starts afresh.
    m_legendHidden = {};
    Refresh();
}

// Gathers the runs to analyse with their track length, from the history or from the lap file.
// Nothing is returned when there is no run to analyse; message is set for the history only and
// otherwise stays as the caller passed it.
std::optional<std::pair<RunSelection, Real>> AnalysisWindow::SelectionToAnalyse(QString& message)
{
    // The ids belong to one selection of lap-file runs. They are cleared first so that none
    // outlive it, whichever way this method returns.
    m_lapFileRunIds.clear();
    if (ShowsHistory()) {
        RunSelection selection;
        selection.source = RunSource::Library;
        selection.track = m_historyTrack;
        Real trackLength;
        // The rows come from the model and not the filtered list, so a ticked run that the filter
        // hides is still analysed.
        for (const HistoryRow& row : m_historyModel->Rows()) {
            if (!m_checkedByTrack[m_historyTrack].count(row.run.id))
                continue;
            SelectedRun run;
            // A library run goes by its library id as its run number; LibraryIdOf counts on this
            // to get back to the library.
            run.number = static_cast<int>(row.run.id);
            run.driver = row.run.driver;
            run.setup = row.run.setup;
            run.lapSpeeds = row.run.lapSpeeds;
            run.excluded = row.run.excluded;
            selection.runs.push_back(std::move(run));
            // The latest run's track constants, should older ones differ.
            trackLength = row.run.trackLength;
        }
        if (selection.runs.empty()) {
            // A track without runs and a track with none ticked need different advice.
            message = m_historyModel->Rows().empty()
                          ? QStringLiteral("No runs")
                          : QStringLiteral("No runs ticked: tick the runs to analyse above.");
            return std::nullopt;
        }
        return std::pair{std::move(selection), trackLength};
    }
    const TLapData* lapData = m_document.LapData();
    if (lapData == nullptr || lapData->Status == kStatusEmpty || RunsToDraw(*lapData) == 0)
        return std::nullopt;
    RunSelection selection = SelectionOfLapData(*lapData);
    m_sourceChoice->setItemText(1, TrackCaption(m_historyTrack.empty() ? selection.track : m_historyTrack));
    // A lap-file run the library knows has the laps left out there left out here too.
    if (RunLibrary* library = Library()) {
        try {
            for (SelectedRun& run : selection.runs) {
                std::vector<Real> speeds;
                // Laps count from 1, and the speeds are gathered in lap order to be compared with
                // the stored run.
                for (int lap = 1; lap <= lapData->Laps(run.number); ++lap)
                    speeds.push_back(lapData->Speed(lap, run.number));
                // The library run is found by what was recorded of it: track, driver, setup and
                // lap speeds.
                const auto id = library->FindRun(selection.track, run.driver, run.setup, speeds);
                // An unknown run gets an empty entry too. The list must keep step with
                // selection.runs, because LibraryIdOf looks up ids by a run's place.
                m_lapFileRunIds.push_back(id);
                if (id)
                    if (const auto stored = library->Run(*id))
                        run.excluded = stored->excluded;
            }
        } catch (const std::exception& e) {
            // The lap file's analysis goes on without the library.
            m_libraryError = QStringLiteral("The run library cannot be read: %1").arg(FromLocal(TextOfFailure(e)));
            // The failure may come after some runs already had their laps left out. Clearing both
            // the ids and the laps keeps the runs alike, and without ids AddLapMenu greys out its
            // action.
            m_lapFileRunIds.clear();
            for (SelectedRun& run : selection.runs)
                run.excluded.clear();
        }
    }
    return std::pair{std::move(selection), m_document.State().TrackLength};
}

// Turns a run number of the current analysis into its library id. For history runs the number is
// the id; for lap-file runs the id noted by SelectionToAnalyse is looked up. An empty result means
// that the library does not know the run.
std::optional<std::int64_t> AnalysisWindow::LibraryIdOf(int run) const
{
    if (!m_analysis)
        return std::nullopt;
    if (m_analysis->selection.source == RunSource::Library)
        return run;
    const int place = m_analysis->selection.PlaceOf(run);
    // Covers a run missing from the selection as well as an id list that was cleared after the
    // library failed.
    if (place < 0 || static_cast<std::size_t>(place) >= m_lapFileRunIds.size())
        return std::nullopt;
    return m_lapFileRunIds[static_cast<std::size_t>(place)];
}

// Adds one action for the lap under the menu: to leave it out, or to take it back if it is out
// already. A run that is not in the analysis adds nothing.
void AnalysisWindow::AddLapMenu(QMenu& menu, int run, int lap)
{
    const SelectedRun* selected = m_analysis ? m_analysis->selection.Find(run) : nullptr;
    if (selected == nullptr)
        return;
    const QString name = FromUtf8(RunLabel(m_analysis->selection, run));
    QAction* action = nullptr;
    if (selected->IsExcluded(lap)) {
        action = menu.addAction(QStringLiteral("Take lap %1 of %2 back").arg(lap).arg(name));
        action->setObjectName(QStringLiteral("TakeLapBackAction"));
        connect(action, &QAction::triggered, this, [this, run, lap] { TakeLapBack(run, lap); });
    } else {
        action = menu.addAction(QStringLiteral("Leave lap %1 of %2 out\u2026").arg(lap).arg(name));
        action->setObjectName(QStringLiteral("LeaveLapOutAction"));
        connect(action, &QAction::triggered, this, [this, run, lap] { LeaveLapOut(run, lap); });
    }
    // Left-out laps are stored in the library, so a run without an id there keeps the action
    // greyed out, with the reason as its tooltip.
    if (!LibraryIdOf(run)) {
        action->setEnabled(false);
        action->setToolTip(m_library ? QStringLiteral("This run is not in the run library (no run there has its "
                                                      "track, driver, setup and lap speeds), so its laps cannot be "
                                                      "left out.")
                                     : m_libraryError);
    }
}

// Asks for a reason, stores the lap as left out in the library and shows the analysis anew. The
// library keeps the change, so it also reaches a lap-file run that matches the same stored run.
void AnalysisWindow::LeaveLapOut(int run, int lap)
{
    RunCommand([this, run, lap] {
        // Both checks are needed: a history run has an id by its number alone, even after
        // ReloadHistory has dropped a library that failed.
        const auto id = LibraryIdOf(run);
        if (!id || !m_library)
            return;
        const QString name = FromUtf8(RunLabel(m_analysis->selection, run));
        bool ok = false;
        const QString reason =
            QInputDialog::getText(this, QStringLiteral("Leave Lap Out"),
                                  QStringLiteral("Why is lap %1 of %2 left out (a spin, traffic)?").arg(lap).arg(name),
                                  QLineEdit::Normal, QString(), &ok);
        // Only cancelling stops here; an empty reason confirmed with OK still leaves the lap out.
        if (!ok)
            return;
        m_library->Exclude(*id, lap, reason.trimmed().toStdString());
        // The history's rows hold their own copy of the left-out laps and must be read again. For
        // a lap file, SelectionToAnalyse asks the library itself, so Refresh is enough.
        ShowsHistory() ? ReloadHistory() : Refresh();
    });
}

// The reverse of LeaveLapOut, with the same checks and the same reload, but without a question, as
// there is no reason to record.
void AnalysisWindow::TakeLapBack(int run, int lap)
{
    RunCommand([this, run, lap] {
        const auto id = LibraryIdOf(run);
        if (!id || !m_library)
            return;
        m_library->Include(*id, lap);
        ShowsHistory() ? ReloadHistory() : Refresh();
    });
}

// Writes the ticked runs to a new lap file and asks for it to be opened. The library and the ticks
// stay as they are.
void AnalysisWindow::OpenAsLapFile()
{
    RunCommand([this] {
        const std::vector<std::int64_t> ids = m_historyModel->CheckedIds();
        std::vector<LibraryRun> runs;
        // Walking the rows keeps the runs in the model's order, however the list is sorted, and
        // includes ticked runs hidden by the filter.
        for (const HistoryRow& row : m_historyModel->Rows())
            if (std::find(ids.begin(), ids.end(), row.run.id) != ids.end())
                runs.push_back(row.run);
        std::unique_ptr<TLapData> lapFile;
        try {
            // Built before the file dialog, so that runs which cannot form a lap file are reported
            // before the user has picked a name. Other exceptions pass on to RunCommand.
            lapFile = LapDataOfRuns(runs);
        } catch (const ArgumentError& e) {
            m_prompts.ShowMessage("Open as Lap File", std::string("No lap file was written. ") + e.what());
            return;
        }
        const auto picked = m_prompts.PickFile(FileDialogRequest::Export("Open as Lap File", "Lap Data File (*.LAP)",
                                                                         "*.LAP", "LAP", m_main.Folders().saveLapFile));
        if (!picked || picked->empty())
            return;
        WriteLapFileAtomically(*picked, *lapFile);
        // Sent only after the write has returned, so the receiver finds a finished file; if
        // writing throws, no request goes out.
        emit OpenLapFileRequested(*picked);
    });
}

}  // namespace kestrion
