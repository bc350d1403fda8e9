/*
 * Builds the main window's controls at fixed pixel places and gives the chart drawing a small
 * interface to the legend. Create fills one struct of pointers in four steps; the controls come
 * first, because tab order, shortcuts and accessible names all work on the widgets made there.
 * Those widgets are children of the window, which deletes them, so the struct just points to them
 * and can be returned by value. LegendView turns run numbers counted from 1 into array indexes
 * from 0 and passes on captions that differ from the shown ones.
 */
#include "ui/MainWindowLayout.h"

#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "charts/ChartFrame.h"
#include "charts/ChartGeometry.h"
#include "qtdraw/QtColour.h"
#include "ui/PlotArea.h"
#include "ui/QtText.h"
#include "ui/WindowLook.h"

namespace kestrion {

namespace {

// Pixels relative to the window's client area, in the order that setGeometry takes them.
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
    // QLabel centres its text vertically by default; top alignment makes the top given in the
    // place tables the top of the text.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The legend's places, run by run: "Run N" label, "Hide" box, driver label, setup label.
struct LegendRow {
    Place run, hide, driver, setup;
};
// Indexed by run - 1. The rows are not evenly spaced (the run labels start at 29, 79, 130 and
// 183), so the places are listed and not computed. If kMaxRuns grows, rows must be added, as
// missing ones would be filled with zeros and give controls without size.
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

void CreateControls(MainWindowLayout& ui, QWidget* window, PlotArea& plotArea)
{
    // The buttons form one row in which a button starts where its neighbour ends: Open at 171 is
    // 80 wide, so Save starts at 251. Plot is the exception, starting at 114, one pixel before
    // Import Replay ends at 115. Changing a width means moving everything to its right.
    ui.exitButton = MakeButton(window, "ExitButton", QStringLiteral("&Exit"), {0, 0, 39, 22});
    ui.processReplayButton =
        MakeButton(window, "ProcessReplayButton", QStringLiteral("Import Replay"), {39, 0, 76, 22});
    ui.plotButton = MakeButton(window, "PlotButton", QStringLiteral("Plot Laps"), {114, 0, 57, 22});
    ui.openButton = MakeButton(window, "OpenButton", QStringLiteral("Open Lap File"), {171, 0, 80, 22});
    ui.saveExistingButton = MakeButton(window, "SaveExistingButton", QStringLiteral("Save Lap File"), {251, 0, 75, 22});
    ui.deleteButton = MakeButton(window, "DeleteButton", QStringLiteral("Del Run"), {326, 0, 56, 22});
    ui.helpButton = MakeButton(window, "HelpButton", QStringLiteral("Help"), {382, 0, 56, 22});
    ui.aboutButton = MakeButton(window, "AboutButton", QStringLiteral("About"), {438, 0, 59, 22});
    ui.statsButton = MakeButton(window, "StatsButton", QStringLiteral("Stats"), {497, 0, 59, 22});

    // The widths of these four labels are provisional: SetAutoSizeCaption below fits each to its
    // text.
    QLabel* replayFileLabel = MakeLabel(window, QStringLiteral("ReplayFileLabel"), {}, {328, 24, 64, 13});
    ui.replayTrackNameLabel = MakeLabel(window, QStringLiteral("ReplayTrackNameLabel"), {}, {400, 24, 26, 13});
    QLabel* trackLabel = MakeLabel(window, QStringLiteral("TrackLabel"), {}, {510, 24, 67, 13});
    ui.trackNameLabel = MakeLabel(window, QStringLiteral("TrackNameLabel"), {}, {587, 24, 26, 13});
    for (QLabel* label : {replayFileLabel, ui.replayTrackNameLabel, trackLabel, ui.trackNameLabel})
        SetTextColor(label, Qt::black);
    SetAutoSizeCaption(replayFileLabel, QStringLiteral("Replay Track"));
    SetAutoSizeCaption(ui.replayTrackNameLabel, QStringLiteral("None"));
    SetAutoSizeCaption(trackLabel, QStringLiteral("Datafile Track"));
    SetAutoSizeCaption(ui.trackNameLabel, QStringLiteral("None"));

    ui.timeRadioButton = new QRadioButton(QStringLiteral("Lap Times"), window);
    ui.timeRadioButton->setObjectName(QStringLiteral("TimeRadioButton"));
    ui.timeRadioButton->setGeometry(703, 0, 71, 17);
    ui.mphRadioButton = new QRadioButton(QStringLiteral("Mph"), window);
    ui.mphRadioButton->setObjectName(QStringLiteral("MphRadioButton"));
    ui.mphRadioButton->setGeometry(704, 19, 47, 17);
    // Checked before MainWindow connects the toggled signals, so this first choice starts no
    // redraw. Both radio buttons share a parent, so Qt clears one when the other is selected.
    ui.mphRadioButton->setChecked(true);

    // Stacked where it always stood: above the controls made so far, below the scale labels.
    ui.plotArea = &plotArea;
    plotArea.setObjectName(QStringLiteral("PlotArea"));
    plotArea.setGeometry(169, 39, kPlotWidth, kPlotHeight);
    plotArea.raise();

    // The scale labels, top to bottom.
    const QString zero = QStringLiteral("0000.000");
    // The order must match the values of ScaleLabel, which SetScaleCaption uses as indexes. The
    // last label reaches from 114 to 172 and so overlaps the plot area, which starts at 169, by
    // three pixels; being created after raise(), it stays on top and is not covered.
    const struct {
        const char* name;
        Place place;
    } scales[] = {{"MPHLabelHi", {110, 33, 54, 13}},
                  {"MPHLabelHiMid", {110, 141, 54, 13}},
                  {"MPHLabelMid", {109, 244, 54, 13}},
                  {"MPHLabelLoMid", {107, 366, 54, 13}},
                  {"MPHLabelLo", {114, 481, 58, 13}}};
    // Runs over scaleLabels and not over the table, so both need the same length. The last caption
    // gets a trailing space.
    for (std::size_t i = 0; i < ui.scaleLabels.size(); ++i) {
        QLabel* label = MakeLabel(window, QLatin1String(scales[i].name),
                                  i + 1 < ui.scaleLabels.size() ? zero : zero + u' ', scales[i].place);
        SetTextColor(label, Qt::black);
        SetBold(label);
        ui.scaleLabels[i] = label;
    }

    for (int n = 1; n <= kMaxRuns; ++n) {
        const LegendRow& row = kLegend[n - 1];
        const QString number = QString::number(n);
        QLabel* plot =
            MakeLabel(window, QStringLiteral("Plot%1Label").arg(number), QStringLiteral("Run %1").arg(number), row.run);
        // RunColor gives an optional; a run without a colour gets that of the frame.
        SetTextColor(plot, ToQColor(RunColor(n).value_or(kFrameColor)));

        // A reference to the slot, so that the assignment below stores the new box in the layout.
        auto*& box = ui.hideBoxes[n - 1];
        box = new QCheckBox(QStringLiteral("Hide"), window);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(number));
        box->setGeometry(row.hide.left, row.hide.top, row.hide.width, row.hide.height);

        ui.driverLabels[n - 1] = MakeLabel(window, QStringLiteral("Driver%1Label").arg(number), {}, row.driver);
        ui.setupLabels[n - 1] = MakeLabel(window, QStringLiteral("SetupLabel%1").arg(number), {}, row.setup);
    }
    for (QLabel* label : {ui.driverLabels[0], ui.driverLabels[1], ui.setupLabels[0]})
        SetTextColor(label, Qt::black);
}

// Chains the controls in pairs, each placed right after the one before, so the calls must come in
// the wanted order. The order differs from the row on screen: it begins with Plot, which also gets
// the first focus, and ends with the ten boxes, Delete and Stats.
void SetTabOrder(const MainWindowLayout& ui)
{
    QWidget* order[] = {ui.plotButton,         ui.exitButton,          ui.openButton,
                        ui.saveExistingButton, ui.processReplayButton, ui.mphRadioButton,
                        ui.timeRadioButton,    ui.aboutButton,         ui.helpButton};
    QWidget* previous = nullptr;
    auto chain = [&previous](QWidget* next) {
        // The first control has no predecessor; it is just remembered as the start of the chain.
        if (previous != nullptr)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (QWidget* w : order)
        chain(w);
    for (QCheckBox* box : ui.hideBoxes)
        chain(box);
    chain(ui.deleteButton);
    chain(ui.statsButton);
}

// The platform's standard keys, and the usual ones where the platform has none.
QList<QKeySequence> Keys(QKeySequence::StandardKey standard, const QKeySequence& usual)
{
    // The platform's keys stay in front, so the tooltip, which shows the first key, names the
    // native one. If a platform listed just Ctrl+Y for Redo, the result would be Ctrl+Y and
    // Ctrl+Shift+Z. The list is never empty, because the usual key is added when it is not there.
    QList<QKeySequence> list = QKeySequence::keyBindings(standard);
    if (!list.contains(usual))
        list.append(usual);
    return list;
}

void CreateShortcuts(MainWindowLayout& ui, QWidget& window)
{
    // Gives a button keys that work anywhere in the window. The action clicks the button instead
    // of calling a handler, so key and mouse take the same path. sequences must not be empty, as
    // its first key goes into the tooltip.
    const auto bind = [&window](QPushButton* button, const QList<QKeySequence>& sequences) {
        auto* action = new QAction(&window);
        action->setShortcuts(sequences);
        QObject::connect(action, &QAction::triggered, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        window.addAction(action);
        QString caption = button->text();
        // The ampersand marks the mnemonic and is not part of the visible caption: "&Exit" with
        // Ctrl+Q as first key gives the tooltip "Exit (Ctrl+Q)".
        caption.remove(QLatin1Char('&'));
        button->setToolTip(
            QStringLiteral("%1 (%2)").arg(caption, sequences.constFirst().toString(QKeySequence::NativeText)));
    };
    bind(ui.openButton, Keys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    bind(ui.saveExistingButton, Keys(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)));
    bind(ui.exitButton, Keys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    bind(ui.helpButton, Keys(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)));
    bind(ui.processReplayButton, {QKeySequence(Qt::CTRL | Qt::Key_I)});
    // The key clicks the button, which opens the deletion dialog; it does not delete a run by
    // itself.
    bind(ui.deleteButton, {QKeySequence(Qt::Key_Delete)});

    // Undo and Redo have no buttons, so they are stored in the layout as actions. MainWindow
    // connects them and enables them as the history allows.
    ui.undoAction = new QAction(QStringLiteral("Undo"), &window);
    ui.undoAction->setObjectName(QStringLiteral("UndoAction"));
    ui.undoAction->setShortcuts(Keys(QKeySequence::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z)));
    window.addAction(ui.undoAction);
    ui.redoAction = new QAction(QStringLiteral("Redo"), &window);
    ui.redoAction->setObjectName(QStringLiteral("RedoAction"));
    ui.redoAction->setShortcuts(Keys(QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    window.addAction(ui.redoAction);
}

void SetAccessibleNames(const MainWindowLayout& ui)
{
    // Buttons, radio buttons and labels are named by their captions; the ten "Hide" boxes share
    // one caption and the chart has none.
    for (int n = 1; n <= kMaxRuns; ++n)
        ui.hideBoxes[n - 1]->setAccessibleName(QStringLiteral("Hide run %1").arg(n));
    ui.plotArea->setAccessibleName(QStringLiteral("Chart"));
}

void SetCaption(QLabel* label, const QString& caption, bool autoSize)
{
    // Captions change while the plot area paints: an unchanged caption must not repaint anything.
    if (label->text() == caption)
        return;
    // Resizing is for the track caption, whose width varies with the name; the other labels keep
    // the places given in the tables.
    if (autoSize)
        SetAutoSizeCaption(label, caption);
    else
        label->setText(caption);
}

}  // namespace

MainWindowLayout MainWindowLayout::Create(QWidget& window, PlotArea& plotArea)
{
    MainWindowLayout ui;
    CreateControls(ui, &window, plotArea);
    SetTabOrder(ui);
    CreateShortcuts(ui, window);
    SetAccessibleNames(ui);
    return ui;
}

std::array<bool, kMaxRuns> MainWindowLayout::HiddenRuns() const
{
    std::array<bool, kMaxRuns> hidden{};
    for (std::size_t i = 0; i < hidden.size(); ++i)
        hidden[i] = hideBoxes[i]->isChecked();
    return hidden;
}

int MainWindowLayout::ButtonsBottom() const
{
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. For the button at 0
    // with height 22 that is 21, and adding 1 gives 22, the first row below.
    return exitButton->geometry().bottom() + 1;
}

void LegendView::SetTrackCaption(const std::string& caption)
{
    SetCaption(m_layout.trackNameLabel, NameCaption(caption), true);
}

void LegendView::SetScaleCaption(ScaleLabel label, const std::string& caption)
{
    // The enumerator is used directly as the index, so its values must run from 0 in the order in
    // which the labels were created.
    SetCaption(m_layout.scaleLabels[static_cast<std::size_t>(label)], FromUtf8(caption), false);
}

// run counts from 1 to kMaxRuns, here and in the two methods below: run 1 is index 0, and run 0
// would fall outside the array.
void LegendView::SetDriverCaption(int run, const std::string& caption)
{
    SetCaption(m_layout.driverLabels[run - 1], NameCaption(caption), false);
}

void LegendView::SetSetupCaption(int run, const std::string& caption)
{
    SetCaption(m_layout.setupLabels[run - 1], NameCaption(caption), false);
}

bool LegendView::IsHideChecked(int run) const
{
    return m_layout.hideBoxes[run - 1]->isChecked();
}

void SetAutoSizeCaption(QLabel* label, const QString& caption)
{
    // The text has to be set first, since sizeHint is computed from the current text. Left edge,
    // top and height stay, so the label grows or shrinks to the right.
    label->setText(caption);
    label->resize(label->sizeHint().width(), label->height());
}

}  // namespace kestrion
