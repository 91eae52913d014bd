/*
 * Stores a rowset column by column and converts incoming values to the column's kind. Rows are
 * appended in order: beginRow adds a null cell to the columns, the setters overwrite that last
 * cell, and endRow counts the row; a second constructor takes finished columns instead and checks
 * their shape. The texts of a column lie end to end as UTF-8 in one byte vector, with 32-bit
 * offsets marking where they start and end. setVariant converts by the column's kind and passes
 * the result to a typed setter, whose range checks then apply. value turns a cell back into a
 * QVariant of the column's type.
 */
#include "platform/ado/RowStore.h"

#include "platform/ado/Error.h"
#include "platform/core/AsciiRules.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ado {

namespace {

constexpr std::int64_t MsPerDay = 86400000;

QString kindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Integer:
        return QStringLiteral("integer");
    case ValueKind::Unsigned:
        return QStringLiteral("unsigned integer");
    case ValueKind::Float:
        return QStringLiteral("floating-point");
    case ValueKind::Decimal:
        return QStringLiteral("decimal");
    case ValueKind::Boolean:
        return QStringLiteral("boolean");
    case ValueKind::DateTime:
        return QStringLiteral("date/time");
    case ValueKind::Date:
        return QStringLiteral("date");
    case ValueKind::Time:
        return QStringLiteral("time");
    case ValueKind::String:
        return QStringLiteral("string");
    case ValueKind::Binary:
        return QStringLiteral("binary");
    }
    return QString();
}

// Range of the signed integer types; the unsigned ones are checked against their maximum.
bool fitsSigned(DataTypeEnum type, std::int64_t v)
{
    switch (type) {
    case adTinyInt:
        return v >= -128 && v <= 127;
    case adSmallInt:
        return v >= -32768 && v <= 32767;
    case adInteger:
        return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
    default:
        return true;
    }
}

bool fitsUnsigned(DataTypeEnum type, std::uint64_t v)
{
    switch (type) {
    case adUnsignedTinyInt:
        return v <= 0xFFu;
    case adUnsignedSmallInt:
        return v <= 0xFFFFu;
    case adUnsignedInt:
        return v <= 0xFFFFFFFFu;
    default:
        return true;
    }
}

// Appends UTF-8 as it is when well-formed; an ill-formed sequence becomes U+FFFD, one per bad byte.
void appendUtf8(std::vector<char>& out, const unsigned char* p, const unsigned char* end)
{
    static constexpr char Replacement[] = "\xEF\xBF\xBD";
    while (p < end) {
        const unsigned char* run = p;
        // Runs of ASCII are copied in one piece, so plain text skips the decoding below.
        while (p < end && *p < 0x80)
            ++p;
        out.insert(out.end(), reinterpret_cast<const char*>(run), reinterpret_cast<const char*>(p));
        if (p == end)
            break;
        const unsigned c = *p;
        int extra = 0;
        char32_t cp = 0;
        // The smallest code point that needs this many bytes. It rejects overlong forms: C0 80
        // decodes to 0, which is below 0x80.
        char32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
            min = 0x10000;
        }
        // A stray continuation byte or an invalid lead byte leaves extra at 0 and fails here. The
        // length test keeps the loop within the buffer: a three-byte sequence needs end - p to
        // exceed 2.
        bool ok = extra > 0 && end - p > extra;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        for (int i = 1; ok && i <= extra; ++i) {
            ok = (p[i] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.insert(out.end(), Replacement, Replacement + 3);
            // Advances by a single byte, so the bytes after it are examined afresh: E2 82 cut off
            // at the end of the text becomes two replacements.
            ++p;
            continue;
        }
        out.insert(out.end(), reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(p + extra + 1));
        p += extra + 1;
    }
}

