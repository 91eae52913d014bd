#pragma once
// Encryption for the tests, straight from the cipher library, so that the module's decryption
// is checked against an independent implementation of the standard.

#include <openssl/evp.h>

#include <QByteArray>

#include <memory>
#include <stdexcept>

inline QByteArray Sm4EncryptEcb(const QByteArray& plain, const QByteArray& key16)
{
    if (key16.size() != 16 || plain.size() % 16 != 0)
        throw std::invalid_argument("whole blocks and a 16-byte key");
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray out(plain.size(), '\0');
    int written = 0;
    int finalWritten = 0;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key16.constData());
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_sm4_ecb(), nullptr, keyBytes, nullptr) != 1
        || EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1
        || EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
               reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()))
            != 1
        || EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &finalWritten) != 1)
        throw std::runtime_error("SM4 encryption failed");
    return out;
}

// The text followed by zero bytes up to whole blocks; a text of whole blocks stays as it is.
inline QByteArray ZeroFilled(QByteArray bytes)
{
    if (bytes.size() % 16 != 0)
        bytes.append(QByteArray(16 - bytes.size() % 16, '\0'));
    return bytes;
}
