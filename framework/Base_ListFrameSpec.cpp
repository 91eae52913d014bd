/*
 * Turns column specification text into settings on a grid column and cleans up delimited lists.
 * ApplyColumnSpec upper-cases the text, picks the delimiter, has SplitDelimited cut it into pairs
 * and passes each pair with a value to applyPair, which converts the value and calls the column's
 * setter. Key and word comparisons are exact, so they depend on that upper-casing coming first.
 * The number and boolean readers report unusable text as nullopt instead of throwing, so one bad
 * pair does not stop those after it.
 */
#include "framework/Base_ListFrameSpec.h"

#include "platform/core/AsciiRules.h"
#include "platform/grid/DBGridEh.h"

#include <QLocale>

#include <algorithm>
#include <limits>
#include <optional>

namespace framework_detail {

namespace {

// Code 0 is not a blank, so a NUL character stays part of an item.
bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// Whole number as the class library reads one: optional sign, decimal digits or "$"/"0X" hex.
std::optional<int> toInteger(const QString& text)
{
    QStringView digits = text;
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'-' || digits.front() == u'+')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    int base = 10;
    // The sign has been taken off before the prefix is looked at, so "-$1F" reads as -31.
    if (digits.startsWith(u'$')) {
        base = 16;
        digits = digits.mid(1);
    } else if (digits.startsWith(u"0X")) {
        base = 16;
        digits = digits.mid(2);
    }
    // Catches a bare sign or prefix as well as empty text: "-", "$" and "0X" all end here.
    if (digits.isEmpty())
        return std::nullopt;
    // Needed because toLongLong would itself accept a second sign or blanks, as in "--5", and
    // isDigit is also true for digits of other scripts.
    for (QChar c : digits) {
        if (!(c.isDigit() && c.unicode() < 128) && !(base == 16 && c >= u'A' && c <= u'F'))
            return std::nullopt;
    }
    bool ok = false;
    // Read in 64 bits so that the range test sees the true value: "-2147483648" fits, while
    // "$FFFFFFFF" is 4294967295 and is refused instead of wrapping to -1.
    const qlonglong value = digits.toLongLong(&ok, base);
    const qlonglong signedValue = negative ? -value : value;
    if (!ok || signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(signedValue);
}

// "TRUE", "FALSE" or a number (zero is false); nullopt for anything else.
std::optional<bool> toBoolean(const QString& text)
{
    if (text == u"TRUE")
        return true;
    if (text == u"FALSE")
        return false;
    bool ok = false;
    const double number = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return number != 0;
}

void applyPair(grid::TColumnEh& column, const QString& key, const QString& value, double widthScale)
{
    if (key == u"WIDTH") {
        const int width = toInteger(value).value_or(column.Width());
        // Clamped while still a double, since converting one outside the int range is undefined. A
        // width of 33 at scale 1.25 is 41.25 and becomes 41.
        column.SetWidth(int(std::clamp(width * widthScale, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()))));
    } else if (key == u"TITLE") {
        column.Title()->SetCaption(value);
    } else if (key == u"ALIGNMENT" || key == u"ALIGN") {
        // Matches a part of the value, so a longer word such as "TALEFTJUSTIFY" works too; LEFT
        // wins if several occur.
        if (value.contains(u"LEFT"))
            column.SetAlignment(Qt::AlignLeft);
        else if (value.contains(u"RIGHT"))
            column.SetAlignment(Qt::AlignRight);
        else if (value.contains(u"CENTER"))
            column.SetAlignment(Qt::AlignHCenter);
    } else if (key == u"WORDWRAP") {
        if (const auto on = toBoolean(value))
            column.SetWordWrap(*on);
    } else if (key == u"CHECKBOX" || key == u"CHECKBOXS") {
        if (const auto on = toBoolean(value))
            column.SetCheckboxes(*on);
    } else if (key == u"AUTOWIDTH") {
        if (const auto on = toBoolean(value))
            column.SetAutoFitColWidth(*on);
    } else if (key == u"INDEX") {
        const auto index = toInteger(value);
        const grid::TDBGridEh* owner = column.Grid();
        // In a grid of three columns only 0 to 2 are accepted; a column without a grid has no
        // place to change.
        if (index && owner && *index >= 0 && *index < owner->Columns().Count())
            column.SetIndex(*index);
    }
}

} // namespace

QStringList SplitDelimited(const QString& text, QChar delimiter)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < n && isBlank(text[p]))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        // A quote counts only at the start of an item: "TITLE=A B" quoted as a whole stays one
        // pair, but quotes placed after the equals sign do not hold the blank.
        if (text[p] == u'"') {
            ++p;
            while (p < n) {
                if (text[p] == u'"') {
                    if (p + 1 < n && text[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && !isBlank(text[p]) && text[p] != delimiter)
                ++p;
            item = text.mid(start, p - start);
        }
        if (!item.isEmpty())
            items.append(item);
        skipBlanks();
        // One delimiter is consumed per turn, so in "a,,b" the second comma yields an empty item,
        // which is dropped, and the scan still moves on.
        if (p < n && text[p] == delimiter) {
            ++p;
            skipBlanks();
        }
    }
    return items;
}

QString NormaliseLookField(const QString& value)
{
    QString result = platform::trimmedBlanks(value).toString();
    result.replace(u';', u',').replace(u'|', u',');
    // Only one comma goes from each end: ";a|b;" becomes "a,b", while ",,a" keeps a leading comma.
    if (result.startsWith(u','))
        result.remove(0, 1);
    if (result.endsWith(u','))
        result.chop(1);
    return result;
}

void ApplyColumnSpec(grid::TColumnEh& column, const QString& spec, double widthScale)
{
    if (spec.isEmpty())
        return;
    // A single ";" anywhere makes commas ordinary text, so "TITLE=A,B;WIDTH=30" keeps its comma in
    // the title.
    const QChar delimiter = spec.contains(u';') ? u';' : u',';
    for (const QString& pair : SplitDelimited(platform::asciiUpper(spec), delimiter)) {
        const qsizetype equals = pair.indexOf(u'=');
        // Splits at the first "=", so a value may itself contain one.
        if (equals < 0)
            continue;
        const QString value = platform::trimmedBlanks(pair.mid(equals + 1)).toString();
        if (value.isEmpty())
            continue;
        applyPair(column, pair.left(equals), value, widthScale);
    }
}

} // namespace framework_detail
