// Rowset texts that must not load: malformed XML, schemas the reader cannot use, unknown
// types, values that do not fit their field. Each gives ado::Error (Kind::Xml) naming the line.

#include "RowsetText.h"

#include <gtest/gtest.h>

using namespace rowsettest;

namespace {

struct ErrorCase {
    const char* name;
    QByteArray xml;
    const char* message; // a part of the expected message
    int line; // 0: the text has no lines yet (encoding errors)
};

void expectErrors(const std::vector<ErrorCase>& cases)
{
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = loadError(c.xml);
        // A text that loads gives an empty message. ASSERT then leaves this function, so the later
        // cases of the list do not run.
        ASSERT_FALSE(message.isEmpty()) << "loaded";
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << message.toStdString();
        if (c.line > 0) {
            EXPECT_TRUE(message.contains(QStringLiteral("line %1:").arg(c.line))) << message.toStdString();
        }
    }
}

const QByteArray IntColumn = column("id", 1, "dt:type='int'");

// A rowset with one int column whose rows start on line 10.
QByteArray withRow(const QByteArray& row, const QByteArray& types = IntColumn)
{
    return rowset(types, row);
}

// Takes the text by value because QByteArray::replace edits in place, so the caller's document
// stays usable for the next case. If from does not occur, the text comes back unchanged.
QByteArray replaced(QByteArray xml, const QByteArray& from, const QByteArray& to)
{
    return xml.replace(from, to);
}

} // namespace

TEST(RowsetXmlErrors, MalformedDocuments)
{
    const QByteArray good = withRow("<z:row id='1'/>");
    expectErrors({
        {"unclosed element", replaced(good, "</xml>\n", ""), "ends inside element <xml>", 12},
        {"mismatched end tag", replaced(good, "</rs:data>", "</rs:dat>"), "does not match <rs:data>", 11},
        {"duplicate attribute", withRow("<z:row id='1' id='2'/>"), "attribute id appears twice", 10},
        {"same attribute through two prefixes", withRow("<z:row xmlns:a='u' xmlns:b='u' a:x='1' b:x='2'/>"), "twice in one namespace", 10},
        {"undeclared prefix", withRow("<q:row id='1'/>"), "prefix q is not declared", 10},
        {"'<' in a value", withRow("<z:row id='<'/>"), "'<' is not allowed", 10},
        {"unknown entity", withRow("<z:row id='&nbsp;'/>"), "\"&nbsp;\" is not a known entity", 10},
        {"reference to a control character", withRow("<z:row id='&#1;'/>"), "not a known entity or a valid character reference", 10},
        {"unquoted value", withRow("<z:row id=1/>"), "quoted value expected", 10},
        {"no blank between attributes", withRow("<z:row id='1'x='2'/>"), "separated by white space", 10},
        {"value running into the next tag", withRow("<z:row id='1/>"), "'<' is not allowed", 11},
        {"document ends inside a value", "<xml a='x", "the value of attribute a is not closed", 1},
        {"raw control character", withRow("<z:row id='\x01'/>"), "control character U+0001", 10},
        {"invalid UTF-8", withRow("<z:row id='\xC3\x28'/>"), "not valid UTF-8", 10},
        {"double hyphen in comment", withRow("<!-- a -- b -->"), "\"--\" is not allowed", 10},
        {"document type declaration", "<!DOCTYPE xml [<!ENTITY e 'x'>]>\n" + good, "document type declarations are not supported", 1},
        {"declaration not at the start", "\n<?xml version='1.0'?>" + good, "very beginning", 2},
        {"malformed declaration", "<?xml encoding='UTF-8'?>" + good, "XML declaration is malformed", 1},
        {"text after the root", good + "tail", "text outside the root element", 13},
        {"second root", good + "<xml/>", "more than one root element", 13},
        {"no root", "<!-- nothing -->", "no root element", 1},
        {"cdata outside the root", "<![CDATA[x]]>" + good, "CDATA outside the root", 1},
        {"]]> in text", withRow("a]]>b"), "\"]]>\" is not allowed in text", 10},
        {"empty text", "", "the text is empty", 0},
    });
}