// Appends UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
void appendUtf16(std::vector<char>& out, QStringView text)
{
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The second
        // half is read only after p < end holds.
        if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

// Zone-less wall clock: the date and time as written, counted as if they were UTC.
std::int64_t wallClockMs(const QDateTime& dt)
{
    // Only the date and time parts are taken, so an offset is dropped rather than applied:
    // 1970-01-02T00:00+05:00 gives 86400000.
    return QDateTime(dt.date(), dt.time(), Qt::UTC).toMSecsSinceEpoch();
}

// Reads the whole trimmed text as one integer or returns nothing: " 42 " gives 42, while "42x", an
// empty text and a number beyond Int's range give no value.
template <typename Int>
std::optional<Int> parseInteger(const QString& text)
{
    const QByteArray latin = text.trimmed().toLatin1();
    const char* b = latin.constData();
    const char* e = b + latin.size();
    // std::from_chars accepts no leading plus sign.
    if (b != e && *b == '+')
        ++b;
    Int v{};
    const auto res = std::from_chars(b, e, v);
    if (res.ec != std::errc() || res.ptr != e || b == e)
        return std::nullopt;
    return v;
}

bool isTextVariant(const QVariant& v)
{
    const int id = v.typeId();
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

bool isFloatVariant(const QVariant& v)
{
    const int id = v.typeId();
    return id == QMetaType::Double || id == QMetaType::Float;
}

} // namespace

RowStore::RowStore(std::vector<FieldDef> fields)
{
    m_columns.reserve(fields.size());
    for (FieldDef& def : fields) {
        Column col;
        col.kind = valueKind(def.type);
        col.def = std::move(def);
        // A text column holds one offset more than it has texts. The leading 0 is the first text's
        // start, and it lets the setters find the current text's start as the last offset but one.
        if (col.kind == ValueKind::String)
            col.offsets.push_back(0);
        m_columns.push_back(std::move(col));
    }
    Decimal::registerMetaType();
}

namespace {

// Whether the column's storage holds `rows` values of its kind, texts in order within their bytes.
bool holdsRows(const RowStore::Column& c, size_t rows)
{
    if (c.kind != valueKind(c.def.type) || c.nulls.size() != rows)
        return false;
    switch (c.kind) {
    case ValueKind::Decimal:
        return c.ints.size() == rows && c.scales.size() == rows;
    case ValueKind::Integer:
    case ValueKind::Unsigned:
    case ValueKind::Boolean:
    case ValueKind::DateTime:
    case ValueKind::Date:
    case ValueKind::Time:
        return c.ints.size() == rows;
    case ValueKind::Float:
        return c.doubles.size() == rows;
    case ValueKind::String:
        // The texts "ab", "" and "c" are the bytes abc with offsets 0, 2, 2, 3. The size is
        // compared first, so front() and back() have an element to read.
        return c.offsets.size() == rows + 1 && c.offsets.front() == 0 && c.offsets.back() == c.utf8.size()
            && std::is_sorted(c.offsets.begin(), c.offsets.end());
    case ValueKind::Binary:
        return c.bytes.size() == rows;
    }
    return false;
}

} // namespace

// Takes columns that are already filled and checks their shape, because value indexes the vectors
// without a bounds check. Whether the text bytes are valid UTF-8 is not checked.
RowStore::RowStore(std::vector<Column> columns, int rowCount)
    : m_columns(std::move(columns))
    , m_rowCount(rowCount)
{
    for (const Column& c : m_columns) {
        if (rowCount < 0 || !holdsRows(c, size_t(rowCount)))
            throw std::logic_error("RowStore: a column does not hold the rows of the store");
    }
    Decimal::registerMetaType();
}

int RowStore::indexOf(QStringView name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (platform::asciiEqualNoCase(m_columns[i].def.name, name))
            return int(i);
    }
    return -1;
}

