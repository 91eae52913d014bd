/*
 * Fills a column store one row at a time and reads the cells back as QVariant or as UTF-8 bytes. A
 * row is opened with beginRow, its cells are set by column number with a typed setter or
 * setVariant, and endRow closes it; a cell left unset reads as null, so a test sets just the
 * columns it needs. The tests go from plain values through text encoding, refused values and
 * conversions to a store built from whole columns. Values that do not fit must raise ado::Error,
 * inconsistent bulk columns std::logic_error.
 */
#include "platform/ado/Error.h"
#include "platform/ado/RowStore.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <functional>
#include <stdexcept>
#include <vector>

using namespace ado;

namespace {

FieldDef def(const char* name, DataTypeEnum type, int scale = 0)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.numericScale = scale;
    return f;
}

TEST(RowStore, HoldsEachKindAndNullsOfTheFieldsType)
{
    // The position of a field here is the column number in the setters below and the index into
    // expected, so the three lists must change together.
    RowStore s({def("i", adInteger), def("big", adBigInt), def("u", adUnsignedTinyInt), def("f", adDouble),
        def("amt", adNumeric, 4), def("ok", adBoolean), def("ts", adDBTimeStamp), def("d", adDBDate),
        def("t", adDBTime), def("code", adVarWChar), def("bin", adVarBinary)});
    s.beginRow();
    s.setInteger(0, -7);
    s.setInteger(1, 1LL << 40);
    s.setUnsigned(2, 255);
    s.setDouble(3, 2.5);
    s.setDecimal(4, Decimal(12345600, 4));
    s.setBoolean(5, true);
    s.setDateTimeMs(6, QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC).toMSecsSinceEpoch());
    // Dates go in as Julian day numbers. This one is day zero of OLE Automation dates, and it must
    // read back as an ordinary date, not as null.
    s.setDateJulian(7, QDate(1899, 12, 30).toJulianDay());
    s.setTimeMs(8, 3600000);
    s.setString(9, u"IB010203");
    s.setBinary(10, QByteArray("\x01\x02", 2));
    s.endRow();
    s.beginRow(); // every column left unset: null
    s.endRow();

    ASSERT_EQ(s.rowCount(), 2);
    const QVariant expected[] = {QVariant(-7), QVariant(qlonglong(1LL << 40)), QVariant(255u), QVariant(2.5),
        QVariant::fromValue(Decimal(12345600, 4)), QVariant(true),
        QVariant(QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC)), QVariant(QDate(1899, 12, 30)),
        QVariant(QTime(1, 0)), QVariant(QStringLiteral("IB010203")), QVariant(QByteArray("\x01\x02", 2))};
    for (int col = 0; col < s.fieldCount(); ++col) {
        SCOPED_TRACE(s.field(col).name.toStdString());
        EXPECT_FALSE(s.isNull(0, col));
        EXPECT_EQ(s.value(0, col), expected[col]);
        EXPECT_TRUE(s.isNull(1, col));
        const QVariant null = s.value(1, col);
        EXPECT_TRUE(null.isNull());
        // A null still carries its column's type: the null in column 0 is a QVariant of metatype
        // int, not an untyped one.
        EXPECT_EQ(null.metaType(), expected[col].metaType());
    }
    EXPECT_EQ(s.value(0, 4).toString(), QLatin1String("1234.5600"));
    EXPECT_EQ(s.utf8(0, 9), "IB010203");
    EXPECT_TRUE(s.utf8(1, 9).empty());
}

TEST(RowStore, KeepsEmptyTextApartFromNullAndReplacesARewrittenCell)
{
    RowStore s({def("a", adVarWChar), def("b", adVarWChar)});
    s.beginRow();
    s.setString(0, u"first");
    // The second write to the open row's cell must replace the first. The cell has to read "x",
    // with nothing of "first" left before it.
    s.setString(0, u"x");
    s.setString(1, u"");
    s.endRow();
    s.beginRow();
    s.setString(0, u"gone");
    s.setNull(0);
    s.setString(1, u"y");
    s.endRow();
    EXPECT_EQ(s.utf8(0, 0), "x");
    EXPECT_FALSE(s.isNull(0, 1));
    // QString treats null and empty as equal, so this comparison cannot tell them apart; the
    // isNull check above does.
    EXPECT_EQ(s.value(0, 1), QVariant(QString()));
    EXPECT_TRUE(s.isNull(1, 0));
    EXPECT_EQ(s.utf8(1, 1), "y");
}

