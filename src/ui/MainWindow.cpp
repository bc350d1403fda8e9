#include "ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <filesystem>

#include "charts/ChartDescription.h"
#include "charts/ChartFrame.h"
#include "charts/ChartGeometry.h"
#include "import/DirectoryFile.h"
#include "lapdata/Errors.h"
#include "lapdata/FileNames.h"
#include "qtdraw/ChartImage.h"
#include "qtdraw/QtColour.h"
#include "ui/AboutWindow.h"
#include "ui/AnalysisWindow.h"
#include "ui/DeleteRunDialog.h"
#include "ui/FileDrop.h"
#include "ui/HelpWindow.h"
#include "ui/LearnTrackDialog.h"
#include "ui/QtText.h"
#include "ui/Settings.h"
#include "ui/WindowLook.h"
#include "ui/WindowPlacement.h"

namespace kestrion {

namespace {

struct Place {
    int left, top, width, height;
};

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, Place p)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(p.left, p.top, p.width, p.height);
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, Place p)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(p.left, p.top, p.width, p.height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The legend's places, run by run: "Run N" label, "Hide" box, driver label, setup label.
struct LegendRow {
    Place run, hide, driver, setup;
};
constexpr LegendRow kLegend[kMaxRuns] = {
    {{9, 29, 31, 13}, {47, 27, 46, 16}, {9, 40, 87, 13}, {9, 53, 80, 16}},
    {{9, 79, 33, 13}, {47, 76, 45, 17}, {9, 92, 84, 13}, {9, 106, 80, 13}},
    {{9, 130, 33, 13}, {47, 128, 46, 17}, {9, 145, 84, 13}, {9, 160, 80, 13}},
    {{9, 183, 32, 13}, {47, 181, 44, 17}, {9, 196, 84, 13}, {9, 209, 80, 13}},
    {{9, 232, 33, 13}, {47, 230, 44, 17}, {9, 244, 84, 13}, {9, 258, 80, 13}},
    {{9, 282, 33, 13}, {47, 281, 45, 17}, {9, 295, 84, 13}, {9, 308, 80, 13}},
    {{9, 330, 32, 13}, {47, 328, 45, 17}, {9, 343, 84, 13}, {9, 357, 80, 13}},
    {{9, 380, 33, 13}, {47, 378, 45, 17}, {9, 394, 84, 13}, {9, 408, 80, 13}},
    {{9, 428, 34, 13}, {47, 427, 45, 17}, {9, 443, 84, 13}, {9, 456, 80, 13}},
    {{9, 477, 39, 13}, {47, 476, 46, 17}, {9, 492, 84, 13}, {9, 506, 80, 13}},
};

// The decimal separator of the user's locale, as the scale labels show it.
char LocaleDecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 0x80)
        return static_cast<char>(point.at(0).unicode());
    return '.';
}

void SetCaption(QLabel* label, const QString& caption, bool autoSize)
{
    // Captions change while the plot area paints: an unchanged caption must not repaint anything.
    if (label->text() == caption)
        return;
    if (autoSize)
        SetAutoSizeCaption(label, caption);
    else
        label->setText(caption);
}

}  // namespace

// The window's labels and "Hide" boxes as the charts see them.
class MainWindow::LegendView : public ChartView {
public:
    explicit LegendView(MainWindow& window) : m_window(window) {}

    void SetTrackCaption(const std::string& caption) override
    {
        SetCaption(m_window.m_trackNameLabel, NameCaption(caption), true);
    }
    void SetScaleCaption(ScaleLabel label, const std::string& caption) override
    {
        SetCaption(m_window.m_scaleLabels[static_cast<std::size_t>(label)], FromUtf8(caption), false);
    }
    void SetDriverCaption(int run, const std::string& caption) override
    {
        SetCaption(m_window.m_driverLabels[run - 1], NameCaption(caption), false);
    }
    void SetSetupCaption(int run, const std::string& caption) override
    {
        SetCaption(m_window.m_setupLabels[run - 1], NameCaption(caption), false);
    }
    bool IsHideChecked(int run) const override { return m_window.m_hideBoxes[run - 1]->isChecked(); }

private:
    MainWindow& m_window;
};

