// The .xlsx reader over workbooks that openpyxl, LibreOffice and libxlsxwriter wrote
// (tests/fixtures/workbooks/make_xlsx_fixtures.sh), and over damaged and oversized packages
// made here.

#include "WorkbookTestFiles.h"

#include "installation/workbook/CellText.h"
#include "installation/workbook/ReadError.h"
#include "installation/workbook/WorkbookQuery.h"
#include "installation/workbook/XlsxReader.h"

#include <QFile>

#include <xlsxwriter.h>
#include <zip.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace workbook;
using workbooktest::columnTexts;
using workbooktest::fixture;
using workbooktest::ImportQuery;
using workbooktest::readOk;
using workbooktest::TempFolder;

// Reads .xlsx files from fixtures, from libxlsxwriter and from hand-made zip packages, and
// compares the cells or the error text with what is expected. Cell tests go through readCells,
// which parses the query, calls readXlsxCells and turns the cells into lines such as "B3
// Text:IMP-1"; cellName supplies the address. Tests of errors, cancelling and final rows go
// through WorkbookReader instead, the way the import does. Package builds a small valid workbook
// whose parts a test changes before save writes them out.
QString cellName(int row, int col)
{
    QString letters;
    // Column letters have no zero digit, hence the c - 1 in both places. For col 27, c is 28: 27 %
    // 26 gives B, then c becomes 1 and gives A, so the name is AB.
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// Each cell as "B3 Text:IMP-1", at its place in the sheet: its kind and the text the import
// makes of it.
QStringList describe(const SheetCells& sheet, const CellRange& range)
{
    // Indexed by the cell's kind, so the order must follow the enum's values; a kind added there
    // needs its name at the same place here.
    static const char* const kinds[] = {"?", "Whole", "Number", "Text", "Date", "DateTime", "Time", "Boolean", "Error"};
    QStringList found;
    CellTextBuffer buffer;
    for (const XlsCell& c : sheet.cells) {
        const std::string_view text = cellText(c, buffer);
        // Cells count from the corner of the queried range, so the range's first row and column
        // are added back. The text is copied into a QString before the next cell uses the buffer
        // again.
        found << QStringLiteral("%1 %2:%3").arg(cellName(c.row + range.firstRow, c.col + range.firstCol), QLatin1String(kinds[c.kind]), QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    return found;
}

// One cell a line, so that a failure shows the cells.
std::string lines(const QStringList& cells)
{
    return cells.join(QLatin1Char('\n')).toStdString();
}

// A ReadError becomes a test failure with its message and an empty result, so the caller's
// comparison fails as well and the test goes on.
std::string readCells(const QString& file, const QString& query = ImportQuery)
{
    const SheetQuery q = parseSheetQuery(query);
    try {
        return lines(describe(readXlsxCells(file, q), q.range));
    } catch (const ReadError& e) {
        ADD_FAILURE() << e.message().toStdString();
        return {};
    }
}

// Cells without content do not appear: row 6 has none, and F7 alone stands for row 7. Blanks
// around a text are kept, a date typed as text stays Text, and large whole numbers are written
// without an exponent. The sheet "other" holds nothing but WRONG, so reading it by mistake shows
// at once.
TEST(XlsxRead, OpenpyxlCellsOfTheFirstSheetWhateverSheetIsActive)
{
    EXPECT_EQ(readCells(fixture("openpyxl_trades.xlsx")),
        lines({
            "A2 Date:2024-03-20",
            "B2 Text:IMP-1",
            "C2 Number:5",
            "D2 Number:2",
            "E2 Text:M&<1>\"'",
            "F2 Number:103",
            "A3 DateTime:2024-03-20 09:30:15",
            "B3 Text:  IMP-2 ",
            "C3 Number:0",
            "D3 Number:100000000000000",
            "E3 Number:99.99",
            "F3 Number:0",
            "A4 Text:2024/3/20",
            "B4 Text:IMP-3",
            "C4 Number:0.1",
            "D4 Number:20261221000123",
            "E4 Boolean:TRUE",
            "F4 Number:203",
            "A5 Date:2024-03-21",
            "B5 Text:IMP-4",
            "C5 Time:09:30:00",
            "D5 Number:-2.5",
            "E5 Number:5",
            "F5 Number:0",
            "F7 Text:last",
        }));
    // Another sheet by its name, in any letter case.
    EXPECT_EQ(readCells(fixture("openpyxl_trades.xlsx"), QStringLiteral("select * from [other$]")), lines({"A1 Text:WRONG", "A2 Text:WRONG"}));
}

// A formula cell takes its kind from the stored result. An empty text result is still a cell, so
// E3 appears as "Text:" with nothing after it.
TEST(XlsxRead, LibreOfficeStoredFormulaResultsAndRichText)
{
    EXPECT_EQ(readCells(fixture("libreoffice_formulas.xlsx")),
        lines({
            "A2 Date:2024-03-20",
            "B2 Text:IMP-3",
            "C2 Number:5",
            "D2 Number:2",
            "E2 Text:M",
            "F2 Number:103",
            "G2 Error:#DIV/0!",
            "A3 Date:2024-03-20",
            "B3 Boolean:TRUE",
            "C3 Number:0.3",
            "D3 Number:100000000000000",
            "E3 Text:",
            "F3 Error:#N/A",
            "G3 DateTime:2024-03-20 09:30:00",
        }));
    // Runs with different fonts join into one text, and a line break inside the cell survives.
    EXPECT_EQ(readCells(fixture("libreoffice_rich.xlsx")),
        lines({QStringLiteral("A2 Text:IMP-粗体-1"), QStringLiteral("B2 Text:两行\n文字"), "C2 Number:42"}));
}

TEST(XlsxRead, DatesOfThe1904DateSystem)
{
    const SheetQuery query = parseSheetQuery(ImportQuery);
    const SheetCells sheet = readXlsxCells(fixture("openpyxl_1904.xlsx"), query);
    const QStringList cells = describe(sheet, query.range);
    // The lines below index into the list, so a short result must stop the test here. Row 2 fills
    // places 0 to 5, which makes place 6 cell A3.
    ASSERT_EQ(cells.size(), 12);
    EXPECT_EQ(cells[0], "A2 Date:2024-03-20");
    EXPECT_EQ(cells[6], "A3 DateTime:1904-01-01 12:00:00");
    // The number is the serial of the 1900 system whatever the workbook's.
    EXPECT_EQ(sheet.cells[0].number, 45371);
}

// A package made here from its parts, for what no writer produces.
class Package {
public:
    // Builds the smallest chain the reader can follow: the root relationships lead to the
    // workbook, its rId1 leads through the workbook's relationships to sheet1.xml. A test breaks
    // or extends one link and leaves the others valid.
    Package()
    {
        parts["_rels/.rels"] = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                               R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
        parts["xl/workbook.xml"] = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                                   R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
        parts["xl/_rels/workbook.xml.rels"] = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                                              R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";
        sheet("<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>");
    }

    // Replaces the whole sheet part. The rows are put in as raw XML without any check, which lets
    // a test write addresses, values and nesting that no writer would.
    void sheet(const std::string& rows)
    {
        parts["xl/worksheets/sheet1.xml"] = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows
            + "</sheetData></worksheet>";
    }

    QString save(const TempFolder& dir) const
    {
        const QString path = dir.path(QStringLiteral("made.xlsx"));
        QFile::remove(path);
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return the path.
        EXPECT_NE(archive, nullptr);
        for (const auto& [name, text] : parts) {
            // The source only points at the text, as the last argument 0 leaves ownership here,
            // and libzip reads it no sooner than zip_close. The loop therefore binds by reference
            // to the strings in parts, which outlive the archive; a copy local to the loop would
            // be gone by then.
            zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
            EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
        }
        EXPECT_EQ(zip_close(archive), 0);
        return path;
    }

    std::map<std::string, std::string> parts;
};

// Goes through WorkbookReader, where a failure arrives as text in the result and not as an
// exception, so the message checked is the one the import gets.
QString readError(const QString& file)
{
    const auto result = WorkbookReader::read(ImportQuery, file);
    EXPECT_FALSE(result.ok());
    return result.error;
}

TEST(XlsxRead, DamagedAndOversizedPackagesAreRefusedNamingTheFile)
{
    TempFolder dir;
    struct Case {
        const char* name;
        std::function<void(Package&)> change;
        const char16_t* message;
    };
    // Limits are passed by the least step where that matters: row 1048577 is one past 1,048,576,
    // and XFE is 24 * 676 + 6 * 26 + 5 = 16,385, one past XFD. The twenty-digit row number does
    // not fit in 64 bits and must be reported as too large, not wrap round to a small row. The 17
    // MB of spaces compress to very little, so the cap has to count inflated bytes.
    const Case cases[] = {
        {"row past the last", [](Package& p) { p.sheet("<row r=\"1048577\"><c><v>1</v></c></row>"); }, u"1,048,576 行"},
        {"column past XFD", [](Package& p) { p.sheet("<row r=\"2\"><c r=\"XFE2\"><v>1</v></c></row>"); }, u"16,384 列"},
        {"huge row number", [](Package& p) { p.sheet("<row r=\"99999999999999999999\"/>"); }, u"1,048,576 行"},
        {"rows out of order", [](Package& p) { p.sheet("<row r=\"3\"/><row r=\"2\"/>"); }, u"第 2 行不在前一行之后"},
        {"cell outside its row", [](Package& p) { p.sheet("<row r=\"2\"><c r=\"A3\"><v>1</v></c></row>"); }, u"A3"},
        {"shared string missing", [](Package& p) { p.sheet("<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c></row>"); }, u"单元格 B2 的值无效"},
        {"number that is none", [](Package& p) { p.sheet("<row r=\"2\"><c r=\"C2\"><v>1,5</v></c></row>"); }, u"单元格 C2 的值无效"},
        {"sheet cut off", [](Package& p) { p.parts["xl/worksheets/sheet1.xml"].resize(60); }, u"文件不完整"},
        {"nesting without end",
            [](Package& p) {
                std::string deep;
                // Each pass wraps one more element around the last, giving 300 levels against a
                // limit of 256.
                for (int i = 0; i < 300; ++i)
                    deep = "<x>" + deep + "</x>";
                p.sheet("<row r=\"2\"><c r=\"A2\"><v>" + deep + "</v></c></row>");
            },
            u"元素嵌套超过 256 层"},
        {"document type", [](Package& p) { p.parts["xl/worksheets/sheet1.xml"].insert(0, "<!DOCTYPE x>"); }, u"文档类型声明"},
        {"sheet part missing", [](Package& p) { p.parts.erase("xl/worksheets/sheet1.xml"); }, u"缺少这一部分"},
        {"no sheets", [](Package& p) { p.parts.erase("xl/_rels/workbook.xml.rels"); }, u"工作簿中没有工作表"},
        {"workbook inflating past its cap", [](Package& p) { p.parts["xl/workbook.xml"] += std::string(17 << 20, ' '); }, u"超过 16 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new package for each case, so that one case's damage does not reach the next.
        Package package;
        c.change(package);
        const QString file = package.save(dir);
        const QString error = readError(file);
        EXPECT_TRUE(error.contains(QString::fromUtf16(c.message))) << error.toStdString();
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
    }

    // Plain text under an .xlsx name: the reader must judge the content, not the extension.
    QFile notZip(dir.path(QStringLiteral("notes.xlsx")));
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    notZip.write("这不是工作簿");
    notZip.close();
    EXPECT_TRUE(readError(notZip.fileName()).contains(QStringLiteral("不是 Excel 工作簿（.xlsx），或文件已损坏（不是 zip 压缩格式）")))
        << readError(notZip.fileName()).toStdString();
    // A workbook with a password, or an .xls named .xlsx: a compound file.
    const QString xls = dir.path(QStringLiteral("old.xlsx"));
    ASSERT_TRUE(QFile::copy(fixture("crashes-freexl.xls"), xls));
    EXPECT_TRUE(readError(xls).contains(QStringLiteral("有密码保护，或是 Excel 97-2003 工作簿"))) << readError(xls).toStdString();
}

TEST(XlsxRead, PrefixedNamesInlineStringsEscapesAndPhoneticRuns)
{
    TempFolder dir;
    // The 16 taken from the size below is the length of "</Relationships>", so the new
    // relationship lands just before the closing tag. Its target starts with a slash and counts
    // from the package root, not from the folder xl.
    Package package;
    package.parts["xl/_rels/workbook.xml.rels"].insert(package.parts["xl/_rels/workbook.xml.rels"].size() - 16,
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/xl/sharedStrings.xml"/>)");
    package.parts["xl/sharedStrings.xml"] = "<x:sst xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                            "<x:si><x:r><x:t>東</x:t></x:r><x:r><x:t>京</x:t></x:r><x:rPh sb=\"0\" eb=\"2\"><x:t>とうきょう</x:t></x:rPh></x:si>"
                                            "<x:si><x:t>a_x000D_b_x005F_x0041_</x:t></x:si></x:sst>";
    package.sheet("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c>"
                  "<c r=\"C2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> in&amp;line_x005F_x0041_ </t></is></c>"
                  "<c r=\"D2\" t=\"d\"><v>2024-03-20T09:30:00</v></c><c t=\"e\"><v>#REF!</v></c><c r=\"F2\"/></row>"
                  "<row><c><v>&#49;e3</v></c></row>");
    // The phonetic run is left out of the first text. _x005F_ stands for an underscore and its
    // result is not decoded again, so _x005F_x0041_ gives _x0041_ and not A. The cell without an
    // address follows D2 and becomes E2, and the row without a number follows row 2. F2 has no
    // value and is dropped. &#49; is the digit 1, so A3 holds 1e3.
    EXPECT_EQ(readCells(package.save(dir)),
        lines({QStringLiteral("A2 Text:東京"), "B2 Text:a\rb_x0041_", "C2 Text: in&line_x0041_ ", "D2 DateTime:2024-03-20 09:30:00",
            "E2 Error:#REF!", "A3 Number:1000"}));
}

// The scanner passes bytes on as the file has them; the cells keep their promise of well-formed
// UTF-8, as the rows do.
TEST(XlsxRead, IllFormedUtf8InTextsBecomesReplacementCharacters)
{
    TempFolder dir;
    // The byte FF cannot occur in UTF-8. It is placed in a shared, an inline, a formula and an
    // error text, as each is stored differently in the file. The formula's literal is split after
    // \xFF because the f behind it would count as another hex digit.
    Package package;
    package.parts["xl/_rels/workbook.xml.rels"].insert(package.parts["xl/_rels/workbook.xml.rels"].size() - 16,
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)");
    package.parts["xl/sharedStrings.xml"] = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>s\xFFs</t></si></sst>";
    package.sheet("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>i\xFFi</t></is></c>"
                  "<c r=\"C2\" t=\"str\"><f>X()</f><v>f\xFF"
                  "f</v></c><c r=\"D2\" t=\"e\"><v>#\xFF</v></c></row>");
    const SheetQuery query = parseSheetQuery(ImportQuery);
    const SheetCells sheet = readXlsxCells(package.save(dir), query);
    std::vector<std::string> texts;
    // Takes the bytes by pointer and length, straight from the cells, so no conversion to QString
    // can hide an ill-formed byte. The sheet must stay alive while they are read.
    for (const XlsCell& c : sheet.cells)
        texts.emplace_back(c.text, c.length);
    EXPECT_EQ(texts, (std::vector<std::string>{"s\uFFFDs", "i\uFFFDi", "f\uFFFDf", "#\uFFFD"}));

    // The same file once more through the import: row 0 is sheet row 2, so column 2 of it is C2.
    const auto rows = readOk(ImportQuery, package.save(dir));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->utf8(0, 2), "f\uFFFDf");
}

// Past the 65,535 rows of the old format, to the sheet's last row; a range that ends sooner is kept.
TEST(XlsxRead, TheImportRangeRunsToTheSheetsLastRow)
{
    TempFolder dir;
    const QString path = dir.path(QStringLiteral("long.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    // libxlsxwriter counts rows from 0, so each cell of column A holds its own sheet row number,
    // from A2 with 2 to A70000 with 70000.
    for (int r = 1; r < 70000; ++r)
        worksheet_write_number(sheet, lxw_row_t(r), 0, r + 1, nullptr);
    // Row 99999 counted from 0 is B100000, far beyond the numbers; the rows between are empty but
    // must still be counted.
    worksheet_write_string(sheet, 99999, 1, "last", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    const auto rows = readOk(ImportQuery, path);
    ASSERT_TRUE(rows);
    // Sheet rows 2 to 100000 make 99,999 rows. Result row 69998 is therefore sheet row 70000.
    ASSERT_EQ(rows->rowCount(), 99999);
    EXPECT_EQ(rows->value(69998, 0).toString(), QStringLiteral("70000"));
    EXPECT_EQ(rows->value(99998, 1).toString(), QStringLiteral("last"));
    EXPECT_EQ(readCells(path, QStringLiteral("select * from [$A65533:B65534]")), lines({"A65533 Number:65533", "A65534 Number:65534"}));
}

TEST(XlsxRead, ACancelledReadGivesNoRows)
{
    // Set before the read starts, so the outcome does not depend on timing.
    const workbook::CancelFlag cancel{true};
    const auto result = WorkbookReader::read(ImportQuery, fixture("openpyxl_trades.xlsx"), &cancel);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error, readCancelled(fixture("openpyxl_trades.xlsx")));
}

TEST(XlsxRead, TheImportReadsTheTextsOfTheFirstSheet)
{
    const auto rows = readOk(ImportQuery, fixture("openpyxl_trades.xlsx"));
    ASSERT_TRUE(rows);
    // Sheet rows 2 to 7: the empty row 6 counts because F7 follows it. Column B has nothing in the
    // last two rows, which gives the two nulls.
    EXPECT_EQ(rows->rowCount(), 6);
    EXPECT_EQ(lines(columnTexts(*rows, 1)), lines({"IMP-1", "  IMP-2 ", "IMP-3", "IMP-4", "<null>", "<null>"}));
}

} // namespace
