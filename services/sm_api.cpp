/*
 * Decrypts whole SM4 blocks through OpenSSL's EVP interface and works out whole-block buffer
 * sizes. SM4DecryptECB checks its arguments, builds a fixed-size key from the key text, then runs
 * init, update and final on one context. The key copy and the context are released by their
 * holders on every return path.
 */
#include "services/sm_api.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using Sm4Key = std::array<unsigned char, SM4_BLOCK_SIZE>;

// Wipes the key when the call ends, however it ends.
struct KeyBytes {
    Sm4Key bytes{};
    // OPENSSL_cleanse is used because the compiler may drop a plain memset on memory about to go
    // away.
    ~KeyBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

void MakeKey(const char* keyText, Sm4Key& key)
{
    key.fill(0);
    const std::size_t used = strnlen(keyText, key.size());
    std::memcpy(key.data(), keyText, used);
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

} // namespace

int SM4DecryptECB(const unsigned char* input, std::int32_t length, unsigned char* output, const char* key)
{
    if (!input || !output || !key)
        return SM4_MISSING_ARGUMENT;
    if (length < 0 || length % SM4_BLOCK_SIZE != 0)
        return SM4_BAD_LENGTH;
    if (length == 0)
        return SM4_OK;

    KeyBytes keyBytes;
    MakeKey(key, keyBytes.bytes);

    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context)
        return SM4_CIPHER_FAILED;
    const EVP_CIPHER* cipher = EVP_sm4_ecb();
    if (!cipher || EVP_DecryptInit_ex(context.get(), cipher, nullptr, keyBytes.bytes.data(), nullptr) != 1)
        return SM4_CIPHER_FAILED;
    // The blocks are whole already; the stored framing has no padding block to strip.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);

    int written = 0;
    if (EVP_DecryptUpdate(context.get(), output, &written, input, length) != 1)
        return SM4_CIPHER_FAILED;
    int finalWritten = 0;
    if (EVP_DecryptFinal_ex(context.get(), output + written, &finalWritten) != 1 || written + finalWritten != length)
        return SM4_CIPHER_FAILED;
    return SM4_OK;
}

std::int32_t SM4BufferSize(std::int32_t length)
{
    if (length < 0)
        return -1;
    if (length == 0)
        return SM4_BLOCK_SIZE;
    // Computed in 64 bits because adding 15 near the 32-bit maximum would overflow. A length of 17
    // gives 32 / 16 * 16 = 32; 2147483647 rounds up to 2147483648 and returns -1.
    const std::int64_t size = (std::int64_t(length) + SM4_BLOCK_SIZE - 1) / SM4_BLOCK_SIZE * SM4_BLOCK_SIZE;
    return size > std::numeric_limits<std::int32_t>::max() ? -1 : std::int32_t(size);
}
