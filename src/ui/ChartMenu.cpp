/*
 * Adds a context menu to the plot area and carries out its commands. An event filter on the plot
 * area opens the menu, and each entry runs its method inside the main window's RunCommand. Copying
 * and saving redraw the chart from the record, a copy of the program state and the hidden runs,
 * rather than grabbing the screen, so the window's own scales and captions stay untouched. The two
 * file exports ask for a path first, then build the whole content in memory and write it in one
 * step.
 */
#include "ui/ChartMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <algorithm>
#include <cctype>

#include "charts/ChartView.h"
#include "charts/LapCsv.h"
#include "charts/SvgCanvas.h"
#include "lapdata/OutputFile.h"
#include "lapdata/Prompts.h"
#include "qtdraw/ChartExport.h"
#include "qtdraw/ChartImage.h"
#include "ui/MainWindow.h"
#include "ui/PlotArea.h"
#include "ui/QtText.h"

namespace kestrion {

namespace {

// The window's "Hide" boxes, without touching its captions: an export redraws the chart as it
// stands and leaves the window as it is.
class ExportView : public ChartView {
public:
    explicit ExportView(const std::array<bool, kMaxRuns>& hidden) : m_hidden(hidden) {}
    void SetTrackCaption(const std::string&) override {}
    void SetScaleCaption(ScaleLabel, const std::string&) override {}
    void SetDriverCaption(int, const std::string&) override {}
    void SetSetupCaption(int, const std::string&) override {}
    // Runs count from 1 and the array from 0, so run 1 reads m_hidden[0]; a run number of 0 would
    // be out of range.
    bool IsHideChecked(int run) const override { return m_hidden[static_cast<std::size_t>(run - 1)]; }

private:
    std::array<bool, kMaxRuns> m_hidden;
};

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127, as in accented file names.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The text must be longer than the suffix, so a bare ".png" does not count as a name with that
    // ending, while "a.png" does.
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A save dialog for an export, opening in the lap file dialogs' folder.
FileDialogRequest ExportDialog(const std::string& title, const std::string& description, const std::string& pattern,
                               const std::string& extension, const std::string& folder)
{
    FileDialogRequest dialog;
    dialog.kind = FileDialogRequest::Kind::Save;
    dialog.title = title;
    dialog.filterDescription = description;
    dialog.filterPattern = pattern;
    dialog.defaultExtension = extension;
    dialog.initialFolder = folder;
    // The question is left to the dialog, because the export methods write to the picked path
    // without asking again.
    dialog.confirmOverwrite = true;
    return dialog;
}

}  // namespace

ChartMenu::ChartMenu(MainWindow& mainWindow, Prompts& prompts)
    : QObject(&mainWindow), m_mainWindow(mainWindow), m_prompts(prompts)
{
    setObjectName(QStringLiteral("ChartMenu"));
    Menu = new QMenu(m_mainWindow.Plot);
    Menu->setObjectName(QStringLiteral("ChartContextMenu"));
    CopyChartAction = Menu->addAction(QStringLiteral("Copy Chart"));
    SaveChartAction = Menu->addAction(QStringLiteral("Save Chart As\u2026"));
    ExportCsvAction = Menu->addAction(QStringLiteral("Export Laps As CSV\u2026"));
    connect(CopyChartAction, &QAction::triggered, this, [this] { m_mainWindow.RunCommand([this] { CopyChart(); }); });
    connect(SaveChartAction, &QAction::triggered, this, [this] { m_mainWindow.RunCommand([this] { SaveChartAs(); }); });
    connect(ExportCsvAction, &QAction::triggered, this,
            [this] { m_mainWindow.RunCommand([this] { ExportLapsAsCsv(); }); });
    // The classic window has no menu bar: the lap files used last are offered here.
    Menu->addSeparator();
    RecentMenu = Menu->addMenu(QStringLiteral("Open Recent"));
    RecentMenu->setObjectName(QStringLiteral("RecentLapFilesMenu"));
    connect(RecentMenu, &QMenu::aboutToShow, this, &ChartMenu::FillRecentMenu);
    // Filling on the outer menu's opening is needed as well: an empty list disables the submenu,
    // and a disabled submenu cannot open to refresh itself.
    connect(Menu, &QMenu::aboutToShow, this, &ChartMenu::FillRecentMenu);
    m_plotArea = m_mainWindow.Plot;
    m_plotArea->installEventFilter(this);
}

void ChartMenu::FillRecentMenu()
{
    // Clearing also deletes the old entries, which the menu owns, and their connections go with
    // them, so refilling twice in one opening leaves no duplicates.
    RecentMenu->clear();
    const QStringList files = m_mainWindow.RecentLapFiles();
    RecentMenu->setEnabled(!files.isEmpty());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        // &1 to &8: each entry has its key while the menu is open.
        QString shown = path;
        // A single & in a menu text marks the shortcut key, so those in the path are doubled to be
        // shown: "A&B" becomes "A&&B". The untouched path is what gets opened.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The path is put in last, so a "%1" or "%2" within a file name is not taken for a place
        // to fill.
        QAction* action = RecentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        // The path is captured by value, since the list it came from is gone by the time the entry
        // is clicked.
        connect(action, &QAction::triggered, this,
                [this, path] { m_mainWindow.RunCommand([this, path] { m_mainWindow.OpenRecentLapFile(path); }); });
    }
}

