// Reading rowset XML: field types from the (dt:type, rs:dbtype) pair, metadata, nulls, field
// order, both schema layouts, namespaces by URI, pending-change sections, encodings.

#include "RowsetText.h"

#include "platform/ado/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTime>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

using namespace rowsettest;
using ado::Decimal;

namespace {

ado::RecordsetPtr load(const QByteArray& xml)
{
    return ado::readRowsetXml(xml);
}

// ROWSET_FIXTURES must be a string literal, since it is joined with "/" at compile time. A file
// that does not open is recorded as a failure here, but the test goes on with empty bytes, which
// the reader then refuses.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(ROWSET_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// UTC serves as a neutral label for a clock reading without a zone, so expected values do not
// depend on the time zone of the machine that runs the tests.
QDateTime wall(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms), Qt::UTC);
}

struct TypeCase {
    const char* datatype;
    const char* value;
    ado::DataTypeEnum type;
    QVariant expected;
    int scale = 0;
};

} // namespace

TEST(RowsetXmlLoader, TypeComesFromTheTypePair)
{
    // The expected values show the conversions. Currency -12.5 becomes mantissa -125000 at scale
    // 4; 1.5E2 without a scale becomes 150 at scale 0. An r4 holds the float nearest 0.1, so the
    // double read back is double(0.1f), not 0.1. The fraction .1239 is cut to 123 ms, not rounded
    // to 124. A uuid comes back in upper case with braces, and fixed-length text keeps its
    // trailing blanks.
    const TypeCase cases[] = {
        {"dt:type='string' dt:maxLength='20'", "债券 A", ado::adVarWChar, QStringLiteral("债券 A")},
        {"dt:type='string' dt:maxLength='6' rs:fixedlength='true'", "123   ", ado::adWChar, QStringLiteral("123   ")},
        {"dt:type='string' dt:maxLength='1073741823' rs:long='true'", "long", ado::adLongVarWChar, QStringLiteral("long")},
        {"dt:type='string' rs:dbtype='str' dt:maxLength='10'", "ansi", ado::adVarChar, QStringLiteral("ansi")},
        {"dt:type='string' rs:dbtype='str' dt:maxLength='4' rs:fixedlength='true'", "中文", ado::adChar, QStringLiteral("中文")},
        {"dt:type='string' rs:dbtype='str' rs:long='true'", "memo", ado::adLongVarChar, QStringLiteral("memo")},
        {"dt:maxLength='10'", "no type", ado::adVarWChar, QStringLiteral("no type")},
        {"dt:type='int'", "-2147483648", ado::adInteger, QVariant(int(-2147483647 - 1))},
        {"dt:type='i4'", "+42", ado::adInteger, QVariant(42)},
        {"dt:type='i2'", "-32768", ado::adSmallInt, QVariant(-32768)},
        {"dt:type='i1'", "-128", ado::adTinyInt, QVariant(-128)},
        {"dt:type='ui1'", "255", ado::adUnsignedTinyInt, QVariant(255u)},
        {"dt:type='ui2'", "65535", ado::adUnsignedSmallInt, QVariant(65535u)},
        {"dt:type='ui4'", "4294967295", ado::adUnsignedInt, QVariant(4294967295u)},
        {"dt:type='i8'", "-9223372036854775808", ado::adBigInt, QVariant(qlonglong(-9223372036854775807LL - 1))},
        {"dt:type='ui8'", "18446744073709551615", ado::adUnsignedBigInt, QVariant(qulonglong(18446744073709551615ULL))},
        {"dt:type='r4'", "0.1", ado::adSingle, QVariant(double(0.1f))},
        {"dt:type='float'", "-1.5E-3", ado::adDouble, QVariant(-0.0015)},
        {"dt:type='r8'", "INF", ado::adDouble, QVariant(std::numeric_limits<double>::infinity())},
        {"dt:type='number' rs:dbtype='currency' dt:maxLength='8' rs:precision='19'", "-12.5", ado::adCurrency,
            QVariant::fromValue(Decimal(-125000, 4)), 4},
        {"dt:type='number' rs:dbtype='numeric' dt:maxLength='19' rs:precision='18' rs:scale='4'", "1234.56",
            ado::adNumeric, QVariant::fromValue(Decimal(12345600, 4)), 4},
        {"dt:type='number'", "1.5E2", ado::adDecimal, QVariant::fromValue(Decimal(150, 0))},
        {"dt:type='boolean' dt:maxLength='2'", "True", ado::adBoolean, QVariant(true)},
        {"dt:type='boolean'", "0", ado::adBoolean, QVariant(false)},
        {"dt:type='dateTime' rs:dbtype='variantdate' dt:maxLength='16'", "2024-03-01T09:30:15", ado::adDate,
            wall(2024, 3, 1, 9, 30, 15)},
        {"dt:type='dateTime' rs:dbtype='timestamp' rs:scale='3'", "2024-02-29T23:59:59.1239", ado::adDBTimeStamp,
            wall(2024, 2, 29, 23, 59, 59, 123), 3},
        {"dt:type='dateTime'", "1994-09-14", ado::adDBTimeStamp, wall(1994, 9, 14)},
        {"dt:type='date'", "2000-02-29", ado::adDBDate, QDate(2000, 2, 29)},
        {"dt:type='time'", "08:05:00", ado::adDBTime, QTime(8, 5)},
        {"dt:type='uuid' dt:maxLength='16'", "8ac68d3d-0f3c-4d3e-9a1b-00aa00c14882", ado::adGUID,
            QStringLiteral("{8AC68D3D-0F3C-4D3E-9A1B-00AA00C14882}")},
        {"dt:type='bin.hex' dt:maxLength='8'", "00fF10", ado::adVarBinary, QByteArray("\x00\xff\x10", 3)},
        {"dt:type='bin.hex' dt:maxLength='2' rs:fixedlength='true'", "abcd", ado::adBinary, QByteArray("\xab\xcd", 2)},
        {"dt:type='bin.hex' rs:long='true'", "", ado::adLongVarBinary, QByteArray("")},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.datatype);
        const auto rs = load(rowset(column("v", 1, c.datatype), QByteArray("<z:row v='") + c.value + "'/>"));
        ASSERT_EQ(rs->recordCount(), 1);
        EXPECT_EQ(rs->field(0).type, c.type);
        EXPECT_EQ(rs->field(0).numericScale, c.scale);
        const QVariant v = rs->value(0);
        // QVariant compares numbers across types, so an int 255 would equal the expected unsigned
        // 255. The type has to be checked separately.
        EXPECT_EQ(v.typeId(), c.expected.typeId());
        EXPECT_EQ(v, c.expected) << v.toString().toStdString();
    }
}

