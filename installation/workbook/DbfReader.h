#pragma once
// Reads every record of a dBASE (.dbf) table, deleted records left out, with the table's own
// field names, every value as its text (CellText.h): C as stored, N and F as their plain
// decimal (5.00 is "5", 5.50 is "5.5"), D as yyyy-MM-dd, L as "T" or "F", any other type as
// its text. Blank values are nulls.
//
// Texts are decoded with the table's code page: a .cpg file beside it names it, else the
// language-driver byte of the header; Chinese, unknown or absent drivers mean GB18030, the
// host's code page. A .cpg naming a code page that cannot be decoded (CodePageDecoder.h) fails
// the read.

#include "platform/ado/RowStore.h"

#include <QByteArray>
#include <QString>

namespace workbook {

// Throws ReadError when the file is no dBASE table, is damaged or holds a value its field
// type does not allow.
ado::RowStorePtr readDbfTable(const QString& fileName);

// The iconv name for a code page as the dBASE library reports it ("LDID/77", a .cpg text,
// empty when none); throws ReadError naming a code page that cannot be decoded.
QByteArray dbfTextCodec(const QByteArray& codePage);

} // namespace workbook
