#pragma once
// Letter case of names, codes and keywords: only A-Z and a-z fold, so Chinese and other
// non-ASCII text always compares and comes through as written.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <string_view>

namespace platform {

constexpr char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

constexpr char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

constexpr char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

inline QString asciiUpper(QString text)
{
    for (QChar& c : text)
        c = QChar(asciiUpper(c.unicode()));
    return text;
}

inline bool asciiEqualNoCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i].unicode()) != asciiLower(b[i].unicode()))
            return false;
    }
    return true;
}

// The text without the blanks and control characters at its ends; other white space stays.
inline QStringView trimmedBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 0x20)
        ++first;
    while (last > first && text[last - 1].unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

// `lower` is already lower-case, as keywords the code names are.
constexpr bool asciiEqualNoCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (asciiLower(text[i]) != lower[i])
            return false;
    }
    return true;
}

// The ASCII digits at text[from, from + count) as a number; -1 when one is no digit. Our own
// dates are read this way: a format parser costs more than all other work on a row.
constexpr int asciiDigits(std::string_view text, std::size_t from, std::size_t count)
{
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace platform
