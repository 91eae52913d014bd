/*
 * Converts rowset values between their text and the form columns store, and maps field types to
 * the schema's type names and back. For reading, ruleFor condenses a field definition into a
 * FieldRule and valueReaderFor picks the reader for its kind; that reader then parses a cell,
 * checks it against the rule and passes it to ColumnFill, or returns false. For writing, the
 * append functions add text to the end of a byte array. Timestamps are milliseconds and calendar
 * days are counted from 1970-01-01, date fields hold Julian days, and decimals are a mantissa with
 * a scale. Nothing here keeps state between calls.
 */
#include "platform/ado/RowsetXmlValues.h"

#include "platform/ado/RowsetXmlColumns.h"
#include "platform/ado/RowsetXmlText.h"
#include "platform/core/AsciiRules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace ado::rowsetxml {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The N digits at p as a number; `bad` is set when one is no digit. Without a branch per digit:
// dates and times are read by the million.
template <int N>
unsigned digitsAt(const char* p, bool& bad)
{
    unsigned value = 0;
    for (int i = 0; i < N; ++i) {
        // A byte below '0' wraps to a huge unsigned number, so one comparison catches both sides.
        // bad is set but not cleared, which lets several calls share it; the value means nothing
        // once it is set.
        const unsigned d = unsigned(static_cast<unsigned char>(p[i])) - '0';
        bad |= d > 9;
        value = value * 10 + d;
    }
    return value;
}

// The n bytes at p (1 to 8) as one number, the first byte in the lowest bits; nothing past
// either end is read.
std::uint64_t bytesAt(const char* p, std::size_t n)
{
    const auto byte = [p](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i); };
    // For 1 to 3 bytes the first, middle and last cover everything: with n = 2 the last two
    // coincide, with n = 1 all three do, and or-ing a byte with itself changes nothing.
    if (n < 4)
        return byte(0) | byte(n / 2) | byte(n - 1);
    std::uint32_t head;
    std::uint32_t tail;
    // The two loads overlap below eight bytes. For n = 6 the tail holds bytes 2 to 5 and is
    // shifted by 16 bits, so bytes 2 and 3 land on their own copies.
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    // The callers count on the first byte being lowest whatever the platform's byte order.
    if constexpr (std::endian::native == std::endian::big) {
        head = __builtin_bswap32(head);
        tail = __builtin_bswap32(tail);
    }
    return head | (std::uint64_t(tail) << (8 * (n - 4)));
}

// Whether each of the eight bytes is 0 to 9: bytes of text exclusive-or'ed with '0', which turns
// '0'..'9' into 0..9 and leaves any other byte a high nibble or 10..15.
bool holdsDigitValues(std::uint64_t x)
{
    // Adding 6 lifts 10 to 15 into the high nibble and leaves 0 to 9 below it. A carry into the
    // next byte needs a byte of at least 0xFA, which the first test has already caught.
    constexpr std::uint64_t HighNibbles = 0xF0F0F0F0F0F0F0F0ull;
    return ((x & HighNibbles) | ((x + 0x0606060606060606ull) & HighNibbles)) == 0;
}

// The n digits at p (1 to 8) as a number, eight at a time: a loop per digit would mispredict
// its end at every value, whose lengths vary. False when a byte is no digit.
bool digitsValue(const char* p, std::size_t n, std::uint64_t& value)
{
    constexpr std::uint64_t Zeros = 0x3030303030303030ull;
    // The mask covers just the n bytes read, so the unused high bytes stay 0. n = 0 would shift by
    // 64 bits, which is undefined, so callers pass at least 1.
    std::uint64_t x = bytesAt(p, n) ^ (Zeros >> (64 - 8 * n));
    if (!holdsDigitValues(x))
        return false;
    x <<= 8 * (8 - n); // leading zeros in the low bytes, the first digit's place
    // Neighbours merge into pairs, then fours, then eight digits. "123" is first padded to
    // 0,0,0,0,0,1,2,3; this step gives 0,0,1,23, the next 0,123 and the last 123. The masks drop
    // the sums at odd places, and no sum outgrows its lane (99, then 9999).
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
    value = (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
    return true;
}

// The same for 1 to 16 digits.
bool digitsValue16(const char* p, std::size_t n, std::uint64_t& value)
{
    if (n <= 8)
        return digitsValue(p, n, value);
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    if (!digitsValue(p, n - 8, high) || !digitsValue(p + n - 8, 8, low))
        return false;
    // The last eight digits form the low part: "1234567890" is 12 * 100000000 + 34567890.
    value = high * 100000000 + low;
    return true;
}

// 10^0 to 10^18, so an index must stay below 19.
constexpr auto PowersOf10 = [] {
    std::array<std::uint64_t, 19> powers {};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i)
        powers[i] = powers[i - 1] * 10;
    return powers;
}();

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month indexes a table, so callers check 1 to 12 before calling.
int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Gives the days since 1970-01-01 of a yyyy-mm-dd at the start of t. What follows the tenth byte
// is ignored here and is up to the caller.
bool parseCalendarDate(std::string_view t, std::int64_t& days)
{
    if (t.size() < 10)
        return false;
    const char* p = t.data();
    bool bad = (p[4] != '-') | (p[7] != '-');
    const unsigned y = digitsAt<4>(p, bad);
    const unsigned m = digitsAt<2>(p + 5, bad);
    const unsigned d = digitsAt<2>(p + 8, bad);
    // The order matters: the month is checked before it indexes the table, and days up to 28 skip
    // the month length.
    if (bad || y < 1 || m < 1 || m > 12 || d < 1 || (d > 28 && d > unsigned(daysInMonth(int(y), int(m)))))
        return false;
    days = daysFromCivil(int(y), int(m), int(d));
    return true;
}

