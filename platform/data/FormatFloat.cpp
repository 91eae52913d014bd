/*
 * Formats doubles and decimals with patterns of '0' and '#' placeholders, optional thousands
 * separators, exponents and up to three sections for positive, negative and zero. Both public
 * functions first reduce the number to significant digits with a decimal exponent, so one path
 * serves both. formatDigits() splits the pattern, picks a section, scans it for its counts, rounds
 * the digits to them and lets a writer fill the placeholders. Rounding must come before writing,
 * because the writer shows the digits it is given. With an empty first section, or too many
 * integer digits for fixed notation, the number is written without a pattern.
 */
#include "platform/data/FormatFloat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace data {

namespace {

// Rounding to 15 digits hides binary noise: 0.30000000000000004 is shown as 0.3.
constexpr int GeneralPrecision = 15;
constexpr int MaxFixedIntegerDigits = 18;
constexpr int MaxExponentDigits = 4;

// A number as its significant digits: ±0.d1d2…dn × 10^exponent, no leading or trailing zeros.
struct Digits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
    bool isZero() const { return digits.empty(); }
};

void trimTrailingZeros(Digits& d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// Uses the shortest digits that read back as the same double, so later rounding works on the
// decimal form: 1.005 yields 1005 and "0.00" shows 1.01. value must be finite, since the text of
// NaN or infinity has no exponent to parse. Negative zero returns early and carries no sign.
Digits digitsOf(double value)
{
    Digits d;
    if (value == 0)
        return d;
    d.negative = value < 0;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const char* p = buf;
    for (; p != res.ptr && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
    }
    int exp10 = 0;
    // p stands at the 'e'. from_chars accepts a minus sign but no plus, so a '+' has to be
    // skipped.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exp10);
    // Scientific text has one digit before the point, this form has none: 1234.5 is 1.2345e+03 and
    // becomes 12345 with exponent 4.
    d.exponent = exp10 + 1;
    trimTrailingZeros(d);
    return d;
}

Digits digitsOf(const ado::Decimal& value)
{
    Digits d;
    const std::int64_t m = value.mantissa();
    // Negating in unsigned arithmetic also works for the smallest int64, whose positive
    // counterpart does not fit the signed type.
    std::uint64_t magnitude = m < 0 ? std::uint64_t(0) - std::uint64_t(m) : std::uint64_t(m);
    if (magnitude == 0)
        return d;
    d.negative = m < 0;
    d.digits = std::to_string(magnitude);
    // Must be computed before trimming, while the digit count still matches the scale. 12.50 has
    // mantissa 1250 and scale 2, so the exponent is 4 - 2 = 2 and the digits are then trimmed to
    // 125.
    d.exponent = int(d.digits.size()) - value.scale();
    trimTrailingZeros(d);
    return d;
}

// Keeps the first `keep` digits, rounding halves away from zero; keep <= 0 may round up to one
// digit or down to zero.
void roundTo(Digits& d, int keep)
{
    if (keep >= int(d.digits.size()))
        return;
    // The first dropped place lies left of every digit, so the value is below half a unit. The
    // exponent keeps its old value; zero is recognised by the empty digits.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits[size_t(i)] = '0';
            --i;
        }
        // The carry ran out of the front. 0.996 kept to two digits goes from 99 to 00 and then to
        // 100 with exponent 1, which trims to 1. With keep 0 the loop does not run and the new '1'
        // is the sole digit.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[size_t(i)];
        }
    }
    trimTrailingZeros(d);
}

// Plain notation of the digits: no exponent, no trailing fraction zeros.
QString fixedText(const Digits& d)
{
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    const int n = int(d.digits.size());
    if (d.exponent <= 0) {
        out += QStringLiteral("0.");
        // 0.05 is digit 5 with exponent -1, so one zero goes between the point and the 5.
        out += QString(-d.exponent, QLatin1Char('0'));
        out += QString::fromLatin1(d.digits.data(), n);
        return out;
    }
    out += QString::fromLatin1(d.digits.data(), std::min(n, d.exponent));
    if (d.exponent > n)
        out += QString(d.exponent - n, QLatin1Char('0'));
    if (n > d.exponent) {
        out += QLatin1Char('.');
        out += QString::fromLatin1(d.digits.data() + d.exponent, n - d.exponent);
    }
    return out;
}