// Row and column must be in range, as neither is checked here; Recordset::value checks both
// beforehand. A null cell gives a QVariant that is null but still carries the column's type.
QVariant RowStore::value(int row, int col) const
{
    const Column& c = m_columns[size_t(col)];
    const size_t r = size_t(row);
    const bool null = c.nulls[r] != 0;
    switch (c.kind) {
    case ValueKind::Integer:
        if (c.def.type == adBigInt)
            return null ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(qlonglong(c.ints[r]));
        return null ? QVariant(QMetaType::fromType<int>()) : QVariant(int(c.ints[r]));
    case ValueKind::Unsigned:
        // Values above the signed 64-bit maximum sit in ints as negative numbers, and the cast
        // restores them: a stored -1 reads as 18446744073709551615.
        if (c.def.type == adUnsignedBigInt)
            return null ? QVariant(QMetaType::fromType<qulonglong>()) : QVariant(qulonglong(c.ints[r]));
        return null ? QVariant(QMetaType::fromType<uint>()) : QVariant(uint(c.ints[r]));
    case ValueKind::Float:
        return null ? QVariant(QMetaType::fromType<double>()) : QVariant(c.doubles[r]);
    case ValueKind::Decimal:
        return null ? QVariant(QMetaType::fromType<Decimal>())
                    : QVariant::fromValue(Decimal(c.ints[r], c.scales[r]));
    case ValueKind::Boolean:
        return null ? QVariant(QMetaType::fromType<bool>()) : QVariant(c.ints[r] != 0);
    case ValueKind::DateTime:
        return null ? QVariant(QMetaType::fromType<QDateTime>())
                    : QVariant(QDateTime::fromMSecsSinceEpoch(c.ints[r], Qt::UTC));
    case ValueKind::Date:
        return null ? QVariant(QMetaType::fromType<QDate>()) : QVariant(QDate::fromJulianDay(c.ints[r]));
    case ValueKind::Time:
        return null ? QVariant(QMetaType::fromType<QTime>())
                    : QVariant(QTime::fromMSecsSinceStartOfDay(int(c.ints[r])));
    case ValueKind::String:
        if (null)
            return QVariant(QMetaType::fromType<QString>());
        return QVariant(QString::fromUtf8(utf8(row, col)));
    case ValueKind::Binary:
        return null ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(c.bytes[r]);
    }
    return QVariant();
}

// A field that is not set before endRow stays null, and the columns keep the same length. Until
// endRow they are one row longer than m_rowCount says.
void RowStore::beginRow()
{
    if (m_inRow)
        throw std::logic_error("RowStore::beginRow: the previous row was not ended");
    for (Column& c : m_columns)
        appendNull(c);
    m_inRow = true;
}

// A null gets a filler entry in the value vectors too, so that index r means row r in them as in
// nulls.
void RowStore::appendNull(Column& c)
{
    c.nulls.push_back(1);
    switch (c.kind) {
    case ValueKind::Decimal:
        c.scales.push_back(0);
        c.ints.push_back(0);
        break;
    case ValueKind::Integer:
    case ValueKind::Unsigned:
    case ValueKind::Boolean:
    case ValueKind::DateTime:
    case ValueKind::Date:
    case ValueKind::Time:
        c.ints.push_back(0);
        break;
    case ValueKind::Float:
        c.doubles.push_back(0.0);
        break;
    case ValueKind::String:
        c.offsets.push_back(std::uint32_t(c.utf8.size()));
        break;
    case ValueKind::Binary:
        c.bytes.emplace_back();
        break;
    }
}

void RowStore::endRow()
{
    if (!m_inRow)
        throw std::logic_error("RowStore::endRow: no row was begun");
    m_inRow = false;
    ++m_rowCount;
}

void RowStore::reserve(int rows)
{
    for (Column& c : m_columns)
        reserve(c, rows, m_rowCount);
}

namespace {

// Calls f with each vector of the column's kind that holds a value per row, and how many entries
// it holds beyond the rows (a text's end is its successor's start: one more offset than texts).
template <class F>
void eachValueVector(RowStore::Column& c, F f)
{
    switch (c.kind) {
    case ValueKind::Decimal:
        f(c.scales, 0);
        f(c.ints, 0);
        break;
    case ValueKind::Integer:
    case ValueKind::Unsigned:
    case ValueKind::Boolean:
    case ValueKind::DateTime:
    case ValueKind::Date:
    case ValueKind::Time:
        f(c.ints, 0);
        break;
    case ValueKind::Float:
        f(c.doubles, 0);
        break;
    case ValueKind::String:
        f(c.offsets, 1);
        break;
    case ValueKind::Binary:
        f(c.bytes, 0);
        break;
    }
}

} // namespace

