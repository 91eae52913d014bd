/*
 * Checks the demo trades through the answers of "bank_DataSeperate_List" rather than by reading
 * tables. One test sweeps three days and five types and gathers evidence of variety, one builds a
 * second database for the same demo day and compares the answers, and one swaps bulk rows in and
 * out with replaceScaleRows and watches the row count.
 */
#include "BackendFixture.h"

#include "installation/backend/DemoData.h"

#include "platform/ado/Decimal.h"

#include <QRegularExpression>

namespace {

using BackendDemoDataTest = BackendFixture;

TEST_P(BackendDemoDataTest, EveryCategoryOnThreeDaysWithSplitAndOpenTradesAndLargeAmounts)
{
    int split = 0;
    int open = 0;
    bool millions = false;
    // Filled for type 1 only, one entry per row, so a code that occurs on several rows or days
    // counts each time.
    QStringList bondCodes;
    for (int offset = -2; offset <= 0; ++offset) {
        for (int type = 1; type <= 5; ++type) {
            const Answer all = call(QStringLiteral("bank_DataSeperate_List"), listParam(0, DemoDay.addDays(offset), type));
            ASSERT_EQ(all.status, 0) << qPrintable(all.error);
            EXPECT_GT(all.rows->recordCount(), 0) << "day " << offset << " type " << type;

            int perAccountSet = 0;
            // Account set 0 asks for all sets at once. The counts of these six sets must add up to
            // that total, so a trade missing from its set or listed under two of them breaks the
            // sum.
            for (int fundId : {1, 2, 3, 5, 8, 90})
                perAccountSet += call(QStringLiteral("bank_DataSeperate_List"), listParam(fundId, DemoDay.addDays(offset), type))
                                     .rows->recordCount();
            EXPECT_EQ(perAccountSet, all.rows->recordCount());

            for (all.rows->moveFirst(); !all.rows->eof(); all.rows->moveNext()) {
                // A null l_tzlx marks a trade as still open; a set one counts as split, and type 5
                // must then also carry a nonzero l_ccfl.
                const bool isSplit = !all.rows->value(u"l_tzlx").isNull();
                (isSplit ? split : open)++;
                if (isSplit && all.rows->value(u"l_tzlx").toInt() == 5) {
                    EXPECT_NE(all.rows->value(u"l_ccfl").toInt(), 0);
                }
                if (all.rows->value(u"cjje").value<ado::Decimal>() >= ado::Decimal(1000000, 0))
                    millions = true;
                if (type == 1)
                    bondCodes.append(all.rows->value(u"vc_isin").toString());
            }
        }
    }
    EXPECT_GT(split, 0);
    EXPECT_GT(open, 0);
    EXPECT_TRUE(millions);
    EXPECT_GT(bondCodes.filter(QRegularExpression(QStringLiteral("^IB01"))).size(), 1);
    EXPECT_GT(bondCodes.filter(QRegularExpression(QStringLiteral("^IB02"))).size(), 1);
}

TEST_P(BackendDemoDataTest, SameDayGivesTheSameRows)
{
    QTemporaryDir other;
    auto db = backend::openHostDatabase(other.filePath(QStringLiteral("again.db")), backend::DemoOptions{DemoDay});
    backend::HostBackend again(*db);
    for (int type = 1; type <= 5; ++type) {
        QVariant result;
        QString error;
        ASSERT_EQ(again.call(1, QStringLiteral("bank_DataSeperate_List"), listParam(0, DemoDay, type), result, error), 0);
        // The whole answers are compared, so the order of the rows must repeat as well as their
        // values.
        EXPECT_EQ(result, call(QStringLiteral("bank_DataSeperate_List"), listParam(0, DemoDay, type)).result);
    }
}

TEST_P(BackendDemoDataTest, ScaleRowsAreReplacedNotAdded)
{
    auto count = [this] {
        return call(QStringLiteral("bank_DataSeperate_List"), listParam(1, DemoDay, 1)).rows->recordCount();
    };
    const int base = count();
    backend::replaceScaleRows(db(), 500);
    EXPECT_EQ(count(), base + 500);
    // A second call replaces the 500 rows of the first: the count must be base + 200, not base +
    // 700, and 0 takes the added rows away again.
    backend::replaceScaleRows(db(), 200);
    EXPECT_EQ(count(), base + 200);
    backend::replaceScaleRows(db(), 0);
    EXPECT_EQ(count(), base);
}

BACKEND_SUITE(BackendDemoDataTest);

} // namespace
