/*
 * Checks the conversion between QString and code page bytes in both directions, with a null
 * pointer and undecodable input as edge cases.
 */
#include "tests/support/QtPrinters.h"
#include "host/CodePage.h"

#include <gtest/gtest.h>

namespace {

struct CodePageCase {
    QString text;
    QByteArray bytes;
};

TEST(RadiRevCodePage, ConvertsBothWays)
{
    const CodePageCase cases[] = {
        {"", ""},
        {"FundID=0", "FundID=0"},
        {"中文", "\xD6\xD0\xCE\xC4"},
        {"账套", "\xD5\xCB\xCC\xD7"},
        {QString::fromUcs4(U"\U0001F600"), "\x94\x39\xFC\x36"}, // four-byte form
    };
    for (const CodePageCase& c : cases) {
        EXPECT_EQ(ToCodePage(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(FromCodePage(c.bytes), c.text) << c.text.toStdString();
    }
    // QString's == treats null and empty as equal, so either result passes.
    EXPECT_EQ(FromCodePage(static_cast<const char*>(nullptr)), QString());
    EXPECT_EQ(FromCodePage("\xD6\xD0"), "中");
}

TEST(RadiRevCodePage, UndecodableBytesBecomeReplacementCharacters)
{
    // The literal is split because B is a hex digit and would otherwise extend the \xFF escape.
    EXPECT_EQ(FromCodePage(QByteArray("A\xFF"
                                      "B")),
        QString("A") + QChar(0xFFFD) + "B");
    EXPECT_EQ(FromCodePage(QByteArray("A\xD6")), QString("A") + QChar(0xFFFD)); // cut off at the end
}

} // namespace
