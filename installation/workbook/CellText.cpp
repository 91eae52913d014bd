#include "installation/workbook/CellText.h"

#include "installation/workbook/BiffStream.h"
#include "installation/workbook/ReadError.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace workbook {
namespace {

using namespace xlscells;

constexpr int ImportFields = 6;
constexpr std::int64_t SecondsPerDay = 86400;
constexpr double LastSerial = 2958465; // 9999-12-31
constexpr std::int64_t Serial1970 = 25569; // 1970-01-01
constexpr double MaxExactWhole = 9007199254740992.0; // 2^53

constexpr size_t TextRoom = sizeof(CellTextBuffer::chars);

char* put(char* out, std::string_view text)
{
    return std::copy(text.begin(), text.end(), out);
}

char* numberText(double v, char* out)
{
    if (v == 0) // -0 as well
        return put(out, "0");
    // Whole numbers below 2^53 are their integer's digits, and those are quicker to write.
    return std::trunc(v) == v && std::fabs(v) < MaxExactWhole
        ? std::to_chars(out, out + TextRoom, static_cast<std::int64_t>(v)).ptr
        : std::to_chars(out, out + TextRoom, v, std::chars_format::fixed).ptr;
}

char* twoDigits(char* out, int v)
{
    *out++ = char('0' + v / 10);
    *out++ = char('0' + v % 10);
    return out;
}

char* dayText(char* out, int year, int month, int day)
{
    out = twoDigits(out, year / 100);
    out = twoDigits(out, year % 100);
    *out++ = '-';
    out = twoDigits(out, month);
    *out++ = '-';
    return twoDigits(out, day);
}

// The proleptic Gregorian date of a count of days since 1970-01-01.
char* dayText(char* out, std::int64_t daysSince1970)
{
    const std::int64_t z = daysSince1970 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const int year = int(yearOfEra + era * 400 + (month <= 2));
    return dayText(out, year, month, day);
}

char* timeText(char* out, std::int64_t secondOfDay)
{
    out = twoDigits(out, int(secondOfDay / 3600));
    *out++ = ':';
    out = twoDigits(out, int(secondOfDay / 60 % 60));
    *out++ = ':';
    return twoDigits(out, int(secondOfDay % 60));
}

// Serial days of the 1900 date system count 1900-02-29, which never was: serial 60.
char* serialText(const XlsCell& cell, char* out)
{
    const double serial = cell.number;
    const bool timeOnly = cell.kind == Time;
    if (!(serial >= (timeOnly ? 0 : 1)) || serial >= LastSerial + 1)
        return numberText(serial, out);
    const std::int64_t seconds = std::llround(serial * SecondsPerDay);
    const std::int64_t day = seconds / SecondsPerDay;
    const std::int64_t secondOfDay = seconds % SecondsPerDay;
    if (!timeOnly) {
        if (day == 60)
            out = put(out, "1900-02-29");
        else
            out = dayText(out, day - (day < 60 ? Serial1970 - 1 : Serial1970));
    }
    if (cell.kind == DateTime)
        *out++ = ' ';
    if (cell.kind != Date)
        out = timeText(out, secondOfDay);
    return out;
}

// The text of a number, date or boolean cell written at `out`, which has the room of a
// CellTextBuffer; the end of the text.
char* valueText(const XlsCell& cell, char* out)
{
    switch (cell.kind) {
    case Whole:
        return std::to_chars(out, out + TextRoom, cell.whole).ptr;
    case Number:
        return numberText(cell.number, out);
    case Date:
    case DateTime:
    case Time:
        return serialText(cell, out);
    case Boolean:
        return put(out, cell.whole != 0 ? "TRUE" : "FALSE");
    case Text:
    case Error:
        break;
    }
    return out;
}

// A column of texts as the sheet's rows fill it, a cell at a time. The texts of numbers, dates
// and booleans are written straight into room made ahead, so that each cell's text is written
// once; the room left over goes when the column is done. The store counts a column's texts in
// 32 bits.
class TextColumn {
public:
    TextColumn(int field, int rows)
    {
        m_column.def.name = QStringLiteral("F%1").arg(field + 1);
        m_column.def.type = ado::adVarWChar;
        m_column.kind = ado::ValueKind::String;
        m_column.nulls.assign(size_t(rows), 1);
        m_column.offsets.assign(size_t(rows) + 1, 0);
    }

    void addText(int row, std::string_view text, const QString& fileName)
    {
        std::memcpy(room(text.size(), fileName), text.data(), text.size());
        end(row, text.size());
    }

    void addValue(int row, const XlsCell& cell, const QString& fileName)
    {
        char* out = room(TextRoom, fileName);
        end(row, size_t(valueText(cell, out) - out));
    }

