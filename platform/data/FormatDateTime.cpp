/*
 * Turns a date and time into text by walking a format string of letter codes, separators and
 * quoted literals. FormatDateTime() hands the format to a writer, which takes one run of equal
 * letters at a time and appends the matching part to its output. Codes that stand for a whole date
 * or time make the writer call itself with one of the constant formats below. The meaning of some
 * codes depends on what came before: an M after an hour means minutes, and an am/pm marker
 * switches the hours to the 12-hour clock.
 */
#include "platform/data/FormatFloat.h"

#include <QDate>
#include <QTime>

#include <algorithm>

namespace data {

namespace {

// The Chinese locale's settings.
const QString ShortDateFormat = QStringLiteral("yyyy/mm/dd");
// None of these four formats may contain a code that expands to another format (c, t, or five or
// more d). That keeps append() from recursing more than one level deep.
const QString LongDateFormat = QStringLiteral("yyyy'年'm'月'd'日'");
const QString ShortTimeFormat = QStringLiteral("hh:nn");
const QString LongTimeFormat = QStringLiteral("hh:nn:ss");
// Written wherever a format has '/', so the short date "yyyy/mm/dd" comes out as 2024-03-05.
constexpr QChar DateSeparator = u'-';
constexpr QChar TimeSeparator = u':';
const QString TimeAMString = QStringLiteral("上午");
const QString TimePMString = QStringLiteral("下午");

QString shortMonthName(int month)
{
    return QString::number(month) + QStringLiteral("月");
}

// month must be 1 to 12, as it indexes the table directly.
QString longMonthName(int month)
{
    static const char16_t* const names[] = {u"一月", u"二月", u"三月", u"四月", u"五月", u"六月", u"七月",
        u"八月", u"九月", u"十月", u"十一月", u"十二月"};
    return QString::fromUtf16(names[month - 1]);
}

// Sunday first, as the class library counts.
QString shortDayName(int dayOfWeekFromSunday)
{
    static const char16_t* const names[] = {u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};
    return QString::fromUtf16(names[dayOfWeekFromSunday]);
}

QString longDayName(int dayOfWeekFromSunday)
{
    static const char16_t* const names[] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
    return QString::fromUtf16(names[dayOfWeekFromSunday]);
}

// A remainder shorter than `what` simply does not match, so callers need no length check near the
// end of the format.
bool startsWithNoCase(QStringView text, qsizetype at, QLatin1StringView what)
{
    return text.mid(at).startsWith(what, Qt::CaseInsensitive);
}

// Holds one value and the state of one formatting run. The last letter code, the 12-hour flag and
// the output carry over into nested append() calls, so a writer serves for a single result.
class DateTimeWriter {
public:
    DateTimeWriter(const QDate& date, const QTime& time)
        : m_date(date)
        , m_time(time)
    {
    }

    QString result() const { return m_out; }

    void append(QStringView format)
    {
        for (qsizetype i = 0; i < format.size();) {
            const QChar starter = format[i];
            QChar token = starter.toUpper();
            if (token >= u'A' && token <= u'Z') {
                // Minutes may be written as M directly after an hour code. In "hh:mm" the ':' is
                // no letter and leaves m_lastToken at H, so mm becomes N; in "yyyy-mm" the last
                // code is Y and mm stays the month. After one such conversion the last code is N,
                // so a further M is a month again.
                if (token == u'M' && m_lastToken == u'H')
                    token = u'N';
                m_lastToken = token;
            }
            const qsizetype count = repeatCount(format, i, starter);
            switch (token.unicode()) {
            case u'Y':
                // One or two letters give two digits, three or more give four: 2005 is "05" for yy
                // and "2005" for yyy.
                if (count <= 2)
                    number(m_date.year() % 100, 2);
                else
                    number(m_date.year(), 4);
                i += count;
                break;
            case u'M':
                if (count <= 2)
                    number(m_date.month(), int(count));
                else
                    m_out += count == 3 ? shortMonthName(m_date.month()) : longMonthName(m_date.month());
                i += count;
                break;
            case u'D':
                day(count);
                i += count;
                break;
            case u'H':
                hour(format, i + count, count);
                i += count;
                break;
            case u'N':
                number(m_time.minute(), int(std::min<qsizetype>(count, 2)));
                i += count;
                break;
            case u'S':
                number(m_time.second(), int(std::min<qsizetype>(count, 2)));
                i += count;
                break;
            case u'Z':
                // The count sets a minimum width, not a precision: 7 ms is "7" for z and "007" for
                // zzz, and 123 ms is "123" for both.
                number(m_time.msec(), int(std::min<qsizetype>(count, 3)));
                i += count;
                break;
            case u'T':
                append(count == 1 ? ShortTimeFormat : LongTimeFormat);
                i += count;
                break;
            case u'C':
                append(ShortDateFormat);
                // At exactly midnight the time is left out, so a pure date shows without
                // "00:00:00".
                if (m_time != QTime(0, 0)) {
                    m_out += QLatin1Char(' ');
                    append(LongTimeFormat);
                }
                i += count;
                break;
            case u'A':
                // amPm() returns the position after what it consumed, because a marker is not a
                // run of one repeated letter.
                i = amPm(format, i);
                break;
            case u'/':
                m_out += DateSeparator;
                ++i;
                break;
            case u':':
                m_out += TimeSeparator;
                ++i;
                break;
            case u'\'':
            case u'"': {
                const qsizetype close = format.indexOf(starter, i + 1);
                // An unclosed quote takes the rest of the format as literal text. i then ends up
                // past the size, which stops the loop.
                const qsizetype end = close < 0 ? format.size() : close;
                m_out += format.mid(i + 1, end - i - 1);
                i = end + 1;
                break;
            }
            default:
                m_out += starter;
                ++i;
                break;
            }
        }
    }

private:
    static qsizetype repeatCount(QStringView format, qsizetype at, QChar c)
    {
        qsizetype n = 1;
        // Compares without case, so "Dd" is one run of two.
        while (at + n < format.size() && format[at + n].toUpper() == c.toUpper())
            ++n;
        return n;
    }

