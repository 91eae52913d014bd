/*
 * Writes a rowset XML document straight into one growing byte buffer. The constructor lets the
 * rowset writer produce a document without rows and keeps all but its closing tags; the cell
 * methods append attributes to that, and finish adds the closing tags and gives the buffer away,
 * so it comes last. Dates and texts that cannot be written are answered with false and leave
 * nothing of their cell behind.
 */
#include "installation/backend/RowsetText.h"

#include "platform/ado/RowsetXml.h"
#include "platform/ado/RowsetXmlText.h"
#include "platform/ado/RowsetXmlValues.h"
#include "platform/core/AsciiRules.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace backend {

namespace {

constexpr std::string_view DocumentEnd = "</rs:data>\n</xml>\n";

bool isPlainAscii(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && c != '\'' && c != '"';
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table unchecked, so it must be 1 to 12; dateTime tests that earlier in the
// same condition.
int daysInMonth(int year, int month)
{
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : Days[month - 1];
}

} // namespace

struct RowsetText::Rules {
    std::vector<ado::rowsetxml::FieldRule> fields;
};

RowsetText::RowsetText(std::vector<ado::FieldDef> fields)
    : m_rules(std::make_unique<Rules>())
{
    // Fills two lists with the same index, the field number that the cell methods take. It has to
    // run before the fields are moved into the writer below.
    for (const ado::FieldDef& field : fields) {
        m_cellStarts.push_back(' ' + field.name.toStdString() + "='");
        m_rules->fields.push_back(ado::rowsetxml::ruleFor(field));
    }
    // The schema as the rowset writer writes it, so that both kinds of answer read alike.
    QByteArray schema = ado::RowsetXmlWriter(std::move(fields)).finish();
    // The tail is cut off by length alone, so a different ending would leave a broken document.
    if (!schema.endsWith(QByteArray(DocumentEnd.data(), qsizetype(DocumentEnd.size()))))
        throw std::logic_error("RowsetText: the rowset writer's document does not end as expected");
    schema.chop(qsizetype(DocumentEnd.size()));
    put(std::string_view(schema.constData(), size_t(schema.size())));
}

// Defined here because the unique_ptr can delete Rules only where that type is complete.
RowsetText::~RowsetText() = default;

// Resizing may move the bytes, so the write position is kept as an offset and both pointers are
// set anew. Doubling keeps copies rare: a full buffer of 65536 bytes asked for 20 more becomes
// 131072.
void RowsetText::grow(qsizetype bytes)
{
    const qsizetype used = m_out.isNull() ? 0 : written();
    m_out.resize(std::max({used + bytes, 2 * m_out.size(), qsizetype(64 * 1024)}));
    m_next = m_out.data() + used;
    m_end = m_out.data() + m_out.size();
}

void RowsetText::integer(int field, qint64 value)
{
    beginCell(field);
    // The longest value, -9223372036854775808, has 20 characters.
    constexpr int IntegerTextRoom = 20;
    reserve(IntegerTextRoom);
    m_next = std::to_chars(m_next, m_end, value).ptr;
    put('\'');
}

void RowsetText::decimal(int field, qint64 mantissa, int scale)
{
    beginCell(field);
    reserve(ado::rowsetxml::DecimalTextRoom);
    m_next = ado::rowsetxml::writeDecimal(m_next, ado::Decimal(mantissa, scale));
    put('\'');
}

// Everything is checked before the cell is begun, so a refusal needs no roll back: 2024-02-30 is
// refused, while 2024-02-29 is written as 2024-02-29T00:00:00.
bool RowsetText::dateTime(int field, std::string_view iso)
{
    if (iso.size() != 10 && iso.size() != 19)
        return false;
    const int year = platform::asciiDigits(iso, 0, 4);
    const int month = platform::asciiDigits(iso, 5, 2);
    const int day = platform::asciiDigits(iso, 8, 2);
    if (year < 1 || iso[4] != '-' || iso[7] != '-' || month < 1 || month > 12 || day < 1
        || day > daysInMonth(year, month))
        return false;
    if (iso.size() == 19) {
        const int hour = platform::asciiDigits(iso, 11, 2);
        const int minute = platform::asciiDigits(iso, 14, 2);
        const int second = platform::asciiDigits(iso, 17, 2);
        if ((iso[10] != 'T' && iso[10] != ' ') || iso[13] != ':' || iso[16] != ':' || hour < 0 || hour > 23
            || minute < 0 || minute > 59 || second < 0 || second > 59)
            return false;
    }
    beginCell(field);
    put(iso.substr(0, 10));
    if (iso.size() == 19) {
        put('T');
        put(iso.substr(11, 8));
    } else {
        put("T00:00:00");
    }
    put('\'');
    return true;
}

bool RowsetText::text(int field, std::string_view utf8)
{
    const qsizetype start = written();
    // Goes back by offset, not by a saved pointer, since the buffer may have moved while the cell
    // was written.
    const auto rollBack = [&] { m_next = m_out.data() + start; };
    beginCell(field);
    size_t units = 0;
    size_t codePageBytes = 0;
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end) {
        // Plain ASCII goes over in runs.
        const char* run = p;
        while (run < end && isPlainAscii(static_cast<unsigned char>(*run)))
            ++run;
        if (run > p) {
            put(std::string_view(p, size_t(run - p)));
            units += size_t(run - p);
            codePageBytes += size_t(run - p);
            p = run;
            continue;
        }
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            char32_t point = 0;
            const int length = ado::rowsetxml::decodeUtf8(p, end, point);
            if (length == 0 || !ado::rowsetxml::isXmlChar(point)) {
                rollBack();
                return false;
            }
            put(std::string_view(p, size_t(length)));
            // Characters from 0x10000 up take two UTF-16 units. An A followed by one Chinese
            // character of three UTF-8 bytes counts 2 units and 3 code page bytes.
            units += point >= 0x10000 ? 2 : 1;
            codePageBytes += point >= 0x10000 ? 4 : 2;
            p += length;
            continue;
        }
        ++units;
        ++codePageBytes;
        ++p;
        switch (c) {
        case '&':
            put("&amp;");
            continue;
        case '<':
            put("&lt;");
            continue;
        case '>':
            put("&gt;");
            continue;
        case '\'':
            put("&#x27;");
            continue;
        case '"':
            put("&quot;");
            continue;
        // Tab and line breaks go out as character references, because an XML parser turns raw ones
        // in an attribute into spaces.
        case '\t':
            put("&#x9;");
            continue;
        case '\n':
            put("&#xA;");
            continue;
        case '\r':
            put("&#xD;");
            continue;
        default:
            break;
        }
        // Only the remaining control characters get here, which XML 1.0 cannot hold; the cases
        // above continue the outer loop.
        rollBack();
        return false;
    }
    // The counts are of the source text, not of its escapes: an ampersand counts 1 though it takes
    // five bytes.
    if (!ado::rowsetxml::fitsLength(m_rules->fields[size_t(field)], units, codePageBytes)) {
        rollBack();
        return false;
    }
    put('\'');
    return true;
}

QByteArray RowsetText::finish()
{
    put(DocumentEnd);
    m_out.truncate(written());
    m_next = m_end = nullptr;
    return std::move(m_out);
}

} // namespace backend
