#pragma once
// Values of rowset XML attributes: the text forms of each field type, read and written the one
// way, and the limits a field's metadata puts on its values (range, scale, length).

#include "platform/ado/Decimal.h"
#include "platform/ado/Field.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string_view>

namespace ado::rowsetxml {

class ColumnFill;

// What a field's values must satisfy, worked out once per field.
struct FieldRule {
    ValueKind kind = ValueKind::String;
    DataTypeEnum type = adVarWChar;
    std::int64_t minimum = 0; // Integer
    std::int64_t maximum = 0; // Integer
    std::uint64_t maximumUnsigned = 0; // Unsigned
    int scale = -1; // Decimal: the scale values are held with; -1 keeps their own
    int integerDigits = -1; // Decimal: most digits before the point; -1 no limit
    int length = 0; // String, Binary: most characters or bytes; 0 no limit
    bool exactLength = false; // fixed-length: exactly `length`
    bool codePageLength = false; // 8-bit text: length in code-page bytes
    bool single = false; // Float: a 4-byte float
    bool guid = false; // String: a GUID
};

FieldRule ruleFor(const FieldDef& field);
// dt:type and rs:dbtype (empty when none) that write a field type.
std::string_view dtTypeOf(DataTypeEnum type);
std::string_view dbTypeOf(DataTypeEnum type);
// The type of a (dt:type, rs:dbtype) pair, names lowercased; adEmpty when the pair is unknown.
DataTypeEnum typeOfPair(std::string_view dtType, std::string_view dbType, bool fixedLength, bool isLong);

inline std::string_view trimmed(std::string_view t)
{
    // Most values have no blank around them: two comparisons tell.
    if (!t.empty() && static_cast<unsigned char>(t.front()) > ' ' && static_cast<unsigned char>(t.back()) > ' ')
        return t;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!t.empty() && blank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && blank(t.back()))
        t.remove_suffix(1);
    return t;
}

// Readers of one value's text (UTF-8). Blanks around non-text values are ignored.
bool parseInteger(std::string_view text, const FieldRule& rule, std::int64_t& out);
bool parseUnsigned(std::string_view text, const FieldRule& rule, std::uint64_t& out);
bool parseFloat(std::string_view text, const FieldRule& rule, double& out);
std::optional<Decimal> parseDecimal(std::string_view text, const FieldRule& rule);
std::optional<Decimal> fitDecimal(Decimal value, const FieldRule& rule);
bool parseBoolean(std::string_view text, bool& out);
bool parseDateTime(std::string_view text, std::int64_t& msSinceEpoch);
bool parseDate(std::string_view text, std::int64_t& julianDay);
bool parseTime(std::string_view text, std::int64_t& msSinceMidnight);
bool parseGuid(std::string_view text, QString& out); // out: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
bool parseHex(std::string_view text, QByteArray& out);
// Reads one value's text by the field's rule into the fill's column; false (nothing set) when it
// does not fit. `ascii`: the text holds no byte above 0x7F.
using ValueReader = bool (*)(std::string_view text, bool ascii, const FieldRule& rule, ColumnFill& fill, int col);
// The reader of the rule's kind of value.
ValueReader valueReaderFor(const FieldRule& rule);
// Whether a text of the given size fits: units in UTF-16, codePageBytes with two bytes per non-ASCII unit.
bool fitsLength(const FieldRule& rule, std::size_t units, std::size_t codePageBytes);
bool fitsUtf8Length(const FieldRule& rule, std::string_view utf8, bool ascii);
bool fitsTextLength(const FieldRule& rule, QStringView text);
bool fitsFloat(const FieldRule& rule, double value);
bool fitsInteger(const FieldRule& rule, std::int64_t value);
bool fitsUnsigned(const FieldRule& rule, std::uint64_t value);

// Writers of the same text forms.
void appendInteger(QByteArray& out, std::int64_t value);
void appendUnsigned(QByteArray& out, std::uint64_t value);
void appendFloat(QByteArray& out, double value, bool single);
void appendDecimal(QByteArray& out, Decimal value);
// appendDecimal's text into `out`, which has room for DecimalTextRoom bytes; the end of the text.
constexpr int DecimalTextRoom = 48;
char* writeDecimal(char* out, Decimal value);
void appendBoolean(QByteArray& out, bool value);
// False (nothing appended) for a moment outside the years 1 to 9999 or a time outside one day.
bool appendDateTime(QByteArray& out, std::int64_t msSinceEpoch);
bool appendDate(QByteArray& out, std::int64_t julianDay);
bool appendTime(QByteArray& out, std::int64_t msSinceMidnight);
void appendHex(QByteArray& out, const QByteArray& bytes);
// Text as a single-quoted attribute value: ' " & < > and TAB, LF, CR as references, the rest raw
// UTF-8. Returns the index of the first character XML 1.0 cannot carry (nothing appended), or -1.
qsizetype appendEscaped(QByteArray& out, QStringView text);

// Day counts of the proleptic Gregorian calendar, 1970-01-01 = 0, for the years 1 to 9999.
std::int64_t daysFromCivil(int year, int month, int day);
constexpr std::int64_t JulianDayOfEpoch = 2440588;
constexpr std::int64_t MsPerDay = 86400000;

} // namespace ado::rowsetxml