void RowStore::reserve(Column& c, int rows, int filled)
{
    const size_t n = size_t(std::max(rows, 0));
    c.nulls.reserve(n);
    eachValueVector(c, [n](auto& values, size_t extra) { values.reserve(n + extra); });
    // Text bytes are estimated from the average so far: 1000 bytes in 10 rows and a target of 50
    // rows reserve 5000. Without stored rows there is no average, and the test also prevents a
    // division by zero.
    if (c.kind == ValueKind::String && filled > 0 && n > size_t(filled))
        c.utf8.reserve(size_t(double(c.utf8.size()) / filled * double(n)));
}

// Rows added here start as null. Added text offsets are 0 and utf8 is left alone, so the caller
// has to write the text ends in rising order up to the byte count before the column meets
// holdsRows.
void RowStore::resize(Column& c, int rows)
{
    const size_t n = size_t(std::max(rows, 0));
    c.nulls.resize(n, 1);
    eachValueVector(c, [n](auto& values, size_t extra) { values.resize(n + extra); });
}

// Raises the error for a value that has no cell to go to. A missing beginRow is a programming
// error and gives std::logic_error; inside a row the column number is blamed and shown counted
// from 1, so column 4 appears as 5.
void RowStore::misplaced(int col) const
{
    if (!m_inRow)
        throw std::logic_error("RowStore: a value was set outside beginRow/endRow");
    throw Error(Error::Kind::Field, QStringLiteral("The rowset has no field number %1.").arg(col + 1));
}

namespace {

[[noreturn]] void throwMismatch(const RowStore::Column& c, const QString& what)
{
    throw Error(Error::Kind::Xml,
        QStringLiteral("Field \"%1\" holds %2 values and cannot take %3.").arg(c.def.name, kindName(c.kind), what));
}

[[noreturn]] void throwRange(const RowStore::Column& c, const QString& value)
{
    throw Error(Error::Kind::Xml, QStringLiteral("Value %1 does not fit field \"%2\".").arg(value, c.def.name));
}

} // namespace

// Undoes a value set earlier in the same row. For texts the bytes are cut back to where the
// current text starts: with offsets 0, 2, 5 the five bytes shrink to two and the offsets become 0,
// 2, 2.
void RowStore::setNull(int col)
{
    Column& c = current(col);
    c.nulls.back() = 1;
    if (c.kind == ValueKind::String) {
        c.utf8.resize(c.offsets[c.offsets.size() - 2]);
        c.offsets.back() = std::uint32_t(c.utf8.size());
    }
}

// Checks come before the write and the null flag is cleared last, so a refused value leaves the
// cell as it was. In a decimal column 7 is stored as mantissa 7 with scale 0; a float column may
// round values beyond 2^53.
void RowStore::setInteger(int col, std::int64_t v)
{
    Column& c = current(col);
    switch (c.kind) {
    case ValueKind::Integer:
        if (!fitsSigned(c.def.type, v))
            throwRange(c, QString::number(v));
        c.ints.back() = v;
        break;
    case ValueKind::Unsigned:
        // The sign is tested first, since the cast would turn -1 into the largest unsigned value.
        if (v < 0 || !fitsUnsigned(c.def.type, std::uint64_t(v)))
            throwRange(c, QString::number(v));
        c.ints.back() = v;
        break;
    case ValueKind::Float:
        c.doubles.back() = double(v);
        break;
    case ValueKind::Decimal:
        c.ints.back() = v;
        c.scales.back() = 0;
        break;
    default:
        throwMismatch(c, QStringLiteral("an integer"));
    }
    c.nulls.back() = 0;
}

// Handles the values above the signed maximum, which setInteger cannot carry. Unsigned and float
// columns take them directly; for other kinds they are out of range. Smaller values go on to
// setInteger, where 200 for an adTinyInt column fails the limit of 127.
void RowStore::setUnsigned(int col, std::uint64_t v)
{
    Column& c = current(col);
    if (c.kind == ValueKind::Unsigned) {
        if (!fitsUnsigned(c.def.type, v))
            throwRange(c, QString::number(v));
        c.ints.back() = std::int64_t(v);
        c.nulls.back() = 0;
        return;
    }
    if (v > std::uint64_t(std::numeric_limits<std::int64_t>::max()) && c.kind != ValueKind::Float)
        throwRange(c, QString::number(v));
    if (c.kind == ValueKind::Float) {
        c.doubles.back() = double(v);
        c.nulls.back() = 0;
        return;
    }
    setInteger(col, std::int64_t(v));
}

