#pragma once
// String utilities of the shared UI package.

#include "host/HostExport.h"

#include <QFlags>
#include <QString>
#include <QStringList>

// The pieces between the delimiters, in order, empty pieces included ("a||b" gives "a", "", "b").
// The empty text has no pieces; an empty delimiter leaves the text as the only piece.
VIVUD_EXPORT QStringList StrToArray(const QString& text, const QString& delimiter);

enum TReplaceFlag {
    rfReplaceAll = 0x1, // every occurrence, not only the first
    rfIgnoreCase = 0x2,
};
Q_DECLARE_FLAGS(TReplaceFlags, TReplaceFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TReplaceFlags)

// Replaces the first occurrence of the pattern, or every one with rfReplaceAll; replaced text
// is not searched again. An empty pattern leaves the text unchanged.
VIVUD_EXPORT QString vnStrReplace(const QString& text, const QString& oldPattern, const QString& newPattern,
    TReplaceFlags flags);
