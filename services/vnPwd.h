#pragma once
// Decryption of stored parameter values: Base64 text of SM4-ECB ciphertext of code-page text
// filled up with zero bytes to whole blocks.

#include <QString>

// Decrypts the stored value with the key text (null-terminated, its first 16 bytes count) and
// puts the plain text into result: the decrypted bytes up to the first zero byte, read in the
// host's code page. Base64 characters outside the alphabet (line breaks, blanks, '=' and any
// others) are skipped; a trailing group of two or three characters gives one or two bytes, a
// lone trailing character none. There is no integrity check: a wrong key yields other text
// and true. False when nothing could be decrypted (no bytes decoded, no key, the cipher
// failed, memory exhausted, no code-page converter); result is then the stored value. Never throws, shows nothing.
// stored and result may be the same object.
bool DecryptText(const QString& stored, QString& result, const char* key) noexcept;
