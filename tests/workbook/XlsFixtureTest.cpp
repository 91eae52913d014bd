// Workbooks that other programs wrote (tests/fixtures/workbooks/make_fixtures.sh): xlwt,
// LibreOffice re-saves with stored formula results, and Gnumeric's Excel 95. Each reads as
// the texts its cells show; FreeXL, reading the same files on its own, agrees where it can
// read them at all.

#include "WorkbookTestFiles.h"

#include <QFile>

#include <freexl.h>

namespace {

using workbook::WorkbookReader;
using workbooktest::columnTexts;
using workbooktest::fixture;
using workbooktest::ImportQuery;
using workbooktest::readOk;

// Cuts each row to the six columns that the expected tables below list, since some fixtures have
// more. A narrower sheet gives shorter rows.
QList<QStringList> firstSixColumns(const ado::RowStore& rows)
{
    QList<QStringList> out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < 6 && c < rows.fieldCount(); ++c)
            row << (rows.isNull(r, c) ? QStringLiteral("<null>") : rows.value(r, c).toString());
        out << row;
    }
    return out;
}

// Starts at the sheet's second row, as ImportQuery does, so the headings are not listed. Spaces
// around a text stay, long numbers show no exponent and a logical reads as TRUE.
const QList<QStringList> importRows{
    {"2024-03-20", "IMP-1", "5", "2", "100000000000000", "103"},
    {"2024-03-20", "  IMP-2 ", "0", "2", "0.1", "0"},
    {"2024-03-20", "IMP-3", "0", "2", "20261221000123", "0"},
    {"2024-03-20", "IMP-4", "0", "2", "99.99", "0"},
    {"2024-03-20", "IMP-9", "0", "2", "TRUE", "0"},
    {"2024-03-20", "IMP-1", "5", "2", "2024-03-20 09:30:15", "103"},
    {"2024-03-20", "IMP-2", "0", "2", QStringLiteral("富文本"), "0"},
    {"2024-03-20 09:30:15", "IMP-3", "0", "2", "x", "<null>"},
};

// The two empty rows count because a used one follows. A merged area has its text in the first
// cell only, and the others are nulls.
const QList<QStringList> formulaRows{
    {"2024-03-20", "IMP-1", "5", "2", "42", "103"},
    {"2024-03-20", "IMP-2", "0", "2", "M1", "0"},
    {"2024-03-20", "IMP-3", "0", "2", "TRUE", "0"},
    {"2024-03-20", "IMP-4", "0", "2", "2024-03-20 09:30:15", "0"},
    {"2024-03-20", "IMP-9", "0", "2", "0.25", "0"},
    {"<null>", "<null>", "<null>", "<null>", "<null>", "<null>"},
    {"<null>", "<null>", "<null>", "<null>", "<null>", "<null>"},
    {QStringLiteral("合并的单元格"), "<null>", "<null>", "<null>", "<null>", "<null>"},
};

TEST(XlsFixture, EveryWriterReadsAsTheCellsShow)
{
    const struct {
        const char* file;
        QList<QStringList> rows;
    } cases[] = {
        {"xlwt-import.xls", importRows},
        {"libreoffice-resaved.xls", importRows},
        {"libreoffice-formulas.xls", formulaRows},
        {"gnumeric-excel95.xls", formulaRows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto rows = readOk(ImportQuery, fixture(c.file));
        ASSERT_TRUE(rows);
        const QList<QStringList> read = firstSixColumns(*rows);
        // The files may hold more rows than are listed, and the formula workbooks do. This must
        // stop the test on too few, as the loop below indexes by the expected count.
        ASSERT_GE(read.size(), c.rows.size());
        // Index 0 is row 2 of the sheet, so r + 2 names the row as a spreadsheet shows it.
        for (int r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(read[r], c.rows[r]) << "row " << r + 2;
    }
}

// Six hundred texts, Chinese and not, make a string table that runs over several records.
TEST(XlsFixture, LongStringTableReadsWhole)
{
    for (const char* file : {"libreoffice-formulas.xls", "gnumeric-excel95.xls"}) {
        SCOPED_TRACE(file);
        const auto rows = readOk(ImportQuery, fixture(file));
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->fieldCount(), 8);
        const QStringList remarks = columnTexts(*rows, 7);
        // The 600 remarks follow the eight rows of formulaRows, which makes 608, and the first
        // remark stands at index 8.
        ASSERT_EQ(remarks.size(), 608);
        for (int i = 0; i < 600; ++i) {
            // Odd numbers give Chinese texts and even ones plain Latin, so neighbours differ in
            // script and length: 0 gives "remark 0 " five times, 1 gives "成交说明1-" four times.
            const QString expected = i % 2 ? QStringLiteral("成交说明%1-").arg(i).repeated(4) : QStringLiteral("remark %1 ").arg(i).repeated(5);
            // Stops at the first difference, because one misread text would usually shift all that
            // follow.
            ASSERT_EQ(remarks[8 + i], expected) << i;
        }
    }
}

// The message has to carry the cell, the error value and the file, so that the user can find the
// formula. D7 lies inside the range of ImportQuery.
TEST(XlsFixture, ErrorResultTheImportWouldSendIsRefusedWithTheCellNamed)
{
    const QString file = fixture("libreoffice-formula-error.xls");
    const auto result = WorkbookReader::read(ImportQuery, file);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(u"D7 单元格是公式")) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(u"#DIV/0!")) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(file)) << result.error.toStdString();
}

