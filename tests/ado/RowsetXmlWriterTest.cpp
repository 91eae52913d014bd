// Writing rowset XML: every type and null round-trips through the streaming writer and the
// recordset writer; the text has ADO's shape and escapes; what XML cannot carry is an error.

#include "RowsetText.h"

#include "platform/ado/Decimal.h"
#include "platform/ado/RowStore.h"
#include "tests/support/FieldDefs.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

using namespace rowsettest;
using ado::Decimal;
using ado::FieldDef;

namespace {

// The time is marked UTC so that the machine's zone and daylight saving cannot shift the clock
// digits that the tests compare.
QDateTime wall(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms), Qt::UTC);
}

// One column of the test rowset with a value to put in it. The two values differ where the column
// changes what it is given, as with cur, r4 and guid.
struct Cell {
    FieldDef field;
    QVariant value; // handed to the writer
    // The type of the variant counts as well as its value: 255u stands for an unsigned int, so a
    // signed 255 read back fails.
    QVariant expected; // read back
};

// The order of the cells is the column order of the rowset, and TextHasAdoShape depends on it: amt
// is the 17th cell and is expected with rs:number='17', and yes must come directly before no. Add
// new cells at the end, or adjust those texts.
const std::vector<Cell>& everyType()
{
    // Where the value read back differs: 0.1 in the single column returns as double(0.1f), cur
    // goes in with scale 0 and returns with scale 4, and the guid returns in upper case. The
    // fixed-length cells cjk and fixbin fill their size exactly, because a shorter text is refused
    // for such a column. QString("") must come back as a string, not as a null. The bytes of bin
    // need an explicit length, since they begin with a zero that would otherwise end them.
    static const std::vector<Cell> cells = {
        {testfields::sized("text", ado::adVarWChar, 50), QStringLiteral("O'Neil & \"债券\" <a>\n\tend\r"), QStringLiteral("O'Neil & \"债券\" <a>\n\tend\r")},
        {testfields::sized("cjk", ado::adWChar, 4), QStringLiteral("债券回购"), QStringLiteral("债券回购")},
        {testfields::sized("ansi", ado::adVarChar, 8), QStringLiteral("中文ab"), QStringLiteral("中文ab")},
        {testfields::field("memo", ado::adLongVarWChar), QStringLiteral("𠀀 outside the BMP"), QStringLiteral("𠀀 outside the BMP")},
        {testfields::sized("empty", ado::adVarWChar, 10), QString(""), QString("")},
        {testfields::field("i1", ado::adTinyInt), -128, -128},
        {testfields::field("i2", ado::adSmallInt), -32768, -32768},
        {testfields::field("i4", ado::adInteger), -2147483647, -2147483647},
        {testfields::field("i8", ado::adBigInt), qlonglong(-9223372036854775807LL), qlonglong(-9223372036854775807LL)},
        {testfields::field("ui1", ado::adUnsignedTinyInt), 255u, 255u},
        {testfields::field("ui2", ado::adUnsignedSmallInt), 65535u, 65535u},
        {testfields::field("ui4", ado::adUnsignedInt), 4294967295u, 4294967295u},
        {testfields::field("ui8", ado::adUnsignedBigInt), qulonglong(18446744073709551615ULL), qulonglong(18446744073709551615ULL)},
        {testfields::field("r4", ado::adSingle), 0.1, double(0.1f)},
        {testfields::field("r8", ado::adDouble), -1234.5e-10, -1234.5e-10},
        {testfields::field("cur", ado::adCurrency), QVariant::fromValue(Decimal(-922337203685477LL, 0)), QVariant::fromValue(Decimal(-9223372036854770000LL, 4))},
        {testfields::sized("amt", ado::adNumeric, 19, 18, 4), QVariant::fromValue(Decimal(-12345600, 4)), QVariant::fromValue(Decimal(-12345600, 4))},
        {testfields::field("dec", ado::adDecimal), QVariant::fromValue(Decimal(5, 3)), QVariant::fromValue(Decimal(5, 3))},
        {testfields::field("yes", ado::adBoolean), true, true},
        {testfields::field("no", ado::adBoolean), false, false},
        {testfields::field("midnight", ado::adDBTimeStamp), wall(2024, 3, 1), wall(2024, 3, 1)},
        {testfields::field("fraction", ado::adDBTimeStamp), wall(1999, 12, 31, 23, 59, 59, 250), wall(1999, 12, 31, 23, 59, 59, 250)},
        {testfields::field("ole", ado::adDate), wall(1, 1, 1, 0, 0, 1), wall(1, 1, 1, 0, 0, 1)},
        {testfields::field("day", ado::adDBDate), QDate(9999, 12, 31), QDate(9999, 12, 31)},
        {testfields::field("clock", ado::adDBTime), QTime(0, 0, 0, 1), QTime(0, 0, 0, 1)},
        {testfields::field("guid", ado::adGUID), QStringLiteral("{8ac68d3d-0f3c-4d3e-9a1b-00aa00c14882}"), QStringLiteral("{8AC68D3D-0F3C-4D3E-9A1B-00AA00C14882}")},
        {testfields::sized("bin", ado::adVarBinary, 4), QByteArray("\x00\xff\x7f", 3), QByteArray("\x00\xff\x7f", 3)},
        {testfields::sized("fixbin", ado::adBinary, 2), QByteArray("ab"), QByteArray("ab")},
    };
    return cells;
}

