/*
 * Formats a date as yyyy-MM-dd; an invalid date gives an empty string.
 */
#include "host/Vndateutils.h"

QString vnDateToStr(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}