bool ChartMenu::eventFilter(QObject* watched, QEvent* event)
{
    // The watched object is compared by address alone, without reading the main window. Returning
    // true keeps the event from reaching the plot area itself.
    if (watched == m_plotArea && event->type() == QEvent::ContextMenu) {
        // popup, not exec: the menu must not run an event loop inside the plot area's event.
        Menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ChartMenu::CopyChart()
{
    const TLapData* lapData = m_mainWindow.LapData();
    // With no record the method ends here and the clipboard keeps what it held.
    if (lapData == nullptr)
        return;
    const QColor face = m_mainWindow.palette().color(QPalette::Window);
    QImage image = NewPlotImage(face);
    ProgramState state = m_mainWindow.State();
    ExportView view(m_mainWindow.HiddenRuns());
    DrawChartImage(image, lapData, state, view, '.', face);
    QApplication::clipboard()->setImage(image);
}

void ChartMenu::SaveChartAs()
{
    const TLapData* lapData = m_mainWindow.LapData();
    if (lapData == nullptr)
        return;
    const auto picked = m_prompts.PickFile(ExportDialog("Save Chart As", "Chart Image (*.png *.svg)", "*.png *.svg",
                                                        "png", m_mainWindow.Folders().saveExistingDialog));
    // Both a cancelled dialog and an empty name end the command without a message.
    if (!picked || picked->empty())
        return;
    const std::string name = Lower(*picked);
    // The format follows the ending of the name in lower case, so "Lap.PNG" is a PNG too. Only the
    // test uses the lowered copy; the file gets the name as picked.
    const bool png = EndsWith(name, ".png");
    // Other endings are refused before anything is drawn or written, so a file already at that
    // path is left alone.
    if (!png && !EndsWith(name, ".svg")) {
        m_prompts.ShowMessage("Save Chart As", "The chart was not saved as \"" + *picked +
                                                   "\": charts are saved as PNG (.png) or SVG (.svg) images.");
        return;
    }
    // A copy of the program-wide values: the export recomputes the scales without touching them.
    ProgramState state = m_mainWindow.State();
    ExportView view(m_mainWindow.HiddenRuns());
    const QColor face = m_mainWindow.palette().color(QPalette::Window);
    // The image is complete in memory before the file is touched: if drawing throws, the write is
    // never reached.
    const std::string bytes =
        png ? DrawChartPng(*lapData, state, view, face)
            : DrawChartSvg(*lapData, state, view,
                           Rgb{static_cast<std::uint8_t>(face.red()), static_cast<std::uint8_t>(face.green()),
                               static_cast<std::uint8_t>(face.blue())});
    WriteFileAtomically(*picked, bytes);
}

void ChartMenu::ExportLapsAsCsv()
{
    const TLapData* lapData = m_mainWindow.LapData();
    if (lapData == nullptr)
        return;
    const auto picked = m_prompts.PickFile(ExportDialog("Export Laps As CSV", "CSV File (*.csv)", "*.csv", "csv",
                                                        m_mainWindow.Folders().saveExistingDialog));
    if (!picked || picked->empty())
        return;
    // The name is not checked for its ending here, unlike in SaveChartAs: CSV text is the one
    // format written, whatever the file is called.
    WriteFileAtomically(*picked, LapCsv(*lapData, m_mainWindow.State().TrackLength));
}

}  // namespace kestrion
