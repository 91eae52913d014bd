#pragma once
// SM4 block cipher (GB/T 32907-2016), electronic-codebook decryption of whole blocks.

#include <cstdint>

inline constexpr std::int32_t SM4_BLOCK_SIZE = 16;

// Status of SM4DecryptECB.
inline constexpr int SM4_OK = 0;
inline constexpr int SM4_MISSING_ARGUMENT = -1; // input, output or key is null
inline constexpr int SM4_BAD_LENGTH = -2; // negative or not a whole number of blocks
inline constexpr int SM4_CIPHER_FAILED = -3; // the cipher library refused (SM4 not available)

// Decrypts length bytes of input block by block into output (at least length bytes; it may be
// the input itself). The key is the first 16 bytes of the null-terminated key text, up to its
// terminator, filled up with zero bytes. Pointers are checked before the length, and a length of
// 0 succeeds without touching either buffer.
int SM4DecryptECB(const unsigned char* input, std::int32_t length, unsigned char* output, const char* key);

// The whole-block size that holds length bytes: 16 for 0, the next multiple of 16 otherwise.
// -1 for a negative length or one whose block size does not fit 32 bits.
std::int32_t SM4BufferSize(std::int32_t length);