void SetAutoSizeCaption(QLabel* label, const QString& caption)
{
    label->setText(caption);
    label->resize(label->sizeHint().width(), label->height());
}

MainWindow::MainWindow(LapDocument& document, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_document(document),
      m_prompts(prompts),
      m_state(document.State())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kestrion Ver. 1.1"));
    setFixedSize(778, 524);
    ApplyWindowLook(this);
    ApplyClassicPalette(this);
    CreateControls();
    m_legendView = std::make_unique<LegendView>(*this);
    ConnectChartControls();
    SetTabOrder();
    CreateShortcuts();
    SetAccessibleNames();
    m_plotButton->setFocus();
    // The analysis window is made when first shown (Analysis()).
    connect(m_statsButton, &QPushButton::clicked, this, [this] { RunCommand([this] { StatsButtonClick(); }); });
    new FileDrop(*this, m_prompts);
    FormCreate();
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateControls()
{
    m_exitButton = MakeButton(this, "ExitButton", QStringLiteral("&Exit"), {0, 0, 39, 22});
    m_processReplayButton = MakeButton(this, "ProcessReplayButton", QStringLiteral("Import Replay"), {39, 0, 76, 22});
    m_plotButton = MakeButton(this, "PlotButton", QStringLiteral("Plot Laps"), {114, 0, 57, 22});
    m_openButton = MakeButton(this, "OpenButton", QStringLiteral("Open Lap File"), {171, 0, 80, 22});
    m_saveExistingButton = MakeButton(this, "SaveExistingButton", QStringLiteral("Save Lap File"), {251, 0, 75, 22});
    m_deleteButton = MakeButton(this, "DeleteButton", QStringLiteral("Del Run"), {326, 0, 56, 22});
    m_helpButton = MakeButton(this, "HelpButton", QStringLiteral("Help"), {382, 0, 56, 22});
    m_aboutButton = MakeButton(this, "AboutButton", QStringLiteral("About"), {438, 0, 59, 22});
    m_statsButton = MakeButton(this, "StatsButton", QStringLiteral("Stats"), {497, 0, 59, 22});

    QLabel* replayFileLabel = MakeLabel(this, QStringLiteral("ReplayFileLabel"), {}, {328, 24, 64, 13});
    m_replayTrackNameLabel = MakeLabel(this, QStringLiteral("ReplayTrackNameLabel"), {}, {400, 24, 26, 13});
    QLabel* trackLabel = MakeLabel(this, QStringLiteral("TrackLabel"), {}, {510, 24, 67, 13});
    m_trackNameLabel = MakeLabel(this, QStringLiteral("TrackNameLabel"), {}, {587, 24, 26, 13});
    for (QLabel* label : {replayFileLabel, m_replayTrackNameLabel, trackLabel, m_trackNameLabel})
        SetTextColor(label, Qt::black);
    SetAutoSizeCaption(replayFileLabel, QStringLiteral("Replay Track"));
    SetAutoSizeCaption(m_replayTrackNameLabel, QStringLiteral("None"));
    SetAutoSizeCaption(trackLabel, QStringLiteral("Datafile Track"));
    SetAutoSizeCaption(m_trackNameLabel, QStringLiteral("None"));

    m_timeRadioButton = new QRadioButton(QStringLiteral("Lap Times"), this);
    m_timeRadioButton->setObjectName(QStringLiteral("TimeRadioButton"));
    m_timeRadioButton->setGeometry(703, 0, 71, 17);
    m_mphRadioButton = new QRadioButton(QStringLiteral("Mph"), this);
    m_mphRadioButton->setObjectName(QStringLiteral("MphRadioButton"));
    m_mphRadioButton->setGeometry(704, 19, 47, 17);
    m_mphRadioButton->setChecked(true);

    m_plotArea = new PlotArea(*this, m_document, m_prompts, this);
    m_plotArea->setObjectName(QStringLiteral("PaintBox1"));
    m_plotArea->setGeometry(169, 39, kPlotWidth, kPlotHeight);

    // The scale labels, top to bottom.
    const QString zero = QStringLiteral("0000.000");
    const struct {
        const char* name;
        Place place;
    } scales[] = {{"MPHLabelHi", {110, 33, 54, 13}},
                  {"MPHLabelHiMid", {110, 141, 54, 13}},
                  {"MPHLabelMid", {109, 244, 54, 13}},
                  {"MPHLabelLoMid", {107, 366, 54, 13}},
                  {"MPHLabelLo", {114, 481, 58, 13}}};
    for (std::size_t i = 0; i < m_scaleLabels.size(); ++i) {
        QLabel* label = MakeLabel(this, QLatin1String(scales[i].name),
                                  i + 1 < m_scaleLabels.size() ? zero : zero + u' ', scales[i].place);
        SetTextColor(label, Qt::black);
        SetBold(label);
        m_scaleLabels[i] = label;
    }

    for (int n = 1; n <= kMaxRuns; ++n) {
        const LegendRow& row = kLegend[n - 1];
        const QString number = QString::number(n);
        QLabel* plot =
            MakeLabel(this, QStringLiteral("Plot%1Label").arg(number), QStringLiteral("Run %1").arg(number), row.run);
        SetTextColor(plot, ToQColor(RunColor(n).value_or(kFrameColor)));

        auto*& box = m_hideBoxes[n - 1];
        box = new QCheckBox(QStringLiteral("Hide"), this);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(number));
        box->setGeometry(row.hide.left, row.hide.top, row.hide.width, row.hide.height);

        m_driverLabels[n - 1] = MakeLabel(this, QStringLiteral("Driver%1Label").arg(number), {}, row.driver);
        m_setupLabels[n - 1] = MakeLabel(this, QStringLiteral("SetupLabel%1").arg(number), {}, row.setup);
    }
    for (QLabel* label : {m_driverLabels[0], m_driverLabels[1], m_setupLabels[0]})
        SetTextColor(label, Qt::black);
}

