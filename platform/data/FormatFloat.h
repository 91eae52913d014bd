#pragma once
// The class library's pattern languages for numbers and dates, with the separators of the
// Chinese locale the system was built for ('.' decimal, ',' thousands, '-' date, ':' time),
// whatever the user's locale is.
//
// Numbers: up to three sections "positive;negative;zero". '0' is a digit that is always shown,
// '#' one shown only when significant, the first '.' places the decimal point, any ',' asks for
// thousands separators, "E+" "E-" "e+" "e-" with up to four '0' switch to scientific notation,
// text in '…' or "…" is copied. The value is rounded to the section's fraction places, halves
// away from zero; a value that rounds to zero takes the zero section and never shows "-0". An
// empty or missing negative or zero section falls back to the positive one (with a leading '-');
// an empty positive section means the general format (15 significant digits for doubles, the
// exact value for decimals).
//
// Doubles are rounded from the shortest text that reads back as the same double (what the value
// was written as), so 1.005 with "0.00" gives 1.01, as a person reading the amount expects;
// decimals are rounded on their exact value.

#include "platform/ado/Decimal.h"

#include <QDateTime>
#include <QString>

namespace data {

// "####,0.00" gives 1,234.50, -0.50 and 0.00.
QString FormatFloat(const QString& format, double value);
QString FormatDecimal(const QString& format, const ado::Decimal& value);

// The class library's date/time patterns (letters in any case): y yy yyyy, m mm mmm mmmm (minutes
// right after h), d dd ddd dddd, ddddd (short date yyyy-MM-dd), dddddd (long date), h hh, n nn,
// s ss, z zzz, t (hh:mm) tt (hh:mm:ss), c (short date, then the long time unless it is midnight),
// am/pm a/p ampm (12-hour clock), '/' and ':' separators, quoted literals. Empty means "c".
// The value's date and time are used as they are (wall clock, no zone conversion).
QString FormatDateTime(const QString& format, const QDateTime& value);

} // namespace data