// Keeps the order, so that index i means the same column in the cells, the writer and the
// recordset.
std::vector<FieldDef> fieldsOf(const std::vector<Cell>& cells)
{
    std::vector<FieldDef> fields;
    for (const Cell& c : cells)
        fields.push_back(c.field);
    return fields;
}

// Row 1 holds every value, row 2 only nulls.
void expectEveryType(ado::Recordset& rs)
{
    const auto& cells = everyType();
    // The asserts guard the indexing of cells below. A failed one leaves this helper but not the
    // test that called it.
    ASSERT_EQ(rs.fieldCount(), int(cells.size()));
    ASSERT_EQ(rs.recordCount(), 2);
    rs.moveFirst();
    for (int i = 0; i < rs.fieldCount(); ++i) {
        SCOPED_TRACE(cells[size_t(i)].field.name.toStdString());
        EXPECT_EQ(rs.field(i).name, cells[size_t(i)].field.name);
        const QVariant v = rs.value(i);
        // QVariant's == converts between number types, so an int 5 equals a double 5.0. Comparing
        // the type ids catches a column that returns the right number in the wrong type.
        EXPECT_EQ(v.typeId(), cells[size_t(i)].expected.typeId());
        EXPECT_EQ(v, cells[size_t(i)].expected) << v.toString().toStdString();
        // The scale is checked separately, so the result does not hinge on how Decimal's == treats
        // it. For cur this demands scale 4, although the writer was given scale 0.
        if (v.typeId() == qMetaTypeId<Decimal>()) {
            EXPECT_EQ(v.value<Decimal>().scale(), cells[size_t(i)].expected.value<Decimal>().scale());
        }
    }
    rs.moveNext();
    for (int i = 0; i < rs.fieldCount(); ++i)
        EXPECT_TRUE(rs.isNull(i)) << i;
}

// The second row is opened and closed without a setValue. A column that is not set becomes null,
// and its attribute is left out, which gives the bare <z:row/>.
QByteArray writeEveryType()
{
    const auto& cells = everyType();
    ado::RowsetXmlWriter writer(fieldsOf(cells));
    writer.beginRow();
    for (size_t i = 0; i < cells.size(); ++i)
        writer.setValue(int(i), cells[i].value);
    writer.endRow();
    writer.beginRow();
    writer.endRow();
    return writer.finish();
}

} // namespace

TEST(RowsetXmlWriter, EveryTypeAndNullRoundTrips)
{
    const QByteArray streamed = writeEveryType();
    const auto first = ado::readRowsetXml(streamed);
    expectEveryType(*first);
    // expectEveryType has left the cursor on row 2, yet both rows must be written, so the output
    // may not depend on where the cursor stands.
    const QByteArray rewritten = ado::writeRowsetXml(*first);
    // The temporary recordset lives until the end of this statement, long enough for the helper's
    // reference to it.
    expectEveryType(*ado::readRowsetXml(rewritten));
    // Both writers must agree byte for byte, also after a value has changed on its way through the
    // store: r4 was streamed from 0.1, is held as double(0.1f), and has to be written as 0.1
    // again.
    EXPECT_EQ(rewritten, streamed);
}

