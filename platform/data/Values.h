#pragma once
// How the datasets read stored values: their plain text and whether a key value matches them.

#include "platform/ado/Decimal.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace data::values {

bool isDecimal(const QVariant& value);
bool isInteger(const QVariant& value); // signed or unsigned, any width
bool isFloat(const QVariant& value);

// An exact number: integers, decimals and number texts; nullopt otherwise (doubles included).
std::optional<ado::Decimal> toDecimal(const QVariant& value);

// Date/time values and ISO texts as a wall clock (Qt::UTC): dates at midnight, times on
// 1899-12-30 (the class library's day zero); nullopt for anything else.
std::optional<QDateTime> dateTimeOf(const QVariant& value);

// Text without a display format; empty for null.
QString plainText(const QVariant& value);

// Whether a stored value equals a key value: null only matches null; strings as text (letter case
// ignored on request, or the stored text beginning with the key); numbers by value whatever
// their types; booleans by truth; dates and times by wall clock; bytes exactly.
bool keyMatches(const QVariant& stored, const QVariant& key, bool caseInsensitive, bool partial);

bool asciiEqualNoCase(QStringView a, QStringView b);

} // namespace data::values