// Fixed notation with `precision` significant digits, scientific ("1.5E20", "1E-6") for values
// of more integer digits than that or below 0.00001.
QString generalText(Digits d, int precision)
{
    // Rounding precedes the choice of notation because a carry can raise the exponent. d is a
    // copy, so the caller's digits stay as they were.
    roundTo(d, precision);
    if (d.isZero() || (d.exponent <= precision && d.exponent >= -4))
        return fixedText(d);
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    out += QLatin1Char(d.digits[0]);
    if (d.digits.size() > 1) {
        out += QLatin1Char('.');
        out += QString::fromLatin1(d.digits.data() + 1, qsizetype(d.digits.size()) - 1);
    }
    // One digit stands before the point here, so the exponent is one less than in the 0.d1d2 form.
    const int e = d.exponent - 1;
    out += QLatin1Char('E');
    if (e < 0)
        out += QLatin1Char('-');
    out += QString::number(std::abs(e));
    return out;
}

// Sections split at ';' outside quotes.
std::vector<QStringView> splitSections(QStringView format)
{
    // There is at least one entry, empty for an empty format, so formatDigits() may read the first
    // without a check. The views point into `format`, which must outlive them.
    std::vector<QStringView> sections;
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections.push_back(format.mid(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(format.mid(start));
    return sections;
}

// An E without a sign after it is literal text. i must be a valid index into s.
bool isExponentAt(QStringView s, qsizetype i)
{
    return (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e')) && i + 1 < s.size()
        && (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'));
}

// What one section asks for.
struct Section {
    QStringView text;
    int digitCount = 0; // '0' and '#' placeholders
    int decimalIndex = 0; // placeholders before the decimal point
    int integerZeros = 0; // integer digits always shown (from the leftmost '0' before the point)
    int fractionZeros = 0; // fraction digits always shown (up to the rightmost '0' after the point)
    bool thousands = false;
    bool scientific = false;

    int fractionPlaces() const { return digitCount - decimalIndex; }
};

// Collects the counts that rounding and padding need. "#,##0.00" gives digitCount 6, decimalIndex
// 4, integerZeros 1, fractionZeros 2 and thousands on. Quotes and exponents must be skipped the
// same way as in SectionWriter::write(), or the placeholder numbers of the two walks would no
// longer agree.
Section scanSection(QStringView text)
{
    Section s;
    s.text = text;
    int decimalIndex = -1;
    int firstZero = -1;
    int afterLastZero = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(c, i + 1);
            i = close < 0 ? text.size() : close;
        } else if (c == QLatin1Char('#')) {
            ++s.digitCount;
        } else if (c == QLatin1Char('0')) {
            if (firstZero < 0)
                firstZero = s.digitCount;
            ++s.digitCount;
            afterLastZero = s.digitCount;
        } else if (c == QLatin1Char('.')) {
            if (decimalIndex < 0)
                decimalIndex = s.digitCount;
        } else if (c == QLatin1Char(',')) {
            s.thousands = true;
        } else if (isExponentAt(text, i)) {
            s.scientific = true;
            i += 1;
            // Zeros after the exponent sign set its width and must not be counted as digit
            // placeholders.
            while (i + 1 < text.size() && text[i + 1] == QLatin1Char('0'))
                ++i;
        }
    }
    // Without a point, all placeholders belong to the integer part.
    s.decimalIndex = decimalIndex < 0 ? s.digitCount : decimalIndex;
    s.integerZeros = firstZero < 0 ? 0 : std::max(s.decimalIndex - firstZero, 0);
    s.fractionZeros = std::max(afterLastZero - s.decimalIndex, 0);
    return s;
}

// Writes the rounded digits into the section's pattern.
class SectionWriter {
public:
    // Splits the digits into the integer and fraction text to be shown and pads both with the
    // required zeros, so write() can treat '0' and '#' alike. `section` is held by reference and
    // must outlive the writer.
    SectionWriter(const Section& section, const Digits& d, bool minus)
        : m_section(section)
    {
        if (minus)
            m_out += QLatin1Char('-');
        const int n = int(d.digits.size());
        if (m_section.scientific) {
            // The integer placeholders take the leading digits and the exponent makes up the
            // difference. 1234.5 in "0.00E+00" arrives as 123 with exponent 4; one digit goes
            // before the point, so the result is 1.23E+03.
            m_exponent = d.isZero() ? 0 : d.exponent - m_section.decimalIndex;
            if (!d.isZero()) {
                m_integer = d.digits.substr(0, size_t(std::min(n, m_section.decimalIndex)));
                m_integer.append(size_t(m_section.decimalIndex - int(m_integer.size())), '0');
                if (n > m_section.decimalIndex)
                    m_fraction = d.digits.substr(size_t(m_section.decimalIndex));
            }
        } else if (d.exponent > 0) {
            m_integer = d.digits.substr(0, size_t(std::min(n, d.exponent)));
            m_integer.append(size_t(d.exponent - int(m_integer.size())), '0');
            if (n > d.exponent)
                m_fraction = d.digits.substr(size_t(d.exponent));
        } else if (!d.isZero()) {
            // 0.05 has digit 5 and exponent -1, which gives the fraction "05" and leaves the
            // integer part empty unless the section asks for zeros.
            m_fraction = std::string(size_t(-d.exponent), '0') + d.digits;
        }
        if (int(m_integer.size()) < m_section.integerZeros)
            m_integer.insert(0, size_t(m_section.integerZeros - int(m_integer.size())), '0');
        if (int(m_fraction.size()) < m_section.fractionZeros)
            m_fraction.append(size_t(m_section.fractionZeros - int(m_fraction.size())), '0');
    }

    // May be called once per writer, as it advances the placeholder counter and appends to m_out.
    QString write()
    {
        const QStringView text = m_section.text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const qsizetype close = text.indexOf(c, i + 1);
                const qsizetype end = close < 0 ? text.size() : close;
                m_out += text.mid(i + 1, end - i - 1);
                i = end;
            } else if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
                placeholder();
            } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
                continue; // their meaning was taken by the scan
            } else if (isExponentAt(text, i)) {
                i = exponent(i);
            } else {
                m_out += c;
            }
        }
        return m_out;
    }