// Each kind with nulls at changing places, over more rows than the reader sizes its store for at
// first: rows of long texts first, so that it outgrows the room it took after its sample too.
TEST(RowsetXmlWriter, EveryTypeAndNullRoundTripsOverManyRows)
{
    const auto& cells = everyType();
    const int count = 3000;
    // Shifts the nulls by one column from row to row: row 0 has them in columns 0, 3, 6 and so on,
    // row 1 in columns 2, 5, 8. Each column is thus null in one row out of three, and neighbouring
    // rows differ.
    const auto isNull = [](int row, size_t col) { return (row + int(col)) % 3 == 0; };
    std::vector<FieldDef> fields = fieldsOf(cells);
    // The extra column follows the cells, so its index is cells.size(). It is never null.
    fields.push_back(testfields::field("note", ado::adVarWChar));
    ado::RowsetXmlWriter writer(fields);
    for (int r = 0; r < count; ++r) {
        writer.beginRow();
        for (size_t i = 0; i < cells.size(); ++i) {
            if (!isNull(r, i))
                writer.setValue(int(i), cells[i].value);
        }
        // Rows 0 to 1499 carry 300 characters each, 450,000 in total; from row 1500 on the text is
        // just the row number, such as "1500". The check below repeats this expression and must
        // change with it.
        writer.setValue(int(cells.size()), r < 1500 ? QString(300, QLatin1Char('n')) : QString::number(r));
        writer.endRow();
    }
    const auto rs = ado::readRowsetXml(writer.finish());
    ASSERT_EQ(rs->recordCount(), count);
    for (int r = 0; r < count; ++r) {
        // Absolute positions count from 1, while r counts from 0.
        rs->setAbsolutePosition(r + 1);
        for (size_t i = 0; i < cells.size(); ++i) {
            if (isNull(r, i)) {
                // An assert stops at the first mismatch; with 3000 rows of 28 cells, one fault
                // could otherwise print tens of thousands of messages.
                ASSERT_TRUE(rs->isNull(int(i))) << r << " " << i;
            } else {
                ASSERT_EQ(rs->value(int(i)), cells[i].expected) << r << " " << i;
            }
        }
        ASSERT_EQ(rs->value(int(cells.size())).toString(), r < 1500 ? QString(300, QLatin1Char('n')) : QString::number(r));
    }
}

TEST(RowsetXmlWriter, TextHasAdoShape)
{
    const QByteArray xml = writeEveryType();
    EXPECT_TRUE(xml.startsWith("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'"));
    // The parts are compared as bytes. Line feed, tab and carriage return must appear as character
    // references, because an XML parser turns raw ones in an attribute into spaces. The apostrophe
    // is escaped since it also delimits the attributes. Decimals keep the digits of their scale:
    // -12345600 with scale 4 gives -1234.5600, and 5 with scale 3 gives 0.005.
    const char* expected[] = {
        "text='O&#x27;Neil &amp; &quot;债券&quot; &lt;a&gt;&#xA;&#x9;end&#xD;'",
        "cjk='债券回购'",
        "amt='-1234.5600'",
        "cur='-922337203685477.0000'",
        "dec='0.005'",
        "yes='True' no='False'",
        "midnight='2024-03-01T00:00:00'",
        "fraction='1999-12-31T23:59:59.250'",
        "ole='0001-01-01T00:00:01'",
        "day='9999-12-31'",
        "clock='00:00:00.001'",
        "bin='00ff7f'",
        "r4='0.1'",
        "<z:row/>",
        "<s:AttributeType name='amt' rs:number='17' rs:nullable='true'>",
        "<s:datatype dt:type='number' rs:dbtype='numeric' dt:maxLength='19' rs:precision='18' rs:scale='4'/>",
        "<s:datatype dt:type='string' dt:maxLength='4' rs:fixedlength='true'/>",
        "<s:datatype dt:type='string' rs:dbtype='str' dt:maxLength='8'/>",
        "<s:datatype dt:type='dateTime' rs:dbtype='variantdate' dt:maxLength='16'/>",
        "<s:datatype dt:type='int' dt:maxLength='4' rs:precision='10'/>",
        "</rs:data>\n</xml>\n",
    };
    for (const char* part : expected)
        EXPECT_TRUE(xml.contains(part)) << part;
}

