/*
 * Checks the functions that append attribute text to a growing string. Attributes are verified by
 * parsing the result with TXMLOperator, identifiers by their exact characters.
 */
#include "tests/support/QtPrinters.h"
#include "host/Vnxmloperate.h"
#include "host/XmlParamWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(RadiRevXmlParamWriter, EveryValueReadsBackAsGiven)
{
    // An XML parser turns a raw line break or tab inside an attribute into a space, so these
    // characters survive only if written as character references.
    const QString values[] = {
        QString(),
        QStringLiteral("基金 A"),
        QStringLiteral("A&B <\"基金\"> 'x'"),
        QStringLiteral("line\nbreak\r\ttab"),
        QStringLiteral("&&<<>>\"\"''"),
    };
    for (const QString& value : values) {
        QString text = QStringLiteral("<param");
        AppendXmlAttr(text, QLatin1StringView("Name"), value);
        text += QStringLiteral("/>");
        const TXMLOperator xml(text);
        EXPECT_EQ(xml.GetElementAttr(QString(), QStringLiteral("Name")).toString(), value) << text.toStdString();
        EXPECT_EQ(QStringLiteral("<param Name=\"%1\"/>").arg(XmlAttrValue(value)), text);
    }
}

TEST(RadiRevXmlParamWriter, WritesWholeNumbersAsDigitsAndOtherValuesAsText)
{
    struct Case {
        QVariant value;
        const char* text;
    };
    // The two limits need separate signed and unsigned handling: 18446744073709551615 does not fit
    // a signed 64-bit number.
    const Case cases[] = {
        {QVariant(17), "17"},
        {QVariant(-3), "-3"},
        {QVariant(std::numeric_limits<qlonglong>::min()), "-9223372036854775808"},
        {QVariant(std::numeric_limits<qulonglong>::max()), "18446744073709551615"},
        {QVariant(7u), "7"},
        {QVariant(QStringLiteral("1&2")), "1&amp;2"},
        {QVariant(), ""},
    };
    for (const Case& c : cases) {
        // The leading x shows that the function appends and does not replace.
        QString out = QStringLiteral("x");
        AppendXmlAttrId(out, c.value);
        EXPECT_EQ(out, QStringLiteral("x") + QString::fromLatin1(c.text)) << c.text;
    }
}

} // namespace
