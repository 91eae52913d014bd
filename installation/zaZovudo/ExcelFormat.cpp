/*
 * Translates grid patterns to Excel codes in one scan from left to right. Literal characters are
 * collected and written as one quoted piece just before the next code, so whatever emits a code
 * must flush them first or the order changes. Number patterns are split into sections that are
 * translated separately; date patterns are read as runs of the same letter, with the last letter
 * remembered to tell months from minutes.
 */
#include "installation/zaZovudo/ExcelFormat.h"

#include <QStringList>

namespace reports {

namespace {

// Literal text for Excel: quoted, with a quote inside written as \".
void appendLiteral(QString& out, QStringView text)
{
    if (text.isEmpty())
        return;
    out += u'"';
    for (QChar c : text) {
        // Closes the quoted piece, adds an escaped quote and opens a new piece: a"b becomes
        // "a"\""b".
        if (c == u'"')
            out += QStringLiteral("\"\\\"\"");
        else
            out += c;
    }
    out += u'"';
}

// Sections split at ';' outside quotes.
QStringList sectionsOf(const QString& pattern)
{
    // Quotes stay in the sections, since numberSection reads them again. The result has at least
    // one section, even for an empty pattern, and "0;" gives "0" and an empty one.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    sections.append(current);
    return sections;
}

// The sign is required, so an E without one stays literal text.
bool isExponent(QStringView s, qsizetype at)
{
    return at + 1 < s.size() && (s[at] == u'E' || s[at] == u'e') && (s[at + 1] == u'+' || s[at + 1] == u'-');
}

// One number section. The integer placeholders are gathered and rebuilt at the position of the
// first one, so that literals before and after keep their places.
QString numberSection(QStringView section)
{
    QString before; // output before the integer digits
    QString after; // decimal point, fraction, exponent and what follows
    QString pendingLiteral;
    int zeros = 0;
    int hashes = 0;
    bool grouping = false;
    bool seenDigit = false;
    bool inFraction = false;
    bool seenPoint = false;
    bool inExponent = false;
    auto flush = [&] {
        // Decides the side by the state before the current character is counted; callers therefore
        // flush before they set seenDigit or inFraction.
        appendLiteral(seenDigit || inFraction ? after : before, pendingLiteral);
        pendingLiteral.clear();
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype close = section.indexOf(c, i + 1);
            // A quote that is not closed runs to the end of the section.
            const qsizetype end = close < 0 ? section.size() : close;
            pendingLiteral += section.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == u',') {
            // Only noted here; the comma itself is placed when the digits are rebuilt.
            grouping = true;
        } else if (c == u'.' && !inExponent) {
            if (seenPoint)
                continue;
            flush();
            seenPoint = true;
            inFraction = true;
            after += u'.';
        } else if ((c == u'0' || c == u'#') && !inFraction && !inExponent) {
            flush();
            seenDigit = true;
            (c == u'0' ? zeros : hashes)++;
        } else if ((c == u'0' || c == u'#') && (inFraction || inExponent)) {
            flush();
            // A '#' in the exponent is written as '0'.
            after += inExponent ? QChar(u'0') : c;
        } else if (isExponent(section, i) && (seenDigit || inFraction)) {
            flush();
            inExponent = true;
            after += section.mid(i, 2);
            ++i;
        } else {
            pendingLiteral += c;
        }
    }
    flush();
    QString digits;
    if (zeros + hashes > 0) {
        if (grouping) {
            // Pads to at least four placeholders, so there is always a digit before the comma.
            // "#,#" has no zeros and gives "####", then "#,###"; six zeros with a comma give
            // "000,000".
            digits = QString(std::max(0, 4 - zeros), u'#') + QString(zeros, u'0');
            digits.insert(digits.size() - 3, u',');
        } else {
            // Optional digits go before the required ones, so "0#" becomes "#0".
            digits = QString(hashes, u'#') + QString(zeros, u'0');
        }
    }
    return before + digits + after;
}

qsizetype runLength(QStringView s, qsizetype at)
{
    // Letter case is ignored, so "Yy" is a run of 2. The position must lie inside the text.
    qsizetype n = 1;
    while (at + n < s.size() && s[at + n].toUpper() == s[at].toUpper())
        ++n;
    return n;
}

bool startsWithNoCase(QStringView s, qsizetype at, QLatin1StringView what)
{
    return s.mid(at).startsWith(what, Qt::CaseInsensitive);
}

} // namespace