// hh:mm:ss with an optional fraction of any length; digits past milliseconds are dropped.
bool parseClock(std::string_view t, std::int64_t& ms)
{
    if (t.size() < 8)
        return false;
    const char* p = t.data();
    bool bad = (p[2] != ':') | (p[5] != ':');
    const unsigned h = digitsAt<2>(p, bad);
    const unsigned mi = digitsAt<2>(p + 3, bad);
    const unsigned s = digitsAt<2>(p + 6, bad);
    if (bad || h > 23 || mi > 59 || s > 59)
        return false;
    int fraction = 0;
    if (t.size() > 8) {
        // A point needs at least one digit after it, so "12:00:00." is refused.
        if (t[8] != '.' || t.size() == 9)
            return false;
        for (std::size_t i = 9; i < t.size(); ++i) {
            if (!isDigit(t[i]))
                return false;
            // The first three digits weigh 100, 10 and 1: ".25" gives 250 and ".1239" gives 123.
            // Later digits are still checked to be digits.
            if (i < 12)
                fraction += (t[i] - '0') * (i == 9 ? 100 : i == 10 ? 10
                                                                   : 1);
        }
    }
    ms = ((std::int64_t(h) * 60 + mi) * 60 + s) * 1000 + fraction;
    return true;
}

// The inverse of daysFromCivil. Years are counted from 1 March in eras of 400 years (146097 days),
// which puts the leap day at the end of a year. Day 0 becomes 719468: era 4, day 135080 of the
// era, year 369 of the era, day 306 of that year, and so 1970-01-01.
void civilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    // Division truncates towards zero; the offset makes it round down for days before the first
    // era.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March = 0, so 10 and 11 are January and February, which belong to the
    // next calendar year; the last line adds that year.
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(std::int64_t(yoe) + era * 400 + (m <= 2));
}

// Pads with zeros on the left: 7 in width 2 is "07". The value must not be negative and the width
// at most 12; digits beyond the width would be lost.
void appendDigits(QByteArray& out, int value, int width)
{
    char buf[12];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(buf, width);
}

// Expects a time within one day. 3723004 gives 01:02:03.004; whole seconds get no fraction.
void appendClock(QByteArray& out, std::int64_t ms)
{
    const int total = int(ms / 1000);
    appendDigits(out, total / 3600, 2);
    out += ':';
    appendDigits(out, total / 60 % 60, 2);
    out += ':';
    appendDigits(out, total % 60, 2);
    if (ms % 1000) {
        out += '.';
        appendDigits(out, int(ms % 1000), 3);
    }
}

bool appendCalendarDate(QByteArray& out, std::int64_t days)
{
    // Outside the years 1 to 9999 the four-digit form does not work; nothing has been appended by
    // then.
    if (days < daysFromCivil(1, 1, 1) || days > daysFromCivil(9999, 12, 31))
        return false;
    int y = 0, m = 0, d = 0;
    civilFromDays(days, y, m, d);
    appendDigits(out, y, 4);
    out += '-';
    appendDigits(out, m, 2);
    out += '-';
    appendDigits(out, d, 2);
    return true;
}

// At most rule.integerDigits before the point: the mantissa is below 10^(integerDigits + scale),
// which every 64-bit mantissa is once that is 19 or more.
bool fitsIntegerDigits(std::int64_t mantissa, int scale, const FieldRule& rule)
{
    // A negative integerDigits means no limit. With 3 integer digits and scale 2 the mantissa must
    // be below 100000, so 999.99 fits and 1000.00 does not.
    if (rule.integerDigits < 0)
        return true;
    // Negated as unsigned because the smallest 64-bit value has no positive counterpart.
    const std::uint64_t magnitude = mantissa < 0 ? 0 - std::uint64_t(mantissa) : std::uint64_t(mantissa);
    const int digits = rule.integerDigits + scale;
    return digits >= 19 || magnitude < PowersOf10[std::size_t(digits)];
}

// Out of line, so that a value written with its field's scale, the common case, stays in registers.
[[gnu::noinline]] std::optional<Decimal> rescaledExactly(Decimal value, int scale)
{
    const std::optional<Decimal> r = value.rescaled(scale);
    // Only going to a smaller scale can lose digits, so only then is the result compared with the
    // input: 1.50 can go to scale 1, 1.25 cannot.
    if (!r || (value.scale() > scale && !(*r == value)))
        return std::nullopt;
    return r;
}

} // namespace