    ado::RowStore::Column finish() &&
    {
        m_column.utf8.resize(m_used);
        endRowsBefore(m_column.nulls.size());
        return std::move(m_column);
    }

private:
    // Where the next text goes, with room for `size` bytes.
    char* room(size_t size, const QString& fileName)
    {
        if (m_used + size > std::numeric_limits<std::uint32_t>::max())
            throw ReadError(QStringLiteral("工作表中的文字过多（一列超过 4 GB），无法读取：%1").arg(fileName));
        std::vector<char>& bytes = m_column.utf8;
        if (bytes.size() - m_used < size)
            bytes.resize(std::max(2 * bytes.size(), m_used + size));
        return bytes.data() + m_used;
    }

    // The text of `row` is the `size` bytes after the texts before.
    void end(int row, size_t size)
    {
        endRowsBefore(size_t(row));
        m_used += size;
        m_column.offsets[size_t(row) + 1] = std::uint32_t(m_used);
        m_column.nulls[size_t(row)] = 0;
        m_ended = size_t(row) + 1;
    }

    // Rows up to `row` that have no text here stay null, their texts empty.
    void endRowsBefore(size_t row)
    {
        if (row <= m_ended)
            return;
        std::fill(m_column.offsets.begin() + std::ptrdiff_t(m_ended) + 1, m_column.offsets.begin() + std::ptrdiff_t(row) + 1,
            std::uint32_t(m_used));
        m_ended = row;
    }

    ado::RowStore::Column m_column;
    size_t m_used = 0; // the bytes of the texts so far; the rest of utf8 is room
    size_t m_ended = 0; // the rows whose texts end is set
};

bool blank(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 0x20)
            return false;
    return true;
}

} // namespace

std::string_view cellText(const XlsCell& cell, CellTextBuffer& buffer)
{
    if (cell.kind == Text || cell.kind == Error)
        return {cell.text, cell.length};
    return {buffer.chars, size_t(valueText(cell, buffer.chars) - buffer.chars)};
}

std::optional<QString> decimalText(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::string_view number = text.substr(i);
    const size_t dot = number.find('.');
    std::string_view whole = number.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
    const auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if ((whole.empty() && fraction.empty()) || !digits(whole) || !digits(fraction))
        return std::nullopt;
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    QString out;
    if (whole.empty())
        whole = "0";
    if (negative && !(whole == "0" && fraction.empty()))
        out += QLatin1Char('-');
    out += QLatin1StringView(whole.data(), qsizetype(whole.size()));
    if (!fraction.empty()) {
        out += QLatin1Char('.');
        out += QLatin1StringView(fraction.data(), qsizetype(fraction.size()));
    }
    return out;
}

QString dateText(QDate date)
{
    char out[10];
    dayText(out, date.year(), date.month(), date.day());
    return QString::fromLatin1(out, 10);
}

ado::RowStorePtr sheetRows(const SheetCells& sheet, const CellRange& range, const QString& fileName)
{
    // The cells come in row order: the last row that holds a value is near the end.
    const auto used = [](const XlsCell& cell) { return !((cell.kind == Text || cell.kind == Error) && cell.length == 0); };
    const auto last = std::find_if(sheet.cells.rbegin(), sheet.cells.rend(), used);
    const int usedRows = last == sheet.cells.rend() ? 0 : last->row + 1;

    // Fields up to the last column that holds a value, made as the rows reach them.
    std::vector<TextColumn> columns;
    auto next = sheet.cells.begin();
    for (int r = 0; r < usedRows; ++r) {
        // The import sends a row whose first six fields are all filled: an error among them
        // would go out as its text.
        std::array<bool, ImportFields> filled{};
        const XlsCell* error = nullptr;
        for (; next != sheet.cells.end() && next->row == r; ++next) {
            const XlsCell& cell = *next;
            const size_t col = size_t(cell.col);
            const bool imported = cell.col < ImportFields;
            if (used(cell)) {
                while (columns.size() <= col)
                    columns.emplace_back(int(columns.size()), usedRows);
            }
            if (cell.kind == Error) {
                if (imported) {
                    filled[col] = true;
                    if (error == nullptr)
                        error = &cell;
                }
            } else if (cell.kind == Text) {
                const std::string_view text(cell.text, cell.length);
                if (imported)
                    filled[col] = !blank(text);
                if (!text.empty())
                    columns[col].addText(r, text, fileName);
            } else {
                // Numbers, dates and booleans always show digits or letters.
                if (imported)
                    filled[col] = true;
                columns[col].addValue(r, cell, fileName);
            }
        }
        if (error != nullptr && std::all_of(filled.begin(), filled.end(), [](bool f) { return f; }))
            throw ReadError(QStringLiteral("工作表的 %1 单元格是公式，它的结果是错误值 %2：%3。请改正公式后再导入。")
                                .arg(cellName({range.firstRow + error->row, range.firstCol + error->col}),
                                    QString::fromUtf8(error->text, error->length), fileName));
    }
    if (columns.empty())
        columns.emplace_back(0, usedRows);
    std::vector<ado::RowStore::Column> filledColumns;
    filledColumns.reserve(columns.size());
    for (TextColumn& column : columns)
        filledColumns.push_back(std::move(column).finish());
    return std::make_shared<ado::RowStore>(std::move(filledColumns), usedRows);
}

} // namespace workbook
