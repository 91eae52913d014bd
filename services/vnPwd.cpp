#include "services/vnPwd.h"

#include "host/CodePage.h"
#include "services/sm_api.h"

#include <openssl/crypto.h>

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>

namespace {

// The plain text is a secret: the working buffers are wiped before they are freed.
class WipedBuffer {
public:
    explicit WipedBuffer(qsizetype size)
        : bytes(size, '\0')
    {
    }
    ~WipedBuffer() { OPENSSL_cleanse(bytes.data(), size_t(bytes.size())); }
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;

    unsigned char* data() { return reinterpret_cast<unsigned char*>(bytes.data()); }
    QByteArray& array() { return bytes; }

private:
    QByteArray bytes;
};

bool Decrypt(const QString& stored, QString& result, const char* key)
{
    // Non-Latin-1 characters become '?', which lies outside the alphabet and is skipped.
    const QByteArray decoded = QByteArray::fromBase64(stored.toLatin1());
    if (decoded.isEmpty() || decoded.size() > std::numeric_limits<std::int32_t>::max())
        return false;
    const std::int32_t size = SM4BufferSize(std::int32_t(decoded.size()));
    if (size < 0)
        return false;

    WipedBuffer cipherText(size);
    std::copy(decoded.begin(), decoded.end(), cipherText.array().begin());
    WipedBuffer plainText(size);
    if (SM4DecryptECB(cipherText.data(), size, plainText.data(), key) != SM4_OK)
        return false;

    const qsizetype end = plainText.array().indexOf('\0');
    result = FromCodePage(plainText.array().left(end < 0 ? size : end));
    return true;
}

} // namespace

bool DecryptText(const QString& stored, QString& result, const char* key) noexcept
{
    result = stored;
    try {
        return Decrypt(stored, result, key);
    } catch (const std::exception&) {
        // Memory, or the code page's converter that cannot be opened: result is assigned
        // last, so it still holds the stored value.
        return false;
    }
}