void RowStore::setDouble(int col, double v)
{
    Column& c = current(col);
    if (c.kind != ValueKind::Float)
        throwMismatch(c, QStringLiteral("a floating-point number"));
    c.doubles.back() = v;
    c.nulls.back() = 0;
}

// Each cell keeps its own scale, so 125 with scale 1 and 1250 with scale 2 can stand in one
// column.
void RowStore::setDecimal(int col, Decimal v)
{
    Column& c = current(col);
    if (c.kind != ValueKind::Decimal)
        throwMismatch(c, QStringLiteral("a decimal number"));
    if (v.scale() < 0 || v.scale() > Decimal::MaxScale)
        throwRange(c, v.toString());
    c.ints.back() = v.mantissa();
    c.scales.back() = std::uint8_t(v.scale());
    c.nulls.back() = 0;
}

void RowStore::setBoolean(int col, bool v)
{
    Column& c = current(col);
    if (c.kind != ValueKind::Boolean)
        throwMismatch(c, QStringLiteral("a boolean"));
    c.ints.back() = v ? 1 : 0;
    c.nulls.back() = 0;
}

void RowStore::setDateTimeMs(int col, std::int64_t msSinceEpoch)
{
    Column& c = current(col);
    // A date column keeps just the Julian day. For -1 ms the division is (1 + 86399999) / 86400000
    // = 1, negated to -1, hence 1969-12-31; plain division would give 0 and so 1970-01-01.
    if (c.kind == ValueKind::Date) {
        // floor division: days before 1970 count down
        const std::int64_t days = msSinceEpoch >= 0 ? msSinceEpoch / MsPerDay : -((-msSinceEpoch + MsPerDay - 1) / MsPerDay);
        c.ints.back() = QDate(1970, 1, 1).toJulianDay() + days;
    } else if (c.kind == ValueKind::DateTime) {
        c.ints.back() = msSinceEpoch;
    } else {
        throwMismatch(c, QStringLiteral("a date and time"));
    }
    c.nulls.back() = 0;
}

void RowStore::setDateJulian(int col, std::int64_t julianDay)
{
    Column& c = current(col);
    if (c.kind == ValueKind::Date) {
        c.ints.back() = julianDay;
    } else if (c.kind == ValueKind::DateTime) {
        // The Julian day of 1970-01-01 is 2440588, so 2440589 becomes 86400000, the midnight that
        // starts the next day.
        c.ints.back() = (julianDay - QDate(1970, 1, 1).toJulianDay()) * MsPerDay;
    } else {
        throwMismatch(c, QStringLiteral("a date"));
    }
    c.nulls.back() = 0;
}

void RowStore::setTimeMs(int col, std::int64_t msSinceMidnight)
{
    Column& c = current(col);
    if (c.kind != ValueKind::Time)
        throwMismatch(c, QStringLiteral("a time of day"));
    // A day runs from 0 to 86399999, so 24:00 is refused. The bound also lets value cast the
    // number to int without loss.
    if (msSinceMidnight < 0 || msSinceMidnight >= MsPerDay)
        throwRange(c, QString::number(msSinceMidnight) + QStringLiteral(" ms"));
    c.ints.back() = msSinceMidnight;
    c.nulls.back() = 0;
}

void RowStore::setString(int col, QStringView v)
{
    Column& c = current(col);
    if (c.kind != ValueKind::String)
        throwMismatch(c, QStringLiteral("text"));
    // Cuts the bytes back to the start of this text, so that setting a field twice in one row
    // replaces the first text.
    c.utf8.resize(c.offsets[c.offsets.size() - 2]);
    appendUtf16(c.utf8, v);
    // Offsets are 32-bit, so the limit applies to the bytes of the whole column, not to one text.
    if (c.utf8.size() > std::numeric_limits<std::uint32_t>::max())
        throwRange(c, QStringLiteral("of %1 characters").arg(v.size()));
    c.offsets.back() = std::uint32_t(c.utf8.size());
    c.nulls.back() = 0;
}

