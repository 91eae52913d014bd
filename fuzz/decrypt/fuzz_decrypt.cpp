// The Base64/SM4 framing of stored parameters. The first byte gives the key's length, the key
// follows, the rest is the stored text. Decryption never fails loudly: false leaves the stored
// text. The rest, taken as plain text, is also encrypted with the key here, framed and decrypted
// again, and must come back.

#include "host/CodePage.h"
#include "services/sm_api.h"
#include "services/vnPwd.h"

#include <openssl/evp.h>

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

QByteArray encrypt(const QByteArray& plain, const QByteArray& key)
{
    QByteArray padded = plain;
    padded.append(QByteArray(SM4BufferSize(std::int32_t(plain.size())) - plain.size(), '\0'));
    QByteArray fullKey = key.left(16);
    fullKey.append(QByteArray(16 - fullKey.size(), '\0'));
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray out(padded.size(), '\0');
    int written = 0;
    check(EVP_EncryptInit_ex(ctx.get(), EVP_sm4_ecb(), nullptr, reinterpret_cast<const unsigned char*>(fullKey.constData()),
              nullptr)
        == 1);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    check(EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
              reinterpret_cast<const unsigned char*>(padded.constData()), int(padded.size()))
        == 1);
    return out.toBase64();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t keyLength = std::min<std::size_t>(data[0] % 24, size - 1);
    const QByteArray key = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(keyLength));
    const QByteArray rest(reinterpret_cast<const char*>(data + 1 + keyLength), qsizetype(size - 1 - keyLength));
    const QString stored = QString::fromLatin1(rest);

    QString result;
    if (!DecryptText(stored, result, key.constData()))
        check(result == stored);
    QString same = stored;
    check(DecryptText(same, same, key.constData()) == DecryptText(stored, result, key.constData()) && same == result);

    // A key of no byte (or one cut at its first NUL) cannot be told from a missing one.
    const QByteArray cutKey = QByteArray(key.constData());
    const QString plain = FromCodePage(rest.left(rest.indexOf('\0') < 0 ? rest.size() : rest.indexOf('\0')));
    const QByteArray plainBytes = ToCodePage(plain);
    if (cutKey.isEmpty() || plainBytes.isEmpty() || FromCodePage(plainBytes) != plain)
        return 0;
    QString back;
    check(DecryptText(QString::fromLatin1(encrypt(plainBytes, cutKey)), back, cutKey.constData()));
    check(back == plain);

    // Whole blocks only, checked before a byte is touched.
    QByteArray blocks(3 * SM4_BLOCK_SIZE, 'x');
    const std::int32_t length = std::int32_t(rest.size() % (blocks.size() + 1));
    const int status = SM4DecryptECB(reinterpret_cast<const unsigned char*>(blocks.constData()), length,
        reinterpret_cast<unsigned char*>(blocks.data()), cutKey.constData());
    check(status == (length % SM4_BLOCK_SIZE == 0 ? SM4_OK : SM4_BAD_LENGTH));
    return 0;
}