std::int64_t daysFromCivil(int year, int month, int day)
{
    // The days of the whole years before, then those of the months before: no step waits on another.
    static constexpr int DaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    constexpr std::int64_t DaysBeforeEpoch = 719162; // from 0001-01-01 to 1970-01-01
    // With y full years before the date, 1970-01-01 gives 718685 + 492 - 19 + 4 = 719162 days, and
    // subtracting the epoch leaves 0. Meant for years from 1 and months 1 to 12; neither is
    // checked.
    const std::int64_t y = year - 1;
    const bool leapDay = month > 2 && isLeapYear(year);
    return 365 * y + y / 4 - y / 100 + y / 400 + DaysBeforeMonth[month - 1] + leapDay + day - 1 - DaysBeforeEpoch;
}

// Meant to be called once per field, so that checking a cell takes a few comparisons and no second
// look at the type.
FieldRule ruleFor(const FieldDef& field)
{
    FieldRule r;
    r.type = field.type;
    r.kind = valueKind(field.type);
    switch (field.type) {
    case adTinyInt:
        r.minimum = -128;
        r.maximum = 127;
        break;
    case adSmallInt:
        r.minimum = -32768;
        r.maximum = 32767;
        break;
    case adInteger:
        r.minimum = std::numeric_limits<std::int32_t>::min();
        r.maximum = std::numeric_limits<std::int32_t>::max();
        break;
    case adBigInt:
        r.minimum = std::numeric_limits<std::int64_t>::min();
        r.maximum = std::numeric_limits<std::int64_t>::max();
        break;
    case adUnsignedTinyInt:
        r.maximumUnsigned = 0xFF;
        break;
    case adUnsignedSmallInt:
        r.maximumUnsigned = 0xFFFF;
        break;
    case adUnsignedInt:
        r.maximumUnsigned = 0xFFFFFFFF;
        break;
    case adUnsignedBigInt:
        r.maximumUnsigned = std::numeric_limits<std::uint64_t>::max();
        break;
    case adSingle:
        r.single = true;
        break;
    case adCurrency:
        r.scale = 4;
        break;
    case adNumeric:
        r.scale = field.numericScale;
        break;
    case adDecimal:
        // A decimal without a scale gets -1, which lets values keep the scale they are written
        // with. For adNumeric a scale of 0 really means no decimals.
        r.scale = field.numericScale > 0 ? field.numericScale : -1;
        break;
    case adGUID:
        r.guid = true;
        break;
    default:
        break;
    }
    // Precision 9 with scale 2 leaves 7 digits before the point. Currency is left out, so its
    // precision does not limit values.
    if (r.kind == ValueKind::Decimal && r.scale >= 0 && field.precision > 0 && field.type != adCurrency)
        r.integerDigits = std::max(field.precision - r.scale, 0);
    const bool text = r.kind == ValueKind::String && !r.guid;
    // Only text and binary fields with a declared size get a limit; GUIDs and long fields do not.
    if ((text || r.kind == ValueKind::Binary) && !field.isLong && field.definedSize > 0
        && field.type != adLongVarChar && field.type != adLongVarWChar && field.type != adLongVarBinary) {
        r.length = field.definedSize;
        r.exactLength = field.fixedLength || field.type == adChar || field.type == adWChar || field.type == adBinary;
        // The length of adChar and adVarChar counts code-page bytes, that of wide text UTF-16
        // units.
        r.codePageLength = field.type == adChar || field.type == adVarChar;
    }
    return r;
}

// Names the dt:type to write. Its "dateTime" has a capital, so it must be lowercased before
// typeOfPair can recognise it.
std::string_view dtTypeOf(DataTypeEnum type)
{
    switch (type) {
    case adTinyInt:
        return "i1";
    case adSmallInt:
        return "i2";
    case adInteger:
        return "int";
    case adBigInt:
        return "i8";
    case adUnsignedTinyInt:
        return "ui1";
    case adUnsignedSmallInt:
        return "ui2";
    case adUnsignedInt:
        return "ui4";
    case adUnsignedBigInt:
        return "ui8";
    case adSingle:
        return "r4";
    case adDouble:
        return "float";
    case adCurrency:
    case adNumeric:
    case adDecimal:
        return "number";
    case adBoolean:
        return "boolean";
    case adDate:
    case adDBTimeStamp:
        return "dateTime";
    case adDBDate:
        return "date";
    case adDBTime:
        return "time";
    case adGUID:
        return "uuid";
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return "bin.hex";
    // Types that travel as text share "string"; dbTypeOf and the length flags tell them apart.
    case adEmpty:
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adLongVarChar:
    case adVarWChar:
    case adLongVarWChar:
        break;
    }
    return "string";
}

std::string_view dbTypeOf(DataTypeEnum type)
{
    switch (type) {
    case adCurrency:
        return "currency";
    case adNumeric:
        return "numeric";
    case adDate:
        return "variantdate";
    case adDBTimeStamp:
        return "timestamp";
    case adChar:
    case adVarChar:
    case adLongVarChar:
        return "str";
    case adBSTR:
        return "bstr";
    default:
        // Empty where dt:type and the flags are enough: "number" alone reads back as adDecimal and
        // "string" alone as wide text.
        return {};
    }
}

