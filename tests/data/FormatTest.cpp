/*
 * Checks the texts produced from format patterns for doubles, exact decimals and date-times. Each
 * pattern test walks a table of format, value and expected text, and names the failing row through
 * SCOPED_TRACE. The double and decimal tables share patterns such as grouping, sections and
 * exponents, but differ in precision and in the text given for an empty format.
 */
#include "platform/data/FormatFloat.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include <cmath>
#include <limits>

using ado::Decimal;
using data::FormatDateTime;
using data::FormatDecimal;
using data::FormatFloat;

namespace {

struct FloatCase {
    const char* format;
    double value;
    const char* expected;
};

TEST(FormatFloat, PatternLanguage)
{
    // Doubles are rounded from their decimal digits, so 1.005, slightly less than that in binary,
    // still gives 1.01. A section is settled after rounding: -0.001 with two decimals becomes zero
    // and takes the third section. Digits beyond the placeholders go before the first one, so
    // 123456 in 00-00 gives 1234-56. In scientific notation rounding can carry into the exponent:
    // 9.999 would be 10.00 and becomes 1.00E+01. The percent sign is plain text and doesn't scale
    // the value.
    const FloatCase cases[] = {
        // the amounts of the trade list
        {"####,0.00", 1234.5, "1,234.50"},
        {"####,0.00", 1234567.891, "1,234,567.89"},
        {"####,0.00", 123456789012.0, "123,456,789,012.00"},
        {"####,0.00", 100, "100.00"},
        {"####,0.00", 0, "0.00"},
        {"####,0.00", -0.5, "-0.50"},
        {"####,0.00", -1234.565, "-1,234.57"},
        {"####,0.00", 999.995, "1,000.00"},
        {"####,0.00", 0.005, "0.01"},
        {"####,0.00", 1.005, "1.01"}, // rounded as written, not by its binary neighbour
        {"####,0.00", 2.675, "2.68"},
        {"####,0.00", -0.004, "0.00"}, // rounds to zero: no "-0.00"
        // digits and the decimal point
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"#", 0, ""},
        {"0.##", 1, "1"},
        {"0.##", 1.5, "1.5"},
        {"0.##", 1.234, "1.23"},
        {"#.##", 0.5, ".5"},
        {".00", 12.5, "12.50"},
        {"000", 5, "005"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", 12, "12"},
        {"0.0.0", 1.25, "1.25"}, // only the first '.' places the point
        // literals and extra digits in front of the first placeholder
        {"00-00", 1234, "12-34"},
        {"00-00", 123456, "1234-56"},
        {"'$'#,##0.00", 1234.5, "$1,234.50"},
        {"'$'#,##0.00", -1234.5, "-$1,234.50"},
        {"\"a;b\"0", 7, "a;b7"},
        {"0%", 50, "50%"},
        {"0 'E+' 0", 12, "1 E+ 2"},
        // sections
        {"0.00;(0.00);'zero'", 5, "5.00"},
        {"0.00;(0.00);'zero'", -5, "(5.00)"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"0.00;(0.00);'zero'", -0.001, "zero"},
        {"0.00;(0.00)", 0, "0.00"},
        {"0.00;;'zero'", -5, "-5.00"}, // empty negative section: the positive one with '-'
        {"0.0;'neg'", -1, "neg"},
        // scientific notation
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.00E+00", 0.000123, "1.23E-04"},
        {"0.00E-00", 1234.5, "1.23E03"},
        {"0.00e-0", 0.000123, "1.23e-4"},
        {"#.###E+0", 1234, "1.234E+3"},
        {"00.0E+0", 1234.5, "12.3E+2"},
        {"0.00E+00", 9.999, "1.00E+01"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0.00E+00", -1234.5, "-1.23E+03"},
        // general format: empty format or positive section, integer part of more than 18 digits
        {"", 1234.5, "1234.5"},
        {"", 0.1 + 0.2, "0.3"},
        {"", 1e20, "1E20"},
        {"", 0.000001, "1E-6"},
        {"", 0.00001, "0.00001"},
        {"", -2.5, "-2.5"},
        {";0", 3, "3"},
        {"0.00", 1e19, "1E19"},
        {"", 123456789012345678.0, "1.23456789012346E17"},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " / " + std::to_string(c.value));
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected));
    }
}

TEST(FormatFloat, NotANumberAndInfinities)
{
    // These values ignore the pattern, and the infinity keeps its sign.
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), std::nan("")), QStringLiteral("NAN"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), std::numeric_limits<double>::infinity()), QStringLiteral("INF"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), -std::numeric_limits<double>::infinity()), QStringLiteral("-INF"));
}

