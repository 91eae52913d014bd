/*
 * Checks ado::Decimal, a 64-bit mantissa with a number of decimal places, through tables of input
 * and expected result. The tests follow a value from text or double to mantissa and scale, back to
 * text, through rescaling and comparison, and into a QVariant. Text is refused beyond 18
 * significant digits or 18 places, while a Decimal built directly may hold the whole int64 range,
 * which the formatting and comparing tests use for their extremes.
 */
#include "platform/ado/Decimal.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <cstdint>
#include <limits>

using ado::Decimal;

namespace {

// The value is mantissa / 10^scale, so "-0.05" is -5 at scale 2. Rows with ok false leave the last
// two members unread.
struct ParseCase {
    const char* text;
    bool ok;
    std::int64_t mantissa;
    int scale;
};

// An exponent moves the scale: "1.5E-3" is 15 at scale 1 + 3 = 4, and "2.50e1" is 250 at scale 2 -
// 1 = 1. A scale never ends below 0, so "1e3" becomes 1000 at scale 0.
TEST(Decimal, ParsesUsPunctuationAndKeepsTheWrittenScale)
{
    const ParseCase cases[] = {
        {"0", true, 0, 0},
        {"1234.5600", true, 12345600, 4},
        {"-0.05", true, -5, 2},
        {"+7", true, 7, 0},
        {".5", true, 5, 1},
        {"5.", true, 5, 0},
        {"1e3", true, 1000, 0},
        {"1.5E-3", true, 15, 4},
        {"2.50e1", true, 250, 1},
        {"999999999999999999", true, 999999999999999999LL, 0},
        {"0.000000000000000001", true, 1, 18},
        {"1.00000000000000000000", true, 100000000000000000LL, 17}, // trailing zeros give way
        {"1000000000000000000", false, 0, 0}, // 19 digits
        {"0.0000000000000000001", false, 0, 0}, // scale 19
        {"", false, 0, 0},
        {"-", false, 0, 0},
        {".", false, 0, 0},
        {"1,000", false, 0, 0},
        {"1.2.3", false, 0, 0},
        {"1e", false, 0, 0},
        {"1e+", false, 0, 0},
        {" 1", false, 0, 0},
        {"$5", false, 0, 0},
        {"12abc", false, 0, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        // The UTF-16 and the byte overload must agree on every row, refusals included.
        const auto fromText = Decimal::parse(QStringView(text));
        const auto fromBytes = Decimal::parse(c.text, c.text + std::strlen(c.text));
        // ASSERT stops the test here, because the checks below dereference the optional.
        ASSERT_EQ(fromText.has_value(), c.ok);
        ASSERT_EQ(fromBytes.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(fromText->mantissa(), c.mantissa);
            EXPECT_EQ(fromText->scale(), c.scale);
            EXPECT_EQ(fromBytes->mantissa(), c.mantissa);
            EXPECT_EQ(fromBytes->scale(), c.scale);
        }
    }
}

// The scale decides how many places are printed, even for zero. The smallest int64 has no positive
// counterpart in 64 bits, so the sign cannot be split off by plain negation.
TEST(Decimal, FormatsPlainText)
{
    const struct {
        Decimal value;
        const char* text;
    } cases[] = {
        {Decimal(12345600, 4), "1234.5600"},
        {Decimal(-5, 2), "-0.05"},
        {Decimal(0, 0), "0"},
        {Decimal(0, 3), "0.000"},
        {Decimal(42, 0), "42"},
        {Decimal(std::numeric_limits<std::int64_t>::min(), 0), "-9223372036854775808"},
        {Decimal(std::numeric_limits<std::int64_t>::max(), 18), "9.223372036854775807"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.toString(), QLatin1String(c.text));
}

TEST(Decimal, RoundsHalvesAwayFromZero)
{
    // 12345 at scale 3 is 12.345 and becomes 12.35, mantissa 1235. A larger scale multiplies
    // instead: 1.5 at scale 3 has mantissa 1500.
    const struct {
        Decimal value;
        int scale;
        std::int64_t mantissa;
    } rescales[] = {
        {Decimal(12345, 3), 2, 1235},
        {Decimal(-12345, 3), 2, -1235},
        {Decimal(12344, 3), 2, 1234},
        {Decimal(5, 1), 0, 1},
        {Decimal(-5, 1), 0, -1},
        {Decimal(4, 1), 0, 0},
        {Decimal(15, 1), 3, 1500},
    };
    for (const auto& c : rescales) {
        const auto r = c.value.rescaled(c.scale);
        ASSERT_TRUE(r.has_value()) << c.value.toString().toStdString();
        EXPECT_EQ(r->mantissa(), c.mantissa) << c.value.toString().toStdString();
        EXPECT_EQ(r->scale(), c.scale);
    }
    // 9e17 times 100 is 9e19, above the int64 limit of about 9.22e18, so the result is empty and
    // not wrapped.
    EXPECT_FALSE(Decimal(900000000000000000LL, 0).rescaled(2).has_value());
    EXPECT_FALSE(Decimal(1, 0).rescaled(19).has_value());

    // Multiplying the stored double by 100 and rounding could give 100 for 1.005; the expected 101
    // needs the shortest decimal text of the double. NaN, infinity and values too large for the
    // mantissa give no Decimal.
    const struct {
        double value;
        int scale;
        bool ok;
        std::int64_t mantissa;
    } doubles[] = {
        {1.005, 2, true, 101}, // as written, not its binary neighbour 1.00499...
        {-1.005, 2, true, -101},
        {2.675, 2, true, 268},
        {0.004, 2, true, 0},
        {0.005, 2, true, 1},
        {1234.56, 4, true, 12345600},
        {1e20, 0, false, 0},
        {std::numeric_limits<double>::quiet_NaN(), 2, false, 0},
        {std::numeric_limits<double>::infinity(), 2, false, 0},
        {1.0, 19, false, 0},
    };
    for (const auto& c : doubles) {
        SCOPED_TRACE(c.value);
        const auto d = Decimal::fromDouble(c.value, c.scale);
        ASSERT_EQ(d.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(d->mantissa(), c.mantissa);
            EXPECT_EQ(d->scale(), c.scale);
        }
    }
}

TEST(Decimal, ComparesAcrossScalesAndConvertsThroughQVariant)
{
    // Equality goes by value and not by members: 150/100 equals 15/10.
    EXPECT_EQ(Decimal(150, 2), Decimal(15, 1));
    EXPECT_LT(Decimal(-1, 0), Decimal(1, 18));
    EXPECT_LT(Decimal(999999999999999999LL, 18), Decimal(1, 0));
    // Bringing both sides to scale 1 would multiply the int64 maximum by 10, so the comparison
    // must not overflow on the way.
    EXPECT_GT(Decimal(std::numeric_limits<std::int64_t>::max(), 0), Decimal(std::numeric_limits<std::int64_t>::max(), 1));
    EXPECT_DOUBLE_EQ(Decimal(12345600, 4).toDouble(), 1234.56);

    // Registration comes first, because the variant's text and double conversions go through Qt's
    // meta type system.
    Decimal::registerMetaType();
    const QVariant v = QVariant::fromValue(Decimal(-5, 2));
    EXPECT_EQ(v.toString(), QLatin1String("-0.05"));
    EXPECT_DOUBLE_EQ(v.toDouble(), -0.05);
    EXPECT_EQ(v, QVariant::fromValue(Decimal(-50, 3)));
}

} // namespace
