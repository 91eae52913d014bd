/*
 * Checks how dBASE tables come back as rows of text. writeTradeTable builds a small table with
 * shapelib, using encode to turn Chinese texts into the table's own bytes, and the tests hand its
 * path to WorkbookReader with an empty query. A table must be closed before it is read, which
 * DbfPtr sees to at the end of its scope. Other tests check the choice of codec directly,
 * overwrite the table with damaged bytes and start a read that is already cancelled.
 */
#include "WorkbookTestFiles.h"

#include "installation/workbook/DbfReader.h"

#include <QFile>

#include <shapefil.h>

#include <iconv.h>

namespace {

using workbook::WorkbookReader;
using workbooktest::columnTexts;
using workbooktest::fieldNames;
using workbooktest::readOk;
using workbooktest::TempFolder;

// Goes through UTF-8 and iconv. The checks are EXPECT because gtest's ASSERT needs a function
// returning void, so a failed conversion marks the test but does not stop it.
QByteArray encode(const QString& text, const char* codePage)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open(codePage, "UTF-8");
    EXPECT_NE(cd, iconv_t(-1));
    QByteArray out(utf8.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char* dst = out.data();
    size_t outLeft = size_t(out.size());
    EXPECT_NE(iconv(cd, &in, &inLeft, &dst, &outLeft), size_t(-1));
    iconv_close(cd);
    // iconv counts outLeft down by what it writes. For 名称 the buffer is 6 * 4 + 4 = 28 bytes,
    // GB18030 takes 4 and outLeft ends at 24, so 28 - 24 = 4 bytes stay.
    out.truncate(out.size() - int(outLeft));
    return out;
}

// Closing also writes out the pending record and the header, so the table is complete on disk only
// after this has run.
struct DbfCloser {
    void operator()(DBFInfo* dbf) const { DBFClose(dbf); }
};
using DbfPtr = std::unique_ptr<DBFInfo, DbfCloser>;

// A table as a Chinese back office exports one: GB18030 texts, a Chinese field name, a
// deleted record and blank values.
QString writeTradeTable(const TempFolder& dir)
{
    const QString path = dir.path(QStringLiteral("成交.dbf"));
    DbfPtr dbf(DBFCreateEx(QFile::encodeName(path).constData(), "LDID/122"));
    EXPECT_TRUE(dbf);
    // The order of these calls fixes the field indexes 0 to 7 that the writes below use, and index
    // 2 by which the damage test finds TZLX.
    DBFAddNativeFieldType(dbf.get(), "RQ", 'D', 8, 0);
    DBFAddNativeFieldType(dbf.get(), "CJBM", 'C', 20, 0);
    DBFAddNativeFieldType(dbf.get(), "TZLX", 'N', 2, 0);
    DBFAddNativeFieldType(dbf.get(), "ZTBH", 'N', 12, 0);
    DBFAddNativeFieldType(dbf.get(), "JE", 'N', 15, 2);
    DBFAddNativeFieldType(dbf.get(), "DM", 'N', 6, 2);
    DBFAddNativeFieldType(dbf.get(), "BZ", 'L', 1, 0);
    DBFAddNativeFieldType(dbf.get(), encode(QStringLiteral("名称"), "GB18030").constData(), 'C', 40, 0);
    // A negative tzlx marks a record whose four numbers are all written as nulls, and a null name
    // does the same for the last field.
    const struct {
        const char* rq;
        const char* cjbm;
        int tzlx;
        double ztbh;
        double je;
        double dm;
        char bz;
        const char16_t* name;
    } records[] = {
        {"20240105", "CJ0001", 5, 1001, 1234.5, 5, 'T', u"交易性金融资产"},
        {"20240105", "DELETED", 0, 1, 1, 1, 'F', u"删除"},
        {"", "CJ0003", -1, -1, -1, -1, '?', nullptr},
        {"19991231", "  CJ0004  ", 0, 123456789012.0, -0.05, 5.5, 'F', u"持仓"},
    };
    int i = 0;
    for (const auto& r : records) {
        // Dates are written as they stand in the file: the library's typed writer takes numbers only.
        DBFWriteAttributeDirectly(dbf.get(), i, 0, const_cast<char*>(r.rq));
        DBFWriteStringAttribute(dbf.get(), i, 1, r.cjbm);
        if (r.tzlx >= 0) {
            DBFWriteIntegerAttribute(dbf.get(), i, 2, r.tzlx);
            DBFWriteDoubleAttribute(dbf.get(), i, 3, r.ztbh);
            DBFWriteDoubleAttribute(dbf.get(), i, 4, r.je);
            DBFWriteDoubleAttribute(dbf.get(), i, 5, r.dm);
        } else {
            DBFWriteNULLAttribute(dbf.get(), i, 2);
            DBFWriteNULLAttribute(dbf.get(), i, 3);
            DBFWriteNULLAttribute(dbf.get(), i, 4);
            DBFWriteNULLAttribute(dbf.get(), i, 5);
        }
        DBFWriteLogicalAttribute(dbf.get(), i, 6, r.bz);
        if (r.name)
            DBFWriteStringAttribute(dbf.get(), i, 7, encode(QString::fromUtf16(r.name), "GB18030").constData());
        else
            DBFWriteNULLAttribute(dbf.get(), i, 7);
        ++i;
    }
    // Deleting only sets the record's flag and leaves its bytes in the file, so the reader itself
    // has to pass over it: four records written, three rows expected.
    DBFMarkRecordDeleted(dbf.get(), 1, 1);
    return path;
}

// Every value is its text: numbers as their plain decimal, dates yyyy-MM-dd, logicals T or F.
TEST(DbfRead, EmptyQueryGivesAllRecordsWithTheTablesFields)
{
    TempFolder dir;
    const QString path = writeTradeTable(dir);
    const auto rows = readOk(QString(), path);
    ASSERT_TRUE(rows);
    EXPECT_EQ(fieldNames(*rows), QStringList({"RQ", "CJBM", "TZLX", "ZTBH", "JE", "DM", "BZ", QStringLiteral("名称")}));
    // Numbers, dates and logicals are declared as text too, not only the character fields.
    for (int f = 0; f < rows->fieldCount(); ++f)
        EXPECT_EQ(rows->field(f).type, ado::adVarWChar) << f;
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(columnTexts(*rows, 0), QStringList({"2024-01-05", "<null>", "1999-12-31"}));
    // The spaces written around CJ0004 are gone, while texts from an Excel sheet keep theirs.
    EXPECT_EQ(columnTexts(*rows, 1), QStringList({"CJ0001", "CJ0003", "CJ0004"}));
    EXPECT_EQ(columnTexts(*rows, 2), QStringList({"5", "<null>", "0"}));
    EXPECT_EQ(columnTexts(*rows, 3), QStringList({"1001", "<null>", "123456789012"}));
    // The field has two decimals, yet 1234.5 comes back without a closing zero, and the null is
    // told apart from a number.
    EXPECT_EQ(columnTexts(*rows, 4), QStringList({"1234.5", "<null>", "-0.05"}));
    EXPECT_EQ(columnTexts(*rows, 5), QStringList({"5", "<null>", "5.5"}));
    EXPECT_EQ(columnTexts(*rows, 6), QStringList({"T", "<null>", "F"}));
    EXPECT_EQ(columnTexts(*rows, 7), QStringList({QStringLiteral("交易性金融资产"), "<null>", QStringLiteral("持仓")}));
}

// The user may pick "成交.Dbf": the table is found whatever the letter case of its extension.
TEST(DbfRead, ExtensionInAnyLetterCase)
{
    TempFolder dir;
    const QString written = writeTradeTable(dir);
    const QString renamed = dir.path(QStringLiteral("成交.Dbf"));
    ASSERT_TRUE(QFile::rename(written, renamed));
    const auto rows = readOk(QString(), renamed);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->rowCount(), 3);
}