TEST(RowsetXmlLoader, MetadataOfTheTradeFixture)
{
    const auto rs = load(fixture("trades_ado.xml"));
    ASSERT_EQ(rs->fieldCount(), 16);
    // The order is that of the field numbers used below: 12 is cjje, 11 is en_sl, 15 is rowid.
    const char* names[] = {"sn", "l_ztbh", "l_tzlx", "l_ccfl", "vc_jylb", "l_sclb", "vc_isin", "d_cjsj", "orddt",
        "clrdt", "vc_cjbh", "en_sl", "cjje", "vc_jyds", "vc_bz", "rowid"};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(rs->field(i).name, QLatin1String(names[i]));
    const ado::FieldDef& cjje = rs->field(12);
    EXPECT_EQ(cjje.type, ado::adNumeric);
    EXPECT_EQ(cjje.precision, 18);
    EXPECT_EQ(cjje.numericScale, 2);
    EXPECT_EQ(rs->field(11).numericScale, 4);
    EXPECT_FALSE(rs->field(0).nullable);
    EXPECT_TRUE(rs->field(14).nullable);
    EXPECT_EQ(rs->field(10).definedSize, 32);
    EXPECT_TRUE(rs->field(15).hidden);
    EXPECT_FALSE(rs->field(0).hidden);

    ASSERT_EQ(rs->recordCount(), 3);
    EXPECT_EQ(rs->value(u"vc_jyds"), QStringLiteral("中国工商银行股份有限公司"));
    // The trailing zero is part of the result: a value is held at its field's scale of 2, and
    // toString writes both decimals.
    EXPECT_EQ(rs->value(u"cjje").value<Decimal>().toString(), QStringLiteral("10012345.60"));
    EXPECT_EQ(rs->value(u"d_cjsj"), wall(2024, 3, 1, 9, 30, 15));
    rs->moveNext();
    // The line break can survive only as a character reference in the attribute, because a literal
    // one is turned into a blank on reading.
    EXPECT_EQ(rs->value(u"vc_bz"), QStringLiteral("O'Neil & 债券\n备注"));
    EXPECT_TRUE(rs->isNull(rs->fieldIndex(u"en_sl")));
}

