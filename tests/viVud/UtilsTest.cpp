/*
 * Table-driven checks of the small host helpers for splitting and replacing text, writing dates
 * and sorting lists of pointers. Each test stands alone and compares the helper's result with a
 * literal one, with the edge cases as rows of the table.
 */
#include "tests/support/QtPrinters.h"
#include "host/Vndateutils.h"
#include "host/Vnobjutils.h"
#include "host/Vnstrutils.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    QString text;
    QString delimiter;
    QStringList pieces;
};

TEST(ViVudStrToArray, GivesThePiecesInOrderWithEmptyOnes)
{
    // Each delimiter adds one piece, so "|a|" gives three, the outer two empty. Empty text is the
    // exception and gives no piece at all, while an empty delimiter leaves the text whole.
    const SplitCase cases[] = {
        {"银行间业务", "|", {"银行间业务"}},
        {"银行间业务|现券买卖", "|", {"银行间业务", "现券买卖"}},
        {"a||b", "|", {"a", "", "b"}},
        {"|a|", "|", {"", "a", ""}},
        {"|", "|", {"", ""}},
        {"", "|", {}},
        {"a::b", "::", {"a", "b"}},
        {"a|b", "", {"a|b"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(StrToArray(c.text, c.delimiter), c.pieces) << c.text.toStdString();
}

struct ReplaceCase {
    QString text;
    QString from;
    QString to;
    TReplaceFlags flags;
    QString expected;
};

TEST(ViVudStrReplace, ReplacesFirstOrAllOccurrences)
{
    // Without flags the first match alone is replaced, and case matters. Replaced text is not
    // searched again: "aaa" with a to aa ends at six letters. An empty search text changes
    // nothing.
    const ReplaceCase cases[] = {
        {"AB'C", "'", "''", rfReplaceAll, "AB''C"},
        {"'A''B'", "'", "''", rfReplaceAll, "''A''''B''"},
        {"'A'B", "'", "''", {}, "''A'B"},
        {"abAB", "ab", "x", rfReplaceAll, "xAB"},
        {"abAB", "ab", "x", rfReplaceAll | rfIgnoreCase, "xx"},
        {"aaa", "a", "aa", rfReplaceAll, "aaaaaa"},
        {"abc", "", "x", rfReplaceAll, "abc"},
        {"abc", "z", "x", rfReplaceAll, "abc"},
    };
    for (const ReplaceCase& c : cases)
        EXPECT_EQ(vnStrReplace(c.text, c.from, c.to, c.flags), c.expected) << c.text.toStdString();
}

TEST(ViVudDateToStr, WritesTheHostsDateForm)
{
    EXPECT_EQ(vnDateToStr(QDate(2024, 3, 5)), "2024-03-05");
    EXPECT_EQ(vnDateToStr(QDate()), "");
}

struct Placed {
    int top;
    int left;
    int id;
};

TEST(ViVudListSort, SortsByTheComparisonAndKeepsTiesInOrder)
{
    Placed a{10, 5, 1}, b{0, 50, 2}, c{10, 5, 3}, d{0, 10, 4};
    QList<Placed*> list{&a, &b, &c, &d};
    // Orders by top, then left, so d (0, 10) comes before b (0, 50). Items a and c compare as 0
    // and must stay in their original order, which gives the ids 4, 2, 1, 3.
    doListSort(list, [](const Placed* x, const Placed* y) { return x->top != y->top ? x->top - y->top : x->left - y->left; });
    QList<int> ids;
    for (const Placed* p : list)
        ids.append(p->id);
    EXPECT_EQ(ids, (QList<int>{4, 2, 1, 3}));
}

} // namespace