void MainWindow::ConnectChartControls()
{
    const auto onClick = [this](QPushButton* button, void (MainWindow::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
    };
    onClick(m_plotButton, &MainWindow::PlotButtonClick);
    onClick(m_processReplayButton, &MainWindow::ProcessReplayButtonClick);
    onClick(m_openButton, &MainWindow::OpenButtonClick);
    connect(m_saveExistingButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { SaveExistingButtonClick(); }); });
    onClick(m_exitButton, &MainWindow::ExitButtonClick);
    connect(m_mphRadioButton, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected)
            RunCommand([this] { MphRadioButtonClick(); });
    });
    connect(m_timeRadioButton, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected)
            RunCommand([this] { TimeRadioButtonClick(); });
    });
    for (int n = 1; n <= kMaxRuns; ++n)
        connect(m_hideBoxes[n - 1], &QCheckBox::clicked, this,
                [this, n] { RunCommand([this, n] { CheckBoxClick(n); }); });
}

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
        description = DescribeChart(*lapData, m_state.TrackLength, view, HiddenRuns());
    } catch (const ArithmeticError&) {
        description = view + " chart of the track " + NameToUtf8(lapData->TrackName.View()) + '.';
    }
    const QString text = QString::fromStdString(description);
    if (m_plotArea->accessibleDescription() != text)
        m_plotArea->setAccessibleDescription(text);
}

void MainWindow::PlotButtonClick()
{
    if (m_document.LapData() == nullptr)
        return;
    m_plotArea->Redraw();
}

