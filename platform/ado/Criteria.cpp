/*
 * Turns filter text such as a=1 AND b LIKE 'x*' into AND groups joined by OR, and tests the rows
 * of a RowStore against them. Parser reads the text with one cursor and yields field names and
 * typed values without knowing the columns; parseDate serves both it and the matcher. The
 * RowMatcher constructor then binds each name to a column and converts each value to that column's
 * kind, so matches and firstMatch only compare prepared values. Malformed text, unknown fields and
 * values that do not fit their column raise an Error of kind Criteria before a row is tested.
 */
#include "platform/ado/Criteria.h"

#include "platform/ado/Error.h"

#include <QDate>

#include <charconv>
#include <cmath>
#include <string>

namespace ado {

namespace {

constexpr std::int64_t MsPerDay = 86400000;
// Bounds the recursion from parsePrimary back into parseOr, so that hostile or broken text cannot
// exhaust the stack: 64 nested parentheses pass, the 65th is refused.
constexpr int MaxDepth = 64;

// Julian day number of 1970-01-01. Subtracting it from QDate's day number gives days since 1970,
// negative for earlier dates.
constexpr std::int64_t JulianDay1970 = 2440588;

// A byte below 'A' wraps to a large unsigned value, so one comparison covers both ends of the
// range. Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences intact but leaves letters
// outside ASCII case-sensitive.
inline unsigned char foldAscii(unsigned char c) { return unsigned(c - 'A') < 26u ? (unsigned char)(c + 32) : c; }

bool isSpace(QChar c) { return c.isSpace(); }

// Characters that end an unbracketed field name or keyword.
bool isDelimiter(QChar c)
{
    // The operator characters are included so that a<>1 splits without spaces. Minus and plus are
    // not, so a-b reads as one field name.
    switch (c.unicode()) {
    case '=':
    case '<':
    case '>':
    case '(':
    case ')':
    case '\'':
    case '#':
    case '[':
    case ']':
        return true;
    default:
        return c.isSpace();
    }
}

// ASCII digits only: QChar::isDigit also accepts digits of other scripts, which would break the
// subtraction of '0' in readInt and the narrowing to char in readNumber.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

[[noreturn]] void fail(const QString& message) { throw Error(Error::Kind::Criteria, message); }

// Recursive descent: parseOr calls parseAnd, which calls parsePrimary, which reads a clause or
// goes back to parseOr for a parenthesis. Each method starts at m_pos and leaves it behind what it
// consumed. The first error throws, so a partial result never gets out.
class Parser {
public:
    // Only a view is kept; the caller's text must stay alive until parse returns.
    explicit Parser(QStringView text)
        : m_text(text)
    {
    }

    Criteria parse()
    {
        skipSpace();
        if (atEnd())
            fail(QStringLiteral("The criteria text is empty."));
        Criteria out;
        out.anyOf = parseOr(0);
        skipSpace();
        if (!atEnd()) {
            // parseOr stops at whatever it cannot use. At this outermost level no parenthesis is
            // open, so a ')' here has no partner.
            if (m_text[m_pos] == u')')
                failAt(QStringLiteral("a ')' without its '('"));
            failAt(QStringLiteral("expected AND, OR or the end of the text"));
        }
        return out;
    }

private:
    [[noreturn]] void failAt(const QString& problem, qsizetype at = -1) const
    {
        // A negative `at` stands for the cursor. Callers that have already read past the faulty
        // part pass its start instead. The message counts positions from 1.
        const qsizetype where = at < 0 ? m_pos : at;
        fail(QStringLiteral("Criteria \"%1\": %2 at position %3.").arg(m_text.toString(), problem).arg(where + 1));
    }

    bool atEnd() const { return m_pos >= m_text.size(); }

    void skipSpace()
    {
        while (!atEnd() && isSpace(m_text[m_pos]))
            ++m_pos;
    }