TEST(RowsetXmlLoader, MissingAttributeIsNullEmptyAttributeIsEmptyText)
{
    // The second row has no code and no amt attribute, while the first has an empty code. Only the
    // absence of the attribute makes a null.
    const auto rs = load(rowset(column("id", 1, "dt:type='int'") + column("code", 2, "dt:type='string'")
            + column("amt", 3, "dt:type='number' rs:dbtype='numeric' rs:scale='2'"),
        "<z:row id='1' code='' amt='1.5'/>\n<z:row id='2'/>"));
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_FALSE(rs->isNull(1));
    // A null QString equals an empty one, so this shows that the text is empty; the isNull check
    // before it shows that the cell is not null.
    EXPECT_EQ(rs->value(1), QString());
    EXPECT_EQ(rs->value(2).value<Decimal>().toString(), QStringLiteral("1.50"));
    rs->moveNext();
    EXPECT_TRUE(rs->isNull(1));
    EXPECT_TRUE(rs->isNull(2));
}

TEST(RowsetXmlLoader, FieldsFollowOrdinalsAndAliasesNameThem)
{
    // Out of document order, not starting at 1, one field without an ordinal (it goes last), an
    // alias for a name with a blank, and dt:type on the AttributeType itself.
    const QByteArray types = "<s:AttributeType name='c0' rs:number='7' rs:name='trade no' dt:type='int'/>\n"
                             "<s:AttributeType name='tail' dt:type='string'/>\n"
        + column("amt", 3, "dt:type='number' rs:dbtype='numeric' rs:scale='2'")
        + column("c1", 5, "dt:type='string'", " rs:name='amt'");
    // The ordinals 3, 5 and 7 put amt first, c1 second and c0 third, and tail follows without one.
    // Attributes are matched by the XML name, not by rs:name: amt='2.25' goes to field 0 and
    // c1='dup' to field 1, although both fields are called amt. The attribute unknown has no field
    // and is passed over.
    const auto rs = load(rowset(types, "<z:row c0='9' amt='2.25' c1='dup' tail='t' unknown='x'/>"));
    ASSERT_EQ(rs->fieldCount(), 4);
    EXPECT_EQ(rs->field(0).name, QStringLiteral("amt"));
    EXPECT_EQ(rs->field(0).type, ado::adNumeric);
    EXPECT_EQ(rs->field(1).name, QStringLiteral("amt"));
    EXPECT_EQ(rs->field(1).alias, QStringLiteral("c1"));
    EXPECT_EQ(rs->field(2).name, QStringLiteral("trade no"));
    EXPECT_EQ(rs->field(2).xmlName(), QStringLiteral("c0"));
    EXPECT_EQ(rs->field(3).name, QStringLiteral("tail"));
    EXPECT_EQ(rs->value(0).value<Decimal>(), Decimal(225, 2));
    EXPECT_EQ(rs->value(1), QStringLiteral("dup"));
    EXPECT_EQ(rs->value(u"trade no"), 9);
    EXPECT_EQ(rs->value(3), QStringLiteral("t"));
}

TEST(RowsetXmlLoader, SchemaLevelDefinitionsReferencedByTheRowType)
{
    // The row type of this document refers to definitions placed beside it in the schema. The
    // fields must come out as if they had been defined inside it, with name, alias and type.
    const auto rs = load(fixture("shared_attributes.xml"));
    ASSERT_EQ(rs->fieldCount(), 2);
    EXPECT_EQ(rs->field(0).name, QStringLiteral("CompanyName"));
    EXPECT_EQ(rs->field(0).alias, QStringLiteral("c1"));
    EXPECT_EQ(rs->field(1).name, QStringLiteral("ShipperID"));
    EXPECT_EQ(rs->field(1).type, ado::adInteger);
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->value(0), QStringLiteral("Speedy Express"));
    EXPECT_EQ(rs->value(1), 1);
}

