/*
 * Compares two ways of building a rowset: RowsetText, which takes cells as raw column texts and
 * numbers, and ado::RowsetXmlWriter, which takes typed values. Both get the same fields and rows,
 * and their finished bytes must be equal. The tests also cover cells that must be refused without
 * a trace and a text large enough to outgrow its first buffer.
 */
#include "installation/backend/RowsetFields.h"
#include "installation/backend/RowsetText.h"

#include "platform/ado/Decimal.h"
#include "platform/ado/RowsetXml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tests address these fields by position: 0 is n, 1 amount with four decimals, 2 at, 3 name
// with at most eight characters. Changing the order or the sizes changes what the rows below
// prove.
std::vector<ado::FieldDef> fields()
{
    using namespace backend::rowset;
    return {integer("n"), numeric("amount", 4), dateTime("at"), text("name", 8)};
}

// Cells written from a statement's column texts read as the rowset writer's from values.
TEST(BackendRowsetTextTest, CellsFromColumnTextsAreTheRowsetWritersBytes)
{
    struct Row {
        qint64 n;
        qint64 mantissa;
        std::string at;
        QDateTime atValue;
        std::string name;
    };
    // A mantissa of -123456789012 at scale 4 stands for -12345678.9012. The dates come bare, with
    // a "T" and with a blank before the time, and the names hold markup characters, control
    // characters that XML permits and a character outside the basic plane.
    const Row rows[] = {
        {0, 0, "2024-03-15", QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC), ""},
        {-42, -123456789012, "2024-02-29T23:59:59", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC), "a'b\"<&>"},
        {2147483647, 5, "0001-01-01 00:00:01", QDateTime(QDate(1, 1, 1), QTime(0, 0, 1), Qt::UTC), "\t\r\n债券𠀋"},
    };
    backend::RowsetText text(fields());
    ado::RowsetXmlWriter writer(fields());
    for (const Row& row : rows) {
        text.beginRow();
        text.integer(0, row.n);
        text.decimal(1, row.mantissa, 4);
        ASSERT_TRUE(text.dateTime(2, row.at)) << row.at;
        ASSERT_TRUE(text.text(3, row.name)) << row.name;
        text.endRow();
        writer.beginRow();
        writer.setValue(0, row.n);
        writer.setValue(1, QVariant::fromValue(ado::Decimal(row.mantissa, 4)));
        writer.setValue(2, row.atValue);
        writer.setValue(3, QString::fromStdString(row.name));
        writer.endRow();
    }
    // A row of nulls.
    text.beginRow();
    // No cell is set between begin and end, which must read as null in every field on both sides.
    text.endRow();
    writer.beginRow();
    writer.endRow();
    EXPECT_EQ(text.finish(), writer.finish());
}

TEST(BackendRowsetTextTest, ValuesThatCannotBeCellsAreRefusedAndLeaveNothing)
{
    const std::string refusedDates[] = {"", "2024-3-15", "2024-02-30", "2023-02-29", "0000-01-01", "2024-13-01",
        "2024-03-15T24:00:00", "2024-03-15T10:60:00", "2024-03-15X10:00:00", "2024-03-15T10:00", "soon"};
    // The length of 3 is needed, as the literal alone would end at its NUL. Then come a control
    // character, a lone lead byte, an encoded surrogate, U+FFFE, and two texts of nine characters
    // where eight are allowed.
    const std::string refusedTexts[] = {std::string("a\0b", 3), "\x01", "\xC3", "\xED\xA0\x80", "\xEF\xBF\xBE",
        "123456789", "债券债券债券债券债"};
    backend::RowsetText text(fields());
    // Receives only the accepted cell, so equal bytes at the end show that the refused ones left
    // nothing behind in the other.
    backend::RowsetText untouched(fields());
    text.beginRow();
    untouched.beginRow();
    for (const std::string& date : refusedDates)
        EXPECT_FALSE(text.dateTime(2, date)) << date;
    for (const std::string& value : refusedTexts)
        EXPECT_FALSE(text.text(3, value)) << value;
    // Eight characters but 24 bytes in UTF-8: the field's size counts characters, not bytes.
    EXPECT_TRUE(text.text(3, "债券债券债券债券"));
    EXPECT_TRUE(untouched.text(3, "债券债券债券债券"));
    text.endRow();
    untouched.endRow();
    EXPECT_EQ(text.finish(), untouched.finish());
}

// Far past the room made at first, each row with a text refused (and rolled back) before the
// cells written.
TEST(BackendRowsetTextTest, ATextGrownManyTimesKeepsTheRowsetWritersBytes)
{
    constexpr int Rows = 20000;
    backend::RowsetText text(fields());
    ado::RowsetXmlWriter writer(fields());
    for (int n = 0; n < Rows; ++n) {
        const std::string name = "债" + std::to_string(n % 1000);
        text.beginRow();
        // The last field is tried first and refused; writing field 0 after it works only if the
        // refusal takes back all it had begun.
        ASSERT_FALSE(text.text(3, "far too long for the field"));
        text.integer(0, n);
        // For n = 3 the mantissa is -30021, which is -3.0021 at scale 4.
        text.decimal(1, -qint64(n) * 10007, 4);
        ASSERT_TRUE(text.dateTime(2, "2024-03-15 10:00:00"));
        ASSERT_TRUE(text.text(3, name));
        text.endRow();
        writer.beginRow();
        writer.setValue(0, n);
        writer.setValue(1, QVariant::fromValue(ado::Decimal(-qint64(n) * 10007, 4)));
        writer.setValue(2, QDateTime(QDate(2024, 3, 15), QTime(10, 0), Qt::UTC));
        writer.setValue(3, QString::fromStdString(name));
        writer.endRow();
    }
    const QByteArray written = text.finish();
    // More than 1048576 bytes, which makes sure the text has really grown far before the two are
    // compared.
    EXPECT_GT(written.size(), 16 * 64 * 1024);
    EXPECT_EQ(written, writer.finish());
}

} // namespace
