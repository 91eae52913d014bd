/*
 * Splits and replaces text literally, without regular expressions, and settles what empty text,
 * delimiters and patterns give.
 */
#include "host/Vnstrutils.h"

QStringList StrToArray(const QString& text, const QString& delimiter)
{
    // Splitting empty text with KeepEmptyParts would give one empty entry, not an empty list.
    if (text.isEmpty())
        return {};
    if (delimiter.isEmpty())
        return {text};
    return text.split(delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString vnStrReplace(const QString& text, const QString& oldPattern, const QString& newPattern, TReplaceFlags flags)
{
    if (oldPattern.isEmpty())
        return text;
    const Qt::CaseSensitivity cs = flags.testFlag(rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (flags.testFlag(rfReplaceAll)) {
        QString result = text;
        return result.replace(oldPattern, newPattern, cs);
    }
    // Without rfReplaceAll only the first match changes.
    const qsizetype at = text.indexOf(oldPattern, 0, cs);
    if (at < 0)
        return text;
    QString result = text;
    return result.replace(at, oldPattern.size(), newPattern);
}
