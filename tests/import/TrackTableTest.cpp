/*
 * Runs LoadTrackData on small track tables and checks the lap units and track length it leaves in
 * a ProgramState. The fixture points that state at a temporary directory. Most tests put a
 * TrackDat.Dat there first and then look a track up through Load, which lets exceptions pass
 * through. Failure tests check the exception's type and message, and that values set beforehand
 * are still in place. The last test repeats lookups while the process uses a comma as its decimal
 * separator.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "import/Refusal.h"
#include "import/TrackTable.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

// A table laid out as users edit it: remarks between entries, names inside longer lines, blank
// lines (some holding blanks or a tab) before number lines, remarks after numbers.
const char* const kTable =
    "NASCAR Racing 3 track table\r\n"
    "\r\n"
    "Atlanta Motor Speedway (atlanta)\r\n"
    "188546\r\n"
    "8131.2 feet, measured\r\n"
    "bristol_n  night layout\r\n"
    "  1111 units\r\n"
    "\t2222.5\r\n"
    "bristol\r\n"
    "3333\r\n"
    "4444\r\n"
    "DAYTONA\r\n"
    "5000\r\n"
    "1.25E4\r\n"
    "daytona\r\n"
    "\r\n"
    "   \r\n"
    "6000\r\n"
    "\t\r\n"
    "\r\n"
    "+1.32e+4 remark\r\n"
    "michigan\r\n"
    "+7\r\n"
    "5280\r\n";

// One row of the lookup test. The name becomes part of the generated test's name, so it may hold
// only letters, digits and underscores.
struct LookupCase {
    const char* name;
    const char* track;
    std::int32_t lapUnits;
    Extended trackLength;
};

// A fresh program directory for the table.
class TrackTable : public ::testing::Test {
protected:
    TrackTable() { state.ProgramDir = dir.Path(); }

    // The tracks looked up here have at most eight characters, the size of the ShortString;
    // "michigan" fills it.
    void Load(const std::string& track)
    {
        ShortString<8> name;
        name.Assign(track);
        LoadTrackData(name, state);
    }

    testing::TempDir dir;
    ProgramState state;
};

class TrackTableLookup : public TrackTable, public ::testing::WithParamInterface<LookupCase> {};

// "bristol" must give 1111 and 2222.5, because "bristol_n  night layout" contains it and comes
// before the line "bristol" with 3333 and 4444. "daytona" passes over "DAYTONA", then over blank
// lines before each number, and takes 6000 and 13200 from "+1.32e+4 remark".
TEST_P(TrackTableLookup, TakesTheFirstEntryWhoseNameLineContainsTheName)
{
    dir.Write("TrackDat.Dat", kTable);
    Load(GetParam().track);
    EXPECT_EQ(state.LapUnits, GetParam().lapUnits);
    // The expected length is narrowed to a Real as well, since 8131.2 has no exact binary form and
    // would not compare equal at Extended precision.
    EXPECT_EQ(state.TrackLength, Real::FromExtended(GetParam().trackLength));
}

INSTANTIATE_TEST_SUITE_P(Table, TrackTableLookup,
                         ::testing::Values(LookupCase{"NameInsideALongerLine", "atlanta", 188546, 8131.2L},
                                           LookupCase{"ShortNameInsideAnEarlierLongerName", "bristol", 1111, 2222.5L},
                                           LookupCase{"CapitalsMatchOnlyCapitals", "DAYTONA", 5000, 12500.0L},
                                           LookupCase{"SmallLettersSkipTheCapitals", "daytona", 6000, 13200.0L},
                                           LookupCase{"SignedNumbers", "michigan", 7, 5280.0L}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// DAYTONA goes first because a new ProgramState already holds atlanta's two values; looking up
// atlanta alone would pass even if nothing were stored.
TEST_F(TrackTable, EachLookupReplacesBothValues)
{
    dir.Write("TrackDat.Dat", kTable);
    Load("DAYTONA");
    Load("atlanta");
    EXPECT_EQ(state.LapUnits, 188546);
    // Giving the bytes of 8131.2 keeps this check independent of Real::FromExtended.
    EXPECT_EQ(state.TrackLength, Real::FromBytes({0x8d, 0x9a, 0x99, 0x99, 0x19, 0x7e}));
}

TEST_F(TrackTable, LoneLineFeedsAndCarriageReturnsEndLinesToo)
{
    // The same entry with line feeds, carriage returns and a mixture. The first table also ends
    // without a line ending, so its last number must still be read.
    const char* const tables[] = {
        "other\n1\n2\nmartin\n\n500\n  \n526.5",
        "other\r1\r2\rmartin\r\r500\r  \r526.5\r",
        "other\r\n1\n2\rmartin\r\n\n500\r\n526.5\n",
    };
    for (const char* table : tables) {
        dir.Write("TrackDat.Dat", table);
        Load("martin");
        EXPECT_EQ(state.LapUnits, 500) << table;
        EXPECT_EQ(state.TrackLength, Real::FromExtended(526.5L)) << table;
    }
}

// A refusal or an unreadable entry leaves both constants as they were, and its text says where.
TEST_F(TrackTable, MissingTracksAndBadEntriesChangeNothing)
{
    // Refused means that no entry could be looked up; Format means that the entry was found but
    // its numbers are missing or unusable.
    enum class Kind { Refused, Format };
    struct Case {
        const char* name;
        const char* table;
        const char* track;
        Kind kind;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"TrackNotListed", kTable, "dover", Kind::Refused, {"\"dover\"", "TrackDat.Dat"}},
        {"EmptyName", kTable, "", Kind::Refused, {"empty", "TrackDat.Dat"}},
        {"EmptyTable", "", "dover", Kind::Refused, {"\"dover\"", "TrackDat.Dat"}},
        {"UnitsMissingAtTheEnd", "x\r\ndover\r\n  \r\n", "dover", Kind::Format, {"after line 3", "line 2"}},
        {"LengthMissingAtTheEnd", "dover\r\n100\r\n", "dover", Kind::Format, {"after line 2", "track length"}},
        {"UnitsWithAFraction", "dover\r\n100.5\r\n20\r\n", "dover", Kind::Format, {"\"100.5\"", "line 2"}},
        {"UnitsNotANumber", "dover\r\n\r\nabc 100\r\n20\r\n", "dover", Kind::Format, {"\"abc\"", "line 3"}},
        {"UnitsOutOfRange", "dover\r\n2147483648\r\n20\r\n", "dover", Kind::Format, {"line 2"}},
        {"CommaAsSeparator", "dover\r\n100\r\n8131,2\r\n", "dover", Kind::Format, {"\"8131,2\"", "line 3"}},
        {"TrailingLetters", "dover\r\n100\r\n8131.2ft\r\n", "dover", Kind::Format, {"line 3"}},
        {"NotANumber", "dover\r\n100\r\nnan\r\n", "dover", Kind::Format, {"line 3"}},
        {"Infinity", "dover\r\n100\r\ninf\r\n", "dover", Kind::Format, {"line 3"}},
        {"BeyondExtended", "dover\r\n100\r\n1e5000\r\n", "dover", Kind::Format, {"line 3"}},
        {"TooLargeForAReal", "dover\r\n100\r\n1e39\r\n", "dover", Kind::Format, {"line 3", "overflow"}},
        // Values that would make every lap 0 mph, or divide by zero.
        {"UnitsZero", "dover\r\n0\r\n20\r\n", "dover", Kind::Format, {"\"0\"", "line 2", "greater than 0"}},
        {"UnitsNegative", "dover\r\n-188546\r\n20\r\n", "dover", Kind::Format, {"\"-188546\"", "line 2"}},
        {"UnitsBelowInt32", "dover\r\n-2147483649\r\n20\r\n", "dover", Kind::Format, {"line 2"}},
        {"LengthZero", "dover\r\n100\r\n0.0\r\n", "dover", Kind::Format, {"\"0.0\"", "line 3", "greater than 0"}},
        {"LengthNegative", "dover\r\n100\r\n-8131.2\r\n", "dover", Kind::Format, {"\"-8131.2\"", "line 3"}},
        {"LengthStoresAsZero", "dover\r\n100\r\n1e-40\r\n", "dover", Kind::Format, {"\"1e-40\"", "too small"}},
    };
    for (const auto& c : cases) {
        dir.Write("TrackDat.Dat", c.table);
        // Marker values that no table here contains. They also reveal a half-finished store: in
        // "LengthZero" the units 100 are valid, yet LapUnits must still be 4242 after the length
        // fails.
        state.LapUnits = 4242;
        state.TrackLength = Real::FromExtended(77.5L);
        try {
            Load(c.track);
            ADD_FAILURE() << c.name << ": found";
        } catch (const Error& e) {
            // Both types are tested in each case, so an Error that is neither of them fails too.
            const bool refused = dynamic_cast<const Refusal*>(&e) != nullptr;
            const bool format = dynamic_cast<const FormatError*>(&e) != nullptr;
            EXPECT_EQ(refused, c.kind == Kind::Refused) << c.name << ": " << e.what();
            EXPECT_EQ(format, c.kind == Kind::Format) << c.name << ": " << e.what();
            const std::string text = e.what();
            EXPECT_NE(text.find(dir.File("TrackDat.Dat")), std::string::npos) << c.name << ": " << text;
            for (const auto& part : c.says)
                EXPECT_NE(text.find(part), std::string::npos) << c.name << ": " << text;
        }
        EXPECT_EQ(state.LapUnits, 4242) << c.name;
        EXPECT_EQ(state.TrackLength, Real::FromExtended(77.5L)) << c.name;
    }
}

TEST_F(TrackTable, MissingTableIsAnInputOutputError)
{
    try {
        Load("atlanta");
        FAIL() << "there is no table";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.File("TrackDat.Dat")), std::string::npos) << e.what();
    }
    // Nothing in this test set these, so they are the values a ProgramState starts with.
    EXPECT_EQ(state.LapUnits, 188546);
    EXPECT_EQ(state.TrackLength, Real::FromBytes({0x8d, 0x9a, 0x99, 0x99, 0x19, 0x7e}));
}

// A table that is not a regular file is refused by name at once, whatever track is looked up,
// as every other file of the program is; nothing of it is read.
TEST_F(TrackTable, ATableThatIsNoRegularFileIsRefusedAtOnce)
{
    // /dev/zero never ends, so reading it whole would not finish. /dev/null reads as empty and
    // would otherwise look like a table without the track. "." is relative to the link's own
    // folder, so it leads to the temporary directory.
    const struct {
        const char* leadsTo;
        const char* kind;
    } tables[] = {{"/dev/zero", "a device"}, {"/dev/null", "a device"}, {".", "Is a directory"}};
    for (const auto& table : tables) {
        // Removes the link of the previous pass, not its target, as create_symlink fails on an
        // existing name. On the first pass there is nothing to remove, which is no error.
        std::filesystem::remove(dir.File("TrackDat.Dat"));
        std::filesystem::create_symlink(table.leadsTo, dir.File("TrackDat.Dat"));
        // The empty name gets a Refusal when the table is a regular file; here the file's kind
        // must be reported first.
        for (const char* track : {"ATLANTA", "kestrel", ""}) {
            state.LapUnits = 4242;
            try {
                Load(track);
                ADD_FAILURE() << table.leadsTo << " / " << track << ": found";
            } catch (const IoError& e) {
                const std::string text = e.what();
                EXPECT_NE(text.find("track table " + Quoted(dir.File("TrackDat.Dat"))), std::string::npos) << text;
                EXPECT_NE(text.find(table.kind), std::string::npos) << text;
            } catch (const Error& e) {
                ADD_FAILURE() << table.leadsTo << " / " << track << ": " << e.what();
            }
            EXPECT_EQ(state.LapUnits, 4242) << table.leadsTo << " / " << track;
        }
    }
}

// Sets the C locale of the process for one test and puts the one before it back afterwards.
class ProcessLocale {
public:
    // A null name only queries the locale. The answer is copied into a string because the next
    // setlocale call may overwrite it.
    explicit ProcessLocale(const char* name)
        : m_previous(std::setlocale(LC_ALL, nullptr)), m_active(std::setlocale(LC_ALL, name) != nullptr)
    {
    }
    // Also harmless when the requested locale was unavailable, since the failed call changed
    // nothing.
    ~ProcessLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;
    bool Active() const { return m_active; }

private:
    // Must stay declared before m_active: members are initialised in this order, and the old
    // locale has to be saved before the new one is set.
    std::string m_previous;
    bool m_active;
};

TEST_F(TrackTable, PointIsTheSeparatorUnderACommaLocale)
{
    const ProcessLocale german("de_DE.UTF-8");
    if (!german.Active())
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed on this system, so the table cannot be read "
                        "under a comma locale here";
    // Without a comma really in force, the lookups below would prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    // A parser that followed the locale would stop at the point, reading 8131 and 2, and would
    // accept "8131,2".
    dir.Write("TrackDat.Dat", "atlanta\r\n188546\r\n8131.2\r\nbristol\r\n10\r\n2.5E3\r\ndover\r\n1\r\n8131,2\r\n");
    Load("atlanta");
    EXPECT_EQ(state.TrackLength, Real::FromBytes({0x8d, 0x9a, 0x99, 0x99, 0x19, 0x7e}));
    Load("bristol");
    EXPECT_EQ(state.TrackLength, Real::FromExtended(2500.0L));
    EXPECT_THROW(Load("dover"), FormatError) << "a comma is no separator, whatever the locale";
}

}  // namespace
}  // namespace kestrion
