/*
 * Turns clicks, toggles and shortcuts into operations on the lap document and keeps the window in
 * step with it. The control handlers connected here run inside RunCommand, which batches the
 * document's change notices and reports exceptions. Commands that change what the chart shows go
 * through PlotButtonClick to the plot area, and DrawInto paints the image. m_state refers to the
 * document's own state, so a plot mode set by a radio button is what the next drawing reads.
 * SetWindows has to follow construction before the delete, help and about buttons do anything.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "analysis/ChartDescription.h"
#include "charts/ChartFrame.h"
#include "charts/ChartGeometry.h"
#include "import/DirectoryFile.h"
#include "lapdata/Errors.h"
#include "qtdraw/ChartImage.h"
#include "ui/AboutWindow.h"
#include "ui/AnalysisWindow.h"
#include "ui/DeleteRunDialog.h"
#include "ui/FileDrop.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindowLayout.h"
#include "ui/QtText.h"
#include "ui/WindowLook.h"
#include "ui/WindowPlacement.h"

namespace kestrion {

MainWindow::MainWindow(LapDocument& document, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_document(document),
      m_prompts(prompts),
      m_state(document.State())
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Kestrion Ver. 1.1"));
    setFixedSize(778, 524);
    ApplyWindowLook(this);
    ApplyClassicPalette(this);
    // The order counts: Create places the plot area among the controls, the legend view is built
    // from the filled m_ui, and ConnectChartControls uses the pointers in it.
    auto* plotArea = new PlotArea(*this, m_document, m_prompts, this);
    m_ui = MainWindowLayout::Create(*this, *plotArea);
    m_legendView = std::make_unique<LegendView>(m_ui);
    ConnectChartControls();
    m_ui.plotButton->setFocus();
    // The analysis window is made when first shown (Analysis()).
    connect(m_ui.statsButton, &QPushButton::clicked, this, [this] { RunCommand([this] { StatsButtonClick(); }); });
    new FileDrop(*this, m_prompts);
    StartUp();
}

// Defined here because the header only forward-declares AnalysisWindow, and the unique_ptr needs
// the complete type to delete it.
MainWindow::~MainWindow() = default;

void MainWindow::ConnectChartControls()
{
    const auto onClick = [this](QPushButton* button, void (MainWindow::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
    };
    onClick(m_ui.plotButton, &MainWindow::PlotButtonClick);
    onClick(m_ui.processReplayButton, &MainWindow::ProcessReplayButtonClick);
    onClick(m_ui.openButton, &MainWindow::OpenButtonClick);
    connect(m_ui.saveExistingButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { SaveExistingButtonClick(); }); });
    onClick(m_ui.exitButton, &MainWindow::ExitButtonClick);
    // Switching the choice toggles both radio buttons, one off and one on. Reacting just to the
    // one selected gives a single redraw for each switch.
    connect(m_ui.mphRadioButton, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected)
            RunCommand([this] { MphRadioButtonClick(); });
    });
    connect(m_ui.timeRadioButton, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected)
            RunCommand([this] { TimeRadioButtonClick(); });
    });
    // n is captured by value, so each box keeps its own run number. The clicked signal follows the
    // user's clicks and not a setChecked call from code.
    for (int n = 1; n <= kMaxRuns; ++n)
        connect(m_ui.hideBoxes[n - 1], &QCheckBox::clicked, this,
                [this, n] { RunCommand([this, n] { CheckBoxClick(n); }); });
    connect(m_ui.undoAction, &QAction::triggered, this, [this] { RunCommand([this] { UndoClick(); }); });
    connect(m_ui.redoAction, &QAction::triggered, this, [this] { RunCommand([this] { RedoClick(); }); });
    const auto followHistory = [this] {
        m_ui.undoAction->setEnabled(m_document.History().CanUndo());
        m_ui.redoAction->setEnabled(m_document.History().CanRedo());
    };
    // Sets the first state of both actions directly; later changes arrive through the
    // subscription, which is kept in a member so that it lasts as long as the window.
    followHistory();
    m_historySubscription = m_document.OnChanged(followHistory);
}

// Paints the chart, then brings its spoken description up to date. DrawChartImage is called
// without a record too; in that case the description is left as it stood.
void MainWindow::DrawInto(QImage& image)
{
    const TLapData* lapData = m_document.LapData();
    DrawChartImage(image, lapData, m_state, *m_legendView, LocaleDecimalSeparator(), palette().color(QPalette::Window));
    if (lapData == nullptr)
        return;
    // What the chart shows, in words, for a screen reader.
    const std::string view = m_state.PlotMode == kPlotModeSpeed ? "Lap speed" : "Lap time";
    std::string description;
    try {
        // The image is already painted here, so an arithmetic failure in the wording must not end
        // the drawing. The fallback names just the view and the track, as in "Lap time chart of
        // the track X."
        description = DescribeChart(*lapData, m_state.TrackLength, view, HiddenRuns());
    } catch (const ArithmeticError&) {
        description = view + " chart of the track " + NameToUtf8(lapData->TrackName.View()) + '.';
    }
    const QString text = QString::fromStdString(description);
    // Many redraws leave the words the same; the comparison spares screen readers a change notice
    // for each of them.
    if (m_ui.plotArea->accessibleDescription() != text)
        m_ui.plotArea->setAccessibleDescription(text);
}

// Does nothing without a record, so the handlers that end here need no check of their own.
void MainWindow::PlotButtonClick()
{
    if (m_document.LapData() == nullptr)
        return;
    m_ui.plotArea->Redraw();
}

const QImage& MainWindow::ChartImage() const
{
    return m_ui.plotArea->Image();
}

void MainWindow::MphRadioButtonClick()
{
    m_state.PlotMode = kPlotModeSpeed;
    PlotButtonClick();
}

void MainWindow::TimeRadioButtonClick()
{
    m_state.PlotMode = kPlotModeTime;
    PlotButtonClick();
}

void MainWindow::CheckBoxClick(int)
{
    // Whether run N is hidden is read from its box during the redraw.
    PlotButtonClick();
    emit HiddenRunsChanged();
}

void MainWindow::ExitButtonClick()
{
    // With false, a No leaves the record alone instead of discarding it, which is enough as the
    // program is about to end.
    if (AskUnsavedData(false) == UnsavedAnswer::Stop)
        return;
    // close() leads to closeEvent; without the flag the user would be asked about unsaved data a
    // second time.
    m_exiting = true;
    m_document.Release();
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The close box, the system menu and Alt+F4 ask the same question as Exit.
    if (!m_exiting) {
        bool proceed = false;  // stays false when the save fails
        // RunCommand reports an exception and then returns normally, so the answer has to come out
        // through a captured variable and not through the call itself.
        RunCommand([&] { proceed = AskUnsavedData(false) == UnsavedAnswer::Proceed; });
        if (!proceed) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // The program ends with the main window, whichever other windows are open.
    for (QWidget* other : {static_cast<QWidget*>(m_deleteDialog), static_cast<QWidget*>(m_aboutWindow),
                           static_cast<QWidget*>(m_helpWindow), static_cast<QWidget*>(m_analysisWindow.get())}) {
        // The three window pointers are null until SetWindows has run, and the analysis window
        // until Analysis() is first called.
        if (other != nullptr)
            other->hide();
    }
}

void MainWindow::StartUp()
{
    // Run as a command so that a failure is reported and the window still opens. Steps after the
    // failing one are skipped: if reading the directory file throws, the replay dialog keeps the
    // default folder from DialogFolders.
    RunCommand([this] {
        // The error_code overload keeps current_path from throwing its own exception, so the user
        // gets the message below with advice on what to do.
        std::error_code noDirectory;
        m_state.ProgramDir = std::filesystem::current_path(noDirectory).string();
        if (noDirectory)
            throw IoError("The current directory cannot be used as the program directory: " + noDirectory.message() +
                          ". Start Kestrion in an existing folder.");
        const DirectoryLines lines = ReadDirectoryFile(InProgramDir(m_state, kDirectoryFile));
        m_state.SetupDir = lines.setupDir;
        m_state.ReplayDir = lines.replayDir;
        m_folders.importReplay = DialogFolder(m_state.ReplayDir);
        m_folders.openLapFile = DialogFolder(m_state.ProgramDir);
        m_folders.saveLapFile = DialogFolder(m_state.ProgramDir);
        m_folders.setupFile = DialogFolder(m_state.SetupDir);
    });
}

// To be called once, when the other windows exist. A second call would add a second set of
// connections, and one click would then run its command twice. The windows are kept as plain
// pointers, so they must live as long as this window uses them.
void MainWindow::SetWindows(DeleteRunDialog* deleteDialog, AboutWindow* aboutWindow, HelpWindow* helpWindow)
{
    m_deleteDialog = deleteDialog;
    m_aboutWindow = aboutWindow;
    m_helpWindow = helpWindow;
    connect(m_ui.deleteButton, &QPushButton::clicked, this, [this] { RunCommand([this] { DeleteButtonClick(); }); });
    connect(m_ui.helpButton, &QPushButton::clicked, this, [this] { RunCommand([this] { HelpButtonClick(); }); });
    connect(m_ui.aboutButton, &QPushButton::clicked, this, [this] { RunCommand([this] { AboutButtonClick(); }); });
    connect(m_deleteDialog, &DeleteRunDialog::DeleteRequested, this,
            [this](int run) { RunCommand([this, run] { DeleteRunAsked(run); }); });
}

void MainWindow::DeleteButtonClick()
{
    SetButtons();
    ShowAndRaise(m_deleteDialog);
}

// Tells the deletion dialog how many runs it can offer, 0 without a record. Called before the
// dialog is shown and again when a deletion was refused, so that its choices match the record.
void MainWindow::SetButtons()
{
    const TLapData* lapData = m_document.LapData();
    m_deleteDialog->SetRunsHeld(lapData != nullptr ? lapData->RunCount : 0);
}

void MainWindow::DeleteRunAsked(int run)
{
    if (m_document.LapData() == nullptr)
        return;
    if (!m_document.DeleteRun(run)) {
        // The dialog is not modal: the record may have been replaced or shrunk since the pick.
        const int held = m_document.LapData()->RunCount;
        m_prompts.ShowMessage("Kestrion - Delete Lap Data",
                              "Run " + std::to_string(run) + " is no longer held: the lap data hold " +
                                  std::to_string(held) + (held == 1 ? " run" : " runs") + " now. Nothing was deleted.");
        SetButtons();
        return;
    }
    update();
}

void MainWindow::HelpButtonClick()
{
    ShowAndRaise(m_helpWindow);
}

void MainWindow::AboutButtonClick()
{
    ShowAndRaise(m_aboutWindow);
}

AnalysisWindow& MainWindow::Analysis()
{
    // Creating and connecting share this branch, so later calls return the same window and a
    // request to open a file is not handled twice.
    if (!m_analysisWindow) {
        m_analysisWindow = std::make_unique<AnalysisWindow>(m_document, *this, m_prompts);
        // A lap file written from the run library opens here, as a dropped one does.
        connect(m_analysisWindow.get(), &AnalysisWindow::OpenLapFileRequested, this,
                [this](const std::string& path) { OpenLapFileAsking(path); });
    }
    return *m_analysisWindow;
}

int MainWindow::ButtonsBottom() const
{
    return m_ui.ButtonsBottom();
}

void MainWindow::StatsButtonClick()
{
    ShowAndRaise(&Analysis());
}

std::array<bool, kMaxRuns> MainWindow::HiddenRuns() const
{
    return m_ui.HiddenRuns();
}

void MainWindow::RunCommand(const std::function<void()>& command)
{
    // Every command runs through here, the deletion dialog's and the plot area's included. The
    // document announces a change of the record once the outermost command is over, also when it
    // ended in an error after the change.
    m_document.Batch([&] {
        // The catch lies inside the batch, so the error is reported before the batch closes and
        // the document announces a change. In nested commands the inner call handles its own
        // exception, and the outer command goes on after it.
        try {
            command();
        } catch (const std::exception& e) {
            m_prompts.ReportError(TextOfFailure(e));
        }
    });
}

void MainWindow::UndoClick()
{
    if (m_document.Undo())
        AfterUndoOrRedo();
}

void MainWindow::RedoClick()
{
    if (m_document.Redo())
        AfterUndoOrRedo();
}

// Called after a step was really taken, so a record must exist here. A step back to an empty
// record shows "None", the caption the label starts with.
void MainWindow::AfterUndoOrRedo()
{
    const TLapData& lapData = *m_document.LapData();
    SetAutoSizeCaption(m_ui.trackNameLabel,
                       lapData.Status == kStatusEmpty ? QStringLiteral("None") : NameCaption(lapData.TrackName.Str()));
    PlotButtonClick();
}

}  // namespace kestrion