// The reverse of dtTypeOf and dbTypeOf; it also takes aliases such as "i4" and "r8". Both names
// must be in lower case, and an unknown pair gives adEmpty.
DataTypeEnum typeOfPair(std::string_view dt, std::string_view db, bool fixedLength, bool isLong)
{
    // For types that take no rs:dbtype: "int" alone is adInteger, "int" with any dbtype is
    // unknown.
    const auto plain = [&](DataTypeEnum t) { return db.empty() ? t : adEmpty; };
    if (dt.empty() || dt == "string") {
        // The long flag wins over fixed length when both are set.
        if (db.empty() || db == "wstr")
            return isLong ? adLongVarWChar : fixedLength ? adWChar
                                                         : adVarWChar;
        if (db == "str")
            return isLong ? adLongVarChar : fixedLength ? adChar
                                                        : adVarChar;
        if (db == "bstr")
            return adBSTR;
        return adEmpty;
    }
    if (dt == "int" || dt == "i4")
        return plain(adInteger);
    if (dt == "i1")
        return plain(adTinyInt);
    if (dt == "i2")
        return plain(adSmallInt);
    if (dt == "i8")
        return plain(adBigInt);
    if (dt == "ui1")
        return plain(adUnsignedTinyInt);
    if (dt == "ui2")
        return plain(adUnsignedSmallInt);
    if (dt == "ui4")
        return plain(adUnsignedInt);
    if (dt == "ui8")
        return plain(adUnsignedBigInt);
    if (dt == "r4")
        return plain(adSingle);
    if (dt == "float" || dt == "r8")
        return plain(adDouble);
    if (dt == "number") {
        if (db.empty() || db == "decimal")
            return adDecimal;
        if (db == "numeric")
            return adNumeric;
        if (db == "currency")
            return adCurrency;
        return adEmpty;
    }
    if (dt == "fixed.14.4")
        return db.empty() || db == "currency" ? adCurrency : adEmpty;
    if (dt == "boolean")
        return plain(adBoolean);
    if (dt == "datetime") {
        if (db.empty() || db == "timestamp")
            return adDBTimeStamp;
        return db == "variantdate" ? adDate : adEmpty;
    }
    if (dt == "date")
        return plain(adDBDate);
    if (dt == "time")
        return plain(adDBTime);
    if (dt == "uuid")
        return plain(adGUID);
    if (dt == "bin.hex")
        return plain(isLong ? adLongVarBinary : fixedLength ? adBinary
                                                            : adVarBinary);
    return adEmpty;
}

bool fitsInteger(const FieldRule& rule, std::int64_t value)
{
    return value >= rule.minimum && value <= rule.maximum;
}

bool fitsUnsigned(const FieldRule& rule, std::uint64_t value)
{
    return value <= rule.maximumUnsigned;
}

// Takes an optional sign and digits, with spaces around them trimmed. out may already be written
// when the rule refuses the value, so use it only after true.
bool parseInteger(std::string_view text, const FieldRule& rule, std::int64_t& out)
{
    const std::string_view t = trimmed(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    // Refuses empty text and a lone sign.
    if (i == t.size())
        return false;
    std::uint64_t v = 0;
    // Eighteen digits cannot overflow: only those after them are checked against the limit.
    for (const std::size_t safe = std::min(t.size(), i + 18); i < safe; ++i) {
        const unsigned d = unsigned(t[i] - '0');
        if (d > 9)
            return false;
        v = v * 10 + d;
    }
    // The negative range reaches one further than the positive one.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    for (; i < t.size(); ++i) {
        if (!isDigit(t[i]))
            return false;
        const std::uint64_t d = std::uint64_t(t[i] - '0');
        // Tests v * 10 + d <= limit without overflowing. After 922337203685477580 a digit 8 passes
        // with a minus sign and fails without one.
        if (v > (limit - d) / 10)
            return false;
        v = v * 10 + d;
    }
    // Unsigned negation also works for 2^63, which becomes the smallest 64-bit integer.
    out = negative ? std::int64_t(0 - v) : std::int64_t(v);
    return fitsInteger(rule, out);
}

bool parseUnsigned(std::string_view text, const FieldRule& rule, std::uint64_t& out)
{
    const std::string_view t = trimmed(text);
    std::size_t i = 0;
    // A minus sign is not skipped, so it fails as a non-digit, even in "-0".
    if (i < t.size() && t[i] == '+')
        ++i;
    if (i == t.size())
        return false;
    std::uint64_t v = 0;
    // Nineteen digits stay below 10^19 and so fit 64 unsigned bits; from the twentieth on the
    // limit is checked.
    for (const std::size_t safe = std::min(t.size(), i + 19); i < safe; ++i) {
        const unsigned d = unsigned(t[i] - '0');
        if (d > 9)
            return false;
        v = v * 10 + d;
    }
    for (; i < t.size(); ++i) {
        if (!isDigit(t[i]))
            return false;
        const std::uint64_t d = std::uint64_t(t[i] - '0');
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
            return false;
        v = v * 10 + d;
    }
    out = v;
    return fitsUnsigned(rule, v);
}