private:
    void placeholder()
    {
        const int index = m_placeholder++;
        const int integerCount = int(m_integer.size());
        // Digits left of every placeholder go in front of the first one.
        if (index == 0) {
            // For 1234 in the pattern "0" this is 4 - 1 = 3: the digits 1, 2 and 3 are written
            // first, then the placeholder itself takes the 4. In ".00" all integer digits go out
            // here.
            const int extra = integerCount - m_section.decimalIndex;
            for (int k = 0; k < extra; ++k)
                integerDigit(k);
        }
        if (index < m_section.decimalIndex) {
            const int power = m_section.decimalIndex - 1 - index;
            // A placeholder above the highest digit writes nothing; 7 in "###0" gives just "7".
            if (power < integerCount)
                integerDigit(integerCount - 1 - power);
            return;
        }
        const int place = index - m_section.decimalIndex; // 0 = first fraction digit
        if (place < int(m_fraction.size())) {
            // The point is written with the first fraction digit, so 5 in "0.##" gives "5" without
            // a trailing point.
            if (place == 0)
                m_out += QLatin1Char('.');
            m_out += QLatin1Char(m_fraction[size_t(place)]);
        }
    }

    void integerDigit(int k)
    {
        m_out += QLatin1Char(m_integer[size_t(k)]);
        const int power = int(m_integer.size()) - 1 - k;
        // Grouping follows the digit's distance from the units, not where the comma stands in the
        // pattern. Padding zeros count too: 7 in "0,000" gives "0,007".
        if (m_section.thousands && power > 0 && power % 3 == 0)
            m_out += QLatin1Char(',');
    }

    // Returns the index of the last character consumed, as the loop in write() moves on by one
    // itself. isExponentAt() must have accepted i, which guarantees the sign at i + 1.
    qsizetype exponent(qsizetype i)
    {
        const QStringView text = m_section.text;
        const bool alwaysSign = text[i + 1] == QLatin1Char('+');
        m_out += text[i];
        i += 1;
        int zeros = 0;
        while (i + 1 < text.size() && text[i + 1] == QLatin1Char('0')) {
            ++zeros;
            ++i;
        }
        if (m_exponent < 0)
            m_out += QLatin1Char('-');
        else if (alwaysSign)
            m_out += QLatin1Char('+');
        const QString digits = QString::number(std::abs(m_exponent));
        // The zeros give a minimum width of at most four; a longer exponent is written in full.
        const int width = std::min(zeros, MaxExponentDigits);
        if (digits.size() < width)
            m_out += QString(width - digits.size(), QLatin1Char('0'));
        m_out += digits;
        return i;
    }

    const Section& m_section;
    std::string m_integer; // digits before the point, all of them shown
    std::string m_fraction; // digits after the point, all of them shown
    int m_exponent = 0;
    int m_placeholder = 0;
    QString m_out;
};

