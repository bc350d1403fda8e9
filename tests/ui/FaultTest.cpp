/*
 * Provokes disk failures while the program saves a lap file or imports a replay, and checks that
 * each one costs the user nothing. Start() brings the program to two runs in memory with only the
 * first on disk and takes snapshots of file, record, track constants and caption. A test then
 * causes a fault, compares everything with the snapshots through ExpectNothingLost(), and ends
 * with ExpectNextImportWorks() to show that the program is still usable. Tests that need a full or
 * read-only file system are skipped where it cannot be set up.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "AppFixture.h"
#include "ReplayWriter.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;

// Scripted prompts that can also change the disk right after a file dialog was answered, as
// another program might between the user's choice and the command's work.
class PromptsThatAct : public testing::ScriptedPrompts {
public:
    // Gets the scripted answer first, then runs the pending action, and only then returns. The
    // caller therefore receives a path whose file may already have changed.
    std::optional<std::string> PickFile(const FileDialogRequest& request) override
    {
        auto picked = ScriptedPrompts::PickFile(request);
        if (m_afterDialog) {
            // Taken out and cleared before the call, so the action runs for one dialog only and
            // may itself arm another. The explicit nullptr is needed because a moved-from
            // std::function has an unspecified state.
            auto action = std::move(m_afterDialog);
            m_afterDialog = nullptr;
            action();
        }
        return picked;
    }
    // Replaces an action that has not run yet; there is room for one.
    void AfterNextDialog(std::function<void()> action) { m_afterDialog = std::move(action); }

private:
    std::function<void()> m_afterDialog;
};

// A small tmpfs mounted over a folder for one test. Mounting needs root (and a system that lets
// it mount); Failure() then says why not.
class Tmpfs {
public:
    Tmpfs(const std::string& path, std::string options) : m_path(path), m_options(std::move(options))
    {
        // The mount point must exist. A failed mount is recorded and not thrown, so that the test
        // can skip with the reason; SetReadOnly() throws instead, because by then the test is
        // under way.
        fs::create_directories(path);
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, m_options.c_str()) == 0)
            m_mounted = true;
        else
            m_failure = std::strerror(errno);
    }
    ~Tmpfs()
    {
        // Only a mount made here is undone. MNT_DETACH takes the folder out of the tree even while
        // it is in use, as the program directory is when the test body ends before TearDown() has
        // closed the program.
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    // Empty when mounted; otherwise the system's reason.
    const std::string& Failure() const { return m_failure; }
    void SetReadOnly(bool readOnly)
    {
        // Remounting changes the flags of the existing file system and keeps its files. Linux
        // refuses the read-only state while a file there is open for writing, which ends in the
        // exception below.
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        if (::mount("tmpfs", m_path.c_str(), "tmpfs", flags, m_options.c_str()) != 0)
            throw std::runtime_error("cannot remount " + m_path + ": " + std::strerror(errno));
    }

private:
    std::string m_path;
    // Kept because the remount passes the same options again.
    std::string m_options;
    bool m_mounted = false;
    std::string m_failure;
};

// Makes a folder unwritable: by its permissions for an ordinary user, by a read-only tmpfs for
// root, whom permissions do not stop. Failure() is empty when the folder is unwritable.
class UnwritableFolder {
public:
    // Made before the folder gets its files; Lock(true) once it has them.
    explicit UnwritableFolder(const std::string& path) : m_path(path)
    {
        fs::create_directories(path);
        // The effective user decides, since that is the identity whose rights apply to file
        // access.
        if (::geteuid() == 0) {
            // Mounted writable at first. Mounting over a folder hides the files already in it,
            // which is why the object has to exist before the folder is filled.
            m_tmpfs.emplace(path, "size=1m,mode=0755");
            if (!m_tmpfs->Failure().empty())
                m_failure =
                    "running as root, whom folder permissions do not stop, and a read-only tmpfs could not "
                    "be mounted (" +
                    m_tmpfs->Failure() + ")";
        }
    }
    const std::string& Failure() const { return m_failure; }
    // Can be switched both ways, so a test can unlock the folder and go on. 0555 still allows
    // listing and reading, which the checks after a failed save need.
    void Lock(bool locked)
    {
        if (m_tmpfs)
            m_tmpfs->SetReadOnly(locked);
        else
            fs::permissions(m_path, locked ? fs::perms(0555) : fs::perms(0755));
    }
    ~UnwritableFolder()
    {
        // Gives write permission back, without which an ordinary user could not remove the files
        // inside. With a tmpfs nothing is to be done here, as the member's own destructor unmounts
        // it.
        if (!m_tmpfs)
            fs::permissions(m_path, fs::perms(0755));
    }

private:
    std::string m_path;
    std::optional<Tmpfs> m_tmpfs;
    std::string m_failure;
};

// The program with unsaved changes over a saved lap file: run 1 imported and saved as the lap
// file, run 2 imported after it. Each fault must then leave everything as it was, say what went
// wrong, and let the next import work.
class Faults : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The program ends while its directory is still the current one; then the former directory
        // is restored. Otherwise the next test could start in a folder that no longer exists, and
        // its fs::current_path() would throw. The member is empty if a test was skipped before
        // Start().
        app.reset();
        if (m_previousDir)
            fs::current_path(*m_previousDir);
    }

    // Starts the program in the program directory and brings it to the state above, with the lap
    // file saved at lapFile.
    void Start(const std::string& lapFile)
    {
        // Accepts a folder that exists already, as it does when a test has put an UnwritableFolder
        // on it. All files are written before the Application is created.
        fs::create_directories(programDir);
        fs::create_directories(root.File("laps"));
        WriteTrackTable("tst test track\r\n1000\r\n5280\r\n");
        Write("Directry.TXT", programDir + "\r\n" + programDir + "\r\n");
        Write("README.TXT", "Help\r\n");
        // Each replay has its own driver and step, so the three runs can be told apart: a.RPL and
        // b.RPL become runs 1 and 2, and c.RPL is kept for the import after a fault.
        const std::tuple<const char*, const char*, std::uint32_t> replays[] = {
            {"a.RPL", "Ann", 2}, {"b.RPL", "Bob", 4}, {"c.RPL", "Cy", 5}};
        for (const auto& [name, driver, step] : replays)
            testing::WriteReplay(
                InProgramDir(name),
                testing::ReplaySpec::Named("tst", driver).WithPositions(testing::SteadyLaps(step, 3), 20));
        m_previousDir = fs::current_path();
        fs::current_path(programDir);
        app = std::make_unique<Application>(&prompts);
        app->ShowMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));

        lapFilePath = lapFile;
        // The order matters: saving between the two imports leaves one run on disk and two in
        // memory. The two snapshots below therefore differ, and a save that went through by
        // mistake or a record reloaded from disk would show up.
        Import("a.RPL");
        Save(lapFile);
        Import("b.RPL");
        ASSERT_TRUE(prompts.Errors().empty()) << prompts.Errors().front();
        ASSERT_EQ(Data().RunCount, 2);
        ASSERT_EQ(Data().Status, kStatusChanged);
        savedFile = ReadBytes(lapFile);
        // The lap file has the same size whatever the number of runs, so a shortened file is
        // caught here.
        ASSERT_EQ(savedFile.size(), kLapDataSize);
        // Taken as the bytes the record would have in a file, which lets one comparison cover the
        // whole record.
        record = LapFileImage(Data());
        state = Main().Document().State();
        replayCaption = Label("ReplayTrackNameLabel")->text();
    }

    // Clicks "Import Replay" and picks the replay; a run that comes in is given no setup.
    void Import(const std::string& replay)
    {
        // Two answers are queued, the replay and an empty one for the setup dialog. If the import
        // stops early the second stays in the queue, and the Idle() check reports it.
        prompts.QueueFile(InProgramDir(replay));
        prompts.QueueFile(std::nullopt);
        QTest::mouseClick(Button("ProcessReplayButton"), Qt::LeftButton);
        EXPECT_TRUE(prompts.Idle()) << "the setup dialog was not shown";
    }
    // Clicks "Import Replay" for a replay that must fail: no setup dialog may follow.
    void FailingImport(const std::string& path, std::function<void()> afterDialog = {})
    {
        // Queues a single answer, unlike Import(). The optional action is armed before the click,
        // because the click runs the command through to its end.
        prompts.QueueFile(path);
        if (afterDialog)
            prompts.AfterNextDialog(std::move(afterDialog));
        QTest::mouseClick(Button("ProcessReplayButton"), Qt::LeftButton);
    }
    void Save(const std::string& path)
    {
        prompts.QueueFile(path);
        QTest::mouseClick(Button("SaveExistingButton"), Qt::LeftButton);
    }

    // One more error report, which names what failed and why; the lap file, the record, the
    // track's constants and the captions exactly as before.
    void ExpectNothingLost(std::size_t errorsBefore, const std::vector<std::string>& reportSays)
    {
        // Exactly one: a fault reported twice fails as well as a silent one. The assertion is
        // fatal because the next line reads the last report, which must exist.
        ASSERT_EQ(prompts.Errors().size(), errorsBefore + 1) << "one error report";
        const std::string report = prompts.Errors().back();
        for (const auto& part : reportSays)
            EXPECT_NE(report.find(part), std::string::npos) << "\"" << part << "\" missing in: " << report;
        EXPECT_TRUE(prompts.Idle()) << "no dialog after the failure";
        // Checked on disk and in memory separately, since the two hold different numbers of runs.
        EXPECT_EQ(ReadBytes(lapFilePath), savedFile) << "the lap file on disk changed";
        EXPECT_EQ(LapFileImage(Data()), record) << "the record in memory changed";
        EXPECT_EQ(Main().Document().State().LapUnits, state.LapUnits);
        EXPECT_EQ(Main().Document().State().TrackLength, state.TrackLength);
        EXPECT_EQ(Main().Document().State().MaxSpeed, state.MaxSpeed);
        EXPECT_EQ(Main().Document().State().MinLapTime, state.MinLapTime);
        EXPECT_EQ(Label("ReplayTrackNameLabel")->text(), replayCaption);
    }

    // The next import adds run 3 without an error, and the record can still be saved.
    void ExpectNextImportWorks()
    {
        // Counted from the current number and not from zero, because the reports of the faults
        // just provoked stay in the list.
        const std::size_t errors = prompts.Errors().size();
        Import("c.RPL");
        ASSERT_EQ(prompts.Errors().size(), errors) << prompts.Errors().back();
        EXPECT_EQ(Data().RunCount, 3);
        // Compares the first two characters only, so whatever the stored name holds after them has
        // no influence.
        EXPECT_EQ(Data().Driver(3).Str().substr(0, 2), "Cy");
        // Saved directly in the root folder, outside "laps", "full" and "locked", so this save
        // works even while one of those is still full or read-only.
        const std::string again = root.File("again.LAP");
        Save(again);
        EXPECT_EQ(prompts.Errors().size(), errors);
        EXPECT_EQ(ReadBytes(again), LapFileImage(Data()));
    }

    // Sorted, because a directory iterator gives no fixed order and the lists are compared as a
    // whole.
    static std::vector<std::string> Listing(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A file that cannot be opened yields an empty vector, which cannot equal the saved image and
    // so fails the comparison instead of passing unnoticed.
    static std::vector<std::uint8_t> ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string InProgramDir(const std::string& name) const { return programDir + '/' + name; }
    void Write(const std::string& name, const std::string& text) const
    {
        // The temporary stream closes at the end of the statement, so the text is on disk when the
        // function returns. Binary mode leaves the line ends as given.
        std::ofstream(InProgramDir(name), std::ios::binary) << text;
    }
    void WriteTrackTable(const std::string& text) const { Write("TrackDat.Dat", text); }
    MainWindow& Main() { return app->Main(); }
    QPushButton* Button(const char* name) { return testing::Child<QPushButton>(Main(), name); }
    QLabel* Label(const char* name) { return testing::Child<QLabel>(Main(), name); }
    TLapData& Data() { return *Main().Document().LapData(); }

    // Declared before programDir, whose initialiser uses it, and before the program, so the folder
    // outlives both. For the same reason prompts stands before app, which holds a pointer to it.
    testing::TempDir root;
    const std::string programDir = root.File("program");
    PromptsThatAct prompts;
    std::unique_ptr<Application> app;

    std::string lapFilePath;
    std::vector<std::uint8_t> savedFile;
    std::vector<std::uint8_t> record;
    ProgramState state;
    QString replayCaption;

private:
    std::optional<fs::path> m_previousDir;
};

TEST_F(Faults, SaveIntoAMissingFolderOrOverAFolderKeepsEverything)
{
    ASSERT_NO_FATAL_FAILURE(Start(root.File("laps/runs.LAP")));
    // The entry inside the folder is there to be looked for at the end: a save aimed at the folder
    // must not replace it or empty it.
    fs::create_directories(root.File("laps/folder.LAP/inside"));
    struct Case {
        const char* name;
        std::string target;
        const char* reason;
    };
    const Case cases[] = {
        {"MissingFolder", root.File("laps/nowhere/runs.LAP"), "No such file or directory"},
        {"TargetIsAFolder", root.File("laps/folder.LAP"), "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Listed anew for each case, so any file that a failed save leaves beside the target shows
        // as a difference.
        const auto before = Listing(root.File("laps"));
        const std::size_t errors = prompts.Errors().size();
        Save(c.target);
        ExpectNothingLost(errors, {c.target, c.reason});
        EXPECT_EQ(Listing(root.File("laps")), before) << "no temporary file is left";
    }
    EXPECT_EQ(Listing(root.File("laps/folder.LAP")), std::vector<std::string>{"inside"});
    ExpectNextImportWorks();
}

TEST_F(Faults, SaveOntoAFullFileSystemKeepsEverything)
{
    // Room for the saved lap file (four pages) and one page more.
    const Tmpfs full(root.File("full"), "size=20k,mode=0755");
    if (!full.Failure().empty())
        GTEST_SKIP() << "Saving onto a full file system is not tested here: it needs a small tmpfs, which this "
                        "test mounts only as root where mounting is allowed (mount: "
                     << full.Failure() << ").";
    // Start() can fail with a fatal assertion, which by itself would leave only that function; the
    // wrapper ends the test too.
    ASSERT_NO_FATAL_FAILURE(Start(root.File("full/runs.LAP")));
    // Saves over the existing file. Its four pages and the one spare page make five, and a second
    // copy of four pages does not fit beside the first. Overwriting in place would fit, so the
    // expected error also shows that the old file is kept until the new one is complete.
    Save(root.File("full/runs.LAP"));
    ExpectNothingLost(0, {root.File("full/runs.LAP"), "No space left on device"});
    EXPECT_EQ(Listing(root.File("full")), std::vector<std::string>{"runs.LAP"}) << "no temporary file is left";
    ExpectNextImportWorks();
}

TEST_F(Faults, SaveIntoAFolderThatIsNotWritableKeepsEverything)
{
    UnwritableFolder locked(root.File("locked"));
    if (!locked.Failure().empty())
        GTEST_SKIP() << "Saving into a folder that is not writable is not tested here: " << locked.Failure() << '.';
    ASSERT_NO_FATAL_FAILURE(Start(root.File("locked/runs.LAP")));
    locked.Lock(true);
    Save(root.File("locked/runs.LAP"));
    // The reason depends on how the folder was locked: the read-only mount used for root and the
    // permission bits used for others give different system errors. The count starts at 0 because
    // Start() has checked that there were no errors.
    ExpectNothingLost(0,
                      {root.File("locked/runs.LAP"), ::geteuid() == 0 ? "Read-only file system" : "Permission denied"});
    EXPECT_EQ(Listing(root.File("locked")), std::vector<std::string>{"runs.LAP"});
    ExpectNextImportWorks();
}

TEST_F(Faults, WorkFilesThatCannotBeCreatedAddNoRun)
{
    ASSERT_NO_FATAL_FAILURE(Start(root.File("laps/runs.LAP")));
    for (const char* workFile : {"replytmp.dat", "speed.dat"}) {
        SCOPED_TRACE(workFile);
        // A folder with the work file's name makes opening it for writing fail for root as well,
        // so this test needs no mount and no skip.
        fs::create_directory(InProgramDir(workFile));
        const std::size_t errors = prompts.Errors().size();
        FailingImport(InProgramDir("c.RPL"));
        ExpectNothingLost(errors, {InProgramDir(workFile), "Is a directory"});
        // Removed again, so the next pass fails on its own work file and the final import can
        // succeed.
        fs::remove(InProgramDir(workFile));
    }
    ExpectNextImportWorks();
}

TEST_F(Faults, ProgramDirectoryThatIsNotWritableAddsNoRun)
{
    // Created before Start() fills the directory, so the files land on the mounted file system if
    // there is one.
    UnwritableFolder locked(programDir);
    if (!locked.Failure().empty())
        GTEST_SKIP() << "A program directory that is not writable is not tested here: " << locked.Failure() << '.';
    ASSERT_NO_FATAL_FAILURE(Start(root.File("laps/runs.LAP")));
    locked.Lock(true);
    FailingImport(InProgramDir("c.RPL"));
    ExpectNothingLost(0,
                      {InProgramDir("replytmp.dat"), ::geteuid() == 0 ? "Read-only file system" : "Permission denied"});
    // Unlike the save into a locked folder, the import needs this directory for its work files, so
    // it must be writable again first.
    locked.Lock(false);
    ExpectNextImportWorks();
}

TEST_F(Faults, ReplayThatChangesAfterTheDialogAddsNoRun)
{
    ASSERT_NO_FATAL_FAILURE(Start(root.File("laps/runs.LAP")));
    const std::string replay = InProgramDir("moving.RPL");
    const auto bytes =
        testing::BuildReplay(testing::ReplaySpec::Named("tst", "Dee").WithPositions(testing::SteadyLaps(3, 3), 20));
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* says;
    };
    // The changes run between the dialog's answer and the import, each on a complete file. They
    // cut at different depths: no file, no bytes, 100 bytes, and all but the last 7 bytes, which
    // leaves the final record incomplete. Each has to be reported in its own words.
    const Case cases[] = {
        {"Deleted", [&] { fs::remove(replay); }, "No such file or directory"},
        {"EmptiedToNothing", [&] { fs::resize_file(replay, 0); }, "too short"},
        {"CutBeforeTheDriverName", [&] { fs::resize_file(replay, 100); }, "driver name"},
        {"CutInsideTheLastRecord", [&] { fs::resize_file(replay, bytes.size() - 7); }, "damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh in every pass, because the previous change removed or shortened the file.
        testing::WriteBytes(replay, bytes);
        const std::size_t errors = prompts.Errors().size();
        FailingImport(replay, c.change);
        ExpectNothingLost(errors, {replay, c.says});
    }
    ExpectNextImportWorks();
}

TEST_F(Faults, TrackTableThatEndsInsideAnEntryAddsNoRun)
{
    ASSERT_NO_FATAL_FAILURE(Start(root.File("laps/runs.LAP")));
    // A complete entry has a name line and two values, as in the table restored at the end. These
    // stop after the name, after the first value, after a first value without a line end, and
    // after a first value surrounded by blank lines. The last one shows that empty lines and lines
    // of spaces do not count as values.
    const char* const tables[] = {
        "tst test track\r\n",
        "tst test track\r\n1000\r\n",
        "tst test track\r\n1000",
        "tst test track\r\n\r\n1000\r\n   \r\n\r\n",
    };
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        // Replaced while the program is running, so the error can only appear if the import reads
        // the table from disk again.
        WriteTrackTable(table);
        const std::size_t errors = prompts.Errors().size();
        FailingImport(InProgramDir("c.RPL"));
        // The report must name the table, say that it ends too early and quote the track, so the
        // user can find the entry to mend.
        ExpectNothingLost(errors, {InProgramDir("TrackDat.Dat"), "ends after line", "\"tst\""});
    }
    WriteTrackTable("tst test track\r\n1000\r\n5280\r\n");
    ExpectNextImportWorks();
}

}  // namespace
}  // namespace kestrion
