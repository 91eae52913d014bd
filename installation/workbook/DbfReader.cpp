/*
 * Reads a dBASE table into a RowStore whose columns are all texts. readDbfTable opens the file
 * through hooks that catch the library's messages and keep the file's own name, checks its length
 * against the header, and has dbfTextCodec choose the encoding. One decoder then serves field
 * names and values; describe gives each column a kind, and setValue holds each value to it. A
 * single invalid value refuses the whole table.
 */
#include "installation/workbook/DbfReader.h"

#include "installation/workbook/CellText.h"
#include "installation/workbook/CodePageDecoder.h"
#include "installation/workbook/ReadError.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <shapefil.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace workbook {
namespace {

constexpr const char* HostCodec = "GB18030";

// What the dBASE library reports goes here instead of to stderr; one read runs per thread.
thread_local QString lastLibraryError;

// The library's error hook. A later message replaces an earlier one, so the last is what
// readDbfTable reports.
void keepError(const char* message)
{
    lastLibraryError = QString::fromLocal8Bit(message).trimmed();
}

// The dBASE library replaces the extension with ".dbf" or ".DBF" before opening, so a file named
// "Splits.Dbf" would never be found: its own name is opened whatever extension the library asks for.
thread_local QByteArray tableFileName;
// The library's default open function, saved before openTableFile takes its place in the hooks.
SAFile (*libraryOpen)(const char*, const char*) = nullptr;

// Names ending in .dbf are swapped for the table's real name; others, such as the .cpg file that
// may hold the code page, open as the library asks.
SAFile openTableFile(const char* fileName, const char* access)
{
    const QByteArray name(fileName);
    if (name.size() >= 4 && name.right(4).toLower() == ".dbf")
        return libraryOpen(tableFileName.constData(), access);
    return libraryOpen(fileName, access);
}

// Closes the table on every way out of readDbfTable, thrown errors included.
struct DbfCloser {
    void operator()(DBFInfo* dbf) const { DBFClose(dbf); }
};
using DbfPtr = std::unique_ptr<DBFInfo, DbfCloser>;

[[noreturn]] void refuseCodePage(const QByteArray& codePage)
{
    throw ReadError(QStringLiteral("无法解码的代码页“%1”").arg(QString::fromLatin1(codePage)));
}

QByteArray codecOfWindowsCodePage(int codePage)
{
    // 936 is GBK, whose superset is the host's code page.
    if (codePage == 936)
        return HostCodec;
    if (codePage == 65001)
        return "UTF-8";
    // 1252 becomes "CP1252". Testing it here lets the refusal name the bare number.
    const QByteArray name = "CP" + QByteArray::number(codePage);
    if (!CodePageDecoder::isDecodable(name))
        refuseCodePage(QByteArray::number(codePage));
    return name;
}

// Language-driver IDs and their Windows code pages; 0x57 is the system's ANSI code page.
int codePageOfDriver(int driver)
{
    static const std::map<int, int> table{
        {0x01, 437},
        {0x02, 850},
        {0x03, 1252},
        {0x13, 932},
        {0x4D, 936},
        {0x4E, 949},
        {0x4F, 950},
        {0x50, 874},
        {0x58, 1252},
        {0x59, 1252},
        {0x64, 852},
        {0x65, 866},
        {0x78, 950},
        {0x79, 949},
        {0x7A, 936},
        {0x7B, 932},
        {0x7C, 874},
        {0x7D, 1255},
        {0x7E, 1256},
        {0xC8, 1250},
        {0xC9, 1251},
        {0xCA, 1254},
        {0xCB, 1253},
        {0xCC, 1257},
    };
    // Drivers that are not listed, 0 and 0x57 among them, are read as 936.
    const auto it = table.find(driver);
    return it == table.end() ? 936 : it->second;
}

// Decides which values setValue accepts and how it writes them; the store's column is text in each
// case.
enum class Kind { Text,
    Number,
    Date,
    Logical };

struct Column {
    QString name;
    Kind kind = Kind::Text;
};

Column describe(DBFInfo* dbf, int field, CodePageDecoder& decoder, ado::FieldDef& def)
{
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0;
    int decimals = 0;
    DBFGetFieldInfo(dbf, field, name, &width, &decimals);
    Column column;
    column.name = decoder.decode(name, std::strlen(name));
    def.name = column.name;
    def.type = ado::adVarWChar;
    // The native type letter decides, not the type DBFGetFieldInfo returns. Letters without a case
    // here, such as C, stay Text.
    switch (DBFGetNativeFieldType(dbf, field)) {
    case 'N':
    case 'F':
        column.kind = Kind::Number;
        break;
    case 'D':
        column.kind = Kind::Date;
        break;
    case 'L':
        column.kind = Kind::Logical;
        break;
    default:
        break;
    }
    return column;
}

// Sets the value's text (CellText.h); false when the text is no value of the column's type.
bool setValue(ado::RowStore& store, int field, const Column& column, const QByteArray& text, CodePageDecoder& decoder)
{
    switch (column.kind) {
    case Kind::Text:
        store.setString(field, decoder.decode(text.constData(), size_t(text.size())));
        return true;
    // The digits never pass through a double, so long numbers keep them all:
    // "12345678901234567890.10" becomes "12345678901234567890.1". An exponent, as in "1E5", is
    // refused.
    case Kind::Number: {
        const auto value = decimalText(std::string_view(text.constData(), size_t(text.size())));
        if (value)
            store.setString(field, *value);
        return value.has_value();
    }
    case Kind::Date: {
        // "20240229" becomes "2024-02-29", while "20230229" is no day of the calendar and makes
        // the value invalid.
        const QDate date = text.size() == 8 ? QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd")) : QDate();
        if (date.isValid())
            store.setString(field, dateText(date));
        return date.isValid();
    }
    case Kind::Logical:
        // Only the first byte counts, and there must be one: readDbfTable passes no empty text.
        switch (text.at(0)) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            store.setString(field, u"T");
            return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            store.setString(field, u"F");
            return true;
        // Stands for a value not entered: valid, but nothing is stored, just as for a blank field.
        case '?':
            return true;
        default:
            return false;
        }
    }
    return false;
}

} // namespace