TEST(RowsetXmlWriter, MetadataRoundTrips)
{
    // A name with a space cannot be an XML attribute name, so the writer has to invent an alias
    // for this field.
    FieldDef key = testfields::field("trade no", ado::adInteger);
    key.nullable = false;
    FieldDef hidden = testfields::field("rowid", ado::adInteger);
    hidden.hidden = true;
    FieldDef aliased = testfields::field("sn", ado::adInteger);
    aliased.alias = QStringLiteral("c7");
    // The field really called c0 comes last on purpose: the alias for the first field must avoid
    // names that appear later in the list.
    ado::RowsetXmlWriter writer({key, hidden, aliased, testfields::sized("c0", ado::adVarWChar, 10)});
    writer.beginRow();
    writer.setValue(0, 1);
    writer.setValue(1, 2);
    writer.setValue(2, 3);
    writer.setValue(3, QStringLiteral("x"));
    writer.endRow();
    const QByteArray xml = writer.finish();
    EXPECT_TRUE(xml.contains("rs:hidden='true'"));
    EXPECT_TRUE(xml.contains("rs:maybenull='false'"));
    const auto rs = ado::readRowsetXml(xml);
    ASSERT_EQ(rs->fieldCount(), 4);
    EXPECT_EQ(rs->field(0).name, QStringLiteral("trade no"));
    EXPECT_FALSE(rs->field(0).alias.isEmpty());
    EXPECT_NE(rs->field(0).alias, QStringLiteral("c0")); // taken by the fourth field
    EXPECT_FALSE(rs->field(0).nullable);
    EXPECT_TRUE(rs->field(1).hidden);
    // The alias serves as the attribute name in the XML, while name keeps the column's own name,
    // and the lookups by name below use the latter.
    EXPECT_EQ(rs->field(2).xmlName(), QStringLiteral("c7"));
    EXPECT_EQ(rs->field(2).name, QStringLiteral("sn"));
    EXPECT_EQ(rs->value(u"trade no"), 1);
    EXPECT_EQ(rs->value(u"sn"), 3);
    EXPECT_EQ(rs->value(u"c0"), QStringLiteral("x"));
}

TEST(RowsetXmlWriter, StreamingWriterConvertsToTheFieldType)
{
    // One value offered to one column, with the complete attribute expected in the row.
    struct ConvertCase {
        FieldDef field;
        QVariant value;
        const char* written; // nullptr: the value does not fit
    };
    // Conversions must be exact. With scale 2, 5 is padded to 5.00 but 1.005 is refused, not
    // rounded; precision 4 with scale 2 leaves two digits before the point, so 123 does not fit.
    // An integer column takes 3.0 but not 2.5. A date gains midnight, and a local time keeps its
    // digits, 09:30, with no shift to UTC. Text shorter than a fixed-length column is refused, not
    // padded, and a binary column does not accept text, even hex digits.
    const ConvertCase cases[] = {
        {testfields::sized("v", ado::adNumeric, 19, 18, 2), 5, "v='5.00'"},
        {testfields::sized("v", ado::adNumeric, 19, 18, 2), 1.25, "v='1.25'"},
        {testfields::sized("v", ado::adNumeric, 19, 18, 2), QStringLiteral("-0.5"), "v='-0.50'"},
        {testfields::sized("v", ado::adNumeric, 19, 18, 2), 1.005, nullptr},
        {testfields::sized("v", ado::adNumeric, 19, 4, 2), 123.0, nullptr},
        {testfields::field("v", ado::adInteger), QStringLiteral(" 42 "), "v='42'"},
        {testfields::field("v", ado::adInteger), 3.0, "v='3'"},
        {testfields::field("v", ado::adInteger), QStringLiteral("abc"), nullptr},
        {testfields::field("v", ado::adInteger), 2.5, nullptr},
        {testfields::field("v", ado::adUnsignedTinyInt), 300, nullptr},
        {testfields::field("v", ado::adUnsignedTinyInt), -1, nullptr},
        {testfields::field("v", ado::adDBTimeStamp), QDate(2024, 3, 1), "v='2024-03-01T00:00:00'"},
        {testfields::field("v", ado::adDBTimeStamp), QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::LocalTime), "v='2024-03-01T09:30:00'"},
        {testfields::field("v", ado::adDBTimeStamp), QStringLiteral("2024-13-01"), nullptr},
        {testfields::field("v", ado::adBoolean), QStringLiteral("TRUE"), "v='True'"},
        {testfields::field("v", ado::adBoolean), 1, "v='True'"},
        {testfields::sized("v", ado::adVarWChar, 3), 12, "v='12'"},
        {testfields::sized("v", ado::adVarWChar, 3), QStringLiteral("abcd"), nullptr},
        {testfields::sized("v", ado::adWChar, 3), QStringLiteral("ab"), nullptr},
        {testfields::field("v", ado::adDouble), QVariant::fromValue(Decimal(25, 1)), "v='2.5'"},
        {testfields::field("v", ado::adGUID), QStringLiteral("not a guid"), nullptr},
        {testfields::field("v", ado::adVarBinary), QStringLiteral("00ff"), nullptr},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " -> " + std::to_string(int(c.field.type)));
        // A fresh writer for each case, because a refused value leaves its row open.
        ado::RowsetXmlWriter writer({c.field});
        writer.beginRow();
        if (!c.written) {
            // A try block instead of EXPECT_THROW, since the kind and the message of the error are
            // checked too. The message has to name the field.
            try {
                writer.setValue(0, c.value);
                ADD_FAILURE() << "accepted";
            } catch (const ado::Error& e) {
                EXPECT_EQ(e.kind(), ado::Error::Kind::Xml);
                EXPECT_TRUE(e.message().contains(QStringLiteral("field \"v\""))) << e.message().toStdString();
            }
            continue;
        }
        writer.setValue(0, c.value);
        writer.endRow();
        const QByteArray xml = writer.finish();
        // The text runs from the row's opening to its end, so an additional attribute would fail
        // the test as well.
        EXPECT_TRUE(xml.contains(QByteArray("<z:row ") + c.written + "/>")) << xml.toStdString();
        EXPECT_EQ(ado::readRowsetXml(xml)->recordCount(), 1);
    }
}

