#include "platform/ado/Decimal.h"

#include <QMetaType>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

namespace ado {

namespace {

constexpr int MaxDigits = Decimal::MaxDigits;

constexpr std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

constexpr __int128 pow10Wide(int n)
{
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// A number as its significant digits (no leading zeros) times 10^exponent.
struct Digits {
    bool negative = false;
    char digits[MaxDigits + 1] = {};
    int count = 0;
    int exponent = 0;
};

// Reads the digits of a number in U.S. punctuation. Leading zeros are dropped; trailing zeros are
// dropped only when the digits would not fit, so "1.50" keeps its scale of 2.
template <typename Char>
std::optional<Digits> scanDigits(const Char* p, const Char* end)
{
    Digits out;
    if (p != end && (*p == '+' || *p == '-')) {
        out.negative = *p == '-';
        ++p;
    }
    bool anyDigit = false;
    int fractionDigits = 0;
    int overflowZeros = 0; // zeros past the 18th digit: tolerated, they only raise the exponent
    bool inFraction = false;
    for (; p != end; ++p) {
        const Char c = *p;
        if (c == '.' && !inFraction) {
            inFraction = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        anyDigit = true;
        if (inFraction)
            ++fractionDigits;
        if (c == '0' && out.count == 0)
            continue;
        if (out.count + overflowZeros >= MaxDigits) {
            if (c != '0')
                return std::nullopt;
            ++overflowZeros;
            continue;
        }
        out.digits[out.count++] = char(c);
    }
    if (!anyDigit)
        return std::nullopt;
    int exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negativeExponent = *p == '-';
            ++p;
        }
        if (p == end)
            return std::nullopt;
        for (; p != end && *p >= '0' && *p <= '9'; ++p) {
            if (exponent > 10000)
                return std::nullopt;
            exponent = exponent * 10 + int(*p - '0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (p != end)
        return std::nullopt;
    // Digits counted past the point include the dropped leading zeros; the kept digits end at
    // the last digit read minus the tolerated trailing zeros.
    out.exponent = exponent - fractionDigits + overflowZeros;
    return out;
}

// Makes a decimal of the digits with the smallest scale >= 0 that holds them exactly.
std::optional<Decimal> fromDigits(Digits d)
{
    // Trailing zeros may be given up to bring a too-fine scale within range.
    while (-d.exponent > Decimal::MaxScale && d.count > 0 && d.digits[d.count - 1] == '0') {
        --d.count;
        ++d.exponent;
    }
    if (d.count == 0)
        return Decimal(0, std::clamp(-d.exponent, 0, Decimal::MaxScale));
    if (-d.exponent > Decimal::MaxScale)
        return std::nullopt;
    const int zerosAfter = d.exponent > 0 ? d.exponent : 0;
    if (d.count + zerosAfter > MaxDigits)
        return std::nullopt;
    std::int64_t m = 0;
    for (int i = 0; i < d.count; ++i)
        m = m * 10 + (d.digits[i] - '0');
    m *= pow10(zerosAfter);
    return Decimal(d.negative ? -m : m, d.exponent < 0 ? -d.exponent : 0);
}

} // namespace

std::optional<Decimal> Decimal::parse(QStringView text)
{
    const char16_t* begin = text.utf16();
    const auto d = scanDigits(begin, begin + text.size());
    if (!d)
        return std::nullopt;
    return fromDigits(*d);
}

std::optional<Decimal> Decimal::parse(const char* begin, const char* end)
{
    std::int64_t mantissa = 0;
    int scale = 0;
    if (parsePlain(begin, end, mantissa, scale))
        return Decimal(mantissa, scale);
    const auto d = scanDigits(begin, end);
    if (!d)
        return std::nullopt;
    return fromDigits(*d);
}

std::optional<Decimal> Decimal::fromDouble(double value, int scale)
{
    if (!std::isfinite(value) || scale < 0 || scale > MaxScale)
        return std::nullopt;
    // The shortest text that reads back as the same double: what the value was written as, so
    // 1.005 rounds to 1.01 as a person expects rather than by its binary neighbour.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    if (res.ec != std::errc())
        return std::nullopt;
    const char* p = buf;
    const char* e = res.ptr;
    char digits[32];
    int count = 0;
    for (; p != e && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits[count++] = *p;
    }
    // to_chars writes no terminator: the exponent ("e+05", "e-07") is read up to its end.
    int exp10 = 0;
    if (p != e) {
        const char* exponent = p + 1;
        if (exponent != e && *exponent == '+')
            ++exponent;
        std::from_chars(exponent, e, exp10);
    }
    // value = digits * 10^(exp10 - count + 1); mantissa = value * 10^scale.
    const int shift = exp10 - count + 1 + scale;
    __int128 m = 0;
    if (shift >= 0) {
        if (count + shift > MaxDigits + 1)
            return std::nullopt;
        for (int i = 0; i < count; ++i)
            m = m * 10 + (digits[i] - '0');
        m *= pow10Wide(shift);
    } else {
        const int keep = count + shift;
        for (int i = 0; i < keep; ++i)
            m = m * 10 + (digits[i] - '0');
        if (keep >= 0 && keep < count && digits[keep] >= '5')
            ++m;
    }
    if (m >= pow10Wide(MaxDigits))
        return std::nullopt;
    const auto mantissa = std::int64_t(m);
    return Decimal(value < 0 ? -mantissa : mantissa, scale);
}

QString Decimal::toString() const
{
    const int scale = std::clamp(m_scale, 0, MaxScale);
    const bool negative = m_mantissa < 0;
    std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(m_mantissa) : std::uint64_t(m_mantissa);
    char buf[48];
    char* end = buf + sizeof buf;
    char* p = end;
    int written = 0;
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
        ++written;
        if (written == scale)
            *--p = '.';
    } while (magnitude != 0 || written < scale);
    if (*p == '.')
        *--p = '0';
    if (negative)
        *--p = '-';
    return QString::fromLatin1(p, end - p);
}

double Decimal::toDouble() const
{
    // Both operands are exact for mantissas below 2^53, so the quotient is correctly rounded.
    return double(m_mantissa) / double(pow10Wide(std::clamp(m_scale, 0, MaxScale)));
}

std::optional<Decimal> Decimal::rescaled(int scale) const
{
    if (scale < 0 || scale > MaxScale || m_scale < 0 || m_scale > MaxScale)
        return std::nullopt;
    if (scale >= m_scale) {
        std::int64_t out = 0;
        if (__builtin_mul_overflow(m_mantissa, pow10(scale - m_scale), &out))
            return std::nullopt;
        return Decimal(out, scale);
    }
    const std::int64_t divisor = pow10(m_scale - scale);
    std::int64_t q = m_mantissa / divisor;
    const std::int64_t r = m_mantissa % divisor;
    // Compare twice the remainder's magnitude to the divisor without overflow.
    const std::uint64_t rem = r < 0 ? std::uint64_t(0) - std::uint64_t(r) : std::uint64_t(r);
    if (rem >= std::uint64_t(divisor) - rem)
        q += m_mantissa < 0 ? -1 : 1;
    return Decimal(q, scale);
}

int Decimal::compare(const Decimal& a, const Decimal& b)
{
    // scales outside 0..MaxScale are clamped so the widened mantissas cannot overflow
    const int sa = std::clamp(a.m_scale, 0, MaxScale);
    const int sb = std::clamp(b.m_scale, 0, MaxScale);
    const int s = std::max(sa, sb);
    const __int128 x = __int128(a.m_mantissa) * pow10Wide(s - sa);
    const __int128 y = __int128(b.m_mantissa) * pow10Wide(s - sb);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void Decimal::registerMetaType()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<Decimal>();
        QMetaType::registerConverter<Decimal, QString>(&Decimal::toString);
        QMetaType::registerConverter<Decimal, double>(&Decimal::toDouble);
    });
}

} // namespace ado
