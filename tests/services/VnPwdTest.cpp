/*
 * Expected text goes through the code page, zero fill, the test cipher and Base64 to make a stored
 * value, and DecryptText must undo those steps. Calls that can run return true and write the text.
 * Calls with nothing to decode or no key return false and write the stored value into the result.
 * Stored builds its key through KeyBytes, so a test can give DecryptText a longer or different key
 * text than the one that encrypted.
 */
#include "services/vnPwd.h"

#include "host/CodePage.h"
#include "Sm4TestCipher.h"

#include <gtest/gtest.h>

namespace {

QByteArray KeyBytes(const QByteArray& keyText)
{
    // The key is 16 bytes whatever the text: "1001" gives 4 characters and 12 zero bytes, while a
    // text of 25 is cut to its first 16 and gets no fill.
    return keyText.left(16) + QByteArray(16 - qMin<qsizetype>(16, keyText.size()), '\0');
}

// What the host stores: Base64 of the ciphertext of the code-page text, zero-filled to blocks.
QString Stored(const QString& plain, const QByteArray& keyText)
{
    return QString::fromLatin1(Sm4EncryptEcb(ZeroFilled(ToCodePage(plain)), KeyBytes(keyText)).toBase64());
}

QString BrokenIntoLines(const QString& base64)
{
    QString lines;
    // Pieces of 8 characters end alternately in "\r\n" (i = 0, 16) and " \n\t" (i = 8, 24), so
    // decoding has to skip spaces and tabs as well as line ends.
    for (qsizetype i = 0; i < base64.size(); i += 8)
        lines += base64.mid(i, 8) + (i % 16 == 0 ? "\r\n" : " \n\t");
    return lines;
}

TEST(DecryptText, RoundTripsWhatTheHostStores)
{
    struct Case {
        const char* name;
        QString plain;
        QByteArray encryptionKey;
        QByteArray keyText;
        bool brokenIntoLines;
    } cases[] = {
        {"short text", "N", "1001", "1001", false},
        {"code-page text", QString::fromUtf8("交易性金融资产"), "0123456789ABCDEF", "0123456789ABCDEF", false},
        {"whole block without a zero byte", "ABCDEFGHIJKLMNOP", "7", "7", false},
        {"two whole blocks", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "7", "7", false},
        {"key of five characters", "text", "12345", "12345", false},
        {"key text longer than 16", "text", "0123456789ABCDEF", "0123456789ABCDEF-and-more", false},
        {"Base64 broken into lines", "a value long enough for three lines", "42", "42", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString stored = Stored(c.plain, c.encryptionKey);
        if (c.brokenIntoLines)
            stored = BrokenIntoLines(stored);
        QString result;
        EXPECT_TRUE(DecryptText(stored, result, c.keyText.constData()));
        EXPECT_EQ(result, c.plain);
    }
}

TEST(DecryptText, FailureGivesTheStoredValueBack)
{
    const QString valid = Stored("secret", "1001");
    struct Case {
        const char* name;
        QString stored;
        const char* key;
    } cases[] = {
        {"empty stored value", "", "1001"},
        {"nothing of the alphabet", "!!! \r\n ***", "1001"},
        {"a lone character decodes to no byte", "Q", "1001"},
        {"missing key", valid, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString result = "previous";
        EXPECT_FALSE(DecryptText(c.stored, result, c.key));
        EXPECT_EQ(result, c.stored);
    }
}

TEST(DecryptText, TwentyDecodedBytesAreZeroFilledToTwoBlocks)
{
    // One full cipher block plus 4 stray bytes makes 20, which needs 12 zero bytes to reach 32.
    // ECB deciphers blocks independently, so the first 16 characters stay readable whatever the
    // second block becomes.
    const QByteArray twenty = Sm4EncryptEcb("0123456789abcdef", KeyBytes("9")) + QByteArray("\x11\x22\x33\x44", 4);
    QString short20;
    QString filled32;
    ASSERT_TRUE(DecryptText(QString::fromLatin1(twenty.toBase64()), short20, "9"));
    ASSERT_TRUE(DecryptText(QString::fromLatin1((twenty + QByteArray(12, '\0')).toBase64()), filled32, "9"));
    EXPECT_EQ(short20, filled32);
    EXPECT_TRUE(short20.startsWith("0123456789abcdef"));
}

TEST(DecryptText, WrongKeyStillRunsAndGivesOtherText)
{
    QString result;
    EXPECT_TRUE(DecryptText(Stored("secret", "1001"), result, "1002"));
    EXPECT_NE(result, "secret");
}

TEST(DecryptText, ResultMayBeTheStoredValueItself)
{
    // Input and output are the same object, so DecryptText must not write the result before it has
    // finished reading the stored text.
    QString value = Stored("in place", "5");
    EXPECT_TRUE(DecryptText(value, value, "5"));
    EXPECT_EQ(value, "in place");
}

} // namespace
