/*
 * Checks what fields make of a recordset's columns and values: the field type derived from an ADO
 * column, the value with its rounding, the texts, and the conversions to other types. Each test
 * builds a small recordset in memory, opens a dataset on it and reads through the fields, either
 * at the current record or at a given record number without moving. A stored decimal can appear in
 * three forms, and the tests hold them apart: the exact value in the recordset, the field's Value
 * rounded to four decimals, and the display text made from the stored value.
 */
#include "Fixtures.h"

#include "platform/data/DataSet.h"

#include <gtest/gtest.h>

#include <functional>

using namespace data;
using fixtures::dec;
using fixtures::field;

namespace {

// Pairs a column definition with the field definition expected from it. For decimal types size is
// the scale, for texts and bytes the defined length, and otherwise 0.
struct TypeCase {
    ado::FieldDef def;
    TFieldType type;
    int size;
    TFieldAttributes attributes;
};

// Takes the definition by value, so the caller's copy is left alone and calls can be nested inside
// the table.
ado::FieldDef sized(ado::FieldDef f, int definedSize, bool fixed = false)
{
    f.definedSize = definedSize;
    f.fixedLength = fixed;
    return f;
}

// The two bool arguments are easy to swap: hidden comes first, nullable second. A column that is
// not nullable is expected to become faRequired.
ado::FieldDef flagged(ado::FieldDef f, bool hidden, bool nullable)
{
    f.hidden = hidden;
    f.nullable = nullable;
    return f;
}

TEST(FieldDefs, FromAdoTypes)
{
    // For numeric columns precision and scale choose the type. Scale 0 with precision 9 gives an
    // integer field, since 999,999,999 fits 32 bits; precision 10 could exceed them and stays BCD,
    // as does a precision of 0. Precision 28 moves on to ftFMTBcd.
    const TypeCase cases[] = {
        {field("i1", ado::adTinyInt), ftShortint, 0, {}},
        {field("u1", ado::adUnsignedTinyInt), ftByte, 0, {}},
        {field("i2", ado::adSmallInt), ftSmallint, 0, {}},
        {field("u2", ado::adUnsignedSmallInt), ftWord, 0, {}},
        {field("i4", ado::adInteger), ftInteger, 0, {}},
        {field("u4", ado::adUnsignedInt), ftLongWord, 0, {}},
        {field("i8", ado::adBigInt), ftLargeint, 0, {}},
        {field("r4", ado::adSingle), ftSingle, 0, {}},
        {field("r8", ado::adDouble), ftFloat, 0, {}},
        {field("cy", ado::adCurrency, 19, 4), ftBCD, 4, {}},
        {field("amt2", ado::adNumeric, 18, 2), ftBCD, 2, {}},
        {field("amt6", ado::adNumeric, 18, 6), ftBCD, 6, {}}, // scale above 4 stays BCD
        {field("code9", ado::adNumeric, 9, 0), ftInteger, 0, {}},
        {field("code10", ado::adNumeric, 10, 0), ftBCD, 0, {}},
        {field("dec", ado::adDecimal, 0, 0), ftBCD, 0, {}}, // precision not given
        {field("wide", ado::adNumeric, 28, 4), ftFMTBcd, 4, {}},
        {field("ok", ado::adBoolean), ftBoolean, 0, {}},
        {field("ts", ado::adDBTimeStamp), ftDateTime, 0, {}},
        {field("ole", ado::adDate), ftDateTime, 0, {}},
        {field("d", ado::adDBDate), ftDate, 0, {}},
        {field("t", ado::adDBTime), ftTime, 0, {}},
        {sized(field("s", ado::adVarChar), 20), ftString, 20, {}},
        {sized(field("fs", ado::adChar), 6, true), ftFixedChar, 6, faFixed},
        {sized(field("ws", ado::adVarWChar), 40), ftWideString, 40, {}},
        {sized(field("fws", ado::adWChar), 8, true), ftFixedWideChar, 8, faFixed},
        {field("bstr", ado::adBSTR), ftWideString, 0, {}},
        {sized(field("memo", ado::adLongVarChar), 1073741823), ftMemo, 1073741823, {}},
        {sized(field("wmemo", ado::adLongVarWChar), 536870910), ftWideMemo, 536870910, {}},
        {field("g", ado::adGUID), ftGuid, 0, {}},
        {sized(field("bin", ado::adBinary), 16), ftBytes, 16, {}},
        {sized(field("vbin", ado::adVarBinary), 255), ftVarBytes, 255, {}},
        {flagged(field("key", ado::adVarWChar), true, true), ftWideString, 0, faHiddenCol},
        {flagged(field("req", ado::adInteger), false, false), ftInteger, 0, faRequired},
    };
    std::vector<ado::FieldDef> defs;
    for (const TypeCase& c : cases)
        defs.push_back(c.def);
    TADODataSet ds;
    // One recordset carries a column for each case and no rows, since the definitions alone decide
    // the types.
    ds.SetRecordset(fixtures::recordsetOf(defs, {}));
    // Stops the test on a mismatch, because the loop below pairs column i with case i and would
    // index past the end.
    ASSERT_EQ(ds.FieldDefs().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TypeCase& c = cases[i];
        SCOPED_TRACE(c.def.name.toStdString());
        const TFieldDef& def = ds.FieldDefs()[i];
        EXPECT_EQ(def.Name, c.def.name);
        EXPECT_EQ(def.DataType, c.type);
        EXPECT_EQ(def.Size, c.size);
        EXPECT_EQ(def.Precision, c.def.precision);
        EXPECT_EQ(def.Attributes, c.attributes);
        EXPECT_EQ(ds.Fields(int(i))->DataType(), c.type);
        EXPECT_EQ(ds.Fields(int(i))->Size(), c.size);
    }
}

TEST(FieldValue, BcdHoldsFourDecimalsTheRecordsetKeepsAll)
{
    TADODataSet ds;
    ds.SetRecordset(fixtures::trades());
    TField* cjje = ds.FieldByName(QStringLiteral("cjje"));
    // Value rounds at the fourth decimal, half away from zero: 2500000.999999 becomes
    // 2500001.0000, and 0.000050 becomes 0.0001. Records 1 and 2 differ in the sixth decimal and
    // so end up with the same Value.
    struct Row {
        int recNo;
        const char* value; // the field's Value
        const char* stored; // the recordset's
        const char* display; // with "####,0.00"
    } rows[] = {
        {1, "100.1235", "100.123456", "100.12"},
        {2, "100.1235", "100.123457", "100.12"}, // the fifth decimal is lost in Value only
        {4, "2500001.0000", "2500000.999999", "2,500,001.00"},
        {5, "0.0001", "0.000050", "0.00"}, // half away from zero; displayed from the stored value
    };
    cjje->SetDisplayFormat(QStringLiteral("####,0.00"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.recNo);
        ds.SetRecNo(r.recNo);
        EXPECT_EQ(cjje->Value(), dec(r.value));
        EXPECT_EQ(cjje->Value().value<ado::Decimal>().scale(), 4);
        EXPECT_EQ(cjje->ValueAt(r.recNo), cjje->Value());
        // The dataset's FieldValueAt hands out the stored value, whereas the field's ValueAt, one
        // line up, gives the rounded one.
        EXPECT_EQ(ds.FieldValueAt(r.recNo, cjje->Index()).toString(), QString::fromLatin1(r.stored));
        EXPECT_EQ(ds.Recordset()->value(cjje->Index()).toString(), QString::fromLatin1(r.stored));
        EXPECT_EQ(cjje->DisplayText(), QString::fromLatin1(r.display));
    }
    // A column of scale 2 keeps its scale in Value; it isn't padded to four decimals.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("en_sl"))->ValueAt(1).toString(), QStringLiteral("1234.50"));
    // Without a format the two texts show their sources: DisplayTextAt gives the stored six
    // decimals, AsString the rounded Value. The cursor is still on record 5, where the loop left
    // it.
    cjje->SetDisplayFormat(QString());
    EXPECT_EQ(cjje->DisplayTextAt(1), QStringLiteral("100.123456"));
    EXPECT_EQ(cjje->AsString(), QStringLiteral("0.0001"));

    TADODataSet codes;
    codes.SetRecordset(fixtures::recordsetOf({field("code", ado::adNumeric, 9, 0)}, {{dec("42")}}));
    EXPECT_EQ(codes.Fields(0)->Value(), QVariant(42));
    // QVariant can compare equal across different integer types, so the stored type is checked
    // separately.
    EXPECT_EQ(codes.Fields(0)->Value().metaType(), QMetaType::fromType<int>());
}

TEST(FieldText, DisplayAndPlainTextPerRecordWithoutMoving)
{
    TADODataSet ds;
    int scrolls = 0;
    ds.AfterScroll.set([&](TDataSet*) { ++scrolls; });
    ds.SetRecordset(fixtures::trades());
    ds.SetRecNo(3);
    // Drops the scrolls from opening and from SetRecNo, so that the later check for 0 covers just
    // the reads by record number.
    scrolls = 0;
    TField* sl = ds.FieldByName(QStringLiteral("en_sl"));
    TField* when = ds.FieldByName(QStringLiteral("d_cjsj"));
    TField* isin = ds.FieldByName(QStringLiteral("vc_isin"));
    sl->SetDisplayFormat(QStringLiteral("####,0.00"));
    isin->SetDisplayFormat(QStringLiteral("0.00")); // not for texts
    // One entry for each record, in order. A zero and a null stay distinct: record 4 shows 0.00
    // and 0, record 5 shows nothing. A timestamp at midnight, as in record 2, is shown as a date
    // alone.
    const struct {
        const char* display;
        const char* plain;
        const char* when;
        const char* isin;
    } expected[] = {
        {"1,234.50", "1234.5", "2024-03-01 09:30:00", "IB010203"},
        {"-0.50", "-0.5", "2024-03-01", "ib010204"},
        {"1,000,000.00", "1000000", "", "SH600000"},
        {"0.00", "0", "2024-03-02 14:05:09", "IB020101"},
        {"", "", "", ""},
    };
    for (int recNo = 1; recNo <= 5; ++recNo) {
        SCOPED_TRACE(recNo);
        const auto& e = expected[recNo - 1];
        EXPECT_EQ(sl->DisplayTextAt(recNo), QString::fromUtf8(e.display));
        {
            // AsString has no variant that takes a record number, so the scope makes recNo the
            // record that fields read from. It ends with this block, and the cursor checks after
            // the loop show that nothing has moved.
            const TDataSet::ActiveRecordScope painting(&ds, recNo);
            EXPECT_EQ(sl->AsString(), QString::fromUtf8(e.plain));
        }
        EXPECT_EQ(when->DisplayTextAt(recNo), QString::fromUtf8(e.when));
        EXPECT_EQ(isin->DisplayTextAt(recNo), QString::fromUtf8(e.isin));
    }
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.Recordset()->absolutePosition(), 3);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(sl->DisplayText(), QStringLiteral("1,000,000.00"));
    // Record numbers just outside 1 to 5 give an empty text, not an error.
    EXPECT_EQ(sl->DisplayTextAt(0), QString());
    EXPECT_EQ(sl->DisplayTextAt(6), QString());
    // The slash in a date format stands for the date separator, which comes out as a hyphen.
    when->SetDisplayFormat(QStringLiteral("yyyy/mm/dd"));
    EXPECT_EQ(when->DisplayTextAt(1), QStringLiteral("2024-03-01"));
}

