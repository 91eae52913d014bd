#pragma once
// The criteria language of Filter and Find: clauses "field operator value" joined by AND and OR,
// grouped with parentheses, read into an OR of AND groups (the only shape the language allows),
// then bound to a store's fields so a row can be tested without allocating.
// The rules the language follows are listed in Recordset.h.

#include "platform/ado/Decimal.h"
#include "platform/ado/RowStore.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ado {

enum class CompareOp { Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Like };

struct CriteriaValue {
    enum class Kind { String,
        Number,
        Date };
    Kind kind = Kind::String;
    QString text; // String: the text between the quotes; Number: as written, '$' dropped
    std::optional<Decimal> exact; // Number: the value when it fits 18 digits
    double number = 0; // Number
    std::int64_t dateMs = 0; // Date: ms since 1970-01-01T00:00, zone-less wall clock
    bool timeOnly = false; // Date: written without a date (the day is 1899-12-30)
};

struct Criterion {
    QString field;
    CompareOp op = CompareOp::Equal;
    CriteriaValue value;
};

using Conjunction = std::vector<Criterion>;

struct Criteria {
    std::vector<Conjunction> anyOf; // empty: the text held no clause
    bool isSingleClause() const { return anyOf.size() == 1 && anyOf.front().size() == 1; }
};

namespace criteria {

// Reads a criteria text. Throws ado::Error (Kind::Criteria) naming the problem and where it is.
Criteria parse(QStringView text);

// Reads a date as criteria write it: yyyy-mm-dd or m/d/yy[yy], an optional time hh:mm[:ss]
// (after a blank or 'T', with optional AM/PM), or a time alone. nullopt when it is no date;
// throws ado::Error (Kind::Criteria) for milliseconds, which the language does not allow.
std::optional<CriteriaValue> parseDate(QStringView text);

} // namespace criteria

// Criteria bound to the fields of one store. Building it checks that every field exists and that
// each value can be compared with its field; failures throw ado::Error (Kind::Criteria).
// A null cell meets no clause, whatever the operator.
class RowMatcher {
public:
    RowMatcher(const Criteria& criteria, const RowStore& store);
    bool matches(int row) const;
    // The index into `rows` of the first store row that matches, from `from` on forward or
    // backward; -1 when none does. Find and Locate scan the whole list per keystroke, so one
    // clause on a text field runs in a loop of its own.
    long long firstMatch(const std::vector<int>& rows, long long from, bool forward) const;

private:
    struct Clause {
        enum class Read { Text,
            Signed,
            Unsigned,
            Decimal,
            Float,
            Plain,
            DateDays,
            TimeOfDay };
        enum class Like { None,
            Prefix,
            Contains };
        int col = 0;
        CompareOp op = CompareOp::Equal;
        Read read = Read::Text;
        Like like = Like::None;
        std::string needle; // Text: UTF-8, ASCII letters folded to lower case
        std::optional<Decimal> exact; // numbers: the literal when it fits 18 digits
        bool scaled = false; // integer cells compare exactly with exactScaled / exactPow
        __int128 exactScaled = 0; // integer cells against an exact literal: its mantissa
        __int128 exactPow = 1; // and 10^scale, to compare cell * 10^scale with it
        double number = 0;
        std::int64_t plain = 0; // booleans, dates, times: the literal as the cell stores it (ms for dates)
    };

    bool test(const Clause& clause, int row) const;

    const RowStore* m_store;
    std::vector<std::vector<Clause>> m_anyOf;
};

} // namespace ado
