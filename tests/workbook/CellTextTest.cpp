// The one rule by which a cell becomes the text the import reads.

#include "installation/workbook/CellText.h"
#include "installation/workbook/ReadError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace workbook;
using namespace workbook::xlscells;

std::string textOf(Kind kind, double number, std::int32_t whole = 0)
{
    XlsCell cell;
    cell.kind = kind;
    cell.number = number;
    cell.whole = whole;
    CellTextBuffer buffer;
    return std::string(cellText(cell, buffer));
}

TEST(CellText, NumbersDatesAndBooleans)
{
    // Numbers as the shortest text that reads back the same, never with an exponent; serials
    // of the 1900 system, its 29 February 1900 included; serials no date has as numbers.
    const struct {
        Kind kind;
        double number;
        const char* text;
    } cases[] = {
        {Number, 5, "5"},
        {Number, 100000000000000, "100000000000000"},
        {Number, 20261221000123, "20261221000123"},
        {Number, 1e20, "100000000000000000000"},
        {Number, 0.1, "0.1"},
        {Number, 99.99, "99.99"},
        {Number, 1e-7, "0.0000001"},
        {Number, -0.0, "0"},
        {Date, 45371, "2024-03-20"},
        {Date, 45371.75, "2024-03-20"},
        {Date, 1, "1900-01-01"},
        {Date, 59, "1900-02-28"},
        {Date, 60, "1900-02-29"},
        {Date, 61, "1900-03-01"},
        {Date, 2958465, "9999-12-31"},
        {DateTime, 45371 + (9 * 3600 + 30 * 60 + 15) / 86400.0, "2024-03-20 09:30:15"},
        {DateTime, 45371 + 0.99999999, "2024-03-21 00:00:00"},
        {Time, 0.5, "12:00:00"},
        {Time, 45371.25, "06:00:00"},
        {Date, 0, "0"},
        {DateTime, -3.5, "-3.5"},
        {Date, 2958466, "2958466"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.kind, c.number), c.text) << "kind " << int(c.kind) << ", " << c.number;
    EXPECT_EQ(textOf(Whole, 0, -42), "-42");
    EXPECT_EQ(textOf(Boolean, 0, 1), "TRUE");
    EXPECT_EQ(textOf(Boolean, 0, 0), "FALSE");
    // Every double fits the buffer.
    EXPECT_EQ(textOf(Number, -1.7976931348623157e308).size(), 310u);
    EXPECT_EQ(textOf(Number, 4.9406564584124654e-324).size(), 326u);
}

TEST(CellText, DbaseDecimals)
{
    const struct {
        const char* text;
        const char* plain; // nullptr: no number
    } cases[] = {
        {"5.00", "5"},
        {"5.50", "5.5"},
        {"-0.50", "-0.5"},
        {"+7", "7"},
        {"007", "7"},
        {".5", "0.5"},
        {"-0.00", "0"},
        {"123456789012345678901", "123456789012345678901"},
        {"0", "0"},
        {"5.", "5"},
        {"1e5", nullptr},
        {"--1", nullptr},
        {".", nullptr},
        {"", nullptr},
        {"1 000", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto plain = decimalText(c.text);
        if (c.plain == nullptr)
            EXPECT_FALSE(plain.has_value());
        else
            EXPECT_EQ(plain.value_or(QStringLiteral("<none>")), QString::fromLatin1(c.plain));
    }
}

// An error result goes out only in a row the import would send: that row is refused with the
// cell named; in a row with an empty cell among the six, or beyond them, it reads as null.
TEST(CellText, ErrorResultsRefuseOnlyARowTheImportWouldSend)
{
    static const char errorText[] = "#N/A";
    static const char code[] = "CJ1";
    auto sheetWith = [](int errorColumn, bool full) {
        SheetCells sheet;
        for (int c = 0; c < 8; ++c) {
            XlsCell cell;
            cell.row = 0;
            cell.col = c;
            if (c == errorColumn) {
                cell.kind = Error;
                cell.text = errorText;
                cell.length = 4;
            } else if (c == 4 && !full) {
                continue;
            } else {
                cell.kind = Text;
                cell.text = code;
                cell.length = 3;
            }
            sheet.cells.push_back(cell);
        }
        return sheet;
    };
    const CellRange range{1, 0, 65534, 255};
    try {
        sheetRows(sheetWith(3, true), range, QStringLiteral("book.xls"));
        ADD_FAILURE() << "an error in a full row was sent";
    } catch (const ReadError& e) {
        EXPECT_TRUE(e.message().contains(u"D2 单元格")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u"#N/A")) << e.message().toStdString();
    }
    const auto incomplete = sheetRows(sheetWith(3, false), range, QStringLiteral("book.xls"));
    EXPECT_TRUE(incomplete->isNull(0, 3));
    const auto beyond = sheetRows(sheetWith(6, true), range, QStringLiteral("book.xls"));
    EXPECT_TRUE(beyond->isNull(0, 6));
    EXPECT_EQ(beyond->value(0, 5).toString(), QStringLiteral("CJ1"));
}

// The rows reach the last row and the fields the last column that hold a value (an error
// result counts, an empty text does not); cells between are null, each value its cell's text.
TEST(CellText, SheetRowsSpanTheCellsThatHoldValues)
{
    static const char code[] = "CJ1";
    static const char error[] = "#REF!";
    const auto cell = [](int row, int col, Kind kind, const char* text = nullptr) {
        XlsCell c;
        c.row = row;
        c.col = col;
        c.kind = kind;
        c.whole = 7;
        c.number = 45371.5;
        c.text = text;
        c.length = text == nullptr ? 0 : std::uint32_t(std::strlen(text));
        return c;
    };
    SheetCells sheet;
    sheet.cells = {cell(0, 1, Whole), cell(0, 9, Text, ""), cell(2, 0, Text, code), cell(2, 2, DateTime), cell(2, 3, Error, error),
        cell(3, 5, Text, "")};
    const auto rows = sheetRows(sheet, {1, 0, 65534, 255}, QStringLiteral("book.xls"));
    ASSERT_EQ(rows->rowCount(), 3);
    ASSERT_EQ(rows->fieldCount(), 4);
    EXPECT_EQ(rows->field(3).name, QStringLiteral("F4"));
    const char* const expected[3][4] = {{nullptr, "7", nullptr, nullptr}, {}, {"CJ1", nullptr, "2024-03-20 12:00:00", nullptr}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << ", field " << c);
            EXPECT_EQ(rows->isNull(r, c), expected[r][c] == nullptr);
            if (expected[r][c] != nullptr) {
                EXPECT_EQ(rows->utf8(r, c), expected[r][c]);
            }
        }
    }
}

} // namespace
