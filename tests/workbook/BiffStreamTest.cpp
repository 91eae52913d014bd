// The record layer of the .xls reader on hand-made records: texts split over CONTINUE records
// (the width may change at the split), formatting runs and Asian phonetic data skipped wherever
// they fall, and damage reported instead of read past.

#include "WorkbookTestFiles.h"

#include "installation/workbook/BiffStream.h"
#include "installation/workbook/ReadError.h"
#include "tests/support/Biff8TestWriter.h"

#include <QFile>

namespace {

using namespace workbook;

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

void record(QByteArray& stream, quint16 type, const QByteArray& data)
{
    put16(stream, type);
    put16(stream, quint16(data.size()));
    stream += data;
}

QByteArray wide(const QString& text)
{
    QByteArray out;
    for (QChar c : text)
        put16(out, c.unicode());
    return out;
}

// The strings of a string table: the first record's data after the two counts, then each
// CONTINUE record's data.
QList<QByteArray> readStrings(const QList<QByteArray>& parts)
{
    QByteArray stream;
    QByteArray first;
    put32(first, 0);
    put32(first, 0);
    record(stream, 0x00FC, first + parts[0]);
    for (qsizetype i = 1; i < parts.size(); ++i)
        record(stream, 0x003C, parts[i]);
    record(stream, 0x000A, {});

    BiffRecords records(stream, 0);
    BiffRecord sst;
    EXPECT_TRUE(records.next(sst));
    BiffReader in(sst, records);
    in.skip(8);
    QList<QByteArray> strings;
    while (!in.atEnd()) {
        QByteArray utf8;
        in.unicodeString(in.u16(), utf8);
        strings << utf8;
    }
    BiffRecord eof;
    EXPECT_TRUE(records.next(eof));
    EXPECT_EQ(eof.type, 0x000A);
    return strings;
}

TEST(BiffStream, StringsOfEveryFormReadWhole)
{
    QByteArray rich;
    put16(rich, 3);
    rich.append(char(0x08)); // runs follow, 8-bit characters
    put16(rich, 2);
    rich += "abc";
    put32(rich, 0x00010000);
    put32(rich, 0x00020002);

    QByteArray phonetic;
    put16(phonetic, 2);
    phonetic.append(char(0x05)); // phonetic data follows, 16-bit characters
    put32(phonetic, 10);
    phonetic += wide(QStringLiteral("東京"));
    phonetic += QByteArray(10, '\x7F');

    QByteArray empty;
    put16(empty, 0);
    empty.append(char(0));

    // 8-bit characters that go on 16 bits wide in the next record, then runs split over two more.
    QByteArray splitStart;
    put16(splitStart, 6);
    splitStart.append(char(0x08));
    put16(splitStart, 1);
    splitStart += "CJ0";
    QByteArray splitMiddle;
    splitMiddle.append(char(0x01));
    splitMiddle += wide(QStringLiteral("交易性"));
    put16(splitMiddle, 0);
    QByteArray splitEnd;
    put16(splitEnd, 0);

    // The header at the end of a record, every character in the next one.
    QByteArray headerOnly;
    put16(headerOnly, 2);
    headerOnly.append(char(0x00));
    QByteArray charactersAfter;
    charactersAfter.append(char(0x00));
    charactersAfter += "ok";

    const QList<QByteArray> strings = readStrings({rich + phonetic + empty + splitStart, splitMiddle, splitEnd + headerOnly, charactersAfter});
    EXPECT_EQ(strings, (QList<QByteArray>{"abc", QStringLiteral("東京").toUtf8(), "", QStringLiteral("CJ0交易性").toUtf8(), "ok"}));
}

TEST(BiffStream, DamageIsAReadError)
{
    QByteArray tooLong;
    put16(tooLong, 40);
    tooLong.append(char(0));
    tooLong += "short";
    EXPECT_THROW(readStrings({tooLong}), ReadError);

    QByteArray oddWide;
    put16(oddWide, 2);
    oddWide.append(char(0x01));
    oddWide += "abc";
    EXPECT_THROW(readStrings({oddWide}), ReadError);

    QByteArray phoneticPastTheEnd;
    put16(phoneticPastTheEnd, 1);
    phoneticPastTheEnd.append(char(0x04));
    put32(phoneticPastTheEnd, 0xFFFFFFF0u);
    phoneticPastTheEnd += "a";
    EXPECT_THROW(readStrings({phoneticPastTheEnd}), ReadError);

    QByteArray stream;
    put16(stream, 0x0203);
    put16(stream, 14);
    stream += "short";
    BiffRecords records(stream, 0);
    BiffRecord r;
    EXPECT_THROW(records.next(r), ReadError);
}

// Workbook-wide records change every sheet: the 1904 date system shifts every date, an
// unknown Excel 95 code page and a password are refused with a message.
TEST(BiffStream, WorkbookRecordsAreHonoured)
{
    workbooktest::TempFolder dir;
    const QString file = dir.path(QStringLiteral("globals.xls"));
    auto patched = [&](testsupport::Biff8TestWriter::Version version, const QByteArray& from, const QByteArray& to) {
        testsupport::Biff8TestWriter w(version);
        w.setDate(0, 0, QDate(2024, 1, 5));
        w.setText(0, 1, QStringLiteral("CJ1"));
        QByteArray bytes = w.toBytes();
        const qsizetype at = bytes.indexOf(from);
        EXPECT_GE(at, 0);
        bytes.replace(at, from.size(), to);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    const QByteArray dateMode1900("\x22\x00\x02\x00\x00\x00", 6);

    patched(testsupport::Biff8TestWriter::Version::Biff8, dateMode1900, QByteArray("\x22\x00\x02\x00\x01\x00", 6));
    const auto rows = workbooktest::readOk(QStringLiteral("select * from [$A1:B1]"), file);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->value(0, 0).toString(), QStringLiteral("2028-01-06"));

    // The CODEPAGE record (1200 in BIFF8) made a FILEPASS.
    patched(testsupport::Biff8TestWriter::Version::Biff8, QByteArray("\x42\x00\x02\x00\xB0\x04", 6), QByteArray("\x2F\x00\x02\x00\xB0\x04", 6));
    auto result = WorkbookReader::read(QStringLiteral("select * from [$A1:B1]"), file);
    EXPECT_TRUE(result.error.contains(u"密码保护")) << result.error.toStdString();

    const QByteArray biff5CodePage("\x42\x00\x02\x00", 4);
    testsupport::Biff8TestWriter w5(testsupport::Biff8TestWriter::Version::Biff5);
    w5.setText(0, 0, QStringLiteral("x"));
    QByteArray bytes = w5.toBytes();
    const qsizetype at = bytes.indexOf(biff5CodePage);
    ASSERT_GE(at, 0);
    bytes[at + 4] = char(0x39); // code page 12345
    bytes[at + 5] = char(0x30);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    result = WorkbookReader::read(QStringLiteral("select * from [$A1:B1]"), file);
    EXPECT_TRUE(result.error.contains(u"代码页 12345")) << result.error.toStdString();
}

} // namespace