TEST(RowStore, DecodesUtf8AndMarksBadBytes)
{
    // One U+FFFD stands for each bad byte here, not for each bad sequence: C0 AF gives two, the
    // cut-off E5 80 two, and the encoded surrogate ED A0 80 three.
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {QByteArray("O'Neil & \xe5\x80\xba\xe5\x88\xb8"), QString::fromUtf8("O'Neil & 债券")},
        {QByteArray("\xf0\x9f\x98\x80"), QString::fromUtf8("\xf0\x9f\x98\x80")},
        {QByteArray("a\xffz"), QStringLiteral("a\uFFFDz")},
        {QByteArray("\xc0\xaf"), QStringLiteral("\uFFFD\uFFFD")}, // overlong
        {QByteArray("\xe5\x80"), QStringLiteral("\uFFFD\uFFFD")}, // cut short
        {QByteArray("\xed\xa0\x80"), QStringLiteral("\uFFFD\uFFFD\uFFFD")}, // surrogate
    };
    RowStore s({def("s", adVarWChar)});
    for (const auto& c : cases) {
        s.beginRow();
        s.setStringUtf8(0, c.bytes.constData(), size_t(c.bytes.size()));
        s.endRow();
    }
    for (int r = 0; r < s.rowCount(); ++r) {
        EXPECT_EQ(s.value(r, 0).toString(), cases[r].text) << r;
        EXPECT_EQ(s.utf8(r, 0), cases[r].text.toStdString()) << r;
    }
}

// Texts set as UTF-16 are kept as UTF-8 and read back unchanged; a lone surrogate cannot be
// encoded and becomes U+FFFD.
TEST(RowStore, KeepsUtf16TextAsUtf8)
{
    // The last literal is split because 'a' is a hex digit: joined up, \xbda would be taken as one
    // escape.
    const struct {
        QString text;
        const char* utf8;
    } cases[] = {
        {QStringLiteral("IB010203"), "IB010203"},
        {QString::fromUtf8("中国工商银行 O'Neil"), "\xe4\xb8\xad\xe5\x9b\xbd\xe5\xb7\xa5\xe5\x95\x86\xe9\x93\xb6\xe8\xa1\x8c O'Neil"},
        {QString::fromUtf8("\xf0\x9f\x98\x80\xc3\xa9"), "\xf0\x9f\x98\x80\xc3\xa9"},
        {QString(QChar(0xD800)) + QLatin1Char('a'), "\xef\xbf\xbd"
                                                    "a"},
    };
    RowStore s({def("s", adVarWChar)});
    for (const auto& c : cases) {
        s.beginRow();
        s.setString(0, c.text);
        s.endRow();
    }
    for (int r = 0; r < s.rowCount(); ++r)
        EXPECT_EQ(s.utf8(r, 0), cases[r].utf8) << r;
    EXPECT_EQ(s.value(1, 0).toString(), cases[1].text);
}