// FreeXL as an independent reader of the same cells: every text and number it gives is what
// the reader gives (it knows no formula results, and fails on empty texts).
TEST(XlsFixture, FreeXlAgreesOnTheCellsItReads)
{
    // Counts the files FreeXL could open. Those it cannot are passed over, and without the check
    // at the end the test would pass having compared nothing.
    int filesCompared = 0;
    for (const char* name : {"xlwt-import.xls", "libreoffice-resaved.xls", "libreoffice-formulas.xls"}) {
        SCOPED_TRACE(name);
        const QString file = fixture(name);
        // Starts at A1, not A2 as ImportQuery does, so that row and column indexes mean the same
        // cell in both readers.
        const auto rows = readOk(QStringLiteral("select * from [$A1:IU65535]"), file);
        ASSERT_TRUE(rows);
        const void* xls = nullptr;
        if (freexl_open(QFile::encodeName(file).constData(), &xls) != FREEXL_OK || xls == nullptr) {
            freexl_close(xls);
            continue;
        }
        ++filesCompared;
        // The query names no sheet and so reads the first one, which is index 0 here.
        ASSERT_EQ(freexl_select_active_worksheet(xls, 0), FREEXL_OK);
        unsigned int lastRow = 0;
        unsigned short lastCol = 0;
        ASSERT_EQ(freexl_worksheet_dimensions(xls, &lastRow, &lastCol), FREEXL_OK);
        int compared = 0;
        // Both bounds are needed, since the two readers may differ on where the used cells end.
        for (unsigned int r = 0; r < lastRow && int(r) < rows->rowCount(); ++r) {
            for (unsigned short c = 0; c < lastCol && c < rows->fieldCount(); ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(xls, r, c, &v) != FREEXL_OK)
                    continue;
                // A null becomes an empty text, which matches no number, so a value that only
                // FreeXL finds fails the comparison.
                const QString ours = rows->isNull(int(r), c) ? QString() : rows->value(int(r), c).toString();
                switch (v.type) {
                case FREEXL_CELL_INT:
                    EXPECT_EQ(ours, QString::number(v.value.int_value)) << r << "," << c;
                    ++compared;
                    break;
                case FREEXL_CELL_DOUBLE:
                    // Compared as numbers, not as texts. Equality is exact, so the reader's text
                    // must have enough digits to give back the same double.
                    EXPECT_EQ(ours.toDouble(), v.value.double_value) << r << "," << c;
                    ++compared;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    EXPECT_EQ(ours, QString::fromUtf8(v.value.text_value)) << r << "," << c;
                    ++compared;
                    break;
                case FREEXL_CELL_DATE:
                    // FreeXL gives a date as yyyy-mm-dd, ten characters, so only that part of the
                    // reader's text is compared.
                    EXPECT_EQ(ours.left(10), QString::fromUtf8(v.value.text_value)) << r << "," << c;
                    ++compared;
                    break;
                // Other kinds, empty cells among them, are not compared and do not count.
                default:
                    break;
                }
            }
        }
        // Guards against a file that opens but yields hardly any cells to compare.
        EXPECT_GT(compared, 20);
        freexl_close(xls);
    }
    EXPECT_GT(filesCompared, 0);
}

} // namespace