    // A keyword at the cursor, ASCII case ignored, not followed by a name character.
    bool keyword(QLatin1StringView word)
    {
        // Blanks are skipped even when the word is then not found, so a failed call may still move
        // the cursor; keywordAhead restores it for that reason.
        skipSpace();
        const qsizetype n = word.size();
        if (m_text.size() - m_pos < n)
            return false;
        if (m_text.sliced(m_pos, n).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        // ORDER is not taken for OR, while AND( and LIKE'x' are accepted without a blank because a
        // delimiter follows the word.
        if (m_pos + n < m_text.size() && !isDelimiter(m_text[m_pos + n]))
            return false;
        m_pos += n;
        return true;
    }

    // Joins the groups of its operands into one list. AND binds tighter: a=1 OR b=2 AND c=3 yields
    // two groups, {a=1} and {b=2, c=3}.
    std::vector<Conjunction> parseOr(int depth)
    {
        std::vector<Conjunction> out = parseAnd(depth);
        while (keyword(QLatin1StringView("OR"))) {
            std::vector<Conjunction> more = parseAnd(depth);
            out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
        return out;
    }

    // Merges its operands into a single group. An operand that is itself a list of alternatives
    // cannot be merged, because the result would have to be multiplied out; such text is refused
    // with a hint on how to rewrite it.
    std::vector<Conjunction> parseAnd(int depth)
    {
        skipSpace();
        qsizetype groupStart = m_pos;
        std::vector<Conjunction> first = parsePrimary(depth);
        // Looks ahead without consuming, so that a parenthesis holding OR is returned unchanged
        // when no AND follows: (A OR B) OR C is valid, (A OR B) AND C is not.
        if (!keywordAhead(QLatin1StringView("AND")))
            return first;
        if (first.size() > 1)
            failOrGroup(groupStart);
        // front() is valid because parsePrimary returns at least one group or throws.
        Conjunction all = std::move(first.front());
        while (keyword(QLatin1StringView("AND"))) {
            skipSpace();
            groupStart = m_pos;
            std::vector<Conjunction> next = parsePrimary(depth);
            if (next.size() > 1)
                failOrGroup(groupStart);
            all.insert(all.end(), std::make_move_iterator(next.front().begin()),
                std::make_move_iterator(next.front().end()));
        }
        return {std::move(all)};
    }

    // Puts the cursor back whether or not the word was found, including over the blanks that
    // keyword skipped.
    bool keywordAhead(QLatin1StringView word)
    {
        const qsizetype keep = m_pos;
        const bool found = keyword(word);
        m_pos = keep;
        return found;
    }

    [[noreturn]] void failOrGroup(qsizetype at) const
    {
        failAt(QStringLiteral("a group with OR cannot be joined by AND; write (A AND C) OR (B AND C) "
                              "instead of (A OR B) AND C"),
            at);
    }

    std::vector<Conjunction> parsePrimary(int depth)
    {
        skipSpace();
        if (atEnd())
            failAt(QStringLiteral("expected a field name"));
        if (m_text[m_pos] == u'(') {
            // Checked before descending, so the depth passed on never exceeds MaxDepth.
            if (depth >= MaxDepth)
                failAt(QStringLiteral("parentheses nested too deeply"));
            const qsizetype open = m_pos;
            ++m_pos;
            // The inner call ends at the first thing that is neither AND nor OR; anything but a
            // ')' there means the parenthesis was left open.
            std::vector<Conjunction> inner = parseOr(depth + 1);
            skipSpace();
            if (atEnd() || m_text[m_pos] != u')')
                failAt(QStringLiteral("the '(' at position %1 is not closed").arg(open + 1));
            ++m_pos;
            return inner;
        }
        return {Conjunction{parseClause()}};
    }

    Criterion parseClause()
    {
        Criterion c;
        c.field = parseFieldName();
        skipSpace();
        c.op = parseOperator(c.field);
        skipSpace();
        // The value is consumed before the pattern is checked, so its start is kept for the error
        // position.
        const qsizetype valueAt = m_pos;
        c.value = parseValue(c.field);
        if (c.op == CompareOp::Like)
            checkPattern(c, valueAt);
        return c;
    }

    // The caller must have made sure the text is not at its end, since the first character is read
    // unchecked. Brackets allow blanks, operators and keywords inside a name; the name ends at the
    // first ']', and blanks at its edges are dropped.
    QString parseFieldName()
    {
        const QChar c = m_text[m_pos];
        if (c == u'[') {
            const qsizetype close = m_text.indexOf(u']', m_pos + 1);
            if (close < 0)
                failAt(QStringLiteral("the '[' is not closed"));
            const QString name = m_text.sliced(m_pos + 1, close - m_pos - 1).trimmed().toString();
            if (name.isEmpty())
                failAt(QStringLiteral("an empty field name"));
            m_pos = close + 1;
            return name;
        }
        const qsizetype start = m_pos;
        while (!atEnd() && !isDelimiter(m_text[m_pos]))
            ++m_pos;
        // Nothing was consumed, so the clause begins with a delimiter, as in "=5".
        if (m_pos == start)
            failAt(QStringLiteral("expected a field name"));
        return m_text.sliced(start, m_pos - start).toString();
    }

    CompareOp parseOperator(const QString& field)
    {
        if (!atEnd()) {
            const QChar c = m_text[m_pos];
            // A null character stands for the end of the text, so a final '<' or '>' is read as
            // the one-character operator and the missing value is reported afterwards.
            const QChar next = m_pos + 1 < m_text.size() ? m_text[m_pos + 1] : QChar();
            if (c == u'=') {
                ++m_pos;
                return CompareOp::Equal;
            }
            if (c == u'<') {
                // The longer operators are tried first and must be written without a gap: in "a <
                // = 5" the operator is '<' and the '=' then fails as a value.
                m_pos += (next == u'>' || next == u'=') ? 2 : 1;
                return next == u'>' ? CompareOp::NotEqual : (next == u'=' ? CompareOp::LessEqual : CompareOp::Less);
            }
            if (c == u'>') {
                m_pos += next == u'=' ? 2 : 1;
                return next == u'=' ? CompareOp::GreaterEqual : CompareOp::Greater;
            }
            if (keyword(QLatin1StringView("LIKE")))
                return CompareOp::Like;
        }
        failAt(QStringLiteral("expected =, <>, <, >, <=, >= or LIKE after field \"%1\"").arg(field));
    }

    CriteriaValue parseValue(const QString& field)
    {
        if (atEnd())
            failAt(QStringLiteral("a value is missing for field \"%1\"").arg(field));
        const QChar c = m_text[m_pos];
        CriteriaValue v;
        if (c == u'\'') {
            v.kind = CriteriaValue::Kind::String;
            v.text = readQuoted();
        } else if (c == u'#') {
            const qsizetype open = m_pos;
            const qsizetype close = m_text.indexOf(u'#', m_pos + 1);
            if (close < 0)
                failAt(QStringLiteral("the '#' is not closed"));
            const QStringView inner = m_text.sliced(m_pos + 1, close - m_pos - 1);
            // The cursor moves past the closing '#' before the content is examined, which is why
            // the errors below name `open` as their position.
            m_pos = close + 1;
            // Quotes directly inside the number signs make a string, so #'abc'# gives the text abc
            // and is not tried as a date.
            if (inner.size() >= 2 && inner.front() == u'\'' && inner.back() == u'\'') {
                v.kind = CriteriaValue::Kind::String;
                v.text = inner.sliced(1, inner.size() - 2).toString();
            } else {
                std::optional<CriteriaValue> date;
                // parseDate throws by itself for milliseconds and knows nothing of the surrounding
                // text; the message is raised again here with its position.
                try {
                    date = criteria::parseDate(inner);
                } catch (const Error& e) {
                    failAt(e.message(), open);
                }
                if (!date)
                    failAt(QStringLiteral("#%1# is not a date").arg(inner.toString()), open);
                v = *date;
            }
        } else if (isDigit(c) || c == u'.' || c == u'$' || c == u'-' || c == u'+') {
            v = readNumber(field);
        } else {
            const qsizetype start = m_pos;
            while (!atEnd() && !isDelimiter(m_text[m_pos]))
                ++m_pos;
            const QStringView word = m_text.sliced(start, m_pos - start);
            // Told apart from other bare words only to give a clearer message; both cases throw.
            if (word.compare(QLatin1StringView("NULL"), Qt::CaseInsensitive) == 0)
                failAt(QStringLiteral("a field cannot be compared with NULL"), start);
            failAt(QStringLiteral("the value for field \"%1\" must be a quoted string, a #date# or a number").arg(field),
                start);
        }
        return v;
    }

    // Reads up to the first quote that is not doubled. A doubled quote stands for one: 'O''Neil'
    // gives O'Neil, and '' gives an empty string.
    QString readQuoted()
    {
        const qsizetype open = m_pos;
        ++m_pos;
        QString out;
        while (true) {
            if (atEnd())
                failAt(QStringLiteral("the quote is not closed"), open);
            const QChar c = m_text[m_pos++];
            if (c != u'\'') {
                out.append(c);
                continue;
            }
            if (!atEnd() && m_text[m_pos] == u'\'') {
                out.append(c);
                ++m_pos;
                continue;
            }
            return out;
        }
    }

    // Copies the number into plain ASCII without the currency sign, then converts it twice: to a
    // double, which must succeed, and to a Decimal, which may be absent. The copied text is kept
    // as well, for text columns and for long integers.
    CriteriaValue readNumber(const QString& field)
    {
        const qsizetype start = m_pos;
        std::string ascii;
        if (m_text[m_pos] == u'-' || m_text[m_pos] == u'+')
            ascii.push_back(char(m_text[m_pos++].unicode()));
        if (!atEnd() && m_text[m_pos] == u'$')
            ++m_pos;
        // The sign may stand on either side of the '$', so -$5 and $-5 both become -5. A second
        // sign is not consumed and makes the number fail.
        if (ascii.empty() && !atEnd() && (m_text[m_pos] == u'-' || m_text[m_pos] == u'+'))
            ascii.push_back(char(m_text[m_pos++].unicode()));
        bool digits = false;
        // Several points are collected without complaint; 1.2.3 is refused later, when from_chars
        // stops before the end.
        while (!atEnd() && (isDigit(m_text[m_pos]) || m_text[m_pos] == u'.')) {
            digits = digits || isDigit(m_text[m_pos]);
            ascii.push_back(char(m_text[m_pos++].unicode()));
        }
        if (digits && !atEnd() && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            ascii.push_back('e');
            ++m_pos;
            if (!atEnd() && (m_text[m_pos] == u'-' || m_text[m_pos] == u'+'))
                ascii.push_back(char(m_text[m_pos++].unicode()));
            while (!atEnd() && isDigit(m_text[m_pos]))
                ascii.push_back(char(m_text[m_pos++].unicode()));
        }
        // The rest of the word is consumed before failing so that the message shows 12abc as a
        // whole and not just 12.
        if (!digits || (!atEnd() && !isDelimiter(m_text[m_pos]))) {
            while (!atEnd() && !isDelimiter(m_text[m_pos]))
                ++m_pos;
            failAt(QStringLiteral("%1 is not a number (field \"%2\")").arg(m_text.sliced(start, m_pos - start), field),
                start);
        }
        CriteriaValue v;
        v.kind = CriteriaValue::Kind::Number;
        v.text = QString::fromLatin1(ascii);
        const char* b = ascii.data();
        const char* e = b + ascii.size();
        // std::from_chars does not accept a leading plus sign, so it is stepped over.
        const char* numberStart = (b != e && *b == '+') ? b + 1 : b;
        const auto res = std::from_chars(numberStart, e, v.number);
        // Covers values outside the range of a double, such as 1e999, and leftovers such as the e
        // of "1e".
        if (res.ec != std::errc() || res.ptr != e)
            failAt(QStringLiteral("%1 is not a number (field \"%2\")").arg(m_text.sliced(start, m_pos - start), field),
                start);
        v.exact = Decimal::parse(b, e);
        return v;
    }

    void checkPattern(const Criterion& c, qsizetype at) const
    {
        if (c.value.kind != CriteriaValue::Kind::String)
            failAt(QStringLiteral("LIKE needs a quoted pattern for field \"%1\"").arg(c.field), at);
        const QString& p = c.value.text;
        for (qsizetype i = 0; i < p.size(); ++i) {
            if (p[i] != u'*' && p[i] != u'%')
                continue;
            const bool last = i == p.size() - 1;
            // A wildcard at the front is allowed only together with one at the end, though the two
            // may differ: 'abc*' and '*abc%' pass, '*abc' and 'a*c' do not. A lone '*' passes as
            // the last character.
            const bool firstOfBoth = i == 0 && p.size() >= 2 && (p.back() == u'*' || p.back() == u'%');
            if (!last && !firstOfBoth)
                failAt(QStringLiteral("in the pattern '%1' a wildcard may stand only at the end or at both ends").arg(p),
                    at);
        }
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

// Digits at the cursor as a number; -1 when there are none.
int readInt(QStringView s, qsizetype& pos, int maxDigits)
{
    // At most maxDigits digits are taken, and a longer run is refused rather than split: with a
    // limit of 4, 12345 gives -1. The limit also keeps the value from overflowing. The position
    // may have moved even when the result is -1.
    int value = 0;
    int count = 0;
    while (pos < s.size() && isDigit(s[pos]) && count < maxDigits) {
        value = value * 10 + (s[pos].unicode() - '0');
        ++pos;
        ++count;
    }
    if (count == 0 || (pos < s.size() && isDigit(s[pos])))
        return -1;
    return value;
}

} // namespace

namespace criteria {

Criteria parse(QStringView text) { return Parser(text).parse(); }

// An empty result means the text is not a date; the exception is kept for a time with a fraction
// of a second, where the reason is worth telling. A date without a time means midnight, and a time
// without a date is accepted too.
std::optional<CriteriaValue> parseDate(QStringView text)
{
    const QStringView s = text.trimmed();
    qsizetype pos = 0;
    bool hasDate = false;
    // The day that a time without a date is placed on, day zero of OLE Automation dates.
    int year = 1899, month = 12, day = 30;
    // A date part: two separators of one kind after the first number.
    qsizetype sep = 0;
    while (sep < s.size() && s[sep] != u'-' && s[sep] != u'/')
        ++sep;
    if (sep == s.size())
        sep = -1;
    const qsizetype colon = s.indexOf(u':');
    // A separator counts as part of a date only when it comes before the first colon.
    if (sep >= 0 && (colon < 0 || sep < colon)) {
        const QChar sc = s[sep];
        const int a = readInt(s, pos, 4);
        // Reading began at position 0 of the trimmed text, so the position equals the number of
        // digits; four of them mark the year-first form.
        const qsizetype aDigits = pos;
        if (a < 0 || pos >= s.size() || s[pos] != sc)
            return std::nullopt;
        ++pos;
        const int b = readInt(s, pos, 2);
        if (b < 0 || pos >= s.size() || s[pos] != sc)
            return std::nullopt;
        ++pos;
        const qsizetype cStart = pos;
        const int c = readInt(s, pos, 4);
        if (c < 0)
            return std::nullopt;
        if (aDigits == 4) { // yyyy-mm-dd or yyyy/mm/dd
            year = a;
            month = b;
            day = c;
        } else { // m/d/y as U.S. dates are written
            // With the year last only slashes are accepted, so 3-4-24 is not a date.
            if (sc != u'/')
                return std::nullopt;
            month = a;
            day = b;
            year = c;
            // Years of one or two digits are split at 30: 3/4/29 is 2029 and 3/4/30 is 1930. Years
            // written with more digits are taken as they stand.
            if (pos - cStart <= 2)
                year += year < 30 ? 2000 : 1900;
        }
        // Rejects days the calendar does not have, such as February 30.
        if (!QDate(year, month, day).isValid())
            return std::nullopt;
        hasDate = true;
        if (pos < s.size()) {
            if (s[pos] != u'T' && !isSpace(s[pos]))
                return std::nullopt;
            ++pos;
            while (pos < s.size() && isSpace(s[pos]))
                ++pos;
        }
    }
    std::int64_t timeMs = 0;
    if (pos < s.size()) {
        int hour = readInt(s, pos, 2);
        if (hour < 0 || pos >= s.size() || s[pos] != u':')
            return std::nullopt;
        ++pos;
        const int minute = readInt(s, pos, 2);
        if (minute < 0)
            return std::nullopt;
        int second = 0;
        if (pos < s.size() && s[pos] == u':') {
            ++pos;
            second = readInt(s, pos, 2);
            if (second < 0)
                return std::nullopt;
            if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
                throw Error(Error::Kind::Criteria,
                    QStringLiteral("The date #%1# has milliseconds, which criteria cannot hold.").arg(s.toString()));
            }
        }
        while (pos < s.size() && isSpace(s[pos]))
            ++pos;
        if (pos < s.size()) {
            const QStringView suffix = s.sliced(pos);
            const bool am = suffix.compare(QLatin1StringView("AM"), Qt::CaseInsensitive) == 0;
            const bool pm = suffix.compare(QLatin1StringView("PM"), Qt::CaseInsensitive) == 0;
            // With AM or PM the hour must be 1 to 12, so 13:00 PM is refused. The suffix has to be
            // all that is left of the text.
            if ((!am && !pm) || hour < 1 || hour > 12)
                return std::nullopt;
            // The remainder turns 12 into 0 first: 12 AM is 0, 12 PM is 12 and 3 PM is 15.
            hour = hour % 12 + (pm ? 12 : 0);
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        timeMs = (std::int64_t(hour) * 3600 + minute * 60 + second) * 1000;
    } else if (!hasDate) {
        return std::nullopt;
    }
    CriteriaValue v;
    v.kind = CriteriaValue::Kind::Date;
    v.text = s.toString();
    v.timeOnly = !hasDate;
    // Milliseconds since 1970-01-01 with no time zone applied: 1970-01-02 00:00:01 gives 86401000.
    // A time alone is far below zero, 06:00 giving -2209140000000.
    v.dateMs = (QDate(year, month, day).toJulianDay() - JulianDay1970) * MsPerDay + timeMs;
    return v;
}

} // namespace criteria

namespace {

// `cmp` is negative, zero or positive as the cell is less than, equal to or greater than the
// value. Like counts as equality, which is what a pattern without wildcards means.
bool applyOp(int cmp, CompareOp op)
{
    switch (op) {
    case CompareOp::Equal:
    case CompareOp::Like:
        return cmp == 0;
    case CompareOp::NotEqual:
        return cmp != 0;
    case CompareOp::Less:
        return cmp < 0;
    case CompareOp::Greater:
        return cmp > 0;
    case CompareOp::LessEqual:
        return cmp <= 0;
    case CompareOp::GreaterEqual:
        return cmp >= 0;
    }
    return false;
}

// Values that are unordered, such as NaN, would come out as equal, so test rules out NaN cells
// before calling this.
template <typename T>
int three(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// UTF-8, as the store keeps texts.
std::string folded(const QString& s)
{
    std::string out = s.toStdString();
    for (char& c : out)
        c = char(foldAscii((unsigned char)c));
    return out;
}

// A whole number of up to 20 digits written without point or exponent.
std::optional<__int128> wholeNumber(const QString& text)
{
    // Characters outside Latin-1 turn into '?' here, which from_chars then refuses.
    const QByteArray t = text.toLatin1();
    const char* b = t.constData();
    const char* e = b + t.size();
    const bool negative = b != e && *b == '-';
    if (b != e && (*b == '-' || *b == '+'))
        ++b;
    std::uint64_t magnitude = 0;
    const auto res = std::from_chars(b, e, magnitude);
    if (b == e || res.ec != std::errc() || res.ptr != e)
        return std::nullopt;
    // Negated in 128 bits, since a magnitude of up to 64 bits need not fit a signed 64-bit
    // integer.
    return negative ? -__int128(magnitude) : __int128(magnitude);
}

[[noreturn]] void failField(const FieldDef& f, const QString& problem)
{
    fail(QStringLiteral("Criteria on field \"%1\": %2.").arg(f.name, problem));
}

} // namespace

// Does the work that is the same for each row once: looks up the column, checks that the value
// fits its kind and stores it in the form test compares. The store is kept by pointer and must
// outlive the matcher; the column positions and kinds read here are relied on in later calls.
RowMatcher::RowMatcher(const Criteria& criteria, const RowStore& store)
    : m_store(&store)
{
    for (const Conjunction& group : criteria.anyOf) {
        std::vector<Clause> clauses;
        for (const Criterion& cr : group) {
            Clause c;
            c.col = store.indexOf(cr.field);
            if (c.col < 0)
                fail(QStringLiteral("The criteria name a field \"%1\" that the recordset does not have.").arg(cr.field));
            c.op = cr.op;
            const FieldDef& f = store.field(c.col);
            const ValueKind kind = store.column(c.col).kind;
            const CriteriaValue& v = cr.value;
            if (cr.op == CompareOp::Like && kind != ValueKind::String)
                failField(f, QStringLiteral("LIKE compares text only"));
            // Quoted numbers are accepted for numeric columns, so '12' works like 12. Dates and
            // other texts end in an error naming the field.
            const auto needNumber = [&](const QString& what) -> CriteriaValue {
                if (v.kind == CriteriaValue::Kind::Number)
                    return v;
                if (v.kind == CriteriaValue::Kind::String) {
                    const QString t = v.text.trimmed();
                    CriteriaValue n;
                    n.kind = CriteriaValue::Kind::Number;
                    n.text = t;
                    n.exact = Decimal::parse(QStringView(t));
                    bool ok = false;
                    n.number = t.toDouble(&ok);
                    if (ok)
                        return n;
                }
                failField(f, QStringLiteral("'%1' is not %2").arg(v.text, what));
            };
            // Quoted text is accepted if parseDate can read it; a plain number is not taken as a
            // date.
            const auto needDate = [&]() -> CriteriaValue {
                if (v.kind == CriteriaValue::Kind::Date)
                    return v;
                if (v.kind == CriteriaValue::Kind::String) {
                    if (auto d = criteria::parseDate(v.text))
                        return *d;
                }
                failField(f, QStringLiteral("'%1' is not a date").arg(v.text));
            };
            switch (kind) {
            case ValueKind::String: {
                // A number is let through and compared by its text as written, without '$': 007
                // matches the text "007", not "7".
                if (v.kind == CriteriaValue::Kind::Date)
                    failField(f, QStringLiteral("a text field is compared with quoted text, not #%1#").arg(v.text));
                c.read = Clause::Read::Text;
                QString text = v.text;
                if (cr.op == CompareOp::Like) {
                    const bool tail = !text.isEmpty() && (text.back() == u'*' || text.back() == u'%');
                    // The length test keeps a lone '*' from counting as both ends. It becomes a
                    // prefix search for nothing, which matches each cell that is not null.
                    const bool head = tail && text.size() >= 2 && (text.front() == u'*' || text.front() == u'%');
                    if (head) {
                        c.like = Clause::Like::Contains;
                        text = text.sliced(1, text.size() - 2);
                    } else if (tail) {
                        c.like = Clause::Like::Prefix;
                        text.chop(1);
                    }
                }
                // Folded once here, so comparisons need to fold only the cell's bytes.
                c.needle = folded(text);
                break;
            }
            case ValueKind::Integer:
            case ValueKind::Unsigned:
            case ValueKind::Decimal:
            case ValueKind::Float: {
                const CriteriaValue n = needNumber(QStringLiteral("a number"));
                c.read = kind == ValueKind::Integer ? Clause::Read::Signed
                    : kind == ValueKind::Unsigned   ? Clause::Read::Unsigned
                    : kind == ValueKind::Decimal    ? Clause::Read::Decimal
                                                    : Clause::Read::Float;
                c.number = n.number;
                c.exact = n.exact;
                // Keeps the value as an integer and a power of ten, so integer cells are compared
                // without rounding: 12.5 becomes 125 with power 10, and a cell of 12 is compared
                // as 120 against 125.
                if (n.exact) {
                    c.scaled = true;
                    c.exactScaled = n.exact->mantissa();
                    for (int i = 0; i < n.exact->scale(); ++i)
                        c.exactPow *= 10;
                } else if (const auto whole = wholeNumber(n.text)) {
                    // integers past 18 digits still compare exactly with integer cells
                    c.scaled = true;
                    c.exactScaled = *whole;
                }
                break;
            }
            case ValueKind::Boolean: {
                c.read = Clause::Read::Plain;
                if (v.kind == CriteriaValue::Kind::String) {
                    const QString t = v.text.trimmed();
                    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                        c.plain = 1;
                    else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                        c.plain = 0;
                    else
                        c.plain = needNumber(QStringLiteral("True or False")).number != 0 ? 1 : 0;
                } else {
                    c.plain = needNumber(QStringLiteral("True or False")).number != 0 ? 1 : 0;
                }
                break;
            }
            case ValueKind::DateTime:
                c.read = Clause::Read::Plain;
                c.plain = needDate().dateMs;
                break;
            case ValueKind::Date:
                c.read = Clause::Read::DateDays;
                // The time of day is kept, and cells count as midnight: a cell of 2024-01-05 is
                // less than #2024-01-05 10:00# and not equal to it.
                c.plain = needDate().dateMs;
                break;
            case ValueKind::Time: {
                c.read = Clause::Read::TimeOfDay;
                const std::int64_t ms = needDate().dateMs;
                // Drops the day. The remainder of a negative number is negative in C++, hence the
                // second step: for 06:00, -2209140000000 leaves -64800000, and adding a day gives
                // 21600000.
                c.plain = ((ms % MsPerDay) + MsPerDay) % MsPerDay;
                break;
            }
            case ValueKind::Binary:
                failField(f, QStringLiteral("binary data cannot be compared"));
            }
            clauses.push_back(std::move(c));
        }
        m_anyOf.push_back(std::move(clauses));
    }
}

// True as soon as one group has all its clauses fulfilled. With no groups at all nothing matches,
// while a group without clauses would match each row.
bool RowMatcher::matches(int row) const
{
    for (const std::vector<Clause>& group : m_anyOf) {
        bool all = true;
        for (const Clause& c : group) {
            if (!test(c, row)) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

namespace {

// A cell against a needle folded to lower case: equal to it, or (`prefix`) starting with it.
inline bool equalsFolded(const RowStore::Column& col, size_t r, const std::string& needle, bool prefix)
{
    // The texts of a column lie end to end in one buffer; cell r runs from offsets[r] up to
    // offsets[r + 1].
    const auto* s = reinterpret_cast<const unsigned char*>(col.utf8.data()) + col.offsets[r];
    const size_t n = col.offsets[r + 1] - col.offsets[r];
    const auto* p = reinterpret_cast<const unsigned char*>(needle.data());
    const size_t m = needle.size();
    // Folding ASCII never changes the byte length, so differing lengths settle equality without
    // reading the text.
    if (n < m || (!prefix && n != m))
        return false;
    for (size_t i = 0; i < m; ++i) {
        if (foldAscii(s[i]) != p[i])
            return false;
    }
    return true;
}

} // namespace

// `from` and the result are positions in `rows`, not row numbers of the store, and the position
// `from` is tested too. With rows {7, 3, 9}, going back from 2 tests rows 9, 3 and 7; a hit on row
// 3 returns 1. A start outside the list gives -1.
long long RowMatcher::firstMatch(const std::vector<int>& rows, long long from, bool forward) const
{
    const long long n = (long long)rows.size();
    const long long step = forward ? 1 : -1;
    // Shortcut for a single equality or prefix clause on text: the column is fetched once and the
    // general dispatch is skipped for each row. Its outcome must stay the same as that of test.
    if (m_anyOf.size() == 1 && m_anyOf.front().size() == 1) {
        const Clause& c = m_anyOf.front().front();
        const bool prefix = c.like == Clause::Like::Prefix;
        if (c.read == Clause::Read::Text && (prefix || (c.like == Clause::Like::None && c.op == CompareOp::Equal))) {
            const RowStore::Column& col = m_store->column(c.col);
            for (long long i = from; i >= 0 && i < n; i += step) {
                const size_t r = size_t(rows[size_t(i)]);
                // This path bypasses test, so it has to check for null itself before comparing.
                if (!col.nulls[r] && equalsFolded(col, r, c.needle, prefix))
                    return i;
            }
            return -1;
        }
    }
    for (long long i = from; i >= 0 && i < n; i += step) {
        if (matches(rows[size_t(i)]))
            return i;
    }
    return -1;
}

bool RowMatcher::test(const Clause& c, int row) const
{
    const RowStore::Column& col = m_store->column(c.col);
    const size_t r = size_t(row);
    // A null cell fulfils no comparison, not even <>, so a<>1 leaves out rows where a is null.
    if (col.nulls[r])
        return false;
    switch (c.read) {
    case Clause::Read::Text: {
        if (c.like == Clause::Like::Prefix || (c.like == Clause::Like::None && c.op == CompareOp::Equal))
            return equalsFolded(col, r, c.needle, c.like == Clause::Like::Prefix);
        const auto* s = reinterpret_cast<const unsigned char*>(col.utf8.data()) + col.offsets[r];
        const size_t n = col.offsets[r + 1] - col.offsets[r];
        const auto* p = reinterpret_cast<const unsigned char*>(c.needle.data());
        const size_t m = c.needle.size();
        if (c.like == Clause::Like::Contains) {
            // An empty needle is contained in each text; returning here also protects the read of
            // p[0] below.
            if (m == 0)
                return true;
            // Written as a sum because n - m would wrap around when the needle is longer than the
            // cell.
            for (size_t start = 0; start + m <= n; ++start) {
                if (foldAscii(s[start]) != p[0])
                    continue;
                size_t i = 1;
                while (i < m && foldAscii(s[start + i]) == p[i])
                    ++i;
                if (i == m)
                    return true;
            }
            return false;
        }
        // Ordering compares the folded bytes, and the shorter text comes first when one begins the
        // other: "ab" is less than "abc". For UTF-8 this is the order of the code points, not that
        // of a language.
        const size_t common = std::min(n, m);
        int cmp = 0;
        for (size_t i = 0; i < common && cmp == 0; ++i)
            cmp = three(foldAscii(s[i]), p[i]);
        if (cmp == 0)
            cmp = three(n, m);
        return applyOp(cmp, c.op);
    }
    case Clause::Read::Signed:
        // The cell is widened to 128 bits before it is multiplied, since the product with the
        // power of ten can exceed 64 bits.
        if (c.scaled)
            return applyOp(three(__int128(col.ints[r]) * c.exactPow, c.exactScaled), c.op);
        // Used when the value has no exact form; large integers may then round to the same double
        // and compare as equal.
        return applyOp(three(double(col.ints[r]), c.number), c.op);
    case Clause::Read::Unsigned: {
        // The column keeps its bits in signed integers; the cast restores values above the signed
        // maximum, which would otherwise read as negative.
        const std::uint64_t u = std::uint64_t(col.ints[r]);
        if (c.scaled)
            return applyOp(three(__int128(u) * c.exactPow, c.exactScaled), c.op);
        return applyOp(three(double(u), c.number), c.op);
    }
    case Clause::Read::Decimal: {
        // Each cell carries its own scale, so the number is rebuilt from both parts for each row.
        const Decimal d(col.ints[r], col.scales[r]);
        if (c.exact)
            return applyOp(three(d, *c.exact), c.op);
        return applyOp(three(d.toDouble(), c.number), c.op);
    }
    case Clause::Read::Float:
        // Treated like null: without this a NaN cell would count as equal to any number.
        if (std::isnan(col.doubles[r]))
            return false;
        return applyOp(three(col.doubles[r], c.number), c.op);
    case Clause::Read::Plain:
        return applyOp(three(col.ints[r], c.plain), c.op);
    case Clause::Read::DateDays:
        // Date cells hold Julian day numbers; this turns them into milliseconds since 1970 at
        // midnight, the unit of the prepared value.
        return applyOp(three((col.ints[r] - JulianDay1970) * MsPerDay, c.plain), c.op);
    case Clause::Read::TimeOfDay:
        return applyOp(three(col.ints[r], c.plain), c.op);
    }
    return false;
}

} // namespace ado