TEST(RowsetXmlErrors, FaultsInARowAfterARowOfTheSameShape)
{
    // Rows are read with what the row before showed (its names as it wrote them, values to the
    // next of the marks found for 64 bytes at once, Chinese two characters at a time): a fault at
    // any of those places is still found.
    const QByteArray types = IntColumn + column("v", 2, "dt:type='string'");
    // Longer than one block of 64 bytes, so a fault placed after it cannot be found by looking at
    // the first block alone.
    const QByteArray plain(70, 'x');
    const auto second = [&](const QByteArray& row) { return rowset(types, "<z:row id='1' v='a'/>\n" + row); };
    // The good row shows the names id and v. A second id therefore stands where v is expected,
    // while a second v comes after both names have matched; the two duplicates test different
    // places. In the last case the name starts like v but does not end there.
    expectErrors({
        {"duplicate of the first name", second("<z:row id='1' id='2'/>"), "attribute id appears twice", 12},
        {"duplicate after the names of the row before", second("<z:row id='1' v='a' v='b'/>"), "attribute v appears twice", 12},
        {"control character past a block", second("<z:row id='2' v='" + plain + "\x01'/>"), "control character U+0001", 12},
        {"'<' past a block", second("<z:row id='2' v='" + plain + "<'/>"), "'<' is not allowed", 12},
        {"invalid UTF-8 past a block", second("<z:row id='2' v='" + plain + "\xC3\x28'/>"), "not valid UTF-8", 12},
        {"cut-off character after Chinese", second("<z:row id='2' v='债券\xE5\x88'/>"), "not valid UTF-8", 12},
        {"surrogate after Chinese", second("<z:row id='2' v='债券\xED\xA0\x80'/>"), "not valid UTF-8", 12},
        {"unknown entity past a block", second("<z:row id='2' v='" + plain + "&bad;'/>"), "\"&bad;\" is not a known entity", 12},
        {"document ends in a value past a block", "<xml a='" + plain + plain, "the value of attribute a is not closed", 1},
        {"name running on from the row before's", second("<z:row id='2' v\x01='a'/>"), "'=' expected after attribute v", 12},
    });
}

TEST(RowsetXmlErrors, SchemasThatCannotBeRead)
{
    const QByteArray good = withRow("<z:row id='1'/>");
    expectErrors({
        {"no schema", "<xml " + Namespaces + "><!-- empty --></xml>", "no schema", 1},
        {"no data", replaced(replaced(good, "<rs:data>", "<rs:rows>"), "</rs:data>", "</rs:rows>"), "no data section", 1},
        {"data before schema",
            "<xml " + Namespaces + "><rs:data/><s:Schema id='RowsetSchema'><s:ElementType name='row'/></s:Schema></xml>",
            "comes before the schema", 1},
        {"wrong schema id", replaced(good, "id='RowsetSchema'", "id='Other'"), "id='RowsetSchema'", 2},
        {"no row type", rowset("", "").replace("<s:ElementType name='row' content='eltOnly'>", "").replace("</s:ElementType>", "").replace("<s:extends type='rs:rowbase'/>", ""),
            "defines no row", 2},
        {"nested row type",
            withRow("", IntColumn + "<s:ElementType name='rsChild' content='eltOnly' rs:relation='010000000100000000000000'/>"),
            "hierarchical", 5},
        {"relation on the row type", replaced(good, "content='eltOnly'", "content='eltOnly' rs:relation='01'"), "rs:relation", 3},
        {"unknown dt:type", withRow("", column("v", 1, "dt:type='money'")), "unknown type dt:type='money'", 4},
        {"unknown pair", withRow("", column("v", 1, "dt:type='int' rs:dbtype='numeric'")), "rs:dbtype='numeric'", 4},
        {"reference to nothing", withRow("", "<s:attribute type='nowhere'/>"), "undefined s:AttributeType \"nowhere\"", 4},
        {"same ordinal twice", withRow("", IntColumn + column("b", 1, "dt:type='int'")), "the same rs:number 1", 5},
        {"same name twice", withRow("", IntColumn + column("id", 2, "dt:type='int'")), "\"id\" is defined twice", 5},
        {"ordinal zero", withRow("", column("v", 0, "dt:type='int'")), "ordinals start at 1", 4},
        {"bad flag", withRow("", column("v", 1, "dt:type='int'", " rs:nullable='maybe'")), "neither true nor false", 4},
        {"bad number", withRow("", column("v", 1, "dt:type='string' dt:maxLength='ten'")), "not a whole number", 4},
        {"scale too fine", withRow("", column("v", 1, "dt:type='number' rs:dbtype='numeric' rs:scale='19'")), "at most 18 decimals", 4},
        {"unsupported encoding", "<?xml version='1.0' encoding='x-unknown-8'?>" + good, "not supported", 0},
        {"byte outside the declared encoding", "<?xml version='1.0' encoding='US-ASCII'?><!-- \xE9 -->" + good,
            "byte 46 is not valid us-ascii text", 0},
        {"declaration contradicts BOM", "\xEF\xBB\xBF<?xml version='1.0' encoding='GB18030'?>" + good, "contradicts", 0},
        {"UTF-16 declared for 8-bit text", "<?xml version='1.0' encoding='UTF-16'?>" + good, "contradicts", 0},
    });
}

