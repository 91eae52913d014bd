/*
 * Checks TvnComboBoxValue, which keeps a list of shown texts and a parallel list of values, and
 * finds the current value through the selected row. The lists are filled pair by pair, or directly
 * under update guards that hold back the display until both are complete. The tests follow the
 * selection through inserts, refills and clearing, and tell changes made by code, which raise no
 * OnChange, from those made by the user.
 */
#include "tests/support/QtPrinters.h"
#include "host/Vncomboboxvalue.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ViVudComboBoxValue, KeepsValuesBehindTheEntries)
{
    TvnComboBoxValue combo;
    combo.AddItemValue("代码", "0");
    combo.AddItemValue("名称", "1");
    combo.InsertItemValue(0, "<全部>", "All");
    EXPECT_EQ(combo.ItemTexts(), (QStringList{"<全部>", "代码", "名称"}));
    EXPECT_EQ(combo.ValueTexts(), (QStringList{"All", "0", "1"}));
    EXPECT_EQ(combo.count(), 3);
    // Unlike a plain QComboBox, the box does not select the first entry added to it.
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.Value(), "");

    combo.setValue("1");
    EXPECT_EQ(combo.ItemIndex(), 2);
    EXPECT_EQ(combo.currentText(), "名称");
    EXPECT_EQ(combo.Value(), "1");

    // The values are now F, All, 0, 1, so the selected "1" has moved from row 2 to row 3.
    combo.InsertItemValue(0, "首", "F"); // the selected entry stays selected
    EXPECT_EQ(combo.Value(), "1");

    combo.setValue("nothing");
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.Value(), "");

    combo.setItemIndex(1);
    EXPECT_EQ(combo.Value(), "All");
    // An index past the end is ignored, whereas the unknown value above cleared the selection.
    combo.setItemIndex(10);
    EXPECT_EQ(combo.Value(), "All");

    combo.ClearItemValues();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.Value(), "");
}

TEST(ViVudComboBoxValue, FollowsItsListsWhenTheyAreFilledInUpdateMode)
{
    TvnComboBoxValue combo;
    combo.AddItemValue("交易性金融资产", "0");
    combo.setValue("0");

    {
        // Both guards last until the end of the block, so the box does not show texts and values
        // of unequal length in between.
        platform::StringListUpdate names(combo.Items());
        platform::StringListUpdate codes(combo.Values());
        combo.Items().Clear();
        combo.Values().Clear();
        for (const auto& [code, text] : {std::pair{"0", "交易性金融资产"}, std::pair{"5", "交易性金融负债"}}) {
            combo.Values().Add(code);
            combo.Items().Add(text);
        }
        EXPECT_EQ(combo.count(), 1); // nothing shown before the lists leave update mode
    }
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.Value(), "0");

    // Without guards the clearing takes effect at once and drops the selection; a new entry with
    // the same value "0" does not bring it back.
    combo.Items().Clear();
    combo.Values().Clear();
    combo.AddItemValue("自有资产", "0");
    EXPECT_EQ(combo.ItemIndex(), -1);
}

TEST(ViVudComboBoxValue, OnChangeReportsTheUsersChoiceOnly)
{
    TvnComboBoxValue combo;
    combo.AddItemValue("交易性金融资产", "0");
    combo.AddItemValue("交易性金融负债", "5");
    QSignalSpy changes(&combo, &TvnComboBoxValue::OnChange);

    combo.setValue("0");
    EXPECT_EQ(changes.count(), 0);

    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.Value(), "5");
    EXPECT_EQ(changes.count(), 1);

    combo.setReadOnly(true);
    // Up would otherwise return to "0"; read-only blocks both the key and the popup.
    QTest::keyClick(&combo, Qt::Key_Up);
    combo.showPopup();
    EXPECT_EQ(combo.Value(), "5");
    EXPECT_FALSE(combo.view()->isVisible());
    EXPECT_EQ(changes.count(), 1);
    combo.setValue("0"); // code still can
    EXPECT_EQ(combo.Value(), "0");
}

TEST(ViVudComboBoxValue, EditableStyleReportsTyping)
{
    TvnComboBoxValue combo;
    EXPECT_EQ(combo.Style(), TComboBoxStyle::csDropDownList);
    combo.SetStyle(TComboBoxStyle::csDropDown);
    // A box that is not editable has no line edit, and the lines below need one.
    ASSERT_TRUE(combo.lineEdit());
    QSignalSpy changes(&combo, &TvnComboBoxValue::OnChange);
    QTest::keyClicks(combo.lineEdit(), "ab");
    EXPECT_EQ(changes.count(), 2);
}

} // namespace