const QImage& MainWindow::ChartImage() const
{
    return m_plotArea->Image();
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

void MainWindow::ProcessReplayButtonClick()
{
    if (m_document.LapData() == nullptr)
        return;
    FileDialogRequest dialog;
    dialog.filterDescription = "Nascar3 Replay File (*.RPL)";
    dialog.filterPattern = "*.RPL";
    dialog.defaultExtension = "RPL";
    dialog.initialFolder = m_folders.openReplayDialog;
    const auto picked = m_prompts.PickFile(dialog);
    if (!picked || picked->empty())
        return;
    ImportReplayFile(*picked);
}

void MainWindow::ImportReplayFile(const std::string& path)
{
    if (m_document.LapData() == nullptr)
        return;
    ImportHooks hooks;
    hooks.offerToLearnTrack = [this] { return OfferToLearnTrack(this, m_prompts, m_state); };
    bool setupPicked = false;
    hooks.chooseSetup = [this, &setupPicked] {
        // The setups of a track lie in the folder named after it inside the setups folder.
        SetAutoSizeCaption(m_replayTrackNameLabel, NameCaption(m_state.ReplayTrackName.Str()));
        const std::string setupFolder = m_folders.setupFindDialog;
        m_folders.setupFindDialog = setupFolder + '/' + Windows1252ToUtf8(m_state.ReplayTrackName.Str());
        std::optional<std::string> setup;
        try {
            setup = FindSetup();
        } catch (...) {
            m_folders.setupFindDialog = setupFolder;
            throw;
        }
        m_folders.setupFindDialog = setupFolder;
        setupPicked = setup.has_value();
        return setup;
    };
    const ImportOutcome outcome = m_document.Import(path, hooks);
    if (!outcome.runAdded)
        return;
    SetAutoSizeCaption(m_replayTrackNameLabel, NameCaption(m_state.ReplayTrackName.Str()));
    if (setupPicked)
        SetSetupName(*m_document.LapData(), *m_legendView);
    PlotButtonClick();
}

std::optional<std::string> MainWindow::FindSetup()
{
    FileDialogRequest dialog;
    dialog.title = "Select Setup Used For This Plot";
    dialog.filterDescription = "Nascar3 Setup Files (*.STG)";
    dialog.filterPattern = "*.STG";
    dialog.initialFolder = m_folders.setupFindDialog;
    dialog.fileMustExist = true;  // the file name field starts empty on every import
    const auto picked = m_prompts.PickFile(dialog);
    if (!picked || picked->empty())
        return std::nullopt;
    return ToName(FromLocal(FileNameOf(*picked)), 12);
}

MainWindow::UnsavedAnswer MainWindow::AskUnsavedData(bool clearOnNo)
{
    if (!m_document.HasUnsavedChanges())
        return UnsavedAnswer::Proceed;
    const Question question{"Confirm",
                            "Current Data Not Saved. Save changes?",
                            {Answer::Yes, Answer::No, Answer::Cancel},
                            Answer::Yes,
                            Icon::Question};
    switch (m_prompts.Ask(question)) {
        case Answer::Yes:
            // The changes that the user asked to keep are never dropped: no save, no going on.
            return SaveExistingButtonClick() ? UnsavedAnswer::Proceed : UnsavedAnswer::Stop;
        case Answer::No:
            if (clearOnNo)
                m_document.Discard();
            return UnsavedAnswer::Proceed;
        default:
            return UnsavedAnswer::Stop;
    }
}

void MainWindow::OpenButtonClick()
{
    if (AskUnsavedData(true) == UnsavedAnswer::Stop)
        return;
    m_state.LapFileName.clear();
    FileDialogRequest dialog;
    dialog.filterDescription = "Lap Data File (*.LAP)";
    dialog.filterPattern = "*.LAP";
    dialog.defaultExtension = "LAP";
    dialog.initialFolder = m_folders.openDialog1;
    dialog.fileName = m_openDialogFileName;
    dialog.fileMustExist = true;
    const auto picked = m_prompts.PickFile(dialog);
    if (!picked || picked->empty())
        return;
    m_state.LapFileName = *picked;
    m_openDialogFileName = *picked;
    OpenLapFile(*picked);
}

void MainWindow::OpenLapFile(const std::string& path)
{
    m_document.Open(path);
    RememberLapFile(path);
    SetAutoSizeCaption(m_trackNameLabel, NameCaption(m_document.LapData()->TrackName.Str()));
    PlotButtonClick();
}

void MainWindow::OpenLapFileAsking(const std::string& path)
{
    if (m_document.LapData() == nullptr || AskUnsavedData(true) == UnsavedAnswer::Stop)
        return;
    OpenLapFile(path);
}

bool MainWindow::SaveExistingButtonClick()
{
    FileDialogRequest dialog;
    dialog.kind = FileDialogRequest::Kind::Save;
    dialog.filterDescription = "Lap Data File (*.LAP)";
    dialog.filterPattern = "*.LAP";
    dialog.defaultExtension = "LAP";
    dialog.initialFolder = m_folders.saveExistingDialog;
    dialog.fileName = m_state.LapFileName;
    dialog.confirmOverwrite = true;
    const auto picked = m_prompts.PickFile(dialog);
    if (!picked || picked->empty())
        return false;
    if (!m_document.Save(*picked))
        return false;
    RememberLapFile(*picked);
    return true;
}

void MainWindow::ExitButtonClick()
{
    if (AskUnsavedData(false) == UnsavedAnswer::Stop)
        return;
    m_exiting = true;
    m_document.Release();
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The close box, the system menu and Alt+F4 ask the same question as Exit.
    if (!m_exiting) {
        bool proceed = false;  // stays false when the save fails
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
        if (other != nullptr)
            other->hide();
    }
}

void MainWindow::SetTabOrder()
{
    QWidget* order[] = {m_plotButton,     m_exitButton,      m_openButton,  m_saveExistingButton, m_processReplayButton,
                        m_mphRadioButton, m_timeRadioButton, m_aboutButton, m_helpButton};
    QWidget* previous = nullptr;
    auto chain = [&previous](QWidget* next) {
        if (previous != nullptr)
            setTabOrder(previous, next);
        previous = next;
    };
    for (QWidget* w : order)
        chain(w);
    for (QCheckBox* box : m_hideBoxes)
        chain(box);
    chain(m_deleteButton);
    chain(m_statsButton);
}

void MainWindow::FormCreate()
{
    RunCommand([this] {
        std::error_code noDirectory;
        m_state.ProgramDir = std::filesystem::current_path(noDirectory).string();
        if (noDirectory)
            throw IoError("The current directory cannot be used as the program directory: " + noDirectory.message() +
                          ". Start Kestrion in an existing folder.");
        const DirectoryLines lines = ReadDirectoryFile(InProgramDir(m_state, kDirectoryFile));
        m_state.SetupDir = lines.setupDir;
        m_state.ReplayDir = lines.replayDir;
        m_folders.openReplayDialog = DialogFolder(m_state.ReplayDir);
        m_folders.openDialog1 = DialogFolder(m_state.ProgramDir);
        m_folders.saveExistingDialog = DialogFolder(m_state.ProgramDir);
        m_folders.setupFindDialog = DialogFolder(m_state.SetupDir);
    });
}

void MainWindow::SetWindows(DeleteRunDialog* deleteDialog, AboutWindow* aboutWindow, HelpWindow* helpWindow)
{
    m_deleteDialog = deleteDialog;
    m_aboutWindow = aboutWindow;
    m_helpWindow = helpWindow;
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { RunCommand([this] { DeleteButtonClick(); }); });
    connect(m_helpButton, &QPushButton::clicked, this, [this] { RunCommand([this] { HelpButtonClick(); }); });
    connect(m_aboutButton, &QPushButton::clicked, this, [this] { RunCommand([this] { AboutButtonClick(); }); });
    connect(m_deleteDialog, &DeleteRunDialog::DeleteRequested, this,
            [this](int run) { RunCommand([this, run] { DeleteRunAsked(run); }); });
}

