#pragma once
// Exact decimal value of numeric, decimal and currency fields: a 64-bit mantissa and a scale
// (number of fraction digits), so amounts are never rounded through binary floating point.
// Up to 18 significant digits; wider values are reported as not fitting by the parsers.

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

namespace ado {

class Decimal {
public:
    static constexpr int MaxScale = 18;
    static constexpr int MaxDigits = 18; // significant digits of a mantissa

    constexpr Decimal() = default;
    constexpr Decimal(std::int64_t mantissa, int scale)
        : m_mantissa(mantissa)
        , m_scale(scale)
    {
    }

    // U.S. punctuation: optional sign, digits, optional '.' and fraction, optional exponent (e/E).
    // No grouping. nullopt when the text is not a number or does not fit 18 digits.
    static std::optional<Decimal> parse(QStringView text);
    static std::optional<Decimal> parse(const char* begin, const char* end);
    // Plain [sign]digits[.digits] of at most 18 digits, what writers send, read straight into the
    // mantissa with the scale written (the decimal parse() gives); false for any other text.
    static bool parsePlain(const char* begin, const char* end, std::int64_t& mantissa, int& scale)
    {
        const char* p = begin;
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        // Too many digits wrap the unsigned sum harmlessly: they are refused below.
        std::uint64_t m = 0;
        const auto digits = [&] {
            const char* from = p;
            for (; p != end && unsigned(*p - '0') <= 9; ++p)
                m = m * 10 + unsigned(*p - '0');
            return int(p - from);
        };
        const int whole = digits();
        int fraction = 0;
        if (p != end && *p == '.') {
            ++p;
            fraction = digits();
        }
        if (p != end || whole + fraction == 0 || whole + fraction > MaxDigits)
            return false;
        mantissa = negative ? -std::int64_t(m) : std::int64_t(m);
        scale = fraction;
        return true;
    }
    // Nearest decimal with the given scale (halves away from zero); nullopt when it does not fit.
    static std::optional<Decimal> fromDouble(double value, int scale);

    std::int64_t mantissa() const { return m_mantissa; }
    int scale() const { return m_scale; }

    // Plain text: '-' when negative, '.' before exactly scale() fraction digits, no exponent.
    QString toString() const;
    double toDouble() const;
    // Same value with another scale, rounding halves away from zero; nullopt on overflow.
    std::optional<Decimal> rescaled(int scale) const;

    friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
    friend bool operator<(const Decimal& a, const Decimal& b) { return compare(a, b) < 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) { return compare(a, b) <=> 0; }

    // Registers the metatype with its converters to QString and double (called once per process).
    static void registerMetaType();

private:
    static int compare(const Decimal& a, const Decimal& b);

    std::int64_t m_mantissa = 0;
    int m_scale = 0;
};

} // namespace ado

Q_DECLARE_METATYPE(ado::Decimal)
