// The split dialog against the real backend: what it offers for the account set's rule, how the
// position classes follow the investment type, and what it hands back.

#include "split/daVuviZarevovaEditForm.h"
#include "tests/split/SplitTestSupport.h"

#include <QKeyEvent>

namespace {

using namespace splittest;

// Entries are a value, a space and a text. Type 5 is not among them; it appears in a combo box
// only when the rule adds it.
const QStringList Dictionary{"0 交易性金融资产", "1 可供出售金融资产", "2 持有至到期投资", "3 贷款和应收款项"};
const QStringList TradingTypes{"0 交易性金融资产", "5 交易性金融负债"};

// Recorded calls are the method, a space and the parameter text. The request carries Default="2",
// which is why an account set without the parameter behaves as if its rule were "2".
const QString RuleRequestOfAccountSet1 = QStringLiteral("Get_Account_SysParam <Param FundID=\"1\" Param=\"JYQS_SFHSTZLX\" Default=\"2\" Desc=\"\"/>");

class SplitDialogTest : public HostFixture {
protected:
    QStringList ruleRequests()
    {
        // The trailing space ends the method name, so a method whose name merely begins the same
        // way is not matched.
        return calls().filter(QStringLiteral("Get_Account_SysParam "));
    }

    DialogDriver dialogs;
};

TEST_F(SplitDialogTest, ShowsItsHeaderControlsAndDesignedPositionClassesAndCancelLeavesTheChoicesAlone)
{
    // The starting values are ones the dialog would not produce, so any write on cancel would be
    // noticed.
    QString fundId = QStringLiteral("untouched");
    int investType = -7;
    QString positionClass = QStringLiteral("untouched");
    // The checks run in a callback while ShowSplitDialog is waiting; dialogs.shown is tested
    // afterwards because a callback that did not run would otherwise let the test pass unchecked.
    dialogs.next([](TDataSeperateEditForm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("数据拆分"));
        EXPECT_EQ(dialog.size(), QSize(290, 225));
        EXPECT_EQ(dialog.LabelTitle->text(), QStringLiteral("数据拆分"));
        EXPECT_EQ(dialog.LabelDesc->text(), QStringLiteral("将拆分 3 笔成交"));

        EXPECT_EQ(dialog.cb_zt->BookType(), QStringLiteral("用户账套"));
        EXPECT_EQ(dialog.cb_zt->EntryID(), 0);
        EXPECT_FALSE(dialog.cb_zt->MultiSelect());
        EXPECT_TRUE(dialog.cb_zt->DropDownAutoWidth());
        EXPECT_EQ(dialog.cb_zt->width(), 192);
        EXPECT_EQ(dialog.cb_zt->Codes(), (QStringList{"1", "2", "3", "5", "8", "90"}));
        EXPECT_EQ(dialog.cb_zt->Code(), QStringLiteral("1"));

        EXPECT_EQ(dialog.cb_tzlx->Style(), TComboBoxStyle::csDropDownList);
        EXPECT_EQ(dialog.cb_tzlx->currentIndex(), -1);
        EXPECT_EQ(dialog.cbCcfl->Style(), TComboBoxStyle::csDropDownList);
        EXPECT_EQ(dialog.cbCcfl->toolTip(), QStringLiteral("持仓分类"));
        EXPECT_EQ(dialog.cbCcfl->DropDownCount(), 16);
        EXPECT_EQ(entries(dialog.cbCcfl), (QStringList{"0 自有资产", "103 买断式回购标的券", "203 债券借贷标的券"}));
        EXPECT_EQ(dialog.cbCcfl->currentIndex(), -1);

        // The dialog opens in its first field; Enter walks the controls top to bottom and ends on OK.
        EXPECT_EQ(QApplication::focusWidget(), dialog.cb_zt);
        QList<QWidget*> visited;
        // The focused control is fetched again for each key press because Enter moves the focus.
        // Three presses stop on the OK button without pressing it, so the dialog is still open for
        // Escape.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
            visited << dialog.focusWidget();
        }
        EXPECT_EQ(visited, (QList<QWidget*>{dialog.cb_tzlx, dialog.cbCcfl, dialog.BBtnOK}));
        EXPECT_TRUE(dialog.isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_FALSE(ShowSplitDialog(fundId, investType, positionClass, 3));
    EXPECT_TRUE(dialogs.shown);
    EXPECT_EQ(fundId, QStringLiteral("untouched"));
    EXPECT_EQ(investType, -7);
    EXPECT_EQ(positionClass, QStringLiteral("untouched"));
}

TEST_F(SplitDialogTest, OffersTheInvestmentTypesTheShownAccountSetsRuleAllowsReadOnce)
{
    struct Case {
        QVariant rule; // null: the account set has no such parameter
        QStringList offered;
    };
    // Rule "2" gives the two trading types, "1" gives the dictionary plus type 5, and any other
    // text, such as "0" or "是", gives the dictionary alone.
    const Case cases[] = {
        {QVariant(), TradingTypes},
        {QStringLiteral("2"), TradingTypes},
        {QStringLiteral("1"), Dictionary + QStringList{"5 交易性金融负债"}},
        {QStringLiteral("0"), Dictionary},
        {QStringLiteral("是"), Dictionary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule.isNull() ? QStringLiteral("(none)").toStdString() : c.rule.toString().toStdString());
        setInvestTypeRule(db(), 1, c.rule);
        // Cleared after the rule is set and before the dialog is built, so the one request found
        // below comes from its construction.
        calls().clear();
        TDataSeperateEditForm dialog;
        EXPECT_EQ(entries(dialog.cb_tzlx), c.offered);
        EXPECT_EQ(dialog.cb_tzlx->currentIndex(), -1);
        EXPECT_EQ(ruleRequests(), QStringList{RuleRequestOfAccountSet1});

        // Account set 2 has rule "2": choosing it changes nothing of what is offered.
        chooseAccountSet(dialog.cb_zt, QStringLiteral("2"));
        EXPECT_EQ(entries(dialog.cb_tzlx), c.offered);
        EXPECT_EQ(ruleRequests().size(), 1);
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(SplitDialogTest, PositionClassesFollowTheChosenInvestmentTypeFirstOneSelected)
{
    // Rule "1" is needed because it offers type 5 together with types 0 and 3, which the steps
    // switch between.
    setInvestTypeRule(db(), 1, QStringLiteral("1"));
    TDataSeperateEditForm dialog;
    struct Step {
        const char* investType;
        QStringList offered;
    };
    // Type 5 comes up again after type 0 to show that the classes are replaced and not appended,
    // and that going back restores both of them.
    const Step steps[] = {
        {"5", {"103 买断式回购标的券", "203 债券借贷标的券"}},
        {"0", {"0 自有资产"}},
        {"5", {"103 买断式回购标的券", "203 债券借贷标的券"}},
        {"3", {"0 自有资产"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.investType);
        chooseValue(dialog.cb_tzlx, QString::fromLatin1(step.investType));
        EXPECT_EQ(entries(dialog.cbCcfl), step.offered);
        EXPECT_EQ(dialog.cbCcfl->currentIndex(), 0);
        // Value() is the part before the first space: "103 买断式回购标的券" gives "103".
        EXPECT_EQ(dialog.cbCcfl->Value(), step.offered.front().section(QLatin1Char(' '), 0, 0));
    }
}

TEST_F(SplitDialogTest, WithoutAnyAccountSetTheDictionaryIsOfferedAndNoRuleIsRead)
{
    addUserWithoutAccountSets(db());
    // The user is switched before the dialog is built, since it fills its account sets and types
    // on construction. With no account set there is no rule to ask for, so the dictionary is used
    // as it is.
    logOn(UserWithoutAccountSets, UserWithoutAccountSetsCode);
    calls().clear();
    TDataSeperateEditForm dialog;
    EXPECT_EQ(dialog.cb_zt->count(), 0);
    EXPECT_EQ(entries(dialog.cb_tzlx), Dictionary);
    EXPECT_EQ(ruleRequests(), QStringList());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(SplitDialogTest, OkAsksForWhatIsMissingKeepsTheDialogAndHandsBackTheChoices)
{
    struct Case {
        bool ownsAccountSets;
        bool choosesType;
        const char* message;
    };
    // The account set is checked before the type: when both are missing, only the account set is
    // asked for. Type "1" can be chosen in the first case because a user without account sets is
    // offered the whole dictionary.
    const Case cases[] = {
        {false, true, "请选择账套"},
        {false, false, "请选择账套"},
        {true, false, "请选择投资类型"},
    };
    addUserWithoutAccountSets(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        if (c.ownsAccountSets)
            logOn(1, QStringLiteral("zhangwei"));
        else
            logOn(UserWithoutAccountSets, UserWithoutAccountSetsCode);
        boxes.clear();
        QString fundId;
        int investType = -1;
        QString positionClass;
        dialogs.next([&c, this](TDataSeperateEditForm& dialog) {
            if (c.choosesType)
                chooseValue(dialog.cb_tzlx, QStringLiteral("1"));
            QTest::mouseClick(dialog.BBtnOK, Qt::LeftButton);
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("提示"));
            EXPECT_EQ(boxes.boxes()[0].flags, 64);
            // Focus moves to the control that needs a choice. The cast gives both branches of the
            // conditional the common type QWidget*.
            EXPECT_EQ(dialog.focusWidget(), c.ownsAccountSets ? static_cast<QWidget*>(dialog.cb_tzlx) : dialog.cb_zt);
            EXPECT_TRUE(dialog.isVisible());
        });
        EXPECT_FALSE(ShowSplitDialog(fundId, investType, positionClass, 3));
        EXPECT_TRUE(dialogs.shown);
    }

    // With everything chosen the dialog closes and hands back the choices.
    logOn(1, QStringLiteral("zhangwei"));
    // The rule is set for account set 1 because that is the one shown when the dialog opens;
    // choosing 90 later does not read the rule again.
    setInvestTypeRule(db(), 1, QStringLiteral("1"));
    boxes.clear();
    QString fundId;
    int investType = -1;
    QString positionClass;
    dialogs.next([](TDataSeperateEditForm& dialog) {
        chooseAccountSet(dialog.cb_zt, QStringLiteral("90"));
        chooseValue(dialog.cb_tzlx, QStringLiteral("5"));
        // The class has to be chosen after the type, because choosing type 5 refills the list and
        // selects its first entry, 103. In the other order 203 would be lost.
        chooseValue(dialog.cbCcfl, QStringLiteral("203"));
        QTest::mouseClick(dialog.BBtnOK, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_TRUE(ShowSplitDialog(fundId, investType, positionClass, 3));
    // The account set and the class come back as code text without their descriptions, the type as
    // a number: "5 交易性金融负债" becomes 5.
    EXPECT_EQ(fundId, QStringLiteral("90"));
    EXPECT_EQ(investType, 5);
    EXPECT_EQ(positionClass, QStringLiteral("203"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

} // namespace
