#pragma once
// Decodes 8-bit text of one code page to QString with iconv. Bytes that do not decode become
// U+FFFD, one per byte, so a damaged value still reads and shows where it went wrong.
//
// Only code pages that keep ASCII as it is are decodable: the texts of a table or workbook are
// read byte-wise, so a wide or shifting encoding (UTF-16, UTF-7, ISO-2022, EBCDIC) would read
// as something else.

#include <QByteArray>
#include <QString>

#include <iconv.h>

namespace workbook {

class CodePageDecoder {
public:
    // An iconv name such as "GB18030" or "CP1252"; throws ReadError naming it when it is not
    // decodable.
    explicit CodePageDecoder(const QByteArray& codePage);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    static bool isDecodable(const QByteArray& codePage);

    QString decode(const char* data, size_t size);

private:
    iconv_t m_cd;
};

} // namespace workbook