bool fitsFloat(const FieldRule& rule, double value)
{
    // Infinities and NaN fit a single field; a finite value such as 1e39 does not.
    return !rule.single || !std::isfinite(value) || std::fabs(value) <= double(std::numeric_limits<float>::max());
}

bool parseFloat(std::string_view text, const FieldRule& rule, double& out)
{
    std::string_view t = trimmed(text);
    bool negative = false;
    // The sign is taken off here because from_chars does not accept a plus.
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty())
        return false;
    double v = 0;
    if (platform::asciiEqualNoCase(t, "inf") || platform::asciiEqualNoCase(t, "infinity")) {
        v = std::numeric_limits<double>::infinity();
    } else if (platform::asciiEqualNoCase(t, "nan")) {
        v = std::numeric_limits<double>::quiet_NaN();
    } else {
        // from_chars would accept a minus of its own, so this keeps "+-1" out, as well as its
        // other spellings of infinity and NaN.
        if (!isDigit(t.front()) && t.front() != '.')
            return false;
        const auto res = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
        // Text left over after the number and numbers out of double's range are both refused.
        if (res.ec != std::errc() || res.ptr != t.data() + t.size())
            return false;
    }
    if (negative)
        v = -v;
    // Must precede the conversion to float, which is undefined for finite values beyond float's
    // range.
    if (!fitsFloat(rule, v))
        return false;
    out = rule.single ? double(float(v)) : v;
    return true;
}

std::optional<Decimal> fitDecimal(Decimal value, const FieldRule& rule)
{
    // A negative scale in the rule leaves the value's own scale alone.
    if (rule.scale >= 0 && value.scale() != rule.scale) {
        const std::optional<Decimal> r = rescaledExactly(value, rule.scale);
        if (!r)
            return std::nullopt;
        value = *r;
    }
    // Comes after rescaling because the mantissa limit depends on the final scale.
    if (!fitsIntegerDigits(value.mantissa(), value.scale(), rule))
        return std::nullopt;
    return value;
}

std::optional<Decimal> parseDecimal(std::string_view text, const FieldRule& rule)
{
    const std::string_view t = trimmed(text);
    const std::optional<Decimal> v = Decimal::parse(t.data(), t.data() + t.size());
    if (!v)
        return std::nullopt;
    return fitDecimal(*v, rule);
}

bool parseBoolean(std::string_view text, bool& out)
{
    const std::string_view t = trimmed(text);
    if (platform::asciiEqualNoCase(t, "true") || t == "1")
        out = true;
    else if (platform::asciiEqualNoCase(t, "false") || t == "0")
        out = false;
    else
        return false;
    return true;
}

namespace {

// yyyy-mm-ddThh:mm:ss, the form writers give, read eight bytes at a time: each byte against the
// form, digits then as numbers 0 to 9 and the separators 0.
bool parseWholeSeconds(const char* p, std::int64_t& ms)
{
    // The constants are the form with zeros for digits, last character in the highest byte. p must
    // have 19 readable bytes; the reads start at 0, 8 and 11, and the last two overlap.
    const std::uint64_t date = bytesAt(p, 8) ^ 0x2D30302D30303030ull; // yyyy-mm-
    const std::uint64_t day = bytesAt(p + 8, 8) ^ 0x30303A3030543030ull; // ddThh:mm
    const std::uint64_t clock = bytesAt(p + 11, 8) ^ 0x30303A30303A3030ull; // hh:mm:ss
    // Separators need their own test: ',' in place of '-' leaves a 1, which would pass as a digit
    // value. Bytes 4 and 7 are the dashes; bytes 2 and 5 are 'T' and ':' in day and the two colons
    // in clock.
    const std::uint64_t separators = (date & 0xFF0000FF00000000ull) | ((day | clock) & 0x0000FF0000FF0000ull);
    if (separators || !holdsDigitValues(date) || !holdsDigitValues(day) || !holdsDigitValues(clock))
        return false;
    const auto digit = [](std::uint64_t x, int i) { return unsigned((x >> (8 * i)) & 0xFF); };
    const auto two = [&](std::uint64_t x, int i) { return digit(x, i) * 10 + digit(x, i + 1); };
    const unsigned y = two(date, 0) * 100 + two(date, 2);
    // Byte 4 of date is a dash, so the month is in bytes 5 and 6; in clock the minutes start at
    // byte 3 and the seconds at 6.
    const unsigned m = two(date, 5);
    const unsigned d = two(day, 0);
    const unsigned h = two(clock, 0);
    const unsigned mi = two(clock, 3);
    const unsigned sec = two(clock, 6);
    if (y < 1 || m < 1 || m > 12 || d < 1 || (d > 28 && d > unsigned(daysInMonth(int(y), int(m)))) || h > 23 || mi > 59 || sec > 59)
        return false;
    ms = daysFromCivil(int(y), int(m), int(d)) * MsPerDay + ((std::int64_t(h) * 60 + mi) * 60 + sec) * 1000;
    return true;
}

} // namespace

