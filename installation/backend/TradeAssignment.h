#pragma once
// Assigning trades an account set, an investment type and a position class: the checks that
// both write methods share, and the writer that applies assignments and records every change
// in the trade history. The methods run checks and writes inside one transaction of their own.

#include "installation/backend/Database.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace backend {

// The form whose rights decide who may split and import (bit 0).
inline constexpr const char* SplitFormName = "DataSeperateForm";

// Throws MethodError unless bit 0 of the user's rights on the split form is set.
void requireSplitRight(Database& db, int userId);

// What one user may assign: trades not split or split to one of the user's account sets, to
// account sets of the database that are the user's, investment types
// 0, 5 and those of the dictionary "投资类型", and the position classes that fit the investment
// type (5: 103 or 203; any other: 0). Read once per call, inside the write; refuses a user the
// database does not have.
class AssignmentRules {
public:
    AssignmentRules(Database& db, int userId);

    // Why the values cannot be assigned, in words for the user; nullopt when they can.
    std::optional<QString> refusal(int ztbh, int tzlx, int ccfl) const;
    // Why a trade assigned to `currentZtbh` (nullopt while not split) may not be reassigned by
    // this user: only a trade of one of the user's account sets, or one not yet split, may be.
    std::optional<QString> reassignRefusal(std::optional<int> currentZtbh) const;

private:
    QSet<int> m_accountSets;
    QSet<int> m_userAccountSets;
    QSet<int> m_investmentTypes;
};

// Applies checked assignments in batches, not a statement per item. The history row takes the
// trade's values before the change (as the checks read them, or as an earlier item of the call
// left them), so a trade assigned twice in one call has two rows; the trade takes its last
// item's values, and a trade already holding them is not rewritten.
class AssignmentWriter {
public:
    AssignmentWriter(Database& db, int userId, AssignmentSource source, const QDateTime& time);

    void apply(const std::vector<Assignment>& assignments);

private:
    // `previous`: for each item the index of the earlier item of the same trade, or -1.
    void writeHistory(const std::vector<Assignment>& assignments, const std::vector<std::ptrdiff_t>& previous);
    void writeTrades(const std::vector<const Assignment*>& finals);

    Database& m_db;
    int m_userId;
    QString m_time;
    QString m_source;
};

} // namespace backend