// Unlike setCheckedUtf8 this repairs its input: appendUtf8 puts U+FFFD in place of bad bytes.
void RowStore::setStringUtf8(int col, const char* data, size_t size)
{
    Column& c = current(col);
    if (c.kind != ValueKind::String)
        throwMismatch(c, QStringLiteral("text"));
    c.utf8.resize(c.offsets[c.offsets.size() - 2]);
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    appendUtf8(c.utf8, p, p + size);
    if (c.utf8.size() > std::numeric_limits<std::uint32_t>::max())
        throwRange(c, QStringLiteral("of %1 bytes").arg(size));
    c.offsets.back() = std::uint32_t(c.utf8.size());
    c.nulls.back() = 0;
}

// Copies the bytes unexamined, so the caller must pass well-formed UTF-8. The size is tested
// before anything is changed, so a text that does not fit leaves the cell as it was.
void RowStore::setCheckedUtf8(int col, std::string_view text)
{
    Column& c = current(col);
    if (c.kind != ValueKind::String)
        throwMismatch(c, QStringLiteral("text"));
    const std::size_t start = c.offsets[c.offsets.size() - 2];
    if (start + text.size() > std::numeric_limits<std::uint32_t>::max())
        throwRange(c, QStringLiteral("of %1 bytes").arg(text.size()));
    c.utf8.resize(start);
    c.utf8.insert(c.utf8.end(), text.begin(), text.end());
    c.offsets.back() = std::uint32_t(c.utf8.size());
    c.nulls.back() = 0;
}

void RowStore::setBinary(int col, QByteArray v)
{
    Column& c = current(col);
    if (c.kind != ValueKind::Binary)
        throwMismatch(c, QStringLiteral("binary data"));
    c.bytes.back() = std::move(v);
    c.nulls.back() = 0;
}

