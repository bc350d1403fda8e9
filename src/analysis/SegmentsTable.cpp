/*
 * Turns a segment analysis into the rows of a display table. Three blocks follow each other: a row
 * per run within each segment, a lap row per run, and a closing row over all the runs. Rows go in
 * through addRow, which keeps the table's parallel lists at one length, so that an index means the
 * same row in each. Cells start as "-" and are overwritten where a figure exists, or cleared where
 * the column has nothing to say.
 */
#include "analysis/SegmentsTable.h"

#include "analysis/Headline.h"
#include "analysis/RunStats.h"

namespace kestrion {

namespace {

// The places of the cells in a row. The order must match the titles in table.header; Columns
// stands last and so equals the number of columns.
enum Column {
    RunColumn,
    SegmentColumn,
    Mean,
    Sd,
    Best,
    Theoretical,
    ToReference,
    Verdict,
    Where,
    Laps,
    PHolm,
    Columns
};

std::string PText(double p, char separator)
{
    // Below this limit three decimals could show 0.000, which would read as a p of zero. 0.0004
    // gives "< 0.001", while exactly 0.001 is printed as a plain number.
    if (p < 0.001)
        return "< " + FormatFixed(0.001L, 3, separator);
    return FormatFixed(static_cast<Extended>(p), 3, separator);
}

// Which run each segment's best time comes from: "S1 run 2, S2 run 1".
std::string RunsOfBests(const RunSelection& selection, const SegmentAnalysis& segments)
{
    std::string text;
    // theoreticalBestRuns is empty when there is no theoretical best over all the runs, and the
    // text is then empty too.
    for (std::size_t i = 0; i < segments.theoreticalBestRuns.size() && i < segments.segments.size(); ++i) {
        if (!text.empty())
            text += ", ";
        text += SegmentName(segments.kind, segments.segments[i].number) + ' ' +
                RunTag(selection.source, segments.theoreticalBestRuns[i]);
    }
    return text;
}

}  // namespace

AnalysisTable BuildSegmentsTable(const RunSelection& selection, const SegmentAnalysis& segments, char decimalSeparator)
{
    const auto number = [decimalSeparator](const std::optional<double>& value) {
        return value ? FormatFixed(static_cast<Extended>(*value), 3, decimalSeparator) : std::string("-");
    };
    AnalysisTable table;
    table.header = {"Run",
                    segments.kind == SegmentKind::Turns ? "Turn" : "Sector",
                    "Mean (s)",
                    "Std dev (s)",
                    "Best (s)",
                    "Theoretical best (s)",
                    "To reference (s) [95%]",
                    "Verdict",
                    "Gains or loses most",
                    "Laps",
                    "p (Holm)"};
    // Laps is used as a number here: 9, the count of the columns before it. Moving a column across
    // Laps changes this value.
    table.compactColumns = Laps;
    table.verdictColumn = Verdict;
    table.numeric.assign(Columns, true);
    for (const int text : {RunColumn, SegmentColumn, Verdict, Where})
        table.numeric[static_cast<std::size_t>(text)] = false;

    // Adds one entry to each per-row list in the same call, which is what keeps them in step. A
    // row that comes in short is filled up with "-" to the full width.
    const auto addRow = [&](std::vector<std::string> row, int run, Rgb colour, bool emphasised,
                            std::optional<Rgb> verdictColour) {
        row.resize(Columns, "-");
        table.rows.push_back(std::move(row));
        table.runs.push_back(run);
        table.runColours.push_back(colour);
        table.emphasised.push_back(emphasised);
        table.verdictColours.push_back(verdictColour);
    };

    // Segments run outside and runs inside, so the runs' times for one segment stand next to each
    // other.
    for (std::size_t index = 0; index < segments.segments.size(); ++index) {
        const Segment& segment = segments.segments[index];
        const std::string name = SegmentName(segments.kind, segment.number);
        for (const RunSegments& run : segments.runs) {
            const SegmentStat* stat = nullptr;
            // Matched by the segment's number and not by its place. Without a match stat stays
            // null and the figure cells keep their "-".
            for (const SegmentStat& s : run.segments) {
                if (s.segment == segment.number)
                    stat = &s;
            }
            std::vector<std::string> row(Columns, "-");
            row[RunColumn] = RunLabel(selection, run.run);
            row[SegmentColumn] = name;
            row[Laps] = std::to_string(run.laps.size());
            // Blank instead of "-": a run that neither gains nor loses most here has no missing
            // figure.
            row[Where].clear();
            std::optional<Rgb> colour;
            if (stat != nullptr) {
                row[Mean] = number(stat->mean);
                row[Sd] = number(stat->sd);
                row[Best] = number(stat->best);
                // The reference run carries a verdict but no difference to itself, so the verdict
                // is asked first. A difference without an interval is shown alone, and with
                // neither the cell keeps "-".
                if (stat->verdict == VerdictWord::Reference)
                    row[ToReference] = "reference";
                else if (stat->diff && stat->ci95)
                    row[ToReference] =
                        Signed(*stat->diff, decimalSeparator) + " " + SignedInterval(*stat->ci95, decimalSeparator);
                else if (stat->diff)
                    row[ToReference] = Signed(*stat->diff, decimalSeparator);
                if (stat->pHolm)
                    row[PHolm] = PText(*stat->pHolm, decimalSeparator);
                row[Verdict] = VerdictText(stat->verdict);
                colour = VerdictColour(stat->verdict);
            }
            // An empty optional equals no number, so a run without a largest gain or loss needs no
            // test of its own.
            if (run.gainsMost == segment.number)
                row[Where] = "gains most";
            else if (run.losesMost == segment.number)
                row[Where] = "loses most";
            row[Theoretical].clear();
            // PlaceOf gives -1 for a run the selection does not hold; it then takes the colour of
            // place 0, as -1 is no place.
            const int place = selection.PlaceOf(run.run);
            addRow(std::move(row), run.run, RunColourOfPlace(place < 0 ? 0 : place), false, colour);
        }
    }

    // The whole lap of each run: its best traced lap beside the best it could put together.
    for (const RunSegments& run : segments.runs) {
        std::vector<std::string> row(Columns, "-");
        row[RunColumn] = RunLabel(selection, run.run);
        row[SegmentColumn] = "Lap";
        // The theoretical best is at most the best traced lap, but for rounding, since each of its
        // parts is the lowest time of that segment. Laps of 10 + 12 and 11 + 10 s give a best lap
        // of 21 and a theoretical best of 20.
        row[Best] = number(run.tracedBestLap);
        row[Theoretical] = number(run.theoreticalBest);
        row[Verdict].clear();
        row[Laps] = std::to_string(run.laps.size());
        std::string where;
        if (run.gainsMost)
            where = "gains most in " + SegmentName(segments.kind, *run.gainsMost);
        // The comma depends on whether a gain was written first: "gains most in S1, loses most in
        // S3", or "loses most in S3" alone.
        if (run.losesMost)
            where +=
                (where.empty() ? "loses most in " : ", loses most in ") + SegmentName(segments.kind, *run.losesMost);
        row[Where] = where;
        const int place = selection.PlaceOf(run.run);
        addRow(std::move(row), run.run, RunColourOfPlace(place < 0 ? 0 : place), false, std::nullopt);
    }

    if (!segments.runs.empty()) {
        std::vector<std::string> row(Columns, "-");
        row[RunColumn] = "Every run";
        row[SegmentColumn] = "Lap";
        row[Theoretical] = number(segments.theoreticalBest);
        row[Verdict].clear();
        row[Where] = segments.theoreticalBest ? "best of " + RunsOfBests(selection, segments) : std::string();
        row[Laps].clear();
        // Run number 0 and black stand in because this row belongs to no single run.
        addRow(std::move(row), 0, Rgb{0, 0, 0}, true, std::nullopt);
    }
    return table;
}

}  // namespace kestrion
