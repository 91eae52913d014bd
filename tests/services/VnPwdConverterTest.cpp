// Decryption when the code page's converter cannot be opened: the executable puts its own
// iconv_open in front of the C library's, so the host package's conversion fails on demand.

#include "services/vnPwd.h"

#include "host/CodePage.h"
#include "Sm4TestCipher.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <dlfcn.h>
#include <iconv.h>

namespace {

bool convertersFail = false;

} // namespace

extern "C" iconv_t iconv_open(const char* to, const char* from)
{
    if (convertersFail) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    using Open = iconv_t (*)(const char*, const char*);
    static const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "iconv_open"));
    return open(to, from);
}

namespace {

TEST(DecryptText, AConverterThatCannotBeOpenedGivesTheStoredValueBack)
{
    const QByteArray key(16, '7');
    const QString stored = QString::fromLatin1(Sm4EncryptEcb(ZeroFilled(ToCodePage(QStringLiteral("口令"))), key).toBase64());
    QString result;
    ASSERT_TRUE(DecryptText(stored, result, key.constData()));
    ASSERT_EQ(result, QStringLiteral("口令"));

    convertersFail = true;
    EXPECT_THROW(FromCodePage(QByteArray("\xbf\xda")), std::runtime_error) << "the seam works";
    result = QStringLiteral("before");
    EXPECT_FALSE(DecryptText(stored, result, key.constData()));
    EXPECT_EQ(result, stored);
    convertersFail = false;
}

} // namespace