TEST(RowsetXmlLoader, NamespacesAreMatchedByUri)
{
    // The usual prefixes are changed on purpose: s is bound to a foreign URI, so its Schema must
    // be passed over and the one under a used. Of the four rows, two count. The first has the row
    // namespace as its default, and the second writes '#' as &#x23;, so the URI must be decoded
    // before it is compared. The third has another URI, and the last has none, because a default
    // namespace ends with the element that declares it.
    const QByteArray xml = "<root xmlns:a='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:b='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
                           " xmlns:c='urn:schemas-microsoft-com:rowset' xmlns:s='urn:other'>\n"
                           "<s:Schema id='RowsetSchema'/>\n"
                           "<a:Schema id='RowsetSchema'><a:ElementType name='row'>"
                           "<a:AttributeType name='v' c:number='1'><a:datatype b:type='int'/></a:AttributeType>"
                           "</a:ElementType></a:Schema>\n"
                           "<c:data>"
                           "<row xmlns='#RowsetSchema' v='1'/>"
                           "<y:row xmlns:y='&#x23;RowsetSchema' v='2'/>"
                           "<z:row xmlns:z='#Other' v='99'/>"
                           "<row v='98'/>"
                           "</c:data></root>";
    const auto rs = load(xml);
    EXPECT_EQ(rs->field(0).type, ado::adInteger);
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->value(0), 1);
    rs->moveNext();
    EXPECT_EQ(rs->value(0), 2);
}

TEST(RowsetXmlLoader, PendingChangeSections)
{
    // Inserted rows load as rows; deleted rows are gone; an update is the original overlaid with
    // the changed attributes (a missing one is unchanged).
    const QByteArray rows = "<z:row id='1' code='a'/>\n"
                            "<rs:insert><z:row id='2' code='b'/><z:row id='3'/></rs:insert>\n"
                            "<rs:delete><z:row id='4' code='gone'/></rs:delete>\n"
                            "<rs:update><rs:original><z:row id='5' code='old' n='7'/></rs:original>"
                            "<z:row code='new'/></rs:update>\n";
    const auto rs = load(rowset(column("id", 1, "dt:type='int'") + column("code", 2, "dt:type='string'")
            + column("n", 3, "dt:type='int'"),
        rows));
    // One plain row, two inserted ones and one updated one make four; the deleted row with id 4
    // does not count.
    ASSERT_EQ(rs->recordCount(), 4);
    const int ids[] = {1, 2, 3, 5};
    // nullptr stands for a null cell: the inserted row 3 has no code attribute.
    const char* codes[] = {"a", "b", nullptr, "new"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rs->value(0), ids[i]);
        if (codes[i])
            EXPECT_EQ(rs->value(1), QLatin1String(codes[i]));
        else
            EXPECT_TRUE(rs->isNull(1));
        rs->moveNext();
    }
    // The loop has moved past the last row, so the cursor must be brought back before the updated
    // row is read again. Its n comes from the original, since the change names only code.
    rs->moveLast();
    EXPECT_EQ(rs->value(2), 7);
}

TEST(RowsetXmlLoader, XmlTextRulesInValues)
{
    // References, normalization of literal TAB/CR/LF to blanks (CRLF is one line end), blanks
    // around '=', comments, processing instructions, CDATA and text between rows.
    const QByteArray rows = "<!-- first -->\n<?pi data?>\n<z:row v = \"a&amp;b&lt;&gt;&quot;&apos;&#x4E2D;&#25991;\"/>"
                            "<![CDATA[ <z:row v='no'/> ]]>ignored text"
                            "<z:row v='x\ty\r\nz\rw\n&#9;&#xA;&#xD;'/>\n"
                            "<z:row\n\tv='中'\n\t></z:row>";
    const auto rs = load(rowset(column("v", 1, "dt:type='string'"), rows));
    // The row inside the CDATA section is character data and adds no record, so three rows remain.
    ASSERT_EQ(rs->recordCount(), 3);
    EXPECT_EQ(rs->value(0), QStringLiteral("a&b<>\"'中文"));
    rs->moveNext();
    // A literal tab, CRLF, CR and LF each become one blank, which gives "x y z w ". The tab, line
    // feed and carriage return written as references are kept as they are.
    EXPECT_EQ(rs->value(0), QStringLiteral("x y z w \t\n\r"));
    rs->moveNext();
    EXPECT_EQ(rs->value(0), QStringLiteral("中"));
}