bool parseDateTime(std::string_view text, std::int64_t& ms)
{
    const std::string_view t = trimmed(text);
    // No other accepted form has 19 characters: a bare date has 10 and a fraction makes at least
    // 21. So a failure here is final.
    if (t.size() == 19)
        return parseWholeSeconds(t.data(), ms);
    std::int64_t days = 0;
    if (!parseCalendarDate(t, days))
        return false;
    std::int64_t clock = 0;
    // A bare date means midnight. Otherwise a capital 'T' and a full time must follow; a zone
    // suffix fails in parseClock.
    if (t.size() > 10 && (t[10] != 'T' || !parseClock(t.substr(11), clock)))
        return false;
    ms = days * MsPerDay + clock;
    return true;
}

bool parseDate(std::string_view text, std::int64_t& julianDay)
{
    const std::string_view t = trimmed(text);
    std::int64_t days = 0;
    // The exact length is checked here because parseCalendarDate ignores what follows the date.
    if (t.size() != 10 || !parseCalendarDate(t, days))
        return false;
    julianDay = days + JulianDayOfEpoch;
    return true;
}

bool parseTime(std::string_view text, std::int64_t& ms)
{
    // Milliseconds since midnight, 0 to 86399999; "24:00:00" is refused.
    return parseClock(trimmed(text), ms);
}

bool parseGuid(std::string_view text, QString& out)
{
    std::string_view t = trimmed(text);
    if (!t.empty() && t.front() == '{') {
        // A lone "{" fails here too, since its last character is the brace itself, so the substr
        // below has at least two characters.
        if (t.back() != '}')
            return false;
        t = t.substr(1, t.size() - 2);
    }
    if (t.size() != 36)
        return false;
    // The result has one form, braces and capital letters, whichever way the text was written. It
    // may be half filled when false is returned.
    out.resize(38);
    out[0] = QLatin1Char('{');
    out[37] = QLatin1Char('}');
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = t[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : hexValue(c) < 0)
            return false;
        out[qsizetype(i) + 1] = QLatin1Char(c >= 'a' && c <= 'f' ? char(c - 32) : c);
    }
    return true;
}

