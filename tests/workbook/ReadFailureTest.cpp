/*
 * Checks that a read which cannot succeed ends in a message and not in a crash or an empty result.
 * The first test prepares one unsuitable file per case and looks for the telling part of the
 * message. The others read a fixture known to be damaged, and then smallWorkbook cut short or with
 * single bytes changed, each time written to disk by writeFile and read back through
 * WorkbookReader.
 */
#include "WorkbookTestFiles.h"

#include "tests/support/Biff8TestWriter.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <sys/stat.h>

namespace {

using testsupport::Biff8TestWriter;
using workbook::WorkbookReader;
using workbooktest::TempFolder;

// The date, text and number stand in the second row, so the query from A2 finds data when the
// bytes are whole.
QByteArray smallWorkbook()
{
    Biff8TestWriter w;
    w.addSheet(QStringLiteral("Sheet1"));
    w.setText(0, 0, QStringLiteral("日期"));
    w.setDate(1, 0, QDate(2024, 1, 5));
    w.setText(1, 1, QStringLiteral("CJ0001"));
    w.setNumber(1, 2, 5.25);
    return w.toBytes();
}

// Opening for writing empties an existing file, and the bytes are on disk once the QFile goes out
// of scope. A failed ASSERT leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ReadFailure, EveryFailureSaysWhatIsWrong)
{
    using Make = std::function<void(const QString&)>;
    const struct {
        const char* name;
        const char* fileName;
        Make make;
        const char* query;
        const char16_t* message;
        // False where the message is not required to contain the path.
        bool namesFile = true;
    } cases[] = {
        {"missing file", "missing.xls", [](const QString&) {}, "select * from [$A2:IU65535]", u"文件不存在"},
        {"folder", "folder.xls", [](const QString& p) { QDir().mkpath(p); }, "select * from [$A2:IU65535]", u"文件夹"},
        {"named pipe", "pipe.xls", [](const QString& p) { ASSERT_EQ(mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
            "select * from [$A2:IU65535]", u"不是普通文件"},
        {"no file name", "", [](const QString&) {}, "select * from [$A2:IU65535]", u"没有指定", false},
        {"text file renamed", "notes.xls", [](const QString& p) { writeFile(p, "日期,成交编号\n2024-01-05,CJ1\n"); },
            "select * from [$A2:IU65535]", u"不是 Excel 工作簿"},
        {"empty file", "empty.xls", [](const QString& p) { writeFile(p, {}); }, "select * from [$A2:IU65535]",
            u"不是 Excel 工作簿"},
        {"xlsx renamed", "new.xls", [](const QString& p) { writeFile(p, QByteArray("PK\x03\x04", 4) + QByteArray(600, 'z')); },
            "select * from [$A2:IU65535]", u".xlsx"},
        {"compound file of another program", "other.xls",
            [](const QString& p) { writeFile(p, testsupport::compoundFile(QStringLiteral("WordDocument"), QByteArray(5000, 'w'))); },
            "select * from [$A2:IU65535]", u"不是 Excel 工作簿"},
        {"truncated workbook", "cut.xls", [](const QString& p) { writeFile(p, smallWorkbook().left(3000)); },
            "select * from [$A2:IU65535]", u"已损坏"},
        {"no such sheet", "book.xls", [](const QString& p) { writeFile(p, smallWorkbook()); }, "select * from [Third$A1:B2]",
            u"没有名为“Third”的工作表"},
        {"unsupported query", "book.xls", [](const QString& p) { writeFile(p, smallWorkbook()); },
            "select F1 from [Sheet1$]", u"不支持的查询", false},
        {"query on a dBASE table", "table.dbf", [](const QString& p) { writeFile(p, "x"); }, "select * from [$A2:IU65535]",
            u"dBASE 文件不支持查询", false},
        {"text file as dBASE table", "table.DBF", [](const QString& p) { writeFile(p, "rq,cjbm\n2024-01-05,CJ1\n"); }, "",
            u"dBASE"},
    };
    TempFolder dir;
    // Cases may share a file name, as the two with book.xls do, because each make writes its file
    // anew. table.dbf and table.DBF are different files where letter case counts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = *c.fileName ? dir.path(QString::fromUtf8(c.fileName)) : QString();
        c.make(path);
        // A plain open of a pipe for reading waits until somebody writes to it, so the named pipe
        // case would hang if the reader did not refuse it. The dBASE case with a query must
        // complain of the query, although its one byte is no table either.
        const auto result = WorkbookReader::read(QString::fromLatin1(c.query), path);
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.error.contains(QString::fromUtf16(c.message))) << result.error.toStdString();
        if (c.namesFile) {
            EXPECT_TRUE(result.error.contains(path)) << result.error.toStdString();
        }
    }
}

// A damaged workbook on which FreeXL 1.0.6 crashes: a clear message, the caller lives on.
TEST(ReadFailure, WorkbookThatCrashesFreeXlIsAFailedRead)
{
    const QString path = workbooktest::fixture("crashes-freexl.xls");
    ASSERT_TRUE(QFile::exists(path));
    const auto result = WorkbookReader::read(QStringLiteral("select * from [$A1:IU65535]"), path);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(u"已损坏")) << result.error.toStdString();
}

// Whatever the damage, a read ends with rows or a message: cut at many lengths, and single
// bytes overwritten all through the file.
TEST(ReadFailure, DamagedWorkbooksNeverCrash)
{
    TempFolder dir;
    const QString path = dir.path(QStringLiteral("damaged.xls"));
    const QByteArray whole = smallWorkbook();
    // Exactly one of the two must hold: rows without a message or a message without rows. Success
    // with a message fails the check, and so does a failure that says nothing.
    auto check = [&](const QByteArray& bytes) {
        writeFile(path, bytes);
        const auto result = WorkbookReader::read(QStringLiteral("select * from [$A2:IU65535]"), path);
        EXPECT_NE(result.ok(), !result.error.isEmpty()) << result.error.toStdString();
    };
    // Starts with an empty file. The odd step makes the cuts fall at changing places within
    // sectors and records.
    for (int size = 0; size < whole.size(); size += 37)
        check(whole.left(size));
    for (int at = 0; at < whole.size(); at += 5) {
        // Skips an offset when it and the 15 bytes after it are all zero. In the last 15 bytes mid
        // returns fewer than 16, so nothing is skipped there.
        if (whole.mid(at, 16).count('\0') == 16)
            continue; // the stream's padding
        // Where the byte already has this value the workbook stays whole, and check accepts the
        // good read.
        for (char value : {'\x00', '\xFF'}) {
            QByteArray bytes = whole;
            bytes[at] = value;
            check(bytes);
        }
    }
}

} // namespace
