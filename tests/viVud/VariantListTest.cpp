/*
 * Checks that a variant list keeps insertion order and that its lookup by value returns the first
 * equal item, or -1. Equality crosses the whole-number types but not texts and numbers. Small
 * lists pin down the equality rules and the positions after deletes. A large one is then compared,
 * item by item and lookup by lookup, with a plain QVariantList put through the same steps.
 */
#include "tests/support/QtPrinters.h"
#include "host/Vnobjutils.h"
#include "platform/ado/Decimal.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

TEST(ViVudVariantList, KeepsOrderAndFindsEqualValuesOfAnyNumberType)
{
    TVariantList list;
    EXPECT_EQ(list.Add(101), 0);
    // Too big for 32 bits yet exact as a double, so the probe 9000000000.0 below must find it.
    EXPECT_EQ(list.Add(QVariant(qlonglong(9000000000LL))), 1);
    EXPECT_EQ(list.Add("IB001"), 2);
    EXPECT_EQ(list.Add(2.5), 3);
    // 1250 with three decimals is 1.250. The probe 125 with two decimals is the same value and
    // finds it, while the double 1.25 does not.
    EXPECT_EQ(list.Add(QVariant::fromValue(ado::Decimal(1250, 3))), 4);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Get(2), QVariant("IB001"));
    EXPECT_FALSE(list.Get(5).isValid());

    struct Case {
        QVariant probe;
        int index;
    };
    const Case cases[] = {
        {QVariant(101), 0},
        {QVariant(qlonglong(101)), 0},
        {QVariant(101u), 0},
        {QVariant(101.0), 0},
        {QVariant::fromValue(ado::Decimal(10100, 2)), 0},
        {QVariant(9000000000.0), 1},
        {QVariant("IB001"), 2},
        {QVariant("ib001"), -1}, // texts compare exactly
        {QVariant("101"), -1},
        {QVariant(2.5), 3},
        {QVariant::fromValue(ado::Decimal(125, 2)), 4},
        {QVariant(1.25), -1}, // a fraction meets its own kind only
        {QVariant(), -1},
        {QVariant(102), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.IndexOf(c.probe), c.index) << c.probe.toString().toStdString();
}

TEST(ViVudVariantList, ComparesArraysElementByElement)
{
    TVariantList list;
    list.Add(QVariantList{1, "A"});
    list.Add(QVariantList{1, "B"});
    list.Add(QVariantList{1, "A", 3});
    // Elements follow the same number rules as single values, so a 64-bit 1 meets an int 1. Length
    // and order count too: neither {1} nor {"A", 1} matches anything here.
    EXPECT_EQ(list.IndexOf(QVariantList{qlonglong(1), "B"}), 1);
    EXPECT_EQ(list.IndexOf(QVariantList{1, "A", 3.0}), 2);
    EXPECT_EQ(list.IndexOf(QVariantList{"A", 1}), -1);
    EXPECT_EQ(list.IndexOf(QVariantList{1}), -1);
    EXPECT_EQ(list.IndexOf(1), -1);
}

TEST(ViVudVariantList, DeleteAndClearKeepTheIndexRight)
{
    TVariantList list;
    for (const QVariant& v : {QVariant(5), QVariant(6), QVariant(5), QVariant(7), QVariant()})
        list.Add(v);
    // 5 is stored at 0 and 2, and the lower position wins. Once the first is deleted, the other
    // has moved down to 1 and must be found there.
    EXPECT_EQ(list.IndexOf(5), 0);
    EXPECT_EQ(list.IndexOf(QVariant()), 4);

    list.Delete(0); // 6 5 7 null
    EXPECT_EQ(list.IndexOf(5), 1);
    EXPECT_EQ(list.IndexOf(6), 0);
    EXPECT_EQ(list.IndexOf(7), 2);
    EXPECT_EQ(list.IndexOf(QVariant()), 3);

    list.Delete(1); // 6 7 null
    EXPECT_EQ(list.IndexOf(5), -1);
    EXPECT_EQ(list.IndexOf(7), 1);
    // Positions outside the list are ignored, and the count stays at 3.
    list.Delete(9);
    list.Delete(-1);
    EXPECT_EQ(list.Count(), 3);

    list.Add(5); // 6 7 null 5
    EXPECT_EQ(list.IndexOf(5), 3);
    EXPECT_EQ(list.Get(0), QVariant(6));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOf(6), -1);
    // After Clear, positions start from 0 again.
    EXPECT_EQ(list.Add(6), 0);
    EXPECT_EQ(list.IndexOf(6), 0);
}

// Enough items to grow the index several times, with equal values of other types among them,
// deleted from the front, the middle and the end: every lookup still finds the first equal item.
TEST(ViVudVariantList, ALargeListWithDeletesFindsTheFirstEqualItem)
{
    // Gives four kinds of item in turn, with repeats: 8 gives the int 2 and 9 the double 2.0,
    // while 2 and 6 both give "T0", and 3 and 7 the same date.
    const auto itemFor = [](int i) -> QVariant {
        switch (i % 4) {
        case 0:
            return i / 4;
        case 1:
            return double(i / 4); // equal to an item of case 0
        case 2:
            return QStringLiteral("T%1").arg(i / 8);
        default:
            return QDate(2024, 1, 1).addDays(i / 8);
        }
    };
    TVariantList list;
    QVariantList mirror;
    for (int i = 0; i < 3000; ++i) {
        list.Add(itemFor(i));
        mirror.append(itemFor(i));
    }
    for (int i = 0; i < 900; ++i) {
        // The multiplier scatters the positions: 0, then 7919 % 2999 = 1921, then 15838 % 2998 =
        // 848. Taking the remainder by the current size keeps each one inside the shrinking list.
        const int at = (i * 7919) % int(mirror.size());
        list.Delete(at);
        mirror.removeAt(at);
    }
    ASSERT_EQ(list.Count(), mirror.size());
    // The reference answer, found by a plain scan from the front. Doubles are turned into ints
    // first, which loses nothing because itemFor makes whole ones only; after that both type and
    // value must agree.
    const auto firstEqual = [&](const QVariant& probe) {
        const QVariant number = probe.typeId() == QMetaType::Double ? QVariant(int(probe.toDouble())) : probe;
        for (int i = 0; i < mirror.size(); ++i) {
            const QVariant& item = mirror[i];
            const QVariant itemNumber = item.typeId() == QMetaType::Double ? QVariant(int(item.toDouble())) : item;
            if (itemNumber.typeId() == number.typeId() && itemNumber == number)
                return i;
        }
        return -1;
    };
    // Runs past the 3000 items added, so values that were never in the list are looked up as well;
    // 3000 gives 750, while the largest int stored is 749.
    for (int i = 0; i < 3200; ++i) {
        const QVariant probe = itemFor(i);
        ASSERT_EQ(list.IndexOf(probe), firstEqual(probe)) << i;
    }
    for (int i = 0; i < list.Count(); ++i)
        ASSERT_EQ(list.Get(i), mirror[i]);
}

} // namespace
