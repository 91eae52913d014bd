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

std::string_view put(CellTextBuffer& buffer, const char* text)
{
    const size_t n = std::strlen(text);
    std::memcpy(buffer.chars, text, n);
    return {buffer.chars, n};
}

std::string_view numberText(double v, CellTextBuffer& buffer)
{
    if (v == 0) // -0 as well
        return put(buffer, "0");
    // Whole numbers below 2^53 are their integer's digits, and those are quicker to write.
    const auto end = std::trunc(v) == v && std::fabs(v) < MaxExactWhole
        ? std::to_chars(buffer.chars, buffer.chars + sizeof buffer.chars, static_cast<std::int64_t>(v))
        : std::to_chars(buffer.chars, buffer.chars + sizeof buffer.chars, v, std::chars_format::fixed);
    return {buffer.chars, size_t(end.ptr - buffer.chars)};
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
std::string_view serialText(const XlsCell& cell, CellTextBuffer& buffer)
{
    const double serial = cell.number;
    const bool timeOnly = cell.kind == Time;
    if (!(serial >= (timeOnly ? 0 : 1)) || serial >= LastSerial + 1)
        return numberText(serial, buffer);
    const std::int64_t seconds = std::llround(serial * SecondsPerDay);
    const std::int64_t day = seconds / SecondsPerDay;
    const std::int64_t secondOfDay = seconds % SecondsPerDay;
    char* out = buffer.chars;
    if (!timeOnly) {
        if (day == 60)
            out = std::copy_n("1900-02-29", 10, out);
        else
            out = dayText(out, day - (day < 60 ? Serial1970 - 1 : Serial1970));
    }
    if (cell.kind == DateTime)
        *out++ = ' ';
    if (cell.kind != Date)
        out = timeText(out, secondOfDay);
    return {buffer.chars, size_t(out - buffer.chars)};
}

// The text of the column's cell in `row`, after those of the rows above; rows in between that
// have no text there keep theirs empty. The store counts a column's texts in 32 bits.
void appendText(ado::RowStore::Column& column, int row, std::string_view text, const QString& fileName)
{
    if (column.utf8.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
        throw ReadError(QStringLiteral("工作表中的文字过多（一列超过 4 GB），无法读取：%1").arg(fileName));
    column.offsets.resize(size_t(row) + 1, std::uint32_t(column.utf8.size()));
    column.utf8.insert(column.utf8.end(), text.begin(), text.end());
    column.offsets.push_back(std::uint32_t(column.utf8.size()));
    column.nulls[size_t(row)] = 0;
}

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
    switch (cell.kind) {
    case Whole: {
        const auto end = std::to_chars(buffer.chars, buffer.chars + sizeof buffer.chars, cell.whole);
        return {buffer.chars, size_t(end.ptr - buffer.chars)};
    }
    case Number:
        return numberText(cell.number, buffer);
    case Date:
    case DateTime:
    case Time:
        return serialText(cell, buffer);
    case Boolean:
        return put(buffer, cell.whole != 0 ? "TRUE" : "FALSE");
    case Text:
    case Error:
        return {cell.text, cell.length};
    }
    return {};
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
    int usedRows = 0;
    int usedCols = 0;
    for (const XlsCell& cell : sheet.cells) {
        if ((cell.kind == Text || cell.kind == Error) && cell.length == 0)
            continue;
        usedRows = cell.row + 1;
        usedCols = std::max(usedCols, cell.col + 1);
    }

    std::vector<ado::RowStore::Column> columns(size_t(std::max(1, usedCols)));
    for (size_t f = 0; f < columns.size(); ++f) {
        ado::RowStore::Column& column = columns[f];
        column.def.name = QStringLiteral("F%1").arg(f + 1);
        column.def.type = ado::adVarWChar;
        column.kind = ado::ValueKind::String;
        column.nulls.assign(size_t(usedRows), 1);
        column.offsets.reserve(size_t(usedRows) + 1);
    }
    CellTextBuffer buffer;
    auto next = sheet.cells.begin();
    for (int r = 0; r < usedRows; ++r) {
        // The import sends a row whose first six fields are all filled: an error among them
        // would go out as its text.
        std::array<bool, ImportFields> filled{};
        const XlsCell* error = nullptr;
        for (; next != sheet.cells.end() && next->row == r; ++next) {
            const std::string_view text = cellText(*next, buffer);
            const bool imported = next->col < ImportFields;
            // Only a cell's own text can be blank: numbers, dates and booleans always show digits or letters.
            if (imported)
                filled[size_t(next->col)] = next->kind != Text || !blank(text);
            if (next->kind != Error && !text.empty())
                appendText(columns[size_t(next->col)], r, text, fileName);
            else if (next->kind == Error && imported && error == nullptr)
                error = &*next;
        }
        if (error != nullptr && std::all_of(filled.begin(), filled.end(), [](bool f) { return f; }))
            throw ReadError(QStringLiteral("工作表的 %1 单元格是公式，它的结果是错误值 %2：%3。请改正公式后再导入。")
                                .arg(cellName({range.firstRow + error->row, range.firstCol + error->col}),
                                    QString::fromUtf8(error->text, error->length), fileName));
    }
    for (ado::RowStore::Column& column : columns)
        column.offsets.resize(size_t(usedRows) + 1, std::uint32_t(column.utf8.size()));
    return std::make_shared<ado::RowStore>(std::move(columns), usedRows);
}

} // namespace workbook