    void number(int value, int width)
    {
        m_out += QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
    }

    void day(qsizetype count)
    {
        // The remainder turns Sunday's 7 into 0, the first entry of the day name tables, and
        // leaves Monday to Saturday at 1 to 6.
        const int weekday = m_date.dayOfWeek() % 7; // Qt: Monday 1 … Sunday 7
        switch (count) {
        case 1:
        case 2:
            number(m_date.day(), int(count));
            break;
        case 3:
            m_out += shortDayName(weekday);
            break;
        case 4:
            m_out += longDayName(weekday);
            break;
        case 5:
            append(ShortDateFormat);
            break;
        default:
            append(LongDateFormat);
            break;
        }
    }

    // The 12-hour clock is used once an am/pm marker was written, or when one follows before the
    // next hour.
    void hour(QStringView format, qsizetype from, qsizetype count)
    {
        // The look-ahead covers the rest of the format passed in and ends at the next unquoted h
        // or a. For "h:nn am/pm" it finds the marker before anything is written, so 15:05 starts
        // with "3". A marker already written has set m_twelveHour and needs no search.
        bool twelve = m_twelveHour;
        bool quoted = false;
        for (qsizetype p = from; p < format.size(); ++p) {
            const QChar c = format[p];
            if (c == u'\'' || c == u'"') {
                quoted = !quoted;
            } else if (!quoted && (c == u'a' || c == u'A')) {
                twelve = twelve || startsWithNoCase(format, p, QLatin1StringView("am/pm"))
                    || startsWithNoCase(format, p, QLatin1StringView("a/p"))
                    || startsWithNoCase(format, p, QLatin1StringView("ampm"));
                break;
            } else if (!quoted && (c == u'h' || c == u'H')) {
                break;
            }
        }
        int h = m_time.hour();
        // 0 becomes 12, 1 to 12 stay, and 13 to 23 become 1 to 11.
        if (twelve)
            h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
        number(h, int(std::min<qsizetype>(count, 2)));
    }

    qsizetype amPm(QStringView format, qsizetype i)
    {
        const bool pm = m_time.hour() >= 12;
        if (startsWithNoCase(format, i, QLatin1StringView("am/pm"))) {
            m_twelveHour = true;
            // Copies the letters from the format itself, which keeps their case: "AM/PM" gives
            // "PM" in the afternoon and "am/pm" gives "pm". "ampm" below uses the locale's words
            // instead.
            m_out += format.mid(pm ? i + 3 : i, 2);
            return i + 5;
        }
        if (startsWithNoCase(format, i, QLatin1StringView("a/p"))) {
            m_twelveHour = true;
            m_out += format.mid(pm ? i + 2 : i, 1);
            return i + 3;
        }
        if (startsWithNoCase(format, i, QLatin1StringView("ampm"))) {
            m_twelveHour = true;
            m_out += pm ? TimePMString : TimeAMString;
            return i + 4;
        }
        // An 'a' that starts no marker is literal text; one character is consumed.
        m_out += format[i];
        return i + 1;
    }

    QDate m_date;
    QTime m_time;
    QChar m_lastToken;
    bool m_twelveHour = false;
    QString m_out;
};

} // namespace

QString FormatDateTime(const QString& format, const QDateTime& value)
{
    // An invalid value gives an empty string whatever the format; an empty format means "c".
    if (!value.isValid())
        return QString();
    DateTimeWriter writer(value.date(), value.time());
    writer.append(format.isEmpty() ? QStringLiteral("c") : format);
    return writer.result();
}

} // namespace data
