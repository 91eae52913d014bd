#pragma once
// One iconv conversion, its descriptor closed with it. The text is converted in chunks; at a byte
// sequence that does not convert (or is cut off at the end) the caller decides: it appends a
// replacement and says how many bytes to skip, or throws.

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include <iconv.h>

namespace platform {

class IconvConversion {
public:
    // iconv names; isOpen() is false when iconv cannot convert between them.
    IconvConversion(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
    }
    ~IconvConversion()
    {
        if (isOpen())
            iconv_close(m_cd);
    }
    IconvConversion(const IconvConversion&) = delete;
    IconvConversion& operator=(const IconvConversion&) = delete;

    bool isOpen() const { return m_cd != iconv_t(-1); }

    // Appends the converted bytes to `out` (QByteArray or std::string). `onInvalid(out, offset)`
    // is called with the offset of the sequence that does not convert and returns how many
    // bytes to skip.
    template <typename Bytes, typename OnInvalid>
    void convert(const char* data, std::size_t size, Bytes& out, OnInvalid onInvalid)
    {
        char buffer[4096];
        char* in = const_cast<char*>(data);
        std::size_t inLeft = size;
        while (inLeft > 0) {
            char* next = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(m_cd, &in, &inLeft, &next, &outLeft);
            const int error = errno;
            out.append(buffer, next - buffer);
            if (rc != std::size_t(-1) || error == E2BIG)
                continue;
            const std::size_t skip = std::min(inLeft, onInvalid(out, size - inLeft));
            in += skip;
            inLeft -= skip;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
    }

private:
    iconv_t m_cd;
};

} // namespace platform