TEST(RowsetXmlWriter, CharactersXmlCannotCarryAreErrors)
{
    // XML 1.0 allows none of these, not even as character references: U+0001, U+0000, U+FFFF and
    // half of a surrogate pair. The z ends the \x01 escape; a hex digit in its place would become
    // part of the number.
    const QString values[] = {QStringLiteral("a\x01z"), QStringLiteral("nul") + QChar(0), QString(QChar(0xFFFF)),
        QString(QChar(0xD800)) + QStringLiteral("lone surrogate")};
    for (const QString& value : values) {
        // Shown as hex, because the characters themselves do not print.
        SCOPED_TRACE(value.toUtf8().toHex().toStdString());
        ado::RowsetXmlWriter writer({testfields::field("remark", ado::adVarWChar)});
        writer.beginRow();
        EXPECT_THROW(writer.setValue(0, value), ado::Error);
        if (value.front().isSurrogate())
            continue; // the store keeps UTF-8, where a lone surrogate is already U+FFFD

        // Filling the store directly goes around the streaming writer's check in setValue. The
        // store accepts the text, so the error has to come from writeRowsetXml.
        auto store = std::make_shared<ado::RowStore>(std::vector<FieldDef>{testfields::field("remark", ado::adVarWChar)});
        store->beginRow();
        store->setString(0, value);
        store->endRow();
        const auto rs = ado::Recordset::create(store);
        try {
            ado::writeRowsetXml(*rs);
            ADD_FAILURE() << "written";
        } catch (const ado::Error& e) {
            EXPECT_EQ(e.kind(), ado::Error::Kind::Xml);
            // Here the message must give the row, counted from 1, besides the field, as the caller
            // did not set the value itself.
            EXPECT_TRUE(e.message().contains(QStringLiteral("row 1"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"remark\""))) << e.message().toStdString();
        }
    }
}

TEST(RowsetXmlWriter, RecordsetWriterSavesTheVisibleRowsInViewOrder)
{
    QByteArray rows;
    for (int id = 1; id <= 5; ++id)
        rows += "<z:row id='" + QByteArray::number(id) + "'/>\n";
    const auto rs = ado::readRowsetXml(rowset(column("id", 1, "dt:type='int'"), rows));
    // Of the ids 1 to 5 the filter leaves 3, 4 and 5, and the sort turns them into 5, 4, 3.
    rs->setFilter(QStringLiteral("id > 2"));
    rs->setSort(QStringLiteral("id DESC"));
    // Starting from the last visible row shows that the writer goes back to the first one before
    // it saves.
    rs->moveLast();
    const auto saved = ado::readRowsetXml(ado::writeRowsetXml(*rs));
    // Writing moves the caller's cursor: it stood at position 3 and ends on the first visible row,
    // not where it was.
    EXPECT_EQ(rs->absolutePosition(), 1);
    ASSERT_EQ(saved->recordCount(), 3);
    // No moveFirst is needed, because a recordset that was just read already stands on its first
    // row. The last moveNext steps past the end.
    for (int id : {5, 4, 3}) {
        EXPECT_EQ(saved->value(0), id);
        saved->moveNext();
    }
}
