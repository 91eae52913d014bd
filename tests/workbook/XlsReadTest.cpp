/*
 * Checks what the reader makes of Excel sheets whose content is known cell by cell. Each test
 * fills a Biff8TestWriter, saves it into a temporary folder and reads the file through
 * WorkbookReader, then compares texts column by column. Together they settle which rows and fields
 * a range yields, how each kind of cell turns into text, and that the workbook's form makes no
 * difference. The writer counts rows and columns from 0 while queries use sheet addresses, so cell
 * (1, 0) is A2.
 */
#include "WorkbookTestFiles.h"

#include "tests/support/Biff8TestWriter.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <functional>

namespace {

using testsupport::Biff8TestWriter;
using workbook::WorkbookReader;
using workbooktest::columnTexts;
using workbooktest::fieldNames;
using workbooktest::ImportQuery;
using workbooktest::readOk;
using workbooktest::TempFolder;

// Takes UTF-16 literals, so that Chinese texts can be listed without a QStringLiteral around each.
QStringList list(std::initializer_list<const char16_t*> texts)
{
    QStringList out;
    for (const char16_t* t : texts)
        out << QString::fromUtf16(t);
    return out;
}

// The import's layout: headings in row 1, then date, trade code, investment type, account
// set, fifth value and position class.
TEST(XlsRead, ImportRangeGivesEveryRowOfTheRangeUpToTheLastUsedOne)
{
    TempFolder dir;
    Biff8TestWriter w;
    w.addSheet(QStringLiteral("拆分"));
    // These stand in row 1, which ImportQuery leaves out. The fields are therefore expected as F1
    // to F6 and not under these names.
    const char16_t* headings[] = {u"日期", u"成交编号", u"投资类型", u"账套", u"mbb", u"持仓分类"};
    for (int c = 0; c < 6; ++c)
        w.setText(0, c, QString::fromUtf16(headings[c]));
    // complete row
    w.setDate(1, 0, QDate(2024, 1, 5));
    w.setText(1, 1, QStringLiteral("CJ0001"));
    w.setWholeNumber(1, 2, 5);
    w.setWholeNumber(1, 3, 1001);
    w.setText(1, 4, QStringLiteral("x"));
    w.setWholeNumber(1, 5, 0);
    // incomplete row: no position class
    w.setDate(2, 0, QDate(2024, 1, 5));
    w.setText(2, 1, QStringLiteral("CJ0002"));
    // row 4 left empty; row 5 blank-padded
    w.setDate(4, 0, QDate(2024, 1, 6));
    w.setText(4, 1, QStringLiteral("  CJ0003 "));
    // A zero is a value, not an empty cell, and must come back as "0" whichever of the two number
    // calls wrote it.
    w.setNumber(4, 2, 0);
    w.setWholeNumber(4, 3, 1002);
    w.setText(4, 4, QStringLiteral(" "));
    w.setText(4, 5, QStringLiteral("  103  "));
    // formatted but empty cells below the data are no rows
    w.setBlank(7, 0);
    // Rows 8 and 10 hold only formatting. If they counted, the read would give nine rows instead
    // of four.
    w.setBlank(9, 5);
    ASSERT_TRUE(w.save(dir.path(QStringLiteral("import.xls"))));

    const auto rows = readOk(ImportQuery, dir.path(QStringLiteral("import.xls")));
    ASSERT_TRUE(rows);
    EXPECT_EQ(fieldNames(*rows), QStringList({"F1", "F2", "F3", "F4", "F5", "F6"}));
    // Rows 2 to 5 of the sheet. The empty row 4 is kept as a row of nulls, so a row's index still
    // tells its place in the sheet: index 3 is row 5.
    ASSERT_EQ(rows->rowCount(), 4);
    EXPECT_EQ(columnTexts(*rows, 0), QStringList({"2024-01-05", "2024-01-05", "<null>", "2024-01-06"}));
    EXPECT_EQ(columnTexts(*rows, 1), QStringList({"CJ0001", "CJ0002", "<null>", "  CJ0003 "}));
    EXPECT_EQ(columnTexts(*rows, 2), QStringList({"5", "<null>", "<null>", "0"}));
    EXPECT_EQ(columnTexts(*rows, 3), QStringList({"1001", "<null>", "<null>", "1002"}));
    // The single space stays a text and does not turn into a null.
    EXPECT_EQ(columnTexts(*rows, 4), QStringList({"x", "<null>", "<null>", " "}));
    EXPECT_EQ(columnTexts(*rows, 5), QStringList({"0", "<null>", "<null>", "  103  "}));
    for (int f = 0; f < rows->fieldCount(); ++f)
        EXPECT_EQ(rows->field(f).type, ado::adVarWChar) << f;
}

// Each cell becomes its own text, whatever else its column holds.
TEST(XlsRead, EachCellIsReadAsTheTextItShows)
{
    using Fill = std::function<void(Biff8TestWriter&)>;
    // Each fill writes column A of a fresh workbook, and texts lists what the rows must read as
    // from row 1 down.
    const struct {
        const char* name;
        Fill fill;
        QStringList texts;
    } cases[] = {
        {"whole numbers, RK or not",
            [](Biff8TestWriter& w) {
                w.setWholeNumber(0, 0, 5);
                // The same value written by the other call must give the same text, without a
                // decimal point.
                w.setNumber(1, 0, 5);
                w.setNumber(2, 0, -42);
            },
            {"5", "5", "-42"}},
        {"whole numbers beyond 32 bits",
            [](Biff8TestWriter& w) {
                // Far beyond the range of a 32-bit integer, and it must appear in full without an
                // exponent.
                w.setNumber(0, 0, 20240105000123.0);
                w.setWholeNumber(1, 0, 7);
            },
            {"20240105000123", "7"}},
        {"fractions with whole numbers",
            [](Biff8TestWriter& w) {
                w.setNumber(0, 0, 5.25);
                w.setWholeNumber(1, 0, 5);
                // A double holds -0.1 only approximately, so the text must be the short form and
                // not a row of stray digits.
                w.setNumber(2, 0, -0.1);
            },
            {"5.25", "5", "-0.1"}},
        {"dates",
            [](Biff8TestWriter& w) {
                w.setDate(0, 0, QDate(2024, 2, 29));
                w.setDate(1, 0, QDate(1999, 12, 31));
            },
            {"2024-02-29", "1999-12-31"}},
        {"dates with date-times",
            [](Biff8TestWriter& w) {
                // The time shows only in the cell that has one: the plain date below keeps its
                // short form, although both share a column.
                w.setDateTime(0, 0, QDateTime(QDate(2024, 1, 5), QTime(9, 30, 15)));
                w.setDate(1, 0, QDate(2024, 1, 6));
            },
            {"2024-01-05 09:30:15", "2024-01-06"}},
        {"times",
            [](Biff8TestWriter& w) {
                w.setTime(0, 0, QTime(14, 5, 0));
            },
            {"14:05:00"}},
        {"mixed kinds become texts",
            [](Biff8TestWriter& w) {
                // No kind may win for the column as a whole. A reader that settled on one type per
                // column would lose or reshape the cells of the others.
                w.setText(0, 0, QStringLiteral("abc"));
                w.setWholeNumber(1, 0, 5);
                w.setNumber(2, 0, 5.25);
                w.setNumber(3, 0, 20240105000123.0);
                w.setDate(4, 0, QDate(2024, 1, 5));
                w.setDateTime(5, 0, QDateTime(QDate(2024, 1, 5), QTime(9, 30, 15)));
                w.setTime(6, 0, QTime(14, 5, 0));
            },
            {"abc", "5", "5.25", "20240105000123", "2024-01-05", "2024-01-05 09:30:15", "14:05:00"}},
        {"numbers stored as text stay text",
            [](Biff8TestWriter& w) {
                // Leading and closing zeros have to survive, so these texts must not pass through
                // a number on the way.
                w.setText(0, 0, QStringLiteral("005"));
                w.setInlineText(1, 0, QStringLiteral("5.250"));
            },
            {"005", "5.250"}},
        {"blanks are nulls",
            [](Biff8TestWriter& w) {
                // A formatted blank in row 1 and a cell never written in row 2 both read as nulls.
                // The number in row 3 is what makes the first two rows count.
                w.setBlank(0, 0);
                w.setWholeNumber(2, 0, 1);
            },
            {"<null>", "<null>", "1"}},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Biff8TestWriter w;
        c.fill(w);
        const QString file = dir.path(QStringLiteral("types.xls"));
        ASSERT_TRUE(w.save(file));
        // The range allows 100 rows, but the result ends at the last used one, so its length must
        // equal that of the expected list.
        const auto rows = readOk(QStringLiteral("select * from [$A1:A100]"), file);
        ASSERT_TRUE(rows);
        EXPECT_EQ(columnTexts(*rows, 0), c.texts);
    }
}

// Both workbook versions, small ones in the compound file's mini stream as well.
TEST(XlsRead, ChineseTextsReadAlikeFromEveryWorkbookForm)
{
    TempFolder dir;
    // BIFF5 stores texts as bytes in a code page and BIFF8 as Unicode, so the same characters take
    // different ways through the reader.
    const struct {
        const char* name;
        Biff8TestWriter::Version version;
        bool miniStream;
    } forms[] = {
        {"BIFF8", Biff8TestWriter::Version::Biff8, false},
        {"BIFF5", Biff8TestWriter::Version::Biff5, false},
        {"BIFF8 in the mini stream", Biff8TestWriter::Version::Biff8, true},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        Biff8TestWriter w(form.version);
        // A compound file keeps streams below 4096 bytes in a mini stream with sectors of 64
        // bytes, which is a separate path to the workbook's data.
        w.setSmallStreamInMiniStream(form.miniStream);
        w.addSheet(QStringLiteral("成交"));
        w.setText(0, 0, QStringLiteral("交易性金融资产"));
        w.setInlineText(1, 0, QStringLiteral("银行间 质押式回购"));
        w.setText(2, 0, QStringLiteral("ABC"));
        // The Chinese file name and the sheet name in the query are part of the check too.
        const QString file = dir.path(QStringLiteral("导入数据.xls"));
        ASSERT_TRUE(w.save(file));
        const auto rows = readOk(QStringLiteral("select * from [成交$A1:B3]"), file);
        ASSERT_TRUE(rows);
        EXPECT_EQ(columnTexts(*rows, 0), list({u"交易性金融资产", u"银行间 质押式回购", u"ABC"}));
    }
}

// Texts beyond one record's size continue in the next record; every one must come back whole.
TEST(XlsRead, LargeStringTableReadsBack)
{
    TempFolder dir;
    Biff8TestWriter w;
    // Two texts in each row make 6000 different ones, far more than the 8224 bytes that one BIFF8
    // record can hold.
    const int count = 3000;
    for (int r = 0; r < count; ++r) {
        // One column needs two bytes per character and the other can do with one. Where a text is
        // split, the next record states the width again, and a reader that missed this would
        // garble the rest.
        w.setText(r, 0, QStringLiteral("成交编号-%1").arg(r));
        w.setText(r, 1, QStringLiteral("code-%1-").arg(r).repeated(3));
    }
    const QString file = dir.path(QStringLiteral("big.xls"));
    ASSERT_TRUE(w.save(file));
    const auto rows = readOk(QStringLiteral("select * from [$A1:IU65535]"), file);
    ASSERT_TRUE(rows);
    // Has to hold before the loop, which indexes both lists up to count.
    ASSERT_EQ(rows->rowCount(), count);
    const QStringList first = columnTexts(*rows, 0);
    const QStringList second = columnTexts(*rows, 1);
    for (int r = 0; r < count; ++r) {
        ASSERT_EQ(first[r], QStringLiteral("成交编号-%1").arg(r));
        ASSERT_EQ(second[r], QStringLiteral("code-%1-").arg(r).repeated(3));
    }
}

TEST(XlsRead, RangeAndSheetChooseTheCells)
{
    TempFolder dir;
    Biff8TestWriter w;
    w.addSheet(QStringLiteral("First"));
    w.setText(0, 0, QStringLiteral("first sheet"));
    w.addSheet(QStringLiteral("Second"));
    // Each cell holds its own address, row 2 and column 2 giving "C3", so a wrong offset shows in
    // the text itself.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            w.setText(r, c, QStringLiteral("%1%2").arg(QChar(u'A' + c)).arg(r + 1));
    const QString file = dir.path(QStringLiteral("sheets.xls"));
    ASSERT_TRUE(w.save(file));

    // Fields are numbered from the range's first column, so D is F1 in the third case. That case
    // also finds the sheet in another letter case and ends at E5, the last used cell. An empty
    // query reads the whole first sheet.
    const struct {
        const char* query;
        QStringList fields;
        QStringList firstColumn;
        QStringList lastColumn;
    } cases[] = {
        {"select * from [$A1:IU65535]", {"F1"}, {"first sheet"}, {"first sheet"}},
        {"select * from [Second$B2:C3]", {"F1", "F2"}, {"B2", "B3"}, {"C2", "C3"}},
        {"select * from [second$D4:IU65535]", {"F1", "F2"}, {"D4", "D5"}, {"E4", "E5"}},
        {"select * from [Second$]", {"F1", "F2", "F3", "F4", "F5"}, {"A1", "A2", "A3", "A4", "A5"},
            {"E1", "E2", "E3", "E4", "E5"}},
        {"", {"F1"}, {"first sheet"}, {"first sheet"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto rows = readOk(QString::fromLatin1(c.query), file);
        ASSERT_TRUE(rows);
        EXPECT_EQ(fieldNames(*rows), c.fields);
        EXPECT_EQ(columnTexts(*rows, 0), c.firstColumn);
        // Checking the last field as well as the first pins down both edges of the range.
        EXPECT_EQ(columnTexts(*rows, rows->fieldCount() - 1), c.lastColumn);
    }
}

// A formula cell reads as its stored result, in the range or not.
TEST(XlsRead, FormulaCellsGiveTheirStoredResults)
{
    TempFolder dir;
    const QString file = dir.path(QStringLiteral("formula.xls"));
    // Both rounds save to the same file, the second replacing the first.
    for (bool miniStream : {false, true}) {
        SCOPED_TRACE(miniStream ? "mini stream" : "sectors");
        Biff8TestWriter w;
        w.setSmallStreamInMiniStream(miniStream);
        w.addSheet(QStringLiteral("Other"));
        // Stands on a sheet that the query does not ask for and must not affect the read.
        w.setFormula(5, 5, 1);
        w.addSheet(QStringLiteral("Data"));
        w.setFormula(0, 0, 42);
        w.setText(1, 0, QStringLiteral("CJ0001"));
        w.setFormula(2, 2, 5.5);
        ASSERT_TRUE(w.save(file));

        const auto rows = readOk(QStringLiteral("select * from [Data$A1:IU65535]"), file);
        ASSERT_TRUE(rows);
        // Row 3 has a value only in column C, so column A ends in a null.
        EXPECT_EQ(columnTexts(*rows, 0), QStringList({"42", "CJ0001", "<null>"}));
        EXPECT_EQ(columnTexts(*rows, 2), QStringList({"<null>", "<null>", "5.5"}));
    }
}

TEST(XlsRead, CancelledReadGivesNoRows)
{
    TempFolder dir;
    const QString file = dir.path(QStringLiteral("cancel.xls"));
    Biff8TestWriter w;
    w.setText(0, 0, QStringLiteral("CJ0001"));
    ASSERT_TRUE(w.save(file));
    // Set before the read starts, so the reader must notice it whatever the size of the file. The
    // result is a failure with the cancel message, not an empty set of rows.
    const workbook::CancelFlag cancel{true};
    const auto result = WorkbookReader::read(ImportQuery, file, &cancel);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error, workbook::readCancelled(file));
}

// Fewer columns than the import needs still read; the fields stop at the last used column.
TEST(XlsRead, FieldsEndAtTheLastUsedColumn)
{
    TempFolder dir;
    const QString file = dir.path(QStringLiteral("narrow.xls"));
    Biff8TestWriter w;
    w.setText(1, 0, QStringLiteral("2024-01-05"));
    w.setText(1, 2, QStringLiteral("5"));
    // E2 is formatted but empty, so the fields end at C. B2 was never written, yet its column
    // counts because a used one follows.
    w.setBlank(1, 4);
    ASSERT_TRUE(w.save(file));
    const auto rows = readOk(ImportQuery, file);
    ASSERT_TRUE(rows);
    EXPECT_EQ(fieldNames(*rows), QStringList({"F1", "F2", "F3"}));
    EXPECT_EQ(rows->rowCount(), 1);

    // The only cell lies above the range. That is no failure: the read succeeds with no rows and
    // still has a field, as column A is in use.
    Biff8TestWriter empty;
    empty.setText(0, 0, QStringLiteral("heading only"));
    ASSERT_TRUE(empty.save(file));
    const auto none = readOk(ImportQuery, file);
    ASSERT_TRUE(none);
    EXPECT_EQ(fieldNames(*none), QStringList({"F1"}));
    EXPECT_EQ(none->rowCount(), 0);
}

} // namespace
