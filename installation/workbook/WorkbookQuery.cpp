#include "installation/workbook/WorkbookQuery.h"

#include "installation/workbook/ReadError.h"

#include <optional>
#include <utility>

namespace workbook {
namespace {

constexpr int MaxRows = 65536;
constexpr int MaxCols = 256;

[[noreturn]] void unsupported(QStringView text)
{
    throw ReadError(QStringLiteral("不支持的查询：“%1”。只支持 select * from [工作表$区域]，例如 select * from [$A2:IU65535]。")
                        .arg(text.toString()));
}

class Cursor {
public:
    explicit Cursor(QStringView text)
        : m_text(text)
    {
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    // A keyword matches only as a whole word.
    bool keyword(QStringView word)
    {
        skipBlanks();
        const QStringView rest = m_text.mid(m_pos);
        if (!rest.startsWith(word, Qt::CaseInsensitive))
            return false;
        if (rest.size() > word.size() && (rest[word.size()].isLetterOrNumber() || rest[word.size()] == u'_'))
            return false;
        m_pos += word.size();
        return true;
    }

    bool symbol(QChar c)
    {
        skipBlanks();
        if (m_pos >= m_text.size() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    std::optional<QStringView> until(QChar c)
    {
        const qsizetype end = m_text.indexOf(c, m_pos);
        if (end < 0)
            return std::nullopt;
        const QStringView part = m_text.mid(m_pos, end - m_pos);
        m_pos = end;
        return part;
    }

    bool atEnd()
    {
        skipBlanks();
        return m_pos == m_text.size();
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// "B9" as 0-based row and column; nullopt when it is no cell of a sheet.
std::optional<std::pair<int, int>> parseCell(QStringView ref)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && i < 3 && ref[i].isLetter() && ref[i].unicode() < 0x80) {
        col = col * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    if (i == 0 || col > MaxCols)
        return std::nullopt;
    const QStringView digits = ref.mid(i);
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    int row = 0;
    for (QChar d : digits) {
        if (d < u'0' || d > u'9')
            return std::nullopt;
        row = row * 10 + (d.unicode() - u'0');
    }
    if (row < 1 || row > MaxRows)
        return std::nullopt;
    return std::pair{row - 1, col - 1};
}

CellRange parseRange(QStringView text, QStringView query)
{
    CellRange range;
    if (text.isEmpty())
        return range;
    const qsizetype colon = text.indexOf(u':');
    const auto first = parseCell(colon < 0 ? text : text.left(colon));
    const auto last = colon < 0 ? first : parseCell(text.mid(colon + 1));
    if (!first || !last)
        throw ReadError(QStringLiteral("查询中的单元格区域无效：“%1”（查询：%2）。").arg(text.toString(), query.toString()));
    range.firstRow = std::min(first->first, last->first);
    range.lastRow = std::max(first->first, last->first);
    range.firstCol = std::min(first->second, last->second);
    range.lastCol = std::max(first->second, last->second);
    return range;
}

} // namespace

SheetQuery parseSheetQuery(QStringView text)
{
    if (text.trimmed().isEmpty())
        return {};

    Cursor cursor(text);
    if (!cursor.keyword(u"select") || !cursor.symbol(u'*') || !cursor.keyword(u"from") || !cursor.symbol(u'['))
        unsupported(text);
    const auto target = cursor.until(u']');
    if (!target)
        unsupported(text);
    cursor.symbol(u']');
    cursor.symbol(u';');
    if (!cursor.atEnd())
        unsupported(text);

    // The sheet may be quoted with or without its dollar sign: 'My sheet$'A1:B2 or 'My sheet'$A1:B2,
    // a quote inside doubled.
    const QStringView inner = *target;
    QString sheet;
    QStringView rangeText;
    if (inner.startsWith(u'\'')) {
        const qsizetype close = inner.lastIndexOf(u'\'');
        if (close == 0)
            unsupported(text);
        QStringView quoted = inner.mid(1, close - 1);
        QStringView rest = inner.mid(close + 1);
        if (quoted.endsWith(u'$'))
            quoted.chop(1);
        else if (rest.startsWith(u'$'))
            rest = rest.mid(1);
        else
            unsupported(text);
        sheet = quoted.toString().replace(QStringLiteral("''"), QStringLiteral("'"));
        rangeText = rest;
    } else {
        const qsizetype dollar = inner.lastIndexOf(u'$');
        if (dollar < 0)
            unsupported(text);
        sheet = inner.left(dollar).toString();
        rangeText = inner.mid(dollar + 1);
    }

    SheetQuery query;
    query.sheetName = sheet;
    query.range = parseRange(rangeText.trimmed(), text);
    return query;
}

} // namespace workbook
