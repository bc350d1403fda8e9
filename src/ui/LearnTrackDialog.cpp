/*
 * Adds a track missing from the track table, with the values taken from a replay and from the
 * user. OfferToLearnTrack is the way in: it rules out names that cannot have an entry or already
 * have one, asks, estimates the units, runs the dialog and appends the entry. The dialog stores no
 * parsed values; LapUnits and LapLengthFeet read the line edits anew on each call, so the hint,
 * the OK button and the final entry rest on the same parsers. The returned outcome tells whether
 * nothing was asked, the user backed out or the entry was written.
 */
#include "ui/LearnTrackDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "import/TextItems.h"
#include "import/TrackLearning.h"
#include "import/TrackTable.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"
#include "ui/QtText.h"
#include "ui/WindowLook.h"

namespace kestrion {

LearnTrackDialog::LearnTrackDialog(const std::string& trackName, std::int32_t estimatedUnits, std::size_t crossings,
                                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LearnTrackDialog"));
    setWindowTitle(QStringLiteral("Learn Track"));
    ApplyWindowLook(this);

    // All three arguments go into one arg call, so a track name that happens to contain "%2" is
    // not taken for a placeholder. One crossing reads "from 1 crossing", any other count
    // "crossings".
    EstimateLabel = new QLabel(
        QStringLiteral("New entry of TrackDat.Dat for the track %1.\nThe position units per lap are estimated "
                       "from %2 %3 of the line in the replay.")
            .arg(FromName(trackName), QString::number(crossings),
                 crossings == 1 ? QStringLiteral("crossing") : QStringLiteral("crossings")),
        this);
    EstimateLabel->setObjectName(QStringLiteral("EstimateLabel"));

    LapUnitsEdit = new QLineEdit(QString::number(estimatedUnits), this);
    LapUnitsEdit->setObjectName(QStringLiteral("LapUnitsEdit"));
    LapLengthEdit = new QLineEdit(this);
    LapLengthEdit->setObjectName(QStringLiteral("LapLengthEdit"));
    LapLengthEdit->setPlaceholderText(QStringLiteral("8131.2 or 1.54mi"));
    HintLabel = new QLabel(this);
    HintLabel->setObjectName(QStringLiteral("HintLabel"));
    HintLabel->setWordWrap(true);
    HintLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for the longest reason, so that the dialog keeps its size while the user types.
    HintLabel->setMinimumHeight(3 * HintLabel->fontMetrics().lineSpacing());

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Position units per lap:"), LapUnitsEdit);
    fields->addRow(QStringLiteral("Length of one lap (feet, or miles with \"mi\"):"), LapLengthEdit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EstimateLabel);
    layout->addLayout(fields);
    layout->addWidget(HintLabel);
    layout->addWidget(buttons);

    // Connected after the edits got their first texts, so the direct call below is what sets the
    // first hint and the state of OK. With a readable estimate and the empty length field, the
    // dialog opens with "Type the length of one lap." and OK disabled.
    connect(LapUnitsEdit, &QLineEdit::textChanged, this, &LearnTrackDialog::ShowWhatIsMissing);
    connect(LapLengthEdit, &QLineEdit::textChanged, this, &LearnTrackDialog::ShowWhatIsMissing);
    ShowWhatIsMissing();
    // The units come filled in; the length is what the user has to type.
    LapLengthEdit->setFocus();
}

std::optional<std::int32_t> LearnTrackDialog::LapUnits() const
{
    return ParseLapUnits(LapUnitsEdit->text().toStdString());
}

std::optional<Extended> LearnTrackDialog::LapLengthFeet() const
{
    return ParseLapLength(LapLengthEdit->text().toStdString());
}

// Reports one problem at a time, the units before the length. The hint doubles as the verdict: it
// stays empty just when both fields can be read, and that alone enables OK.
void LearnTrackDialog::ShowWhatIsMissing()
{
    QString hint;
    if (!LapUnits())
        hint = QStringLiteral("The position units per lap are a whole number from 1 to %1.").arg(kMaxLapUnits);
    else if (LapLengthEdit->text().trimmed().isEmpty())
        hint = QStringLiteral("Type the length of one lap.");
    else if (!LapLengthFeet())
        hint = QStringLiteral(
            "The length is feet (8131.2) or miles ending in \"mi\" (1.54mi), with \".\" as "
            "the decimal point, from 1 foot to 1000 miles.");
    HintLabel->setText(hint);
    OkButton->setEnabled(hint.isEmpty());
}

LearnOutcome OfferToLearnTrack(QWidget* parent, Prompts& prompts, const ProgramState& state)
{
    const std::string name = state.ReplayTrackName.Str();
    if (!CanHaveTrackEntry(name))
        return LearnOutcome::NotOffered;
    // The same path serves the lookup and the append at the end, so the file checked is the file
    // that grows. A track found here is not offered, which keeps a second entry for it out of the
    // table.
    const std::string tablePath = InProgramDir(state, kTrackTableFile);
    if (LineListingTrack(ReadWholeFile(tablePath, "track table", kTrackTableLimit), name))
        return LearnOutcome::NotOffered;

    const Question question{"Learn Track",
                            "Track " + name + " is not in TrackDat.Dat. Learn it from this replay?",
                            {Answer::Yes, Answer::No},
                            Answer::Yes,
                            Icon::Question};
    if (prompts.Ask(question) != Answer::Yes)
        return LearnOutcome::Declined;

    // Has to run before the dialog is built, as its estimate fills the units field. An exception
    // from here leaves the table as it was.
    const LearnedTrack learned = LearnTrackFromReplay(state.ReplayFileName);
    LearnTrackDialog dialog(name, learned.lapUnits, learned.crossingsUsed, parent);
    if (dialog.exec() != QDialog::Accepted)
        return LearnOutcome::Declined;
    const auto units = dialog.LapUnits();
    const auto feet = dialog.LapLengthFeet();
    // OK is disabled while a field cannot be read; the test also makes sure that the two optionals
    // hold values before they are dereferenced below.
    if (!units || !feet)
        return LearnOutcome::Declined;
    // The one write in this function, made when the user has confirmed both values; each earlier
    // return leaves the table unchanged.
    AppendTrackEntry(tablePath, name, TrackEntryText({name, *units, *feet, state.ReplayFileName, TodayText()}));
    return LearnOutcome::Learned;
}

}  // namespace kestrion
