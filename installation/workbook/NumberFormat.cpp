#include "installation/workbook/NumberFormat.h"

#include <cctype>

namespace workbook {
namespace {

using namespace xlscells;

constexpr double Days1904 = 1462; // 1904-01-01 as a serial of the 1900 system

Kind kindOf(bool date, bool time)
{
    if (date && time)
        return DateTime;
    if (date)
        return Date;
    return time ? Time : Number;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    }
    return true;
}

} // namespace

Kind builtInFormatKind(int id)
{
    // 14 to 22 and 45 to 47 everywhere; 27 to 36 and 50 to 58 are the Chinese (and other East
    // Asian) built-in date and time formats.
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 || id == 58)
        return Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56)
        return Time;
    if (id == 22)
        return DateTime;
    return Number;
}

Kind formatCodeKind(std::string_view code)
{
    bool date = false;
    bool time = false;
    // 'm' is a month unless an hour comes before it or a second after it.
    bool lastWasHour = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = char(std::tolower(static_cast<unsigned char>(code[i])));
        switch (c) {
        case ';':
            i = code.size();
            continue;
        case '"': {
            const std::size_t close = code.find('"', i + 1);
            i = close == std::string_view::npos ? code.size() : close;
            continue;
        }
        case '\\':
        case '_':
        case '*':
            ++i;
            continue;
        case '[': {
            const std::size_t close = code.find(']', i + 1);
            const std::string_view inside = code.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) {
                time = true;
                lastWasHour = true;
            }
            i = close == std::string_view::npos ? code.size() : close;
            continue;
        }
        default:
            break;
        }
        if (startsWithNoCase(code.substr(i), "general")) {
            i += 6;
            continue;
        }
        if (startsWithNoCase(code.substr(i), "am/pm")) {
            time = true;
            i += 4;
            continue;
        }
        if (startsWithNoCase(code.substr(i), "a/p")) {
            time = true;
            i += 2;
            continue;
        }
        // E+ and E- are a number's exponent; e alone is a year of the era.
        if (c == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
            ++i;
            continue;
        }
        if (c == 'y' || c == 'd' || c == 'e') {
            date = true;
            lastWasHour = false;
        } else if (c == 'h') {
            time = true;
            lastWasHour = true;
        } else if (c == 's') {
            time = true;
            lastWasHour = false;
        } else if (c == 'm') {
            while (i + 1 < code.size() && std::tolower(static_cast<unsigned char>(code[i + 1])) == 'm')
                ++i;
            if (lastWasHour) {
                time = true;
            } else {
                // Decided by what follows: a second makes it minutes.
                const std::size_t s = code.find_first_of("sS", i + 1);
                const std::size_t other = code.find_first_of("yYdDhH;", i + 1);
                if (s != std::string_view::npos && (other == std::string_view::npos || s < other))
                    time = true;
                else
                    date = true;
            }
            lastWasHour = false;
        }
    }
    return kindOf(date, time);
}

double serial1900(double serial, bool date1904)
{
    return date1904 ? serial + Days1904 : serial;
}

} // namespace workbook