TEST(RowsetXmlLoader, EncodingsFromByteOrderMarkAndDeclaration)
{
    const QString text = QString::fromUtf8(rowset(column("v", 1, "dt:type='string'"), "<z:row v='债券回购'/>"));
    const QByteArray utf8 = text.toUtf8();
    QByteArray utf16le("\xFF\xFE", 2);
    QByteArray utf16be("\xFE\xFF", 2);
    // Writes each UTF-16 unit by hand, low byte first for one array and high byte first for the
    // other, so the result does not depend on the byte order of the machine.
    for (const QChar c : text) {
        utf16le += char(c.unicode() & 0xFF);
        utf16le += char(c.unicode() >> 8);
        utf16be += char(c.unicode() >> 8);
        utf16be += char(c.unicode() & 0xFF);
    }
    // The sixth case is the little-endian text without its two-byte mark. It has no declaration
    // either, so the encoding must be recognised from the bytes themselves: '<' appears as 3C 00.
    const QByteArray cases[] = {
        utf8,
        "\xEF\xBB\xBF" + utf8,
        "<?xml version='1.0' encoding='utf-8' standalone='yes'?>\n" + utf8,
        utf16le,
        utf16be,
        utf16le.mid(2),
        fixture("trade_gb18030.xml"),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.left(60).toHex().toStdString());
        const auto rs = load(bytes);
        ASSERT_EQ(rs->recordCount(), 1);
        EXPECT_EQ(rs->value(0), QStringLiteral("债券回购"));
    }
    // Text that is already a QString has its own overload, which must also skip a leading U+FEFF.
    EXPECT_EQ(ado::readRowsetXml(QString(QChar(0xFEFF)) + text)->value(0), QStringLiteral("债券回购"));
}

TEST(RowsetXmlLoader, GbkLabelReadsAsGb18030)
{
    QByteArray bytes = fixture("trade_gb18030.xml");
    // Changes the label and leaves the bytes alone. GB18030 extends GBK, so the same text must
    // result. The replacement works only while the fixture spells its declaration exactly this
    // way, with double quotes.
    bytes.replace("encoding=\"GB18030\"", "encoding=\"GBK\"");
    EXPECT_EQ(load(bytes)->value(0), QStringLiteral("债券回购"));
}

TEST(RowsetXmlLoader, EmptyDataSections)
{
    const QByteArray types = column("v", 1, "dt:type='int'");
    QByteArray selfClosed = rowset(types, "");
    // Depends on the exact output of rowset() for empty rows, which is two line breaks between the
    // tags. If that layout changes, this text has to change with it, or both cases become the same
    // document.
    selfClosed.replace("<rs:data>\n\n</rs:data>", "<rs:data/>");
    for (const QByteArray& xml : {rowset(types, ""), selfClosed}) {
        const auto rs = load(xml);
        EXPECT_EQ(rs->fieldCount(), 1);
        EXPECT_EQ(rs->recordCount(), 0);
        // With no rows the cursor is before the first and after the last at once.
        EXPECT_TRUE(rs->bof() && rs->eof());
    }
}

// Documents laid out by other writers: the same three trades in each file, written by hand in
// one style each (spaces wherever XML allows white space; declaration, double quotes, indentation,
// blank lines, comments and trailing white space; attributes split over lines with CRLF ends).
TEST(RowsetXmlLoader, AnyWellFormedLayoutLoads)
{
    for (const char* name : {"layout_spaces.xml", "layout_declaration_comments.xml", "layout_split_attributes_crlf.xml"}) {
        SCOPED_TRACE(name);
        ado::RecordsetPtr rs;
        // The macro runs its statement in a block of its own, so rs is declared outside it to be
        // usable afterwards.
        ASSERT_NO_THROW(rs = load(fixture(name)));
        ASSERT_EQ(rs->fieldCount(), 3);
        ASSERT_EQ(rs->recordCount(), 3);
        EXPECT_EQ(rs->value(0), 1);
        EXPECT_EQ(rs->value(1), QStringLiteral("IB010203"));
        // Mantissa 100050 at scale 2 is 1000.50; the third row's -1 at the same scale is -0.01.
        EXPECT_EQ(rs->value(2).value<Decimal>(), Decimal(100050, 2));
        rs->moveNext();
        EXPECT_EQ(rs->value(1), QStringLiteral("O'Neil 债券"));
        EXPECT_TRUE(rs->isNull(2));
        rs->moveNext();
        EXPECT_TRUE(rs->isNull(1));
        EXPECT_EQ(rs->value(2).value<Decimal>(), Decimal(-1, 2));
    }
}

