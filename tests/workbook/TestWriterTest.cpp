// The test writer's workbooks read back alike in an independent reader (xlrd), so the reader
// tests do not rest on the writer and FreeXL agreeing by accident.

#include "WorkbookTestFiles.h"

#include "tests/support/Biff8TestWriter.h"

#include <QFileInfo>
#include <QProcess>

namespace {

using testsupport::Biff8TestWriter;
using workbooktest::TempFolder;

// One line per sheet: its name, then per cell "kind|value" (xlrd's cell kinds: 0 empty,
// 1 text, 2 number, 3 date), tab-separated, rows separated by " / ".
const char* const dumpScript = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
def shown(cell):
    if cell.ctype == 3:
        when = xlrd.xldate.xldate_as_datetime(cell.value, book.datemode)
        if cell.value < 1:
            return '3|' + when.strftime('%H:%M:%S')
        return '3|' + when.strftime('%Y-%m-%d' if cell.value == int(cell.value) else '%Y-%m-%d %H:%M:%S')
    if cell.ctype == 2:
        return '2|%g' % cell.value
    return '%d|%s' % (cell.ctype, cell.value)
for sheet in book.sheets():
    rows = [chr(9).join(shown(c) for c in sheet.row(r)) for r in range(sheet.nrows)]
    print(sheet.name + ': ' + ' / '.join(rows))
)";

// Writes the same two sheets in each form, has the Python script print them and compares the
// printed lines, so all forms must give identical output.
TEST(TestWriter, WorkbooksReadAlikeInAnIndependentReader)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    // A missing xlrd fails the test instead of skipping it, since otherwise the check could drop
    // out unnoticed. The import ends with exit code 0 only when the module is there.
    ASSERT_TRUE(QFileInfo(python).isExecutable() && QProcess::execute(python, {"-c", "import xlrd"}) == 0)
        << "the independent reader is missing: python3-xlrd for /usr/bin/python3";

    const struct {
        const char* name;
        Biff8TestWriter::Version version;
        bool miniStream;
    } forms[] = {
        {"BIFF8", Biff8TestWriter::Version::Biff8, false},
        {"BIFF5", Biff8TestWriter::Version::Biff5, false},
        {"BIFF8 in the mini stream", Biff8TestWriter::Version::Biff8, true},
    };
    TempFolder dir;
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        Biff8TestWriter w(form.version);
        w.setSmallStreamInMiniStream(form.miniStream);
        w.addSheet(QStringLiteral("成交"));
        w.setText(0, 0, QStringLiteral("日期"));
        w.setInlineText(0, 1, QStringLiteral("银行间 回购"));
        w.setWholeNumber(0, 2, -5);
        // The script prints numbers with %g, which keeps six significant digits. 1234.25 just
        // fits; a longer number would come out rounded.
        w.setNumber(0, 3, 1234.25);
        w.setDate(1, 0, QDate(2024, 1, 5));
        w.setDateTime(1, 1, QDateTime(QDate(2024, 1, 5), QTime(10, 30, 15)));
        // A time alone is a fraction of a day, here 9.25 / 24 or about 0.385. Being below 1, it
        // takes the script's branch that prints no date.
        w.setTime(1, 2, QTime(9, 15, 0));
        // xlrd leaves out formatted blanks by default and fills rows up to the sheet's width, so
        // this cell shows as "0|", just like the cells never written in the third row.
        w.setBlank(1, 3);
        w.setFormula(2, 0, 42);
        w.addSheet(QStringLiteral("Second"));
        w.setText(0, 0, QStringLiteral("x"));
        const QString file = dir.path(QStringLiteral("check.xls"));
        ASSERT_TRUE(w.save(file));

        QProcess process;
        process.start(python, {"-c", dumpScript, file});
        ASSERT_TRUE(process.waitForFinished(60000));
        // An exception in the script gives a nonzero exit code, and its traceback becomes the
        // failure message.
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // print ends the last sheet with a line break too, which would otherwise add an empty line
        // to the list.
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QStringList expected = {
            QStringLiteral("成交: 1|日期\t1|银行间 回购\t2|-5\t2|1234.25"
                           " / 3|2024-01-05\t3|2024-01-05 10:30:15\t3|09:15:00\t0|"
                           " / 2|42\t0|\t0|\t0|"),
            QStringLiteral("Second: 1|x"),
        };
        EXPECT_EQ(lines, expected);
    }
}

} // namespace
