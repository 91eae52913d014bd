// Which number formats show dates and times, and the text a serial shows, as the spreadsheet
// counts its days.

#include "installation/workbook/XlsxNumberFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace workbook;
using namespace workbook::xlscells;

// Checks the two steps that turn a stored number into a shown date: choosing a Kind from a format
// code or a built-in id, then writing a serial as text for that Kind. The tables hold near misses,
// such as a d that is quoted or escaped and so stands for itself, which must stay a Number. The
// second test passes the Kind in directly, so it checks the day count apart from the reading of
// formats.
TEST(XlsxNumberFormat, FormatCodesOfDatesAndTimes)
{
    const struct {
        const char* code;
        Kind kind;
    } cases[] = {
        { "yyyy-mm-dd", Date }, { "m/d/yyyy", Date }, { "yyyy\"年\"m\"月\"d\"日\"", Date }, { "[$-409]mmm-yy", Date },
        { "e\"年\"m\"月\"", Date }, { "yyyy-mm-dd hh:mm:ss", DateTime }, { "m/d/yy h:mm AM/PM", DateTime },
        { "h:mm", Time }, { "mm:ss", Time }, { "[h]:mm:ss", Time }, { "[mm]:ss", Time }, { "上午/下午h\"时\"mm\"分\"", Time },
        { "General", Number }, { "0.00", Number }, { "0.00E+00", Number }, { "##0.0e-0", Number }, { "[Red]#,##0.00", Number },
        { "\"day\"0", Number }, { "\\d0", Number }, { "@", Number }, { "0;[Red]-0;\"d\"", Number }, { "_(* #,##0_)", Number },
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatCodeKind(c.code), c.kind) << c.code;

    for (int id : { 14, 15, 16, 17, 27, 31, 36, 50, 57, 58 })
        EXPECT_EQ(builtInFormatKind(id), Date) << id;
    for (int id : { 18, 21, 32, 35, 45, 46, 47, 55, 56 })
        EXPECT_EQ(builtInFormatKind(id), Time) << id;
    EXPECT_EQ(builtInFormatKind(22), DateTime);
    // Ids from 164 on belong to formats a workbook defines itself, so the id alone gives Number
    // and the kind has to come from the format code.
    for (int id : { 0, 1, 2, 9, 10, 11, 12, 13, 23, 37, 44, 48, 49, 59, 164 })
        EXPECT_EQ(builtInFormatKind(id), Number) << id;
}

TEST(XlsxNumberFormat, SerialsAsTheSpreadsheetShowsThem)
{
    const struct {
        double serial;
        bool date1904;
        Kind kind;
        const char* text; // nullptr: no date
    } cases[] = {
        { 1, false, Date, "1900-01-01" },
        { 59, false, Date, "1900-02-28" },
        { 60, false, Date, "1900-02-29" }, // the day that never was, as the spreadsheet shows it
        { 61, false, Date, "1900-03-01" },
        { 0, false, Date, "1900-01-00" },
        { 45371, false, Date, "2024-03-20" },
        { 45371.75, false, Date, "2024-03-20" },
        { 45371.3958333333, false, DateTime, "2024-03-20 09:30:00" },
        { 45371.999999999, false, DateTime, "2024-03-21 00:00:00" },
        { 0.5, false, Time, "12:00:00" },
        { 45371.25, false, Time, "06:00:00" },
        { 2958465, false, Date, "9999-12-31" },
        { 2958466, false, Date, nullptr },
        { -1, false, Date, nullptr },
        { 0, true, Date, "1904-01-01" },
        { 43909, true, Date, "2024-03-20" },
        { 2957003, true, Date, "9999-12-31" },
        { 2957004, true, Date, nullptr },
    };
    for (const auto& c : cases) {
        std::string text;
        // A refused serial must leave text empty: 2958466 is one day past 9999-12-31. Date drops
        // the fraction, so 45371.75 stays on the 20th, while DateTime rounds to the second, so
        // 45371.999999999 carries into the 21st.
        const bool shown = appendSerialText(c.serial, c.date1904, c.kind, text);
        EXPECT_EQ(shown, c.text != nullptr) << c.serial;
        EXPECT_EQ(text, c.text == nullptr ? "" : c.text) << c.serial << (c.date1904 ? " (1904)" : "");
    }
    // The 1904 count starts 1,462 days after the 1900 one: 43909 + 1462 = 45371.
    EXPECT_EQ(serial1900(43909, true), 45371);
}

} // namespace