// Converts a value of any variant type by the column's kind and leaves the storing to the typed
// setter. An invalid or null QVariant sets null whatever the kind; a value with no fitting
// conversion throws.
void RowStore::setVariant(int col, const QVariant& v)
{
    Column& c = current(col);
    if (!v.isValid() || v.isNull()) {
        setNull(col);
        return;
    }
    const QString shown = v.toString();
    switch (c.kind) {
    case ValueKind::Integer:
    case ValueKind::Unsigned: {
        // Text must read as an integer in full: "1.0" is refused, though the double 1.0 is
        // accepted below.
        if (isTextVariant(v)) {
            if (c.kind == ValueKind::Integer) {
                const auto n = parseInteger<std::int64_t>(v.toString());
                if (!n)
                    throwRange(c, QLatin1Char('"') + shown + QLatin1Char('"'));
                setInteger(col, *n);
            } else {
                const auto n = parseInteger<std::uint64_t>(v.toString());
                if (!n)
                    throwRange(c, QLatin1Char('"') + shown + QLatin1Char('"'));
                setUnsigned(col, *n);
            }
            return;
        }
        if (isFloatVariant(v) || v.metaType() == QMetaType::fromType<Decimal>()) {
            const double d = v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().toDouble() : v.toDouble();
            // Whole numbers pass: 3.0 becomes 3, while 3.5 is refused, and so is NaN, which
            // compares unequal even to itself. The limits lie just inside -2^63 and 2^64, so the
            // casts below are defined.
            if (d != std::floor(d) || d < -9.2e18 || d > 1.8e19)
                throwRange(c, shown);
            if (d < 0)
                setInteger(col, std::int64_t(d));
            else
                setUnsigned(col, std::uint64_t(d));
            return;
        }
        // toLongLong could not carry a value above the signed maximum, so unsigned sources take
        // the unsigned path.
        if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::UInt) {
            setUnsigned(col, v.toULongLong());
            return;
        }
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            throwMismatch(c, shown);
        setInteger(col, n);
        return;
    }
    case ValueKind::Float: {
        bool ok = false;
        const double d = v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().toDouble()
                                                                        : v.toString().trimmed().toDouble(&ok);
        if (v.metaType() != QMetaType::fromType<Decimal>() && !ok)
            throwMismatch(c, QLatin1Char('"') + shown + QLatin1Char('"'));
        setDouble(col, d);
        return;
    }
    case ValueKind::Decimal: {
        std::optional<Decimal> d;
        if (v.metaType() == QMetaType::fromType<Decimal>()) {
            d = v.value<Decimal>();
        } else if (isFloatVariant(v) && c.def.numericScale > 0) {
            d = Decimal::fromDouble(v.toDouble(), c.def.numericScale);
        } else if (isFloatVariant(v)) {
            // no declared scale: keep the digits the double reads back from
            char buf[64];
            // std::to_chars writes the shortest text that reads back as the same double, at most
            // 24 characters: 0.1 gives "0.1" and not its long binary expansion.
            const auto res = std::to_chars(buf, buf + sizeof buf, v.toDouble());
            if (res.ec == std::errc())
                d = Decimal::parse(buf, res.ptr);
        } else {
            d = Decimal::parse(QStringView(shown).trimmed());
        }
        if (!d)
            throwRange(c, shown);
        setDecimal(col, *d);
        return;
    }
    case ValueKind::Boolean: {
        if (v.typeId() == QMetaType::Bool) {
            setBoolean(col, v.toBool());
            return;
        }
        // Text has to be true, false, 1 or 0, while a number counts as true when it is not zero:
        // the integer 2 is stored as true, the text "2" is refused.
        const QString t = shown.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            setBoolean(col, true);
        else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
            setBoolean(col, false);
        else if (!isTextVariant(v) && v.canConvert<double>())
            setBoolean(col, v.toDouble() != 0.0);
        else
            throwMismatch(c, QLatin1Char('"') + shown + QLatin1Char('"'));
        return;
    }
    case ValueKind::DateTime:
    case ValueKind::Date: {
        QDateTime dt;
        if (v.typeId() == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (v.typeId() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
        else if (isTextVariant(v)) {
            const QString t = shown.trimmed();
            dt = QDateTime::fromString(t, Qt::ISODateWithMs);
            // Text that does not read as a date with a time gets a second try as a date alone,
            // taken at midnight.
            if (!dt.isValid()) {
                const QDate d = QDate::fromString(t, Qt::ISODate);
                if (d.isValid())
                    dt = QDateTime(d, QTime(0, 0), Qt::UTC);
            }
        }
        if (!dt.isValid())
            throwMismatch(c, QLatin1Char('"') + shown + QLatin1Char('"'));
        // A date column drops the time of day; a date/time column keeps the clock as written,
        // without a shift to UTC.
        if (c.kind == ValueKind::Date)
            setDateJulian(col, dt.date().toJulianDay());
        else
            setDateTimeMs(col, wallClockMs(dt));
        return;
    }
    case ValueKind::Time: {
        // A default QTime is invalid, so a type not handled below ends in the mismatch error. Of a
        // QDateTime the time of day is kept and the date dropped.
        QTime t;
        if (v.typeId() == QMetaType::QTime)
            t = v.toTime();
        else if (v.typeId() == QMetaType::QDateTime)
            t = v.toDateTime().time();
        else if (isTextVariant(v))
            t = QTime::fromString(shown.trimmed(), Qt::ISODateWithMs);
        if (!t.isValid())
            throwMismatch(c, QLatin1Char('"') + shown + QLatin1Char('"'));
        setTimeMs(col, t.msecsSinceStartOfDay());
        return;
    }
    case ValueKind::String:
        if (!v.canConvert<QString>())
            throwMismatch(c, QString::fromLatin1(v.typeName()));
        setString(col, shown);
        return;
    case ValueKind::Binary:
        if (!v.canConvert<QByteArray>())
            throwMismatch(c, QString::fromLatin1(v.typeName()));
        setBinary(col, v.toByteArray());
        return;
    }
}

} // namespace ado
