/*
 * Checks SM4 decryption in ECB mode together with its key handling, status codes and buffer size
 * calculation. Expected results come from a fixed example and from data encrypted on the spot with
 * OpenSSL through Sm4EncryptEcb, so the module is not tested against itself. Table-driven cases
 * then cover the limits of the arguments.
 */
#include "services/sm_api.h"

#include "Sm4TestCipher.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>

namespace {

// Serves as the key and also as the plain text expected from kStandardCipher.
const unsigned char kStandardBytes[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
const unsigned char kStandardCipher[16] = {0x68, 0x1E, 0xDF, 0x34, 0xD2, 0x06, 0x96, 0x5E, 0x86, 0xB3, 0xE9, 0x4F, 0x53, 0x6E, 0x42, 0x46};

TEST(SM4DecryptECB, DecryptsTheStandardsExampleBlockByBlock)
{
    // The key is passed as a C string, so a seventeenth byte stays zero to end it. The sixteen key
    // bytes contain no zero that would cut it short.
    char keyText[17] = {};
    std::memcpy(keyText, kStandardBytes, 16);
    // Two identical blocks: electronic codebook decrypts each alone.
    unsigned char input[32];
    std::memcpy(input, kStandardCipher, 16);
    std::memcpy(input + 16, kStandardCipher, 16);
    unsigned char output[32] = {};

    ASSERT_EQ(SM4DecryptECB(input, 32, output, keyText), SM4_OK);
    EXPECT_EQ(0, std::memcmp(output, kStandardBytes, 16));
    EXPECT_EQ(0, std::memcmp(output + 16, kStandardBytes, 16));

    // Input and output may be the same buffer. The first call's output stays untouched and serves
    // as the reference.
    ASSERT_EQ(SM4DecryptECB(input, 32, input, keyText), SM4_OK) << "in place";
    EXPECT_EQ(0, std::memcmp(input, output, 32));
}

TEST(SM4DecryptECB, KeyTextIsCutAfterSixteenAndFilledWithZeroBytes)
{
    const QByteArray plain("0123456789abcdef");
    // Pairs the full 16-byte key used for encryption with the text given for decryption. "12345"
    // needs 11 zero bytes to match, and anything after the sixteenth character must make no
    // difference.
    struct Case {
        QByteArray encryptionKey;
        const char* keyText;
    } cases[] = {
        {QByteArray("12345") + QByteArray(11, '\0'), "12345"},
        {QByteArray("0123456789ABCDEF"), "0123456789ABCDEF"},
        {QByteArray("0123456789ABCDEF"), "0123456789ABCDEFwhatever follows"},
        {QByteArray(16, '\0'), ""},
    };
    for (const Case& c : cases) {
        const QByteArray cipher = Sm4EncryptEcb(plain, c.encryptionKey);
        QByteArray output(16, '\0');
        ASSERT_EQ(SM4DecryptECB(reinterpret_cast<const unsigned char*>(cipher.constData()), 16,
                      reinterpret_cast<unsigned char*>(output.data()), c.keyText),
            SM4_OK);
        EXPECT_EQ(output, plain) << c.keyText;
    }
}

TEST(SM4DecryptECB, StatusChecksPointersBeforeLength)
{
    unsigned char in[32] = {};
    unsigned char out[32] = {};
    // Length 24 appears with and without a key: the missing key is reported first, the bad length
    // only when all pointers are there. The length -16 is a multiple of 16 and must still be
    // refused.
    struct Case {
        const unsigned char* input;
        std::int32_t length;
        unsigned char* output;
        const char* key;
        int status;
    } cases[] = {
        {nullptr, 16, out, "k", SM4_MISSING_ARGUMENT},
        {in, 16, nullptr, "k", SM4_MISSING_ARGUMENT},
        {in, 16, out, nullptr, SM4_MISSING_ARGUMENT},
        {in, 24, out, nullptr, SM4_MISSING_ARGUMENT},
        {in, 24, out, "k", SM4_BAD_LENGTH},
        {in, 1, out, "k", SM4_BAD_LENGTH},
        {in, -16, out, "k", SM4_BAD_LENGTH},
        {in, 32, out, "k", SM4_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SM4DecryptECB(c.input, c.length, c.output, c.key), c.status) << "length " << c.length;
}

TEST(SM4DecryptECB, LengthZeroLeavesBothBuffersAlone)
{
    std::array<unsigned char, 16> in;
    std::array<unsigned char, 16> out;
    // Different fill patterns reveal a write to either buffer, even one that copies between them.
    in.fill(0xA5);
    out.fill(0x5A);
    EXPECT_EQ(SM4DecryptECB(in.data(), 0, out.data(), "key"), SM4_OK);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(in[i], 0xA5);
        EXPECT_EQ(out[i], 0x5A);
    }
}

TEST(SM4BufferSize, RoundsUpToWholeBlocks)
{
    constexpr std::int32_t maxInt = std::numeric_limits<std::int32_t>::max();
    // Length 0 still gives one block. The largest size is 2147483632, which is maxInt - 15; one
    // byte more would round up to 2147483648, beyond the type, and gives -1 like a negative
    // length.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 16},
        {1, 16},
        {15, 16},
        {16, 16},
        {17, 32},
        {20, 32},
        {32, 32},
        {33, 48},
        {maxInt - 15, maxInt - 15},
        {maxInt - 14, -1},
        {maxInt, -1},
        {-1, -1},
    };
    for (const auto& [length, size] : cases)
        EXPECT_EQ(SM4BufferSize(length), size) << "length " << length;
}

} // namespace
