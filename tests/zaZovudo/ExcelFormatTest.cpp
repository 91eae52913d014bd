// The grid's display formats as Excel number formats.

#include "installation/zaZovudo/ExcelFormat.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* pattern;
    const char* excel;
};

TEST(ExcelFormatTest, NumberPatternsKeepWhatTheGridShows)
{
    const Case cases[] = {
        {"####,0.00", "#,##0.00"}, // the trade list's amounts
        {"#,##0.00", "#,##0.00"},
        {"0.00", "0.00"},
        {"#.##", "#.##"},
        {"0,000", "0,000"}, // four minimum digits stay, grouping too
        {"00000,", "00,000"}, // a trailing ',' groups; it must not divide by 1000
        {"0.00,00", "#,##0.0000"}, // a ',' anywhere asks for grouping
        {"0.0.0", "0.00"}, // only the first '.' counts
        {"0.00E+00", "0.00E+00"},
        {"0%", "0\"%\""}, // literal in the pattern, a percentage in Excel
        {"'￥'#,0.00", "\"￥\"#,##0.00"},
        {"0.00\"元\"", "0.00\"元\""},
        {"0;(0)", "0;\"(\"0\")\""},
        {"0.00;;'零'", "0.00;-0.00;\"零\""}, // empty negative section: the positive one with '-'
        {"0.00;-0.00;", "0.00;\"-\"0.00;0.00"}, // empty zero section: the positive one
        {"", ""}, // general
        {"'a\"b'0", "\"a\"\\\"\"b\"0"}, // a double quote inside a literal
    };
    for (const Case& c : cases)
        EXPECT_EQ(reports::excelNumberFormat(QString::fromUtf8(c.pattern)), QString::fromUtf8(c.excel)) << c.pattern;
}

TEST(ExcelFormatTest, DatePatternsUseExcelsLettersAndTheChineseLocalesForms)
{
    const Case cases[] = {
        {"yyyy-mm-dd", "yyyy-mm-dd"},
        {"yy/m/d", "yy-m-d"},
        {"hh:nn:ss", "hh:mm:ss"},
        {"h:mm", "h:mm"}, // minutes right after the hour
        {"ss.zzz", "ss.000"},
        {"ddddd", "yyyy-mm-dd"},
        {"dddddd", "yyyy\"年\"m\"月\"d\"日\""},
        {"c", "yyyy-mm-dd hh:mm:ss"},
        {"t", "hh:mm"},
        {"tt", "hh:mm:ss"},
        {"h:nn am/pm", "h:mm AM/PM"},
        {"yyyy'年'mm'月'", "yyyy\"年\"mm\"月\""},
        {"yyyy年mmm", "yyyy\"年\"m\"月\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reports::excelDateFormat(QString::fromUtf8(c.pattern)), QString::fromUtf8(c.excel)) << c.pattern;
}

} // namespace