TEST(DbfRead, TextsFollowTheTablesCodePage)
{
    TempFolder dir;
    const QString path = dir.path(QStringLiteral("west.dbf"));
    {
        // The inner block closes the table before the read below.
        DbfPtr dbf(DBFCreateEx(QFile::encodeName(path).constData(), "LDID/3"));
        ASSERT_TRUE(dbf);
        DBFAddNativeFieldType(dbf.get(), "NAME", 'C', 20, 0);
        // In CP1252 é is the single byte E9. Decoded as GB18030 it would join with the following d
        // into one Chinese character, so a wrong codec cannot pass unnoticed.
        DBFWriteStringAttribute(dbf.get(), 0, 0, encode(QStringLiteral("Crédit Agricole"), "CP1252").constData());
    }
    const auto rows = readOk(QString(), path);
    ASSERT_TRUE(rows);
    EXPECT_EQ(columnTexts(*rows, 0), QStringList({QStringLiteral("Crédit Agricole")}));

    // The code page comes either as LDID and the header's number or as a plain name or number.
    // Simplified Chinese ones give GB18030, which includes GBK, and so does an empty name.
    const struct {
        const char* reported;
        const char* codec;
    } codecs[] = {
        {"LDID/122", "GB18030"},
        {"LDID/77", "GB18030"},
        {"LDID/87", "GB18030"},
        {"LDID/3", "CP1252"},
        {"LDID/201", "CP1251"},
        {"LDID/250", "GB18030"},
        {"", "GB18030"},
        {"UTF-8", "UTF-8"},
        {"936", "GB18030"},
        {"1252", "CP1252"},
        {"GBK", "GB18030"},
        {"65001", "UTF-8"},
    };
    for (const auto& c : codecs)
        EXPECT_EQ(workbook::dbfTextCodec(c.reported), QByteArray(c.codec)) << c.reported;
}

