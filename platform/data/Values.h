#pragma once
// How the datasets read stored values: their plain text and whether a key value matches them.

#include "platform/ado/Decimal.h"
#include "platform/ado/RowStore.h"
#include "platform/core/AsciiRules.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>
#include <string>
#include <string_view>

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

// Whether stored values equal one key value: null only matches null; strings as text (ASCII
// letter case ignored on request, as the recordset's criteria do, or the stored text beginning
// with the key); numbers by value whatever their types; booleans by truth; dates and times by
// wall clock; bytes exactly. The key is converted once, so a walk over many records pays only
// for the stored side.
class KeyMatcher {
public:
    KeyMatcher(const QVariant& key, bool caseInsensitive, bool partial);
    bool matches(const QVariant& stored) const;
    // The same for a cell of a row store, read in place where its kind allows (texts, integers,
    // decimals): no value is made for it.
    bool matches(const ado::RowStore& store, int row, int col) const;
    bool keyIsNull() const { return m_keyIsNull; }
    // A stored text, UTF-8.
    bool matchesText(std::string_view utf8) const
    {
        if (utf8.size() < m_utf8.size() || (!m_partial && utf8.size() != m_utf8.size()))
            return false;
        if (m_case == Qt::CaseSensitive)
            return utf8.compare(0, m_utf8.size(), m_utf8) == 0;
        for (size_t i = 0; i < m_utf8.size(); ++i) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            if ((unsigned(c - 'A') < 26u ? c + 32 : c) != static_cast<unsigned char>(m_utf8[i]))
                return false;
        }
        return true;
    }

private:
    QVariant m_key;
    QString m_text;
    std::string m_utf8; // m_text in UTF-8, ASCII letters folded when case is ignored
    std::optional<ado::Decimal> m_decimal;
    std::optional<double> m_double;
    std::optional<QDateTime> m_dateTime;
    std::optional<bool> m_truth;
    Qt::CaseSensitivity m_case;
    bool m_partial;
    bool m_keyIsNull;
};

} // namespace data::values
