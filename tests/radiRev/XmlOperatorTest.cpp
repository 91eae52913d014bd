/*
 * Checks the XML operator by editing small documents and comparing the complete text it writes, so
 * attribute order, escaping and stray changes all show. An empty path addresses the root element,
 * and other paths name children below it, with an index among elements of the same name. Failed
 * lookups give an invalid QVariant, while unusable input raises EXmlOperatorError.
 */
#include "tests/support/QtPrinters.h"
#include "host/Vnxmloperate.h"

#include <gtest/gtest.h>

namespace {

TEST(RadiRevXmlOperator, AddsAttributesInTheOrderGivenAndKeepsExistingOnesInPlace)
{
    TXMLOperator xml("<param/>");
    xml.SetElement("", {"FundID", "Ywrq", "Type"}, {"0", "2024-03-01", 1});
    EXPECT_EQ(xml.XML(), R"(<param FundID="0" Ywrq="2024-03-01" Type="1"/>)");

    // An invalid QVariant is written as an empty attribute, and FundID changes its value without
    // losing first place.
    xml.SetElement("", {"Extra", "FundID"}, {QVariant(), 37});
    EXPECT_EQ(xml.XML(), R"(<param FundID="37" Ywrq="2024-03-01" Type="1" Extra=""/>)");

    EXPECT_EQ(xml.GetElementAttr("", "Ywrq"), QVariant("2024-03-01"));
    EXPECT_EQ(xml.GetElementAttr("", "Type").toInt(), 1);
    EXPECT_FALSE(xml.GetElementAttr("", "Missing").isValid());
}

TEST(RadiRevXmlOperator, ReadsAndWritesElementsByPathAndIndex)
{
    TXMLOperator xml(R"(<Param sjcf="0"><Item sqbh="11"/><Item sqbh="12"/></Param>)");
    EXPECT_EQ(xml.GetElementAttr("Item", "sqbh", 1), QVariant("12"));
    EXPECT_FALSE(xml.GetElementAttr("Item", "sqbh", 2).isValid());
    EXPECT_FALSE(xml.GetElementAttr("Nothing/Item", "sqbh").isValid());

    // Indexes count from 0. With two items present, index 2 is the next free place and appends a
    // third; index 4 below would leave a gap at 3 and is refused.
    xml.SetElement("Item", {"sqbh"}, {13}, QString(), 2);
    xml.SetElement("Note", {}, {}, "拆分&导入");
    EXPECT_EQ(xml.XML(), R"(<Param sjcf="0"><Item sqbh="11"/><Item sqbh="12"/><Item sqbh="13"/><Note>拆分&amp;导入</Note></Param>)");
    EXPECT_THROW(xml.SetElement("Item", {"sqbh"}, {15}, QString(), 4), EXmlOperatorError);
}

TEST(RadiRevXmlOperator, EscapesValuesSoTheTextReadsBack)
{
    const QString value = QStringLiteral("A&B <\"基金\"> 'x'");
    TXMLOperator xml("<param/>");
    xml.SetElement("", {"Name"}, {value});
    TXMLOperator again(xml.XML());
    EXPECT_EQ(again.GetElementAttr("", "Name"), QVariant(value));
}

TEST(RadiRevXmlOperator, RefusesTextsAndArgumentsItCannotUse)
{
    for (const char* text : {"", "<param", "<a></b>", "不是XML", "<a/><b/>", "<a x='1' x='2'/>"}) {
        try {
            TXMLOperator xml(QString::fromUtf8(text));
            ADD_FAILURE() << "parsed: " << text;
        } catch (const EXmlOperatorError& e) {
            EXPECT_FALSE(e.message().isEmpty()) << text;
        }
    }

    TXMLOperator xml(R"(<param a="1"/>)");
    // In these calls a usable "b" comes with the faulty argument. The unchanged text at the end
    // shows that a refused call writes nothing, not even its good part.
    EXPECT_THROW(xml.SetElement("", {"b", "c"}, {1}), EXmlOperatorError);
    EXPECT_THROW(xml.SetElement("", {"b", "bad name"}, {1, 2}), EXmlOperatorError);
    EXPECT_THROW(xml.SetElement("", {"b", "c"}, {1, QVariantList{1, 2}}), EXmlOperatorError);
    EXPECT_THROW(xml.SetElement("a//b", {"b"}, {1}), EXmlOperatorError);
    EXPECT_EQ(xml.XML(), R"(<param a="1"/>)");
}

} // namespace