// Turns the code page the library reports into an iconv name. It may be a driver ID ("LDID/3"
// leads to 1252 and "CP1252"), a number ("936" gives GB18030), a name, or empty, which means the
// host's encoding.
QByteArray dbfTextCodec(const QByteArray& codePage)
{
    const QByteArray text = codePage.trimmed();
    if (text.startsWith("LDID/"))
        return codecOfWindowsCodePage(codePageOfDriver(text.mid(5).toInt()));
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (isNumber)
        return codecOfWindowsCodePage(number);
    if (text.isEmpty())
        return HostCodec;
    if (!CodePageDecoder::isDecodable(text))
        refuseCodePage(text);
    // GBK under either name is widened to GB18030, as the number 936 is.
    return text.compare("GBK", Qt::CaseInsensitive) == 0 || text.compare("CP936", Qt::CaseInsensitive) == 0 ? QByteArray(HostCodec)
                                                                                                            : text;
}

ado::RowStorePtr readDbfTable(const QString& fileName)
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = keepError;
    // The default function must be saved before the hook is replaced, or openTableFile would call
    // itself. tableFileName has to be set before the open as well.
    libraryOpen = hooks.FOpen;
    hooks.FOpen = openTableFile;
    tableFileName = QFile::encodeName(fileName);
    // A message left by an earlier read on this thread would otherwise show up in this one's
    // error.
    lastLibraryError.clear();
    const DbfPtr dbf(DBFOpenLL(tableFileName.constData(), "rb", &hooks));
    if (!dbf) {
        const QString detail = lastLibraryError.isEmpty() ? QString() : QStringLiteral("（%1）").arg(lastLibraryError);
        throw ReadError(QStringLiteral("“%1”不是 dBASE 文件或文件已损坏%2。").arg(fileName, detail));
    }
    // Widened to 64 bits before multiplying, so a large table does not overflow. With a header of
    // 97 bytes and 10 records of 20, the file needs 297; extra bytes at the end are accepted.
    const qint64 expected = qint64(dbf->nHeaderLength) + qint64(dbf->nRecords) * dbf->nRecordLength;
    if (dbf->nRecords < 0 || dbf->nRecordLength <= 0 || QFileInfo(fileName).size() < expected)
        throw ReadError(QStringLiteral("dBASE 文件已损坏（记录不完整）：%1").arg(fileName));

    const char* codePage = DBFGetCodePage(dbf.get());
    QByteArray codec;
    // The refusal from dbfTextCodec names only the code page, so the file's name is added here.
    try {
        codec = dbfTextCodec(codePage == nullptr ? QByteArray() : QByteArray(codePage));
    } catch (const ReadError& e) {
        throw ReadError(QStringLiteral("dBASE 文件的文字无法读取：%1（%2）").arg(fileName, e.message()));
    }
    CodePageDecoder decoder(codec);

    const int fieldCount = DBFGetFieldCount(dbf.get());
    std::vector<ado::FieldDef> defs(size_t(std::max(0, fieldCount)));
    std::vector<Column> columns;
    for (int f = 0; f < fieldCount; ++f)
        columns.push_back(describe(dbf.get(), f, decoder, defs[size_t(f)]));

    auto store = std::make_shared<ado::RowStore>(defs);
    // An upper bound, since deleted records are counted too.
    store->reserve(dbf->nRecords);
    for (int record = 0; record < dbf->nRecords; ++record) {
        // Deleted records give no row but keep their number, so a record number in an error may be
        // higher than the row's place in the store.
        if (DBFIsRecordDeleted(dbf.get(), record))
            continue;
        store->beginRow();
        for (int f = 0; f < fieldCount; ++f) {
            if (DBFIsAttributeNULL(dbf.get(), record, f))
                continue;
            const char* raw = DBFReadStringAttribute(dbf.get(), record, f);
            if (raw == nullptr)
                throw ReadError(QStringLiteral("dBASE 文件已损坏：第 %1 条记录无法读取：%2").arg(record + 1).arg(fileName));
            // Copied at once, because the library reuses its buffer for the next read. A value of
            // blanks alone is left unset, whatever the column's kind.
            const QByteArray text = QByteArray(raw).trimmed();
            if (text.isEmpty())
                continue;
            if (!setValue(*store, f, columns[size_t(f)], text, decoder))
                throw ReadError(QStringLiteral("dBASE 文件第 %1 条记录的字段“%2”的值无效：“%3”：%4")
                                    .arg(record + 1)
                                    .arg(columns[size_t(f)].name, decoder.decode(text.constData(), size_t(text.size())), fileName));
        }
        store->endRow();
    }
    return store;
}

} // namespace workbook