TEST(RowsetXmlLoader, UnsupportedFormsSayWhy)
{
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"hierarchical.xml", "hierarchical"},
        {"update_without_original.xml", "rs:update"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // ADD_FAILURE records a text that loads and does not throw, so the next file is still
        // tried. An exception of another type is not caught here and fails the test.
        try {
            load(fixture(c.file));
            ADD_FAILURE() << "loaded";
        } catch (const ado::Error& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message), Qt::CaseInsensitive)) << e.message().toStdString();
        }
    }
}

// The store is sized from its first 1,024 rows: rows after them that are longer or shorter than
// those load all the same.
TEST(RowsetXmlLoader, RowsPastTheSizingSampleLoad)
{
    for (const bool longFirst : {true, false}) {
        SCOPED_TRACE(longFirst ? "long rows first" : "short rows first");
        QByteArray rows;
        const int count = 3000;
        for (int i = 1; i <= count; ++i) {
            // Picks which side of row 1024 is long. With longFirst set, rows 1 to 1024 are long
            // and the rest short; without it the comparison turns round and the long rows start at
            // 1025.
            const bool longRow = (i <= 1024) == longFirst;
            rows += "<z:row id='" + QByteArray::number(i) + "' code='"
                + (longRow ? QByteArray(200, 'x') + QByteArray::number(i) : QByteArray::number(i)) + "'/>\n";
        }
        const auto rs = load(rowset(column("id", 1, "dt:type='int'") + column("code", 2, "dt:type='string'"), rows));
        ASSERT_EQ(rs->recordCount(), count);
        // Takes the first and last rows and the two on either side of the sample's edge. Positions
        // count from 1, so they equal the ids.
        for (const int i : {1, 1024, 1025, count}) {
            rs->setAbsolutePosition(i);
            EXPECT_EQ(rs->value(0), i);
            const bool longRow = (i <= 1024) == longFirst;
            // Each code ends with its row number, which makes the lengths exact: row 1025 has 204
            // characters when long and 4 when short.
            EXPECT_EQ(rs->value(1).toString().size(), (longRow ? 200 : 0) + QString::number(i).size()) << i;
        }
    }
}

// Decimals written with their field's scale are read on a quicker road than other texts: every
// text must read as the general parse reads it, the same value or a refusal. Digits of each count,
// signs, and a wrong byte at each place.
TEST(RowsetXmlLoader, DecimalsOfTheFieldsScaleReadAsAnyOtherDecimal)
{
    for (const int scale : {0, 2, 4, 8}) {
        const QByteArray type = "dt:type='number' rs:dbtype='numeric' rs:precision='18' rs:scale='" + QByteArray::number(scale) + "'";
        std::vector<QByteArray> texts;
        // The number of whole digits runs past what the precision allows. At scale 4, 14 whole
        // digits use up the 18, so texts with 15 or more must be refused.
        for (int whole = 0; whole <= 18; ++whole) {
            QByteArray t = QByteArray("918273645546372819").left(whole);
            if (scale)
                t += "." + QByteArray("10345678").left(scale);
            for (const QByteArray& sign : {QByteArray(), QByteArray("-"), QByteArray("+")})
                texts.push_back(sign + t);
            for (int i = 0; i < t.size(); ++i) {
                // '/' and ':' are the ASCII neighbours of '0' and '9', so a digit test that is off
                // by one at either end would let them through.
                for (const char wrong : {'/', ':', '.', ' ', 'e', '-'}) {
                    QByteArray w = t;
                    w[i] = wrong;
                    texts.push_back(w);
                }
            }
            // One decimal too many and one too few no longer have the field's exact form. Both can
            // still be valid: at scale 2, 9.100 and 9.1 each read as 9.10.
            texts.push_back(t + "0");
            texts.push_back(t.left(t.size() - 1));
        }
        for (const QByteArray& text : texts) {
            SCOPED_TRACE(std::to_string(scale) + " <- '" + text.toStdString() + "'");
            // Blanks around a number are allowed, so the expected value is worked out from the
            // trimmed text while the document keeps the blanks.
            const QByteArray bare = text.trimmed();
            std::optional<Decimal> expected = Decimal::parse(bare.constData(), bare.constData() + bare.size());
            // Brings the general parse to the field's scale. Fewer decimals are filled up with
            // zeros; more are dropped only if the value stays the same. At scale 0, 918 with a '.'
            // in the middle is 9.8, which cannot be kept and must be refused.
            if (expected && expected->scale() != scale) {
                const std::optional<Decimal> rescaled = expected->rescaled(scale);
                expected = rescaled && (expected->scale() < scale || *rescaled == *expected) ? rescaled : std::nullopt;
            }
            // Precision 18 allows mantissas up to 999999999999999999 either way. The bound is 10
            // to the power 18, the first value with 19 digits.
            if (expected && (expected->mantissa() >= 1000000000000000000 || expected->mantissa() <= -1000000000000000000))
                expected.reset();
            const QByteArray xml = rowset(column("amt", 1, type), "<z:row amt='" + text + "'/>");
            if (!expected) {
                EXPECT_FALSE(loadError(xml).isEmpty());
                continue;
            }
            const auto rs = load(xml);
            const Decimal read = rs->value(0).value<Decimal>();
            // Decimal equality can hold between different scales, so mantissa and scale are
            // compared one by one.
            EXPECT_EQ(read.mantissa(), expected->mantissa());
            EXPECT_EQ(read.scale(), scale);
        }
    }
}