bool parseHex(std::string_view text, QByteArray& out)
{
    const std::string_view t = trimmed(text);
    // Two digits make a byte, so an odd count is refused. Empty text gives an empty array and
    // counts as success.
    if (t.size() % 2)
        return false;
    out.resize(qsizetype(t.size() / 2));
    for (std::size_t i = 0; i < t.size(); i += 2) {
        const int hi = hexValue(t[i]);
        const int lo = hexValue(t[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[qsizetype(i / 2)] = char(hi * 16 + lo);
    }
    return true;
}

namespace {

// One reader per kind of value, each with its parsing and the fill inlined: the reader calls the
// field's own for every cell, without choosing again and with a frame no larger than its kind needs.

[[gnu::flatten]] bool readText(std::string_view v, bool ascii, const FieldRule& r, ColumnFill& fill, int col)
{
    // Text is not trimmed, as spaces are part of the value. The length is checked first, so a
    // value that is too long is not stored.
    return fitsUtf8Length(r, v, ascii) && fill.setText(col, v);
}

// GUIDs are stored as text, in the form parseGuid gives them.
bool readGuid(std::string_view v, bool, const FieldRule&, ColumnFill& fill, int col)
{
    QString guid;
    if (!parseGuid(v, guid))
        return false;
    const QByteArray latin = guid.toLatin1();
    return fill.setText(col, std::string_view(latin.constData(), std::size_t(latin.size())));
}

[[gnu::flatten]] bool readInteger(std::string_view v, bool, const FieldRule& r, ColumnFill& fill, int col)
{
    std::int64_t i = 0;
    if (!parseInteger(v, r, i))
        return false;
    fill.setInt64(col, i);
    return true;
}

[[gnu::flatten]] bool readUnsigned(std::string_view v, bool, const FieldRule& r, ColumnFill& fill, int col)
{
    std::uint64_t u = 0;
    if (!parseUnsigned(v, r, u))
        return false;
    // The 64 bits are kept as they are: 18446744073709551615 is stored as -1, and the field's type
    // tells how to read it back.
    fill.setInt64(col, std::int64_t(u));
    return true;
}

bool readFloat(std::string_view v, bool, const FieldRule& r, ColumnFill& fill, int col)
{
    double d = 0;
    if (!parseFloat(v, r, d))
        return false;
    fill.setDouble(col, d);
    return true;
}

// [-]digits.digits with as many digits after the point as the field's scale (no point for a scale
// of 0), at most 16 before it: what a writer gives such a field. False for any other text.
bool readWithScale(std::string_view t, int scale, std::int64_t& mantissa)
{
    const bool negative = !t.empty() && t.front() == '-';
    if (negative)
        t.remove_prefix(1);
    // A negative scale gives no fixed place for the point, and digitsValue takes at most eight
    // digits. False here is no verdict on the value; the caller tries a more general parser.
    if (scale < 0 || scale > 8)
        return false;
    const std::size_t fraction = std::size_t(scale);
    const std::size_t tail = fraction ? fraction + 1 : 0;
    // Requires at least one digit before the point, so ".50" does not pass.
    if (t.size() <= tail || t.size() - tail > 16)
        return false;
    const std::size_t whole = t.size() - tail;
    if (whole + fraction > std::size_t(Decimal::MaxDigits))
        return false;
    std::uint64_t wholeValue = 0;
    std::uint64_t fractionValue = 0;
    if (!digitsValue16(t.data(), whole, wholeValue)
        || (fraction && (t[whole] != '.' || !digitsValue(t.data() + whole + 1, fraction, fractionValue))))
        return false;
    // "12.50" with scale 2 is 12 * 100 + 50 = 1250.
    const std::uint64_t m = wholeValue * PowersOf10[fraction] + fractionValue;
    mantissa = negative ? -std::int64_t(m) : std::int64_t(m);
    return true;
}

[[gnu::flatten]] bool readDecimal(std::string_view v, bool, const FieldRule& r, ColumnFill& fill, int col)
{
    // Most values come in plain digits with the field's scale: those are read without a Decimal.
    const std::string_view t = trimmed(v);
    std::int64_t mantissa = 0;
    int scale = 0;
    const auto plain = [&] {
        if (readWithScale(t, r.scale, mantissa)) {
            scale = r.scale;
            return true;
        }
        // A plain number counts only if it already has the field's scale, or the field has none.
        // "1.5" for scale 2 goes on to parseDecimal, which makes it 150 with scale 2.
        return Decimal::parsePlain(t.data(), t.data() + t.size(), mantissa, scale) && (r.scale < 0 || scale == r.scale);
    };
    if (plain()) {
        // parseDecimal checks the integer digits itself; values read the short way need the check
        // here.
        if (!fitsIntegerDigits(mantissa, scale, r))
            return false;
    } else {
        const std::optional<Decimal> d = parseDecimal(t, r);
        // The scale is stored in one byte, so it is checked before the cast.
        if (!d || d->scale() < 0 || d->scale() > Decimal::MaxScale)
            return false;
        mantissa = d->mantissa();
        scale = d->scale();
    }
    fill.setDecimal(col, mantissa, std::uint8_t(scale));
    return true;
}

bool readBoolean(std::string_view v, bool, const FieldRule&, ColumnFill& fill, int col)
{
    bool b = false;
    if (!parseBoolean(v, b))
        return false;
    fill.setInt64(col, b ? 1 : 0);
    return true;
}

[[gnu::flatten]] bool readDateTime(std::string_view v, bool, const FieldRule&, ColumnFill& fill, int col)
{
    std::int64_t ms = 0;
    if (!parseDateTime(v, ms))
        return false;
    fill.setInt64(col, ms);
    return true;
}

[[gnu::flatten]] bool readDate(std::string_view v, bool, const FieldRule&, ColumnFill& fill, int col)
{
    std::int64_t day = 0;
    if (!parseDate(v, day))
        return false;
    fill.setInt64(col, day);
    return true;
}

[[gnu::flatten]] bool readTime(std::string_view v, bool, const FieldRule&, ColumnFill& fill, int col)
{
    std::int64_t ms = 0;
    if (!parseTime(v, ms))
        return false;
    fill.setInt64(col, ms);
    return true;
}

bool readBinary(std::string_view v, bool, const FieldRule& r, ColumnFill& fill, int col)
{
    QByteArray bytes;
    // The length counts decoded bytes, so the digits are converted first.
    if (!parseHex(v, bytes) || !fitsLength(r, std::size_t(bytes.size()), std::size_t(bytes.size())))
        return false;
    fill.setBinary(col, std::move(bytes));
    return true;
}

} // namespace

// Chosen by kind, with GUIDs split off from other text because they need checking and a fixed
// form.
ValueReader valueReaderFor(const FieldRule& rule)
{
    switch (rule.kind) {
    case ValueKind::String:
        return rule.guid ? readGuid : readText;
    case ValueKind::Integer:
        return readInteger;
    case ValueKind::Unsigned:
        return readUnsigned;
    case ValueKind::Float:
        return readFloat;
    case ValueKind::Decimal:
        return readDecimal;
    case ValueKind::Boolean:
        return readBoolean;
    case ValueKind::DateTime:
        return readDateTime;
    case ValueKind::Date:
        return readDate;
    case ValueKind::Time:
        return readTime;
    case ValueKind::Binary:
        return readBinary;
    }
    return readText;
}

bool fitsLength(const FieldRule& rule, std::size_t units, std::size_t codePageBytes)
{
    if (rule.length <= 0)
        return true;
    // The caller supplies both counts and the rule picks the one its type is measured in.
    const std::size_t n = rule.codePageLength ? codePageBytes : units;
    return rule.exactLength ? n == std::size_t(rule.length) : n <= std::size_t(rule.length);
}

bool fitsUtf8Length(const FieldRule& rule, std::string_view utf8, bool ascii)
{
    if (rule.length <= 0)
        return true;
    // A character takes at least as many UTF-8 bytes as UTF-16 units or code-page bytes.
    if (ascii || (!rule.exactLength && utf8.size() <= std::size_t(rule.length)))
        return fitsLength(rule, utf8.size(), utf8.size());
    // Counted by lead bytes; continuation bytes add nothing. "é" is one unit and two code-page
    // bytes.
    std::size_t units = 0;
    std::size_t bytes = 0;
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            ++units;
            ++bytes;
        } else if (c >= 0xF0) {
            // Outside the basic plane a character takes two UTF-16 units. Four bytes matches
            // fitsTextLength, which counts two for each surrogate, so both checks agree on the
            // same text.
            units += 2;
            bytes += 4;
        } else if (c >= 0xC0) {
            ++units;
            bytes += 2;
        }
    }
    return fitsLength(rule, units, bytes);
}

