/*
 * Checks how parseSheetQuery takes a query apart into a sheet name and a cell range, and that it
 * throws a ReadError with the fitting reason for anything else. Both tests work on the query text
 * alone and need no workbook.
 */
#include "installation/workbook/ReadError.h"
#include "installation/workbook/WorkbookQuery.h"

#include <gtest/gtest.h>

namespace {

using workbook::CellRange;
using workbook::parseSheetQuery;
using workbook::ReadError;

// An empty sheet means that the query names none, and a default range that it gives none. Ranges
// hold first row, first column, last row and last column, counted from 0 and inclusive.
struct QueryCase {
    const char16_t* text;
    const char16_t* sheet;
    CellRange range;
};

// IU is column 9 * 26 + 21 = 255, hence index 254, and A2 starts at row index 1. Corners given the
// wrong way round are put in order, so B3:A1 becomes 0, 0, 2, 1. The last $ ends the sheet name,
// and a doubled quote stands for one.
const QueryCase queries[] = {
    {u"select * from [$A2:IU65535]", u"", {1, 0, 65534, 254}},
    {u"SELECT * FROM [Sheet1$]", u"Sheet1", {}},
    {u"  Select *  From  [数据$B3:A1] ; ", u"数据", {0, 0, 2, 1}},
    {u"select * from ['My Sheet$'C5]", u"My Sheet", {4, 2, 4, 2}},
    {u"select * from ['My Sheet'$a1:b2]", u"My Sheet", {0, 0, 1, 1}},
    {u"select*from[$A1:IV65536]", u"", {0, 0, 65535, 255}},
    {u"select * from [A$B$C2:D4]", u"A$B", {1, 2, 3, 3}},
    {u"select * from ['It''s$']", u"It's", {}},
    {u"", u"", {}},
};

TEST(WorkbookQuery, SelectsSheetAndRange)
{
    for (const QueryCase& c : queries) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const auto query = parseSheetQuery(text);
        EXPECT_EQ(query.sheetName, QString::fromUtf16(c.sheet));
        EXPECT_EQ(query.range, c.range);
    }
}

// Two reasons are told apart: a query of the wrong form, and a well-formed one whose range lies
// outside the sheet. Row 0, row 65537 and column IW, the 257th, are just past the limits.
TEST(WorkbookQuery, RefusesOtherQueriesWithTheReason)
{
    const struct {
        const char16_t* text;
        const char16_t* reason;
    } refused[] = {
        {u"select F1 from [$A2:B3]", u"不支持的查询"},
        {u"select * from [$A2:B3] where F1 = 1", u"不支持的查询"},
        {u"delete from [$A1:B2]", u"不支持的查询"},
        {u"selectx * from [$A1:B2]", u"不支持的查询"},
        {u"select * from [Sheet1]", u"不支持的查询"},
        {u"select * from [$A2:B3", u"不支持的查询"},
        {u"select * from $A1:B2", u"不支持的查询"},
        {u"select * from [$A0:B1]", u"区域无效"},
        {u"select * from [$A1:IW2]", u"区域无效"},
        {u"select * from [$A1:B65537]", u"区域无效"},
        {u"select * from [$1:2]", u"区域无效"},
        {u"select * from ['Sheet1'A1:B2]", u"不支持的查询"},
    };
    for (const auto& c : refused) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        try {
            // Coming back from this call at all means the query was accepted, which is the failure
            // here.
            parseSheetQuery(text);
            ADD_FAILURE() << "accepted";
        } catch (const ReadError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf16(c.reason))) << e.message().toStdString();
        }
    }
}

} // namespace