// Moments in whole seconds, the form writers give, are read on a quicker road too: a wrong byte
// at any place is refused, and every day and time the calendar has reads as that moment.
TEST(RowsetXmlLoader, MomentsInWholeSecondsReadByTheCalendar)
{
    // The first four are valid and include the first and last years accepted; each of the others
    // has one part out of range, such as 29 February in a common year, month 13 or second 60.
    const QByteArray bases[] = {"2024-02-29T23:59:59", "1999-12-31T00:00:00", "0001-01-01T00:00:00",
        "9999-12-31T23:59:59", "2023-02-29T12:00:00", "2024-04-31T08:00:00", "0000-06-15T08:00:00",
        "2024-13-01T08:00:00", "2024-00-10T08:00:00", "2024-01-00T08:00:00", "2024-01-09T24:00:00",
        "2024-01-09T23:60:00", "2024-01-09T23:59:60"};
    const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)$"));
    std::vector<QByteArray> texts;
    for (const QByteArray& base : bases) {
        texts.push_back(base);
        for (int i = 0; i < base.size(); ++i) {
            // '5' keeps the form and changes the moment, so it can turn a valid text into a bad
            // one or the reverse: 2024-02-29 becomes 2025-02-29, which does not exist, and
            // 23:59:60 becomes 23:59:50, which does.
            for (const char wrong : {'/', ':', '-', 'T', ' ', 'x', '5', '\x80'}) {
                QByteArray w = base;
                w[i] = wrong;
                texts.push_back(w);
            }
        }
    }
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QDateTime expected;
        // The expected result comes from Qt's calendar, independently of the reader. The pattern
        // allows nothing around the moment, so a blank in the first or last place must be refused,
        // unlike the blanks around a decimal.
        const QRegularExpressionMatch m = form.match(QString::fromLatin1(text));
        if (m.hasMatch()) {
            const auto part = [&](int i) { return m.captured(i).toInt(); };
            const QDate day(part(1), part(2), part(3));
            const QTime time(part(4), part(5), part(6));
            // expected stays invalid unless all parts hold, and an invalid value means below that
            // loading must fail.
            if (part(1) >= 1 && day.isValid() && time.isValid())
                expected = QDateTime(day, time, Qt::UTC);
        }
        const QByteArray xml = rowset(column("at", 1, "dt:type='dateTime'"), "<z:row at='" + text + "'/>");
        if (!expected.isValid()) {
            EXPECT_FALSE(loadError(xml).isEmpty());
            continue;
        }
        EXPECT_EQ(load(xml)->value(0), QVariant(expected));
    }
}