TEST(FieldValue, Conversions)
{
    TADODataSet ds;
    // One column per type and three records: values that mostly convert, values that mostly don't,
    // and nulls.
    ds.SetRecordset(fixtures::recordsetOf(
        {field("i", ado::adInteger), field("s", ado::adVarWChar), field("d", ado::adNumeric, 18, 2), field("f", ado::adDouble),
            field("b", ado::adBoolean), field("t", ado::adDBTime), field("dt", ado::adDBDate)},
        {
            {7, QStringLiteral(" 12 "), dec("3.00"), 1.5, true, QTime(9, 30), QDate(2024, 3, 1)},
            {0, QStringLiteral("x"), dec("2.50"), 2.0, false, QVariant(), QVariant()},
            {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        }));
    const auto f = [&](const char* name) { return ds.FieldByName(QString::fromLatin1(name)); };
    // record 1
    EXPECT_EQ(f("i")->AsInteger(), 7);
    // Spaces around the number in the text are ignored.
    EXPECT_EQ(f("s")->AsInteger(), 12);
    EXPECT_EQ(f("d")->AsInteger(), 3);
    EXPECT_EQ(f("b")->AsInteger(), 1);
    EXPECT_THROW(f("f")->AsInteger(), EDatabaseError); // 1.5 is not an integer
    EXPECT_THROW(f("dt")->AsInteger(), EDatabaseError);
    EXPECT_DOUBLE_EQ(f("d")->AsFloat(), 3.0);
    EXPECT_DOUBLE_EQ(f("s")->AsFloat(), 12.0);
    EXPECT_TRUE(f("i")->AsBoolean());
    EXPECT_EQ(f("dt")->AsDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
    // A time without a date is placed on 1899-12-30, day zero of OLE Automation dates.
    EXPECT_EQ(f("t")->AsDateTime(), QDateTime(QDate(1899, 12, 30), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(f("t")->AsString(), QStringLiteral("09:30:00"));
    EXPECT_EQ(f("dt")->AsString(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(f("b")->AsString(), QStringLiteral("True"));
    EXPECT_EQ(f("f")->AsString(), QStringLiteral("1.5"));
    // record 2
    ds.Next();
    EXPECT_THROW(f("d")->AsInteger(), EDatabaseError);
    // A float converts when it has no fraction: 2.0 gives 2, while 1.5 in record 1 was refused.
    // Decimals follow the same rule, with 3.00 accepted and 2.50 refused.
    EXPECT_EQ(f("f")->AsInteger(), 2);
    try {
        f("s")->AsInteger();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'x' is not a valid integer value"));
    }
    EXPECT_THROW(f("s")->AsFloat(), EDatabaseError);
    EXPECT_THROW(f("s")->AsBoolean(), EDatabaseError);
    EXPECT_THROW(f("s")->AsDateTime(), EDatabaseError);
    EXPECT_FALSE(f("i")->AsBoolean());
    // record 3: nulls
    ds.Next();
    // Nulls convert without an error, to 0, false, an empty text or an invalid date. A caller that
    // must tell null from zero has to ask IsNull.
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* field = ds.Fields(i);
        SCOPED_TRACE(field->FieldName().toStdString());
        EXPECT_TRUE(field->IsNull());
        EXPECT_EQ(field->AsString(), QString());
        EXPECT_EQ(field->AsInteger(), 0);
        EXPECT_EQ(field->AsFloat(), 0.0);
        EXPECT_FALSE(field->AsBoolean());
        EXPECT_FALSE(field->AsDateTime().isValid());
        EXPECT_EQ(field->DisplayText(), QString());
    }
}

} // namespace
