// Code pages of .dbf tables: every decodable one decodes whatever its bytes expand to, and one
// that cannot be decoded fails the read with its name.

#include "WorkbookTestFiles.h"

#include "installation/workbook/CodePageDecoder.h"
#include "installation/workbook/DbfReader.h"
#include "installation/workbook/ReadError.h"

#include <QFile>

#include <shapefil.h>

namespace {

using workbook::CodePageDecoder;
using workbooktest::columnTexts;
using workbooktest::readOk;
using workbooktest::TempFolder;

// "ஸ்ரீ": one TSCII byte, four UTF-16 units.
const QString Shri = QString::fromUtf16(u"\u0BB8\u0BCD\u0BB0\u0BC0");

// Decodes bytes whose text is longer than they are: in TSCII the byte 0x82 becomes four UTF-16
// units, so 300 bytes give 1200. Bytes that cannot be decoded, and a sequence cut off at the end,
// each become U+FFFD instead of being dropped. The SHIFT_JIS row shows that bytes below 0x80
// cannot be taken as ASCII for every code page: the backslash byte decodes to the yen sign.
TEST(CodePage, ABytesExpansionNeverOutgrowsTheDecodersBuffer)
{
    const struct {
        const char* name;
        const char* codePage;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"four units a byte", "TSCII", QByteArray(300, '\x82'), Shri.repeated(300)},
        // The buffer is exactly full when the bad byte needs its replacement.
        {"full buffer then a bad byte", "TSCII", "\x82\x82\xff", Shri + Shri + QChar(0xFFFD)},
        {"bad bytes only", "TSCII", QByteArray(50, '\xff'), QString(50, QChar(0xFFFD))},
        {"cut-off sequence", "GB18030", "A\xD6", QStringLiteral("A") + QChar(0xFFFD)},
        {"four-byte sequence", "GB18030", "\x95\x32\x82\x36", QString::fromUtf16(u"\U00020000")},
        {"ASCII", "CP1252", "plain", QStringLiteral("plain")},
        {"ASCII bytes that are other characters", "SHIFT_JIS", "C:\\", QString::fromUtf16(u"C:\u00A5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new decoder for each row, so a cut-off sequence cannot leave state behind for the next
        // one.
        CodePageDecoder decoder(c.codePage);
        EXPECT_EQ(decoder.decode(c.bytes.constData(), size_t(c.bytes.size())).toStdString(), c.text.toStdString());
    }
}

// Writes a table with one text field and one record and returns its path. The code page name goes
// into tamil.cpg beside the table, and the last check makes sure of that file, since the reads
// below depend on it.
QString writeTable(const TempFolder& dir, const QByteArray& cpg, const QByteArray& value)
{
    const QString path = dir.path(QStringLiteral("tamil.dbf"));
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(path).constData(), cpg.constData());
    EXPECT_NE(dbf, nullptr);
    DBFAddNativeFieldType(dbf, "NAME", 'C', 254, 0);
    DBFWriteStringAttribute(dbf, 0, 0, value.constData());
    // Closing writes out what is still held in memory, so it must come before the table is read.
    DBFClose(dbf);
    EXPECT_TRUE(QFile::exists(dir.path(QStringLiteral("tamil.cpg"))));
    return path;
}

TEST(CodePage, ATableWhoseCpgNamesTsciiReadsWhole)
{
    TempFolder dir;
    // 254 bytes fill the field to its full width and must come back as 1016 UTF-16 units, with
    // nothing cut off.
    const auto rows = readOk(QString(), writeTable(dir, "TSCII", QByteArray(254, '\x82')));
    ASSERT_TRUE(rows);
    EXPECT_EQ(columnTexts(*rows, 0).value(0).toStdString(), Shri.repeated(254).toStdString());
}

TEST(CodePage, ACodePageThatCannotBeDecodedIsRefusedByName)
{
    for (const char* cpg : {"no such code page", "UTF-16", "UTF-7", "IBM037", "ISO-2022-JP", "12345"}) {
        SCOPED_TRACE(cpg);
        TempFolder dir;
        // The value is plain ASCII, so the refusal comes from the code page name and not from the
        // bytes.
        const QString path = writeTable(dir, cpg, "abc");
        const auto result = workbook::WorkbookReader::read(QString(), path);
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.error.contains(QStringLiteral("“%1”").arg(QLatin1String(cpg)))) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(path)) << result.error.toStdString();
        // Asked directly, the codec lookup throws, whereas the reader above hands the failure back
        // as a message holding the quoted name and the path.
        EXPECT_THROW(workbook::dbfTextCodec(cpg), workbook::ReadError);
    }
}

} // namespace
