/*
 * Sends hand-made drag and drop events straight to the main window and checks what becomes of the
 * files they name. Drop goes through DragOver first and then sends the drop itself; both turn
 * names into URLs with Urls. Dialogs are answered from scripted prompts, so a test queues its
 * answers before it calls Drop. Afterwards the tests read the loaded data, the labels and the
 * prompts' record of what was shown.
 */
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "StatsFixture.h"

namespace kestrion {
namespace {

class FileDrop : public testing::StatsProgram {
protected:
    // Drags the files over the main window; true when the window would take them.
    bool DragOver(const QStringList& names)
    {
        // The event keeps only a pointer to the mime data, so mime has to outlive the sendEvent
        // call.
        QMimeData mime;
        mime.setUrls(Urls(names));
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Main(), &enter);
        return enter.isAccepted();
    }
    // Drags the files over the main window and drops them there, then lets it take them. Qt
    // delivers a drop to the widget that took the drag when it entered.
    void Drop(const QStringList& names)
    {
        // A failure here returns from Drop alone; the calling test still goes on to its own
        // checks.
        ASSERT_TRUE(DragOver(names));
        QMimeData mime;
        mime.setUrls(Urls(names));
        QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Main(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        // The tests look at results as soon as Drop returns, so any work the drop left in the
        // event loop has to run here.
        QCoreApplication::processEvents();
    }
    QList<QUrl> Urls(const QStringList& names) const
    {
        QList<QUrl> urls;
        for (const QString& name : names) {
            // A colon marks a name as a complete URL that is used as it stands; "dee.RPL" has none
            // and becomes a file URL for its path under File().
            const bool local = !name.contains(QLatin1Char(':'));
            urls << (local ? QUrl::fromLocalFile(QString::fromStdString(File(name.toStdString()))) : QUrl(name));
        }
        return urls;
    }
    std::size_t Questions() const
    {
        std::size_t n = 0;
        for (const auto& shown : prompts.History())
            n += shown.kind == testing::ScriptedPrompts::Shown::Kind::Question ? 1 : 0;
        return n;
    }
};

TEST_F(FileDrop, FilesAreWelcomeTextIsNot)
{
    EXPECT_TRUE(Main().acceptDrops());
    EXPECT_TRUE(DragOver({QStringLiteral("s.LAP")}));
    // The same characters as plain text carry no URL, so the window must not take them although
    // they spell a lap file's name.
    QMimeData text;
    text.setText(QStringLiteral("s.LAP"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Main(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(FileDrop, ALapFileOpensAsOpenLapFileOpensIt)
{
    Drop({QStringLiteral("s.LAP")});
    ExpectNoErrors();
    EXPECT_EQ(Questions(), 0u) << "nothing unsaved to ask about";
    EXPECT_EQ(Data().RunCount, 3);
    EXPECT_EQ(Main().Document().State().LapFileName, File("s.LAP"));
    EXPECT_EQ(Label("TrackNameLabel")->text(), QStringLiteral("tst"));
    EXPECT_EQ(DriverLabel(1)->text(), QStringLiteral("Bob"));
    EXPECT_EQ(Label("MPHLabelHi")->text(), QStringLiteral("133.000")) << "the chart was redrawn";
    EXPECT_EQ(LapFileImage(Data()), programDir.Dir().ReadBytes("s.LAP"));
}

TEST_F(FileDrop, ALapFileDroppedOnUnsavedRunsAsksFirst)
{
    // The import leaves the data in the changed state, which is what makes the next drop ask.
    Import("dee.RPL", std::nullopt);
    ASSERT_EQ(Data().Status, kStatusChanged);
    const auto before = LapFileImage(Data());

    prompts.QueueAnswer(Answer::Cancel);
    Drop({QStringLiteral("s.LAP")});
    EXPECT_EQ(prompts.History().back().question.text, "Current Data Not Saved. Save changes?");
    EXPECT_EQ(LapFileImage(Data()), before) << "Cancel keeps the runs";

    prompts.QueueAnswer(Answer::Yes);
    // Yes also needs a file to save to; the runs go to kept.LAP before s.LAP replaces them.
    prompts.QueueFile(File("kept.LAP"));
    Drop({QStringLiteral("s.LAP")});
    EXPECT_EQ(Data().RunCount, 3);
    EXPECT_EQ(programDir.Dir().ReadBytes("kept.LAP").size(), kLapDataSize) << "Yes saved the runs first";
    ExpectNoErrors();
    EXPECT_TRUE(prompts.Idle());
}

TEST_F(FileDrop, ReplaysAreImportedOneAfterAnotherEachWithItsSetup)
{
    // The answers are used in drop order, LOOSE.STG for dee and TIGHT.STG for eve. Runs count from
    // 1 in Data() but from 0 in SetupLabel.
    prompts.QueueFile(File("setups/tst/LOOSE.STG"));
    prompts.QueueFile(File("setups/tst/TIGHT.STG"));
    Drop({QStringLiteral("dee.RPL"), QStringLiteral("eve.RPL")});
    ExpectNoErrors();
    EXPECT_TRUE(prompts.Idle());
    ASSERT_EQ(Data().RunCount, 2);
    EXPECT_EQ(Data().Driver(1).View().substr(0, 3), "Dee");
    EXPECT_EQ(Data().Driver(2).View().substr(0, 3), "Eve");
    EXPECT_EQ(SetupLabel(0)->text(), QStringLiteral("LOOSE.STG"));
    EXPECT_EQ(SetupLabel(1)->text(), QStringLiteral("TIGHT.STG"));
    EXPECT_NEAR(Data().Speed(2, 2).ToDouble(), 162.0, 0.5);  // 3 units a sample
    EXPECT_EQ(Label("ReplayTrackNameLabel")->text(), QStringLiteral("tst"));
    // Each setup dialog opened in the track's folder, as the button's import opens it.
    std::vector<std::string> folders;
    for (const auto& shown : prompts.History())
        if (shown.dialog.title == "Select Setup Used For This Plot")
            folders.push_back(shown.dialog.initialFolder);
    EXPECT_EQ(folders, (std::vector<std::string>(2, programDir.Path() + "/setups/tst")));
}

TEST_F(FileDrop, AnythingElseIsRefusedByName)
{
    programDir.Dir().Write("notes.txt", "laps");
    // A folder with a lap file's ending shows that the ending alone is not enough.
    std::filesystem::create_directories(File("folder.LAP"));
    prompts.QueueFile(std::nullopt);  // the replay's setup dialog
    Drop({QStringLiteral("notes.txt"), QStringLiteral("folder.LAP"), QStringLiteral("http://example.org/a.RPL"),
          QStringLiteral("dee.RPL")});
    const auto messages = prompts.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[0].find(File("notes.txt")), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find(File("folder.LAP")), std::string::npos) << messages[1];
    EXPECT_NE(messages[2].find("http://example.org/a.RPL"), std::string::npos) << messages[2];
    EXPECT_EQ(Data().RunCount, 1) << "the replay among them was still imported";
    ExpectNoErrors();
}

TEST_F(FileDrop, ARefusedReplayIsReportedAndTheNextOneStillImported)
{
    // Two dialogs are closed without a file, one for each replay that becomes a run, dee and eve.
    prompts.QueueFile(std::nullopt);
    prompts.QueueFile(std::nullopt);
    Drop({QStringLiteral("dee.RPL"), QStringLiteral("other.RPL"), QStringLiteral("eve.RPL"),
          QStringLiteral("missing.RPL")});
    EXPECT_EQ(Data().RunCount, 2);
    // The wrong track is reported as a message and the missing file as an error, so the two lists
    // are checked apart.
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_NE(prompts.Messages().front().find("Track Mis-match"), std::string::npos);
    ASSERT_EQ(prompts.Errors().size(), 1u);
    EXPECT_NE(prompts.Errors().front().find("missing.RPL"), std::string::npos) << prompts.Errors().front();
}

}  // namespace
}  // namespace kestrion
