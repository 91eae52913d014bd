// Which number formats show dates and times.

#include "installation/workbook/NumberFormat.h"

#include <gtest/gtest.h>

namespace {

using namespace workbook;
using namespace workbook::xlscells;

// Letters count only as live format codes: those in quotes, after a backslash or in a colour do
// not, so "day"0 stays a number. An m beside h or s means minutes, as in mm:ss, and the E of
// 0.00E+00 is an exponent although a lone e is a year.
TEST(NumberFormat, FormatCodesOfDatesAndTimes)
{
    const struct {
        const char* code;
        Kind kind;
    } cases[] = {
        {"yyyy-mm-dd", Date},
        {"m/d/yyyy", Date},
        {"yyyy\"年\"m\"月\"d\"日\"", Date},
        {"[$-409]mmm-yy", Date},
        {"e\"年\"m\"月\"", Date},
        {"yyyy-mm-dd hh:mm:ss", DateTime},
        {"m/d/yy h:mm AM/PM", DateTime},
        {"h:mm", Time},
        {"mm:ss", Time},
        {"[h]:mm:ss", Time},
        {"[mm]:ss", Time},
        {"上午/下午h\"时\"mm\"分\"", Time},
        {"General", Number},
        {"0.00", Number},
        {"0.00E+00", Number},
        {"##0.0e-0", Number},
        {"[Red]#,##0.00", Number},
        {"\"day\"0", Number},
        {"\\d0", Number},
        {"@", Number},
        {"0;[Red]-0;\"d\"", Number},
        {"_(* #,##0_)", Number},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatCodeKind(c.code), c.kind) << c.code;

    for (int id : {14, 15, 16, 17, 27, 31, 36, 50, 57, 58})
        EXPECT_EQ(builtInFormatKind(id), Date) << id;
    for (int id : {18, 21, 32, 35, 45, 46, 47, 55, 56})
        EXPECT_EQ(builtInFormatKind(id), Time) << id;
    EXPECT_EQ(builtInFormatKind(22), DateTime);
    // 164 is where a workbook's own formats begin, so the id alone says nothing of a date there.
    for (int id : {0, 1, 2, 9, 10, 11, 12, 13, 23, 37, 44, 48, 49, 59, 164})
        EXPECT_EQ(builtInFormatKind(id), Number) << id;
}

TEST(NumberFormat, SerialsOfThe1904SystemMoveToThe1900System)
{
    // The two systems lie 1462 days apart: 43909 + 1462 = 45371. The fraction, the time of day, is
    // kept.
    EXPECT_EQ(serial1900(43909, true), 45371); // 2024-03-20
    EXPECT_EQ(serial1900(0.5, true), 1462.5);
    EXPECT_EQ(serial1900(45371, false), 45371);
}

} // namespace