TEST(DbfRead, DamagedTablesAndBadValuesFail)
{
    TempFolder dir;
    const QString path = writeTradeTable(dir);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray whole = file.readAll();

    // The first record's TZLX holds letters instead of digits.
    int tzlxOffset = 0;
    {
        DbfPtr dbf(DBFOpen(QFile::encodeName(path).constData(), "rb"));
        ASSERT_TRUE(dbf);
        // Within the record TZLX starts after the flag, RQ and CJBM: 1 + 8 + 20 = 29.
        tzlxOffset = dbf->nHeaderLength + dbf->panFieldOffset[2]; // offsets count the deletion flag
    }
    QByteArray bad = whole;
    // Two bytes replace two, so the later fields and records stay where they were and only this
    // value is wrong.
    bad.replace(tzlxOffset, 2, "xy");
    // A record takes 105 bytes, so cutting 30 off the end lands inside the last one. Twenty bytes
    // are less than the 32 of the fixed dBASE header. The message for a bad value counts records
    // from 1.
    const struct {
        const char* name;
        QByteArray bytes;
        const char16_t* message;
    } cases[] = {
        {"records cut off", whole.left(whole.size() - 30), u"记录不完整"},
        {"header only", whole.left(20), u"dBASE"},
        {"letters in a number", bad, u"第 1 条记录的字段“TZLX”的值无效：“xy”"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the file first keeps a short case from ending in bytes of the one before. The
        // flush is needed because the file stays open here while the reader goes by its path.
        file.resize(0);
        file.seek(0);
        file.write(c.bytes);
        file.flush();
        const auto result = WorkbookReader::read(QString(), path);
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.error.contains(QString::fromUtf16(c.message))) << result.error.toStdString();
    }
}

// The dBASE reader does not look at the flag itself; a cancel during it imports nothing all the same.
TEST(DbfRead, CancelledReadGivesNoRows)
{
    TempFolder dir;
    const QString path = writeTradeTable(dir);
    // The flag is set before the read begins, so the outcome does not depend on timing.
    const workbook::CancelFlag cancel{true};
    const auto result = WorkbookReader::read(QString(), path, &cancel);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error, workbook::readCancelled(path));
}

} // namespace