template <typename General>
QString formatDigits(QStringView format, Digits d, General general)
{
    const std::vector<QStringView> sections = splitSections(format);
    // An empty first section selects general notation even if later sections have a pattern. It
    // has to be tested first because pick() falls back to section 0.
    if (sections[0].isEmpty())
        return general(d);
    const auto pick = [&](int index) {
        return index < int(sections.size()) && !sections[size_t(index)].isEmpty() ? index : 0;
    };
    int index = pick(d.isZero() ? 2 : (d.negative ? 1 : 0));
    Section section = scanSection(sections[size_t(index)]);
    if (section.scientific) {
        // Keeping at least one digit means a nonzero number cannot round to zero in scientific
        // notation.
        roundTo(d, std::clamp(section.digitCount, 1, MaxFixedIntegerDigits));
    } else {
        if (d.exponent > MaxFixedIntegerDigits)
            return general(d);
        // Counts from the first significant digit: 1234.5 with two fraction places keeps 4 + 2
        // digits, 0.05 with one place keeps -1 + 1 = 0 and rounds up to 0.1.
        roundTo(d, d.exponent + section.fractionPlaces());
    }
    // Rounding can turn a small number into zero, which needs a new choice of section. -0.001 in
    // "0.00;(0.00);-" starts in the negative section and ends as "-"; in plain "0.00" it gives
    // "0.00" without a sign.
    if (d.isZero()) {
        d.negative = false;
        const int zeroIndex = pick(2);
        if (zeroIndex != index) {
            index = zeroIndex;
            section = scanSection(sections[size_t(index)]);
        }
    }
    // The minus sign is added when a negative number uses the first section. Its own section
    // supplies the marking instead: -1234.5 in "0.00;(0.00)" gives "(1234.50)".
    return SectionWriter(section, d, d.negative && index == 0).write();
}

} // namespace

QString FormatFloat(const QString& format, double value)
{
    // NaN and infinity must be caught before digitsOf(), and the pattern does not apply to them.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return formatDigits(format, digitsOf(value), [](const Digits& d) { return generalText(d, GeneralPrecision); });
}

QString FormatDecimal(const QString& format, const ado::Decimal& value)
{
    // No double is involved, so the digits stay exact, and without a pattern all of them are
    // shown.
    return formatDigits(format, digitsOf(value), [](const Digits& d) { return fixedText(d); });
}

} // namespace data