QString excelNumberFormat(const QString& pattern)
{
    const QStringList sections = sectionsOf(pattern);
    if (sections[0].trimmed().isEmpty())
        return QString();
    const QString positive = numberSection(sections[0]);
    QString out = positive;
    if (sections.size() > 1) {
        // "0.00;" gives "0.00;-0.00", and "0;;" gives "0;-0;0". Sections after the third are
        // ignored.
        const QString negative = sections[1].isEmpty() ? QStringLiteral("-") + positive : numberSection(sections[1]);
        out += u';' + negative;
        if (sections.size() > 2)
            out += u';' + (sections[2].isEmpty() ? positive : numberSection(sections[2]));
    }
    return out;
}

QString excelDateFormat(const QString& pattern)
{
    QString out;
    QString literal;
    auto put = [&](const QString& code) {
        appendLiteral(out, literal);
        literal.clear();
        out += code;
    };
    const QStringView s(pattern);
    QChar lastToken;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        QChar token = c.toUpper();
        const qsizetype n = runLength(s, i);
        // An M that follows an H means minutes: in "yyyy-mm-dd hh:mm" the first M comes after Y
        // and stays a month, the second becomes N. Separators leave lastToken alone, so the colon
        // does not break the link. A is left out for the same reason: a marker between hours and
        // minutes must not hide the H.
        if (token >= u'A' && token <= u'Z' && token != u'A') {
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        switch (token.unicode()) {
        case u'Y':
            put(n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"));
            i += n;
            break;
        case u'M':
            put(n <= 2 ? QString(n, u'm') : QStringLiteral("m\"月\""));
            i += n;
            break;
        case u'D':
            put(n <= 2       ? QString(n, u'd')
                    : n == 3 ? QStringLiteral("ddd")
                    : n == 4 ? QStringLiteral("dddd")
                    : n == 5 ? ExcelDateFormat
                             : QStringLiteral("yyyy\"年\"m\"月\"d\"日\""));
            i += n;
            break;
        case u'H':
            put(n == 1 ? QStringLiteral("h") : QStringLiteral("hh"));
            i += n;
            break;
        case u'N':
            put(n == 1 ? QStringLiteral("m") : QStringLiteral("mm"));
            i += n;
            break;
        case u'S':
            put(n == 1 ? QStringLiteral("s") : QStringLiteral("ss"));
            i += n;
            break;
        case u'Z':
            put(QStringLiteral("000"));
            i += n;
            break;
        case u'T':
            put(n == 1 ? QStringLiteral("hh:mm") : QStringLiteral("hh:mm:ss"));
            i += n;
            break;
        case u'C':
            put(ExcelDateTimeFormat);
            // The inserted format ends in seconds, so an M after it is read as a month.
            lastToken = u'S';
            i += n;
            break;
        case u'A':
            if (startsWithNoCase(s, i, QLatin1StringView("am/pm"))) {
                put(QStringLiteral("AM/PM"));
                i += 5;
            } else if (startsWithNoCase(s, i, QLatin1StringView("a/p"))) {
                put(QStringLiteral("A/P"));
                i += 3;
            } else if (startsWithNoCase(s, i, QLatin1StringView("ampm"))) {
                put(QStringLiteral("AM/PM"));
                i += 4;
            } else {
                // Moves on by one character and not by the whole run, so that in "aam/pm" the
                // second a is still tested as the start of a marker.
                literal += c;
                ++i;
            }
            break;
        case u'/':
            put(QStringLiteral("-"));
            ++i;
            break;
        case u'\'':
        case u'"': {
            const qsizetype close = s.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? s.size() : close;
            literal += s.mid(i + 1, end - i - 1);
            // Steps past the closing quote; for an unclosed one this lies beyond the end and stops
            // the loop.
            i = end + 1;
            break;
        }
        case u':':
        case u'.':
        case u'-':
        case u' ':
            put(QString(c));
            ++i;
            break;
        default:
            literal += c;
            ++i;
            break;
        }
    }
    appendLiteral(out, literal);
    return out;
}

} // namespace reports