void MainWindow::DeleteButtonClick()
{
    SetButtons();
    ShowAndRaise(m_deleteDialog);
}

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
    if (!m_analysisWindow)
        m_analysisWindow = std::make_unique<AnalysisWindow>(m_document, *this, m_prompts);
    return *m_analysisWindow;
}

int MainWindow::ButtonsBottom() const
{
    return m_exitButton->geometry().bottom() + 1;
}

void MainWindow::StatsButtonClick()
{
    ShowAndRaise(&Analysis());
}

std::array<bool, kMaxRuns> MainWindow::HiddenRuns() const
{
    std::array<bool, kMaxRuns> hidden{};
    for (std::size_t i = 0; i < hidden.size(); ++i)
        hidden[i] = m_hideBoxes[i]->isChecked();
    return hidden;
}

void MainWindow::RunCommand(const std::function<void()>& command)
{
    // Every command runs through here, the deletion dialog's and the plot area's included. The
    // document announces a change of the record once the outermost command is over, also when it
    // ended in an error after the change.
    m_document.Batch([&] {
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

void MainWindow::AfterUndoOrRedo()
{
    const TLapData& lapData = *m_document.LapData();
    SetAutoSizeCaption(m_trackNameLabel,
                       lapData.Status == kStatusEmpty ? QStringLiteral("None") : NameCaption(lapData.TrackName.Str()));
    PlotButtonClick();
}

QStringList MainWindow::RecentLapFiles() const
{
    const QSettings settings;
    return kestrion::RecentLapFiles(settings);
}

void MainWindow::RememberLapFile(const std::string& path)
{
    QSettings settings;
    AddRecentLapFile(settings, QFileInfo(FromLocal(path)).absoluteFilePath());
}

void MainWindow::OpenRecentLapFile(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        QSettings settings;
        RemoveRecentLapFile(settings, path);
        m_prompts.ShowMessage("Kestrion", "The lap file \"" + path.toStdString() +
                                              "\" is no longer there; it was taken off the recent lap files.");
        return;
    }
    OpenLapFileAsking(ToLocal(path));
}

void MainWindow::CreateShortcuts()
{
    // The platform's standard keys, and the usual ones where the platform has none.
    const auto keys = [](QKeySequence::StandardKey standard, const QKeySequence& usual) {
        QList<QKeySequence> list = QKeySequence::keyBindings(standard);
        if (!list.contains(usual))
            list.append(usual);
        return list;
    };
    const auto bind = [this](QPushButton* button, const QList<QKeySequence>& sequences) {
        auto* action = new QAction(this);
        action->setShortcuts(sequences);
        connect(action, &QAction::triggered, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        addAction(action);
        QString caption = button->text();
        caption.remove(QLatin1Char('&'));
        button->setToolTip(
            QStringLiteral("%1 (%2)").arg(caption, sequences.constFirst().toString(QKeySequence::NativeText)));
    };
    bind(m_openButton, keys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    bind(m_saveExistingButton, keys(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)));
    bind(m_exitButton, keys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    bind(m_helpButton, keys(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)));
    bind(m_processReplayButton, {QKeySequence(Qt::CTRL | Qt::Key_I)});
    bind(m_deleteButton, {QKeySequence(Qt::Key_Delete)});

    auto* undo = new QAction(QStringLiteral("Undo"), this);
    undo->setObjectName(QStringLiteral("UndoAction"));
    undo->setShortcuts(keys(QKeySequence::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z)));
    connect(undo, &QAction::triggered, this, [this] { RunCommand([this] { UndoClick(); }); });
    addAction(undo);
    auto* redo = new QAction(QStringLiteral("Redo"), this);
    redo->setObjectName(QStringLiteral("RedoAction"));
    redo->setShortcuts(keys(QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    connect(redo, &QAction::triggered, this, [this] { RunCommand([this] { RedoClick(); }); });
    addAction(redo);
}

void MainWindow::SetAccessibleNames()
{
    // Buttons, radio buttons and labels are named by their captions; the ten "Hide" boxes share
    // one caption and the chart has none.
    for (int n = 1; n <= kMaxRuns; ++n)
        m_hideBoxes[n - 1]->setAccessibleName(QStringLiteral("Hide run %1").arg(n));
    m_plotArea->setAccessibleName(QStringLiteral("Chart"));
}

}  // namespace kestrion