bool fitsTextLength(const FieldRule& rule, QStringView text)
{
    if (rule.length <= 0)
        return true;
    std::size_t bytes = 0;
    // Each unit beyond ASCII counts as two code-page bytes, an estimate made without knowing the
    // code page.
    for (const QChar c : text)
        bytes += c.unicode() < 0x80 ? 1 : 2;
    return fitsLength(rule, std::size_t(text.size()), bytes);
}

void appendInteger(QByteArray& out, std::int64_t value)
{
    // The longest 64-bit integer has 20 characters with its sign, so to_chars cannot run out of
    // room.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr - buf);
}

void appendUnsigned(QByteArray& out, std::uint64_t value)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr - buf);
}

void appendFloat(QByteArray& out, double value, bool single)
{
    // Handled apart because to_chars has its own spellings; parseFloat reads these back, as it
    // ignores case.
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    char buf[64];
    // Gives the shortest text that reads back as the same value. Formatting a single as float
    // gives 0.1 where the double would show its rounding error.
    const auto res = single ? std::to_chars(buf, buf + sizeof buf, float(value))
                            : std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr - buf);
}

// Writes without a terminator and returns the position after the last character; out needs
// DecimalTextRoom characters.
char* writeDecimal(char* out, Decimal value)
{
    const std::int64_t m = value.mantissa();
    std::uint64_t magnitude = m < 0 ? 0 - std::uint64_t(m) : std::uint64_t(m);
    char buf[DecimalTextRoom];
    int n = 0;
    const int scale = value.scale();
    // The digits come out last first and are reversed at the end. Mantissa -5 with scale 2 fills
    // buf with "50.0-", which becomes "-0.05".
    for (int i = 0; i < scale; ++i) {
        buf[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    }
    if (scale > 0)
        buf[n++] = '.';
    // Runs at least once, so a value below 1 still gets a 0 before the point.
    do {
        buf[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (m < 0)
        buf[n++] = '-';
    for (int i = n - 1; i >= 0; --i)
        *out++ = buf[i];
    return out;
}

void appendDecimal(QByteArray& out, Decimal value)
{
    char buf[DecimalTextRoom];
    out.append(buf, writeDecimal(buf, value) - buf);
}

void appendBoolean(QByteArray& out, bool value)
{
    out += value ? "True" : "False";
}

bool appendDateTime(QByteArray& out, std::int64_t ms)
{
    // Rounds down for times before 1970 as well: -1 gives day -1, leaving 86399999 ms, so
    // 1969-12-31T23:59:59.999. Adding 1 before negating keeps the smallest value from overflowing.
    const std::int64_t days = ms >= 0 ? ms / MsPerDay : -((-(ms + 1)) / MsPerDay) - 1;
    if (!appendCalendarDate(out, days))
        return false;
    out += 'T';
    appendClock(out, ms - days * MsPerDay);
    return true;
}

bool appendDate(QByteArray& out, std::int64_t julianDay)
{
    return appendCalendarDate(out, julianDay - JulianDayOfEpoch);
}

bool appendTime(QByteArray& out, std::int64_t ms)
{
    // A time must lie within one day, or the hours would run past 23.
    if (ms < 0 || ms >= MsPerDay)
        return false;
    appendClock(out, ms);
    return true;
}

void appendHex(QByteArray& out, const QByteArray& bytes)
{
    static const char digitsOf[] = "0123456789abcdef";
    for (const char b : bytes) {
        // char may be signed, and a negative value would give a wrong table index.
        const auto c = static_cast<unsigned char>(b);
        out += digitsOf[c >> 4];
        out += digitsOf[c & 15];
    }
}

// Returns -1 on success, else the index of the first UTF-16 unit XML cannot carry, with out cut
// back to its length on entry.
qsizetype appendEscaped(QByteArray& out, QStringView text)
{
    const qsizetype start = out.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        switch (c) {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '\'':
            out += "&#x27;";
            continue;
        case '"':
            out += "&quot;";
            continue;
        // TAB, LF and CR are written as references because a reader turns raw ones in attribute
        // values into spaces.
        case '\t':
            out += "&#x9;";
            continue;
        case '\n':
            out += "&#xA;";
            continue;
        case '\r':
            out += "&#xD;";
            continue;
        default:
            break;
        }
        if (c < 0x80 && c >= 0x20) {
            out += char(c);
            continue;
        }
        // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner
        // stays as it is and is refused by isXmlChar.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1].unicode() - 0xDC00);
            ++i;
        }
        if (!isXmlChar(c)) {
            out.truncate(start);
            return c >= 0x10000 ? i - 1 : i;
        }
        appendUtf8(out, c);
    }
    return -1;
}

} // namespace ado::rowsetxml