TEST(RowStore, RejectsValuesThatDoNotFitTheField)
{
    RowStore s({def("tiny", adTinyInt), def("u", adUnsignedSmallInt), def("n", adNumeric, 2), def("s", adVarWChar),
        def("t", adDBTime), def("ok", adBoolean), def("i", adInteger), def("d", adDBDate)});
    // Several cases sit one step past a limit: 128 for a signed byte, 65536 for 16 unsigned bits,
    // 86400000 ms for a time of day, whose last value is 86399999. The typed setters also refuse
    // another kind of column, so setInteger on text throws, where setVariant would convert the
    // number.
    const std::function<void()> bad[] = {
        [&] { s.setInteger(0, 128); },
        [&] { s.setInteger(1, -1); },
        [&] { s.setUnsigned(1, 65536); },
        [&] { s.setDouble(2, 1.5); },
        [&] { s.setString(2, u"1"); },
        [&] { s.setInteger(3, 1); },
        [&] { s.setTimeMs(4, 86400000); },
        [&] { s.setVariant(5, QStringLiteral("maybe")); },
        [&] { s.setVariant(6, QStringLiteral("12.5")); },
        [&] { s.setVariant(6, 12.5); },
        [&] { s.setVariant(6, QStringLiteral("3000000000")); },
        [&] { s.setVariant(7, QStringLiteral("2024-13-01")); },
        [&] { s.setVariant(2, QStringLiteral("1,5")); },
    };
    // The same open row takes each refused call in turn, so a setter that throws must leave the
    // store able to go on and to close the row.
    s.beginRow();
    for (size_t i = 0; i < std::size(bad); ++i) {
        try {
            bad[i]();
            ADD_FAILURE() << "case " << i << " was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Xml) << i;
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
    EXPECT_THROW(s.setInteger(99, 1), Error);
    s.endRow();
}

TEST(RowStore, ConvertsVariantsToTheColumnsKind)
{
    RowStore s({def("i", adInteger), def("n", adNumeric, 2), def("n0", adNumeric), def("f", adDouble),
        def("ok", adBoolean), def("ts", adDBTimeStamp), def("d", adDBDate), def("s", adVarWChar)});
    // A double is rounded to the column's scale by its decimal text: 1.005 is stored slightly
    // below that value in binary, yet must give 1.01. Text keeps its extra decimals (-12.345 in a
    // column of scale 2), and a scale of 0 does not round 0.1 away. A local date-time keeps its
    // clock reading, 09:30, and is relabelled as UTC, not shifted.
    const struct {
        int col;
        QVariant in;
        QVariant out;
    } cases[] = {
        {0, QStringLiteral(" 42 "), QVariant(42)},
        {0, 7.0, QVariant(7)},
        {0, QVariant::fromValue(Decimal(300, 2)), QVariant(3)},
        {1, 1.005, QVariant::fromValue(Decimal(101, 2))},
        {1, QStringLiteral("-12.345"), QVariant::fromValue(Decimal(-12345, 3))},
        {1, 5, QVariant::fromValue(Decimal(5, 0))},
        {2, 0.1, QVariant::fromValue(Decimal(1, 1))},
        {3, QStringLiteral("1e3"), QVariant(1000.0)},
        {3, QVariant::fromValue(Decimal(25, 1)), QVariant(2.5)},
        {4, QStringLiteral("True"), QVariant(true)},
        {4, QStringLiteral("0"), QVariant(false)},
        {4, 2, QVariant(true)},
        {5, QStringLiteral("1994-09-14T00:00:00"), QVariant(QDateTime(QDate(1994, 9, 14), QTime(0, 0), Qt::UTC))},
        {5, QDate(2024, 3, 2), QVariant(QDateTime(QDate(2024, 3, 2), QTime(0, 0), Qt::UTC))},
        {5, QDateTime(QDate(2024, 3, 2), QTime(9, 30), Qt::LocalTime),
            QVariant(QDateTime(QDate(2024, 3, 2), QTime(9, 30), Qt::UTC))},
        {6, QStringLiteral("2024-03-02T10:00:00"), QVariant(QDate(2024, 3, 2))},
        {7, 12, QVariant(QStringLiteral("12"))},
        {7, QVariant(), QVariant(QMetaType::fromType<QString>())},
    };
    // Each case gets a row of its own, so the row number doubles as the index into cases when
    // reading back.
    for (const auto& c : cases) {
        s.beginRow();
        s.setVariant(c.col, c.in);
        s.endRow();
    }
    for (int r = 0; r < s.rowCount(); ++r) {
        SCOPED_TRACE(r);
        const QVariant got = s.value(r, cases[r].col);
        EXPECT_EQ(got.isNull(), cases[r].out.isNull());
        EXPECT_EQ(got, cases[r].out);
    }
}

// A reader's own columns make a store only when every column holds the store's rows.
TEST(RowStore, TakesColumnsFilledInBulkOnlyWhenTheyHoldItsRows)
{
    // Texts lie end to end in utf8, and text r runs from offsets[r] to offsets[r + 1], so two rows
    // need three offsets. {0, 3, 3} gives "IB1" and an empty text that nulls marks as null. A null
    // integer still takes a place in ints. Each call builds new columns, because the cases below
    // spoil theirs.
    const auto columns = [] {
        std::vector<RowStore::Column> c(2);
        c[0].def = def("code", adVarWChar);
        c[0].utf8 = {'I', 'B', '1'};
        c[0].offsets = {0, 3, 3};
        c[0].nulls = {0, 1};
        c[1].def = def("n", adInteger);
        c[1].kind = ValueKind::Integer;
        c[1].ints = {7, 0};
        c[1].nulls = {0, 1};
        return c;
    };
    const RowStore s(columns(), 2);
    EXPECT_EQ(s.rowCount(), 2);
    EXPECT_EQ(s.utf8(0, 0), "IB1");
    EXPECT_EQ(s.value(0, 1), QVariant(7));
    EXPECT_TRUE(s.isNull(1, 0));
    EXPECT_TRUE(s.value(1, 1).isNull());

    // Each case breaks one rule of a valid pair of columns, so a missing check shows up under its
    // own name.
    const struct {
        const char* name;
        std::function<void(std::vector<RowStore::Column>&)> spoil;
    } cases[] = {
        {"a null too few", [](auto& c) { c[1].nulls.pop_back(); }},
        {"a value too few", [](auto& c) { c[1].ints.pop_back(); }},
        {"texts past their bytes", [](auto& c) { c[0].offsets.back() = 4; }},
        {"texts out of order", [](auto& c) { c[0].offsets = {0, 3, 2}; }},
        {"texts not from the start", [](auto& c) { c[0].offsets.front() = 1; }},
        {"a kind other than the field's", [](auto& c) { c[1].kind = ValueKind::Float; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto spoilt = columns();
        c.spoil(spoilt);
        EXPECT_THROW(RowStore(std::move(spoilt), 2), std::logic_error);
    }
    EXPECT_THROW(RowStore(columns(), 3), std::logic_error);
}

TEST(RowStore, FindsFieldsByNameIgnoringAsciiCase)
{
    RowStore s({def("vc_isin", adVarWChar), def("Amount", adNumeric)});
    EXPECT_EQ(s.indexOf(u"VC_ISIN"), 0);
    EXPECT_EQ(s.indexOf(u"amount"), 1);
    // A prefix of a name must not match, nor must an empty name.
    EXPECT_EQ(s.indexOf(u"amoun"), -1);
    EXPECT_EQ(s.indexOf(u""), -1);
}

} // namespace