TEST(RowsetXmlLoader, RowsThatNameTheirFieldsOtherwiseThanTheRowBefore)
{
    // Each row is read after one whose names, order or spacing differ: names that extend or
    // shorten the one at the same place, another order, fewer or more attributes, blanks around '='.
    const QByteArray types = column("a", 1, "dt:type='int'") + column("ab", 2, "dt:type='int'") + column("b", 3, "dt:type='string'");
    // In the third row abc starts like ab but names no field, so it is passed over and ab is null.
    // In the second row ab stands where a stood before, so a match on the first letters alone
    // would fill the wrong field.
    const QByteArray rows = "<z:row a='1' ab='2' b='x'/>\n"
                            "<z:row ab='3' a='4'/>\n"
                            "<z:row a='5' abc='0' b='y'/>\n"
                            "<z:row a = '6' ab\t=\"7\" b= 'z'/>\n"
                            "<z:row b='w' a='8' ab='9'/>\n"
                            "<z:row b='v'/>\n";
    const auto rs = load(rowset(types, rows));
    // An invalid QVariant marks a cell that must be null.
    const std::vector<std::array<QVariant, 3>> expected = {
        {1, 2, QStringLiteral("x")},
        {4, 3, QVariant()},
        {5, QVariant(), QStringLiteral("y")},
        {6, 7, QStringLiteral("z")},
        {8, 9, QStringLiteral("w")},
        {QVariant(), QVariant(), QStringLiteral("v")},
    };
    ASSERT_EQ(rs->recordCount(), int(expected.size()));
    for (const auto& row : expected) {
        for (int f = 0; f < 3; ++f) {
            if (row[std::size_t(f)].isValid())
                EXPECT_EQ(rs->value(f), row[std::size_t(f)]) << rs->absolutePosition() << "/" << f;
            else
                EXPECT_TRUE(rs->value(f).isNull()) << rs->absolutePosition() << "/" << f;
        }
        rs->moveNext();
    }
}

TEST(RowsetXmlLoader, ValuesReadAcrossTheScannersBlocks)
{
    // Values end at marks found for 64 bytes of a tag at once, and Chinese text is taken two
    // characters at a time: references, other characters and the closing quote at every offset
    // around those steps.
    std::vector<QString> values;
    // The value starts 10 bytes into its tag, so with 54 plain characters the closing quote lies
    // 64 bytes after the '<'. Lengths from 0 to 70 move the quote, and whatever follows the plain
    // run, across that point one byte at a time.
    for (int plain = 0; plain <= 70; ++plain) {
        const QString head(plain, QLatin1Char('x'));
        values.push_back(head);
        values.push_back(head + QStringLiteral("&"));
        values.push_back(head + QStringLiteral("é") + head);
        values.push_back(head + QStringLiteral("\"") + head);
        values.push_back(head + QStringLiteral("𝄞"));
    }
    // Odd and even lengths both occur, because a run taken two characters at a time leaves one
    // over when its length is odd.
    for (int chinese = 1; chinese <= 7; ++chinese) {
        const QString run = QStringLiteral("债券回购中文名").left(chinese);
        values.push_back(run);
        values.push_back(run + QStringLiteral("ab"));
        // U+0800 is the lowest character that takes three bytes in UTF-8, as the Chinese ones do.
        // The leading 'a' shifts the run by one byte.
        values.push_back(QStringLiteral("a") + run + QStringLiteral("\u0800\uFFFD"));
        values.push_back(run + QStringLiteral("&<") + run);
    }
    QByteArray rows;
    for (const QString& v : values) {
        QByteArray escaped = v.toUtf8();
        // '&' has to be escaped first; in the other order the '&' of "&lt;" would be escaped
        // again. The values stand in single quotes, so a double quote needs no escape.
        escaped.replace("&", "&amp;").replace("<", "&lt;");
        // The attribute n after the value shows that reading went on at the right byte: a value
        // ended too early or too late would spoil it.
        rows += "<z:row v='" + escaped + "' n='1'/>\n";
    }
    const auto rs = load(rowset(column("v", 1, "dt:type='string'") + column("n", 2, "dt:type='int'"), rows));
    ASSERT_EQ(rs->recordCount(), int(values.size()));
    for (const QString& v : values) {
        EXPECT_EQ(rs->value(0).toString(), v);
        EXPECT_EQ(rs->value(1), 1) << v.toStdString();
        rs->moveNext();
    }
}