TEST(RowsetXmlErrors, ValuesThatDoNotFitTheirField)
{
    struct FitCase {
        const char* datatype;
        const char* value;
    };
    // Many values lie just past a limit. Precision 5 with scale 2 leaves three whole digits, so
    // 1234.5 is refused, as it would need the six digits of 1234.50. Extra decimals are refused,
    // not rounded: 12.345 at scale 2, 0.00001 for currency, which has four. For rs:dbtype='str' a
    // Chinese character counts as two, so 中文 needs a length of 4 and does not fit 3, although a
    // plain string of length 3 would hold it.
    const FitCase cases[] = {
        {"dt:type='int'", "abc"},
        {"dt:type='int'", "2147483648"},
        {"dt:type='int'", "1.0"},
        {"dt:type='int'", ""},
        {"dt:type='ui1'", "300"},
        {"dt:type='ui1'", "-1"},
        {"dt:type='i1'", "-129"},
        {"dt:type='i8'", "9223372036854775808"},
        {"dt:type='r4'", "1e39"},
        {"dt:type='float'", "1,5"},
        {"dt:type='float'", "0x10"},
        {"dt:type='number' rs:dbtype='numeric' rs:scale='2'", "12.345"},
        {"dt:type='number' rs:dbtype='numeric' rs:precision='5' rs:scale='2'", "1234.5"},
        {"dt:type='number' rs:dbtype='numeric' rs:precision='5' rs:scale='2'", "1234.50"},
        {"dt:type='number' rs:dbtype='numeric' rs:precision='3' rs:scale='0'", "1000"},
        {"dt:type='number' rs:dbtype='numeric' rs:scale='0'", "0.5"},
        {"dt:type='number' rs:dbtype='currency'", "0.00001"},
        {"dt:type='number'", "1,000.00"},
        {"dt:type='number'", "12345678901234567890"},
        {"dt:type='boolean'", "yes"},
        {"dt:type='boolean'", "-1"},
        {"dt:type='dateTime'", "2024-02-30T00:00:00"},
        {"dt:type='dateTime'", "2023-02-29"},
        {"dt:type='dateTime'", "2024-03-01 09:30:00"},
        {"dt:type='dateTime'", "2024-03-01T24:00:00"},
        {"dt:type='dateTime'", "2024-03-01T09:30:00Z"},
        {"dt:type='dateTime'", "3/1/2024"},
        {"dt:type='date'", "2024-03-01T00:00:00"},
        {"dt:type='time'", "9:30:00"},
        {"dt:type='uuid'", "{8AC68D3D-0F3C-4D3E-9A1B-00AA00C1488}"},
        {"dt:type='bin.hex'", "abc"},
        {"dt:type='bin.hex'", "zz"},
        {"dt:type='bin.hex' dt:maxLength='1'", "abcd"},
        {"dt:type='string' dt:maxLength='3'", "abcd"},
        {"dt:type='string' dt:maxLength='6' rs:fixedlength='true'", "123"},
        {"dt:type='string' rs:dbtype='str' dt:maxLength='3'", "中文"},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(std::string(c.datatype) + " <- " + c.value);
        const QString message = loadError(rowset(column("f", 1, "dt:type='int'") + column("amt", 2, c.datatype),
            "<z:row f='1'/>\n<z:row f='2' amt='" + QByteArray(c.value) + "'/>"));
        ASSERT_FALSE(message.isEmpty()) << "loaded";
        const QString expected = QStringLiteral("line 12: value '%1' does not fit field \"amt\"").arg(QString::fromUtf8(c.value));
        EXPECT_TRUE(message.contains(expected)) << message.toStdString();
    }
}

TEST(RowsetXmlErrors, HostileTextIsRefusedBeforeItCostsMuch)
{
    // The elements are left open on purpose: the depth limit has to be reported before the reader
    // gets to the mismatched end tag.
    QByteArray deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    QByteArray declarations;
    for (int i = 0; i < 300; ++i)
        declarations += " xmlns:p" + QByteArray::number(i) + "='u'";
    // The repeated a17 comes after 5000 distinct names, far from its first use, so comparing
    // neighbouring attributes would not find it.
    QByteArray attributes;
    for (int i = 0; i < 5000; ++i)
        attributes += " a" + QByteArray::number(i) + "='1'";
    // With 2000 rows of "<z:row/>", 8 bytes each, these fields ask for 2,000,000 cells from about
    // 16,000 bytes of rows. The numbering starts at 1 because ordinal 0 is refused.
    QByteArray manyFields;
    for (int i = 1; i <= 1000; ++i)
        manyFields += column("f" + QByteArray::number(i), i, "dt:type='int'");
    expectErrors({
        {"deep nesting", withRow(deep), "nested deeper than 256 levels", 10},
        {"many namespace declarations", withRow("<z:row" + declarations + "/>"), "more than 256 namespace declarations", 10},
        {"duplicate among many attributes", withRow("<z:row" + attributes + " a17='2'/>"), "attribute a17 appears twice", 10},
        {"empty rows of many fields", rowset(manyFields, QByteArray("<z:row/>").repeated(2000)), "more cells (1000 fields by", 0},
    });
}