// A Decimal is built from its digits as an integer and its scale: Decimal(12345000, 4) is
// 1234.5000.
struct DecimalCase {
    const char* format;
    Decimal value;
    const char* expected;
};

TEST(FormatDecimal, RoundsTheExactValueHalfAwayFromZero)
{
    // Rounding happens once, on the exact value: 1.0049999 gives 1.00, whereas going through 1.005
    // first would give 1.01. A carry may add a digit and a separator, as when 999999999999999.999
    // becomes 1,000,000,000,000,000.00. The value -0.000005 without a format stays written out,
    // while the double 0.000001 above turns into 1E-6.
    const DecimalCase cases[] = {
        {"####,0.00", Decimal(12345000, 4), "1,234.50"},
        {"####,0.00", Decimal(1005, 3), "1.01"},
        {"####,0.00", Decimal(-1005, 3), "-1.01"},
        {"####,0.00", Decimal(10049999, 7), "1.00"},
        {"####,0.00", Decimal(-4, 3), "0.00"},
        {"####,0.00", Decimal(123456789012345678, 2), "1,234,567,890,123,456.78"}, // beyond a double's digits
        {"####,0.00", Decimal(999999999999999999, 3), "1,000,000,000,000,000.00"},
        {"0.00;(0.00);'zero'", Decimal(-12, 1), "(1.20)"},
        {"0.00;(0.00);'zero'", Decimal(0, 4), "zero"},
        {"0.000E+00", Decimal(1234567, 2), "1.235E+04"},
        // no format: the exact value without trailing fraction zeros, never an exponent
        {"", Decimal(12345000, 4), "1234.5"},
        {"", Decimal(0, 4), "0"},
        {"", Decimal(-5, 6), "-0.000005"},
        {"", Decimal(123456789012345678, 0), "123456789012345678"},
    };
    for (const DecimalCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " / " + c.value.toString().toStdString());
        EXPECT_EQ(FormatDecimal(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected));
    }
}

struct DateCase {
    const char* format;
    QDateTime value;
    const char* expected;
};

TEST(FormatDateTime, PatternLanguage)
{
    // Single-digit month, day and hour show where a pattern pads with zeros, and 7 milliseconds
    // tell z from zzz.
    const QDateTime morning(QDate(2024, 3, 1), QTime(9, 30, 5, 7), Qt::UTC); // a Friday
    const QDateTime afternoon(QDate(2024, 3, 1), QTime(13, 5), Qt::UTC);
    // Ten past midnight, not midnight itself: the 12-hour clock must show hour 0 as 12, giving
    // 12:10 AM.
    const QDateTime midnight(QDate(2024, 3, 1), QTime(0, 10), Qt::UTC);
    // The time is exactly 00:00, which makes the general format leave it out.
    const QDateTime day(QDate(2024, 12, 31), QTime(0, 0), Qt::UTC);
    // The letter m means month unless it follows an hour, and then it means minutes. An am/pm mark
    // anywhere in the pattern switches h to the 12-hour clock, even when it stands in front: 13:05
    // with ampm h gives hour 1. Quoted text is copied as it is.
    const DateCase cases[] = {
        {"", morning, "2024-03-01 09:30:05"},
        {"c", day, "2024-12-31"}, // midnight: the date only
        {"yyyy-mm-dd hh:nn:ss", morning, "2024-03-01 09:30:05"},
        {"yyyy/m/d", morning, "2024-3-1"}, // '/' is the date separator
        {"yy.mm.dd", morning, "24.03.01"},
        {"hh:mm", morning, "09:30"}, // m right after h: minutes
        {"HH:MM:SS", morning, "09:30:05"},
        {"mmm mmmm", morning, "3月 三月"},
        {"ddd dddd", morning, "周五 星期五"},
        {"ddddd", day, "2024-12-31"},
        {"dddddd", morning, "2024年3月1日"},
        {"t tt", morning, "09:30 09:30:05"},
        {"z zzz", morning, "7 007"},
        {"h:nn am/pm", afternoon, "1:05 pm"},
        {"hh:nn AM/PM", midnight, "12:10 AM"},
        {"h a/p", afternoon, "1 p"},
        {"ampm h", afternoon, "下午 1"},
        {"'day' d", morning, "day 1"},
        {"\"yyyy\" yyyy", morning, "yyyy 2024"},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.format);
        // Formats and results are read as UTF-8 because the month, weekday and half-day names are
        // Chinese.
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected));
    }
    // An invalid date-time gives an empty text, which is how null dates come out blank.
    EXPECT_EQ(FormatDateTime(QString(), QDateTime()), QString());
}

} // namespace
