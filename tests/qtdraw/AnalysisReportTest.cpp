#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPdfWriter>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "StatsLapFile.h"
#include "analysis/AnalysisData.h"
#include "qtdraw/AnalysisExport.h"

namespace kestrion {
namespace {

// The report's page: A4 landscape within 15 mm margins at 300 dots an inch, as the report writes it.
class ReportPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        buffer.open(QIODevice::WriteOnly);
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
        font.setPointSizeF(9.5);
    }
    std::vector<ReportTable> Tables(const TLapData& data)
    {
        table = BuildAnalysisTable(data, ComputeAnalysis(data, Real::FromExtended(5280.0L), {}), '.');
        return LayOutReportTables(table, font, pdf.width(), &pdf);
    }

    QBuffer buffer;
    QPdfWriter pdf{&buffer};
    QFont font;
    AnalysisTable table;
};

TEST_F(ReportPage, TenLongNamedRunsFitThePageWithEveryNameWhole)
{
    auto data = testing::TenLongNamedRuns();
    const struct {
        const char* name;
        bool sameDriver;
        std::set<std::size_t> columns;  // every column of the report's tables
    } cases[] = {
        // The labels hold the setups and the drivers, so neither has a column.
        {"drivers differ", false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18}},
        // The labels hold the setups only.
        {"one driver", true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sameDriver) {
            for (int run = 1; run <= kMaxRuns; ++run)
                data->Driver(run).Assign("Maximiliana Orr");
        }
        const std::vector<ReportTable> tables = Tables(*data);
        ASSERT_FALSE(tables.empty());
        // The compact columns lead the first table, in the text's size.
        ASSERT_GE(tables[0].columns.size(), table.compactColumns);
        for (std::size_t i = 0; i < table.compactColumns; ++i)
            EXPECT_EQ(tables[0].columns[i], i);
        EXPECT_DOUBLE_EQ(tables[0].font.pointSizeF(), 9.5);
        std::set<std::size_t> columns;
        for (const ReportTable& t : tables) {
            columns.insert(t.columns.begin(), t.columns.end());
            EXPECT_EQ(t.columns.front(), 0u) << "each table names its runs";
            EXPECT_LE(t.Width(), pdf.width());
            ASSERT_EQ(t.heights.size(), table.rows.size() + 1);
            const qreal room = t.widths.front() - 2 * t.pad;
            for (std::size_t r = 0; r < table.rows.size(); ++r) {
                SCOPED_TRACE(table.rows[r][0]);
                const QFontMetricsF metrics(table.emphasised[r] ? t.bold : t.font, &pdf);
                // Wrapped at its spaces the label fits its cell: no word runs past the column's
                // edge, where it would be cut, and the row is high enough for every line.
                const QRectF used =
                    metrics.boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap, ReportCellText(table, r, 0));
                EXPECT_LE(used.width(), room);
                EXPECT_LE(used.height(), t.heights[r + 1]);
                // The setup name is one word of it.
                EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(table.rows[r][17])), room);
            }
        }
        EXPECT_EQ(columns, c.columns);
    }
}

TEST_F(ReportPage, ColumnsBeyondTheCompactOnesJoinTheFirstTableWhereTheyFit)
{
    // Three runs with short names leave room beside the compact columns.
    const std::vector<ReportTable> tables = Tables(*testing::StatsRecord());
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_GT(tables[0].columns.size(), table.compactColumns);
    // In order: the first table takes the columns up to one that does not fit, the second the rest.
    std::vector<std::size_t> order = tables[0].columns;
    order.insert(order.end(), tables[1].columns.begin() + 1, tables[1].columns.end());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end());
}

}  // namespace
}  // namespace kestrion
